/*
 * Builds the movie list from the movie folders, merges files whose cleaned names agree into one
 * movie, and shows the list on an 18-tile grid. BuildMovieList scans and sorts, AddMovie merges or
 * appends, and LoadMovieInfo copies in the database row. The grid then works through the callbacks
 * of NavigationClient: it gives a start position, and LoadMovieImages puts movies on tiles and
 * decodes their posters in one batch. The list, the tiles and the selection share the same movie
 * objects, matched by moviestr. Init has to run after the screen host and navigation handler
 * exist, because it skips the links of one that is absent.
 */
#include "screens/MovieHandler.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/DesignStage.h"
#include "screens/FileSorting.h"
#include "screens/ScreenHost.h"
#include "options/OptionsMenu.h"
#include "screens/Progress.h"
#include "screens/SplashScreen.h"
#include "core/Dates.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/MoviesDatabase.h"
#include "library/MoviesUpdate.h"
#include "platform/AppFolder.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

namespace {
// Posters read from the cache keep their bytes for this many loads; older
// ones read their file again when shown, so a large library never holds all
// of its posters at once.
constexpr size_t HeldPosterLimit = 180;

// Grid places of the tiles in mode Movies (the grid's own geometry).
constexpr int TileLeft = 40, TileTop = 20, TileWidth = 282, TileHeight = 393;
// The steps include the gap between tiles: 312 pixels across and 413 down. Slot 7, in column 1 of
// row 1, therefore begins at x 352, y 433.
constexpr int ColumnStep = TileWidth + 30, RowStep = TileHeight + 20;

// Holds a busy flag for a scope.
class TBusy {
public:
    // The destructor clears the flag whatever it held before, so a caller tests the flag first and
    // returns when it is set. A nested holder would release the flag too early for the outer one.
    explicit TBusy(bool& flag) : flag_(flag) { flag_ = true; }
    ~TBusy() { flag_ = false; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& flag_;
};

// Gives null for a null item as well as for a tile of another type, so callers need one test for
// both.
TVisMovie* AsVisMovie(const TNavigationItemPtr& item) { return dynamic_cast<TVisMovie*>(item.get()); }

TMoviePtr MovieOf(const TNavigationItemPtr& item) {
    const TVisMovie* tile = AsVisMovie(item);
    return tile ? tile->Movie : nullptr;
}

bool SplashVisible() { return frm_splash && !frm_splash->isHidden(); }

// The name a tile without poster shows.
QString TileCaption(const TMovie& movie) {
    // The IMDb name comes first, then the cleaned name unless that is "0", and last the file name
    // as the list sorts it, extension included.
    if (!movie.imdbName.isEmpty()) return movie.imdbName;
    if (movie.moviestr != "0") return movie.moviestr;
    return movie.listname;
}

QString PosterPath(int dbId) { return CachedImagePath(TImageKind::MoviePoster, QString::number(dbId)); }

// One entry of a movie folder as the list sorts it.
struct TMovieEntry {
    QString ListName;  // the name without a leading "the."
    QString DiskName;  // the name as it is in the folder
};
}  // namespace

// The work for one tile's poster. The decoding step reads Bytes and Size and writes Picture, so
// jobs share nothing and can run in parallel. Banner is touched afterwards, and as a QPointer it
// turns null if the widget is destroyed meanwhile.
struct TMovieHandler::TPosterJob {
    QPointer<TJvImage> Banner;
    QByteArray Bytes;
    QSize Size;
    QImage Picture;
};

// Starts with an empty list so that code walking VisMovies before Init finds no tiles instead of a
// null pointer.
TMovieHandler::TMovieHandler() : VisMovies(std::make_shared<TNavigationItemList>()) {}

TMovieHandler::~TMovieHandler() {
    // The labels are children of the screen host, not of the tiles, so dropping the tiles would
    // leave them on the screen.
    for (const TNavigationItemPtr& tile : *VisMovies) delete tile->Name.data();
    // The client's callbacks capture this handler by its bare pointer. An empty client takes their
    // place so that the grid cannot call into a destroyed object.
    if (NavigationHandlerInst) NavigationHandlerInst->SetClient(TNavigationMode::Movies, {});
    if (ScreenHostInst) {
        ScreenHostInst->MovieScreen = {};
        ScreenHostInst->EnterLinks.SelectMovie = nullptr;
    }
    SetMovieByIdLookup(nullptr);
}

void TMovieHandler::Init() {
    VisMovies = std::make_shared<TNavigationItemList>();
    // Slots run row by row, six to a row, which makes three rows of the 18 tiles.
    for (int slot = 0; slot < TileCount; ++slot) {
        auto tile = std::make_shared<TVisMovie>();
        if (ScreenHostInst) {
            auto* name = new QLabel(ScreenHostInst);
            // The label sits inside its tile with a margin of 8 pixels at the sides and 10 above
            // and below. Slot 8 is column 2 of row 1, so its label begins at x 40 + 624 + 8 = 672
            // and y 20 + 413 + 10 = 443.
            name->setGeometry(TileLeft + ColumnStep * (slot % 6) + 8, TileTop + RowStep * (slot / 6) + 10,
                              TileWidth - 16, TileHeight - 20);
            name->setFont(DesignFont("Tahoma", 36, true));
            name->setAlignment(Qt::AlignCenter);
            name->setWordWrap(true);
            // The label lies over the tile, so mouse events have to pass through it to reach what
            // is beneath.
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            name->hide();
            tile->Name = name;
        }
        VisMovies->push_back(tile);
    }
    if (NavigationHandlerInst) NavigationHandlerInst->SetClient(TNavigationMode::Movies, NavigationClient());
    if (ScreenHostInst) {
        ScreenHostInst->MovieScreen.Visible = [this] { return visible; };
        ScreenHostInst->MovieScreen.KeyDown = [this](TKey& key, TShiftState shift) { MovieKeyDown(key, shift); };
        ScreenHostInst->EnterLinks.SelectMovie = [this] { SelectMovie(); };
        ScreenHostInst->Playback.SetMovieWatched = [this](const TMoviePtr& movie) { SetMovieWatched(movie); };
        ScreenHostInst->OptionsLinks.MovieCount = [this] { return int(movieList.size()); };
    }
    SetMovieByIdLookup([this](int dbId) { return GetMovieById(dbId); });
}

// List building.

QString TMovieHandler::ListFileName(const QString& fileName) { return ::ListFileName(fileName); }

// Adds to movieList without emptying it. A reload calls ClearMovieList first; otherwise files of
// movies already listed merge into those entries, and movies whose files are gone stay.
void TMovieHandler::BuildMovieList() {
    if (SplashVisible()) frm_splash->SetText("Loading Movies");
    std::vector<TMovieEntry> entries;
    QStringList folders;
    for (const QString& folder : MovieFolderList) {
        if (!QFileInfo(folder).isDir()) continue;
        folders << folder;
        const QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QString& name : names) {
            if (name == "Thumbs.db" || !IsVideoFile(name)) continue;
            // "The.Matrix.mkv" gets the list name "Matrix.mkv" and sorts under M, while the disk
            // name keeps the article because the file is opened by it.
            const bool the = name.left(4).compare("the.", Qt::CaseInsensitive) == 0;
            entries.push_back({the ? name.mid(4) : name, name});
        }
    }
    // Sorted without regard to case as the locale sorts; names that compare
    // equal keep one fixed order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // std::sort does not keep equal elements in place, so ties need rules of their own.
    // "alien.mkv" and "Alien.mkv" compare equal in the collator, and the plain comparison then
    // puts "Alien.mkv" first. The order matters beyond display: the first file of a movie gives it
    // its listname and folder.
    std::sort(entries.begin(), entries.end(), [&collator](const TMovieEntry& a, const TMovieEntry& b) {
        const int order = collator.compare(a.ListName, b.ListName);
        if (order != 0) return order < 0;
        if (a.ListName != b.ListName) return a.ListName < b.ListName;
        return a.DiskName < b.DiskName;
    });

    TProgressTarget progress =
        TProgressTarget::Begin(SplashVisible() ? "Loading Movies" : "Reloading Movies", int(entries.size()));
    for (const TMovieEntry& entry : entries) {
        auto movie = std::make_shared<TMovie>();
        movie->listname = entry.ListName;
        movie->moviestr = CleanMovieName(ListFileName(entry.DiskName), true);
        // There is no break, so when several folders hold the same file name the last one in list
        // order wins. MovieFileFolder searches backwards to reach the same answer.
        for (const QString& folder : folders) {
            if (QFileInfo(PathJoin(folder, entry.DiskName)).isFile()) movie->filepath = folder;
        }
        AddMovie(movie, entry.DiskName);
        progress.Step();
    }
    // The selection refers to the list's own movie again after a rebuild.
    if (movieSelected) movieSelected = GetMovieByStr(movieSelected->moviestr);
}

// A movie is known by its moviestr. A second file with the same key does not make a second entry:
// its name goes into the existing movie's formats under its resolution tag, and the movie passed
// in is discarded.
void TMovieHandler::AddMovie(const TMoviePtr& movie, const QString& filename) {
    if (const TMoviePtr found = GetMovieByStr(movie->moviestr)) {
        try {
            found->formats.insert(GetResolutionTag(filename), filename);
        } catch (...) {
            logging("Error adding " + filename);
        }
        return;
    }
    movie->formats.clear();
    // The format has to be in place before LoadMovieInfo runs, since that method derives the row's
    // name from the movie's highest format.
    movie->formats.insert(GetResolutionTag(filename), filename);
    movie->banner = NewPicture();
    LoadMovieInfo(movie);
    // Taken before the list grows. If the index covered all 5 movies, the new one gets position 5
    // and the count becomes 6. If it was already out of step, the count stays unequal, so a later
    // miss still causes a rebuild.
    const bool positionsKnown = positionsCount_ == movieList.size();
    positions_.insert(movie->moviestr, int(movieList.size()));
    movieList.push_back(movie);
    if (positionsKnown) positionsCount_ = movieList.size();
}

// FindMovieDtoByName walks every row; a list of thousands of movies asks it
// once per movie, so the rows are looked up by name here as long as the cache
// has not changed since.
TMovie_DtoPtr TMovieHandler::FindRowByName(const QString& name) {
    // The cache's generation number tells whether the index is current. Comparing it costs nothing
    // per movie, and the rows are walked again when it has moved.
    if (rowsGeneration_ != MovieDtos.Generation()) {
        rowsByName_.clear();
        rowsByName_.reserve(MovieDtos.size());
        for (const auto& [id, record] : MovieDtos) {
            // With several rows of one name the first in the cache's order is kept, where a plain
            // insert would keep the last.
            if (!rowsByName_.contains(record->Name)) rowsByName_.insert(record->Name, record);
        }
        rowsGeneration_ = MovieDtos.Generation();
    }
    const TMovie_DtoPtr row = rowsByName_.value(name);
    // A record renamed in place since: ask the cache itself.
    if (row && row->Name != name) return FindMovieDtoByName(name);
    return row;
}

// Copies the row's values into the movie and returns the same pointer, with null passed through.
// Without a row the other fields keep what they had and only lastplayed is set. It can be called
// again on a listed movie, as the refresh does to take over new values.
TMoviePtr TMovieHandler::LoadMovieInfo(const TMoviePtr& movie) {
    if (!movie) return movie;
    const QString key = CleanMovieName(ListFileName(movie->GetHighestFormatFilename()), true);
    const TMovie_DtoPtr row = FindRowByName(key);
    if (row) {
        movie->DBId = row->Id;
        movie->imdbName = row->ImdbName;
        movie->imdbId = row->Imdb;
        movie->runtime = row->Runtime;
        movie->genres = row->Genre;
        movie->onBluray = row->Bluray;
        movie->sound = row->Soundformats;
        movie->lastplayed = row->LastPlayed;
        movie->plotsummary = row->Plotsummary;
        movie->director = row->Director;
        movie->video = row->VideoInfo;
        movie->subtitles = row->Subtitles;
        movie->castlist = row->Cast;
        movie->PlayPosition = row->PlayPosition;
        movie->PlayLength = row->PlayLength;
        movie->ReleaseDate = row->ReleaseDate;
    }
    // An empty value becomes "Never" and a stored "1" becomes "Unknown"; a date or other text
    // stays as it is. SetMovieAsPlayed relies on this, since it acts on movies that say "Never".
    if (!row || movie->lastplayed.isEmpty()) {
        movie->lastplayed = "Never";
    } else if (movie->lastplayed == "1") {
        movie->lastplayed = "Unknown";
    }
    return movie;
}

void TMovieHandler::ClearMovieList() {
    if (SplashVisible()) {
        frm_splash->SetText("Clearing Movies");
        // Lets the splash screen paint its new text before the work goes on.
        LetMessagesRun();
    }
    movieList.clear();
    positions_.clear();
    // An empty index with count 0 matches the empty list, so look-ups report a miss without a
    // rebuild. Tiles and the selection still hold their movies, whose lifetime does not depend on
    // the list.
    positionsCount_ = 0;
}

// Moves posters cached under a file name to the name made from the movie's row id, which is where
// LoadPoster looks. The loop walks a copy of the list, so a change to movieList would not upset
// it.
void TMovieHandler::CheckMovieImages() {
    for (const TMoviePtr& movie : TMovieList(movieList)) {
        for (const QString& file : movie->formats) {
            QStringList oldNames{file};
            // A poster may be cached under either spelling: for "the.thing.mkv" both that name and
            // "The.thing.mkv" are tried.
            if (ListFileName(file) != file) oldNames << ListFileName(file);
            for (const QString& oldName : oldNames) {
                const QString old = CachedImagePath(TImageKind::MoviePoster, oldName);
                if (!QFile::exists(old)) continue;
                // A movie without row keeps its old poster until it has one:
                // the poster of id 0 would belong to no movie.
                if (movie->DBId <= 0) continue;
                const QString poster = PosterPath(movie->DBId);
                // An empty or broken poster (a full disk) is no poster to keep.
                if (!IsCachedPicture(poster)) QFile::remove(poster);
                // QFile::rename does not overwrite, which is why a broken poster is removed
                // beforehand and a good one survives. When a movie has posters under two format
                // names, the first one moved is kept and the remove below discards the second.
                QFile::rename(old, poster);  // fails when the poster exists
                QFile::remove(old);
            }
        }
    }
}

// With folders A, B and C, filepath A and a file that lies in B and C, the answer is C. An empty
// name, or a file found in none of the folders, gives filepath, so the result does not prove that
// the file exists.
QString MovieFileFolder(const TMovie& movie, const QString& fileName) {
    if (fileName.isEmpty() || QFileInfo(PathJoin(movie.filepath, fileName)).isFile()) return movie.filepath;
    for (auto folder = MovieFolderList.crbegin(); folder != MovieFolderList.crend(); ++folder) {
        if (QFileInfo(PathJoin(*folder, fileName)).isFile()) return *folder;
    }
    return movie.filepath;
}

// Look-ups.

void TMovieHandler::RebuildPositions() const {
    positions_.clear();
    for (int i = 0; i < int(movieList.size()); ++i) {
        // Keeps the first position of a repeated name; without the test the insert would leave the
        // last one.
        if (!positions_.contains(movieList[i]->moviestr)) positions_.insert(movieList[i]->moviestr, i);
    }
    positionsCount_ = movieList.size();
}

// A position from the index is a hint that is checked against the list itself. If an entry before
// it was removed, the movie indexed at 7 now stands at 6, the name at 7 no longer matches, and the
// index is rebuilt before the second try.
int TMovieHandler::PositionOf(const QString& moviestr) const {
    const auto valid = [&](int position) {
        return position >= 0 && position < int(movieList.size()) && movieList[position]->moviestr == moviestr;
    };
    int position = positions_.value(moviestr, -1);
    if (valid(position)) return position;
    // Not known, and the list is the one the positions were learnt from.
    if (position < 0 && positionsCount_ == movieList.size()) return -1;
    // The list changed without this handler: learn it again.
    RebuildPositions();
    position = positions_.value(moviestr, -1);
    return valid(position) ? position : -1;
}

TMoviePtr TMovieHandler::GetMovieByStr(const QString& name) const {
    const int position = PositionOf(name);
    return position >= 0 ? movieList[position] : nullptr;
}

// Movies without a row share id 0, so asking for 0 gives merely the first of them.
TMoviePtr TMovieHandler::GetMovieById(int Id) const {
    for (const TMoviePtr& movie : movieList) {
        if (movie->DBId == Id) return movie;
    }
    return nullptr;
}

TMoviePtr TMovieHandler::GetMovieByFileName(const QString& filename) const {
    for (const TMoviePtr& movie : movieList) {
        if (movie->HasFilename(filename)) return movie;
    }
    return nullptr;
}

// The list in use.

bool TMovieHandler::SearchActive() const { return !SearchQuery.isEmpty() || SearchMode != TMovieSearchMode::All; }

// During a search the position goes through the results first: with results 4, 9, 12, position 1
// means movieList[9]. The second range check also catches a result that points past the end of a
// list that has become shorter.
TMoviePtr TMovieHandler::MovieAt(int position) const {
    int listPosition = position;
    if (SearchActive()) {
        if (position < 0 || position >= MovieSearchResults.size()) return nullptr;
        listPosition = MovieSearchResults[position];
    }
    if (listPosition < 0 || listPosition >= int(movieList.size())) return nullptr;
    return movieList[listPosition];
}

// Grid callbacks.

void TMovieHandler::SelectMovieItem(const TNavigationItemPtr& navItem) { movieSelected = MovieOf(navItem); }

// Gives the last valid position, not the number of movies: 17 for 18 movies and -1 for an empty
// list. LoadMovieImages adds the one back, and IsMovieEqual uses the value directly as the last
// position.
int TMovieHandler::GetMovieCount() const {
    return (SearchActive() ? int(MovieSearchResults.size()) : int(movieList.size())) - 1;
}

// Gives the tile's position in the list in use. A tile without a movie counts as 0, while a movie
// that is missing from the list or from the search results gives -1. With results 4 and 9, the
// movie at list position 9 has index 1.
int TMovieHandler::GetVisMovieIndex(const TNavigationItemPtr& visItem) const {
    const TMoviePtr movie = MovieOf(visItem);
    if (!movie) return 0;
    const int position = PositionOf(movie->moviestr);
    if (!SearchActive() || position < 0) return position;
    for (int k = int(MovieSearchResults.size()) - 1; k >= 0; --k) {
        if (MovieSearchResults[k] == position) return k;
    }
    return -1;
}

// Tiles and the selection are matched by the movie's name, its key in the
// list: every movie without row shares the database id 0 and the empty IMDb id.
int TMovieHandler::GetSelectedMovieVisIndex() const {
    if (!movieSelected) return 0;
    // Slot 0 is also the answer when the selected movie is on none of the tiles, so the grid has a
    // slot to highlight.
    int slot = 0;
    for (int i = 0; i < int(VisMovies->size()) && i < TileCount; ++i) {
        const TMoviePtr movie = MovieOf((*VisMovies)[i]);
        if (movie && movie->moviestr == movieSelected->moviestr) slot = i;
    }
    return slot;
}

// Tells whether a tile shows the first, the last or a given movie of the list in use. A missing
// movie on either side gives false, so an empty tile never matches, and in an empty list Last asks
// for position -1 and finds nothing.
bool TMovieHandler::IsMovieEqual(const TNavigationItemPtr& navitem, TItemPosition pos, int Index) const {
    TMoviePtr reference;
    switch (pos) {
    case TItemPosition::First: reference = MovieAt(0); break;
    case TItemPosition::Last: reference = MovieAt(GetMovieCount()); break;
    case TItemPosition::Position:
        if (Index >= 0) reference = MovieAt(Index);
        break;
    }
    const TMoviePtr movie = MovieOf(navitem);
    return reference && movie && reference->moviestr == movie->moviestr;
}

// Goes by the frame that is showing, not by movieSelected, and can therefore report that there is
// none. DeleteMovie depends on that difference to avoid acting on slot 0 by default.
int TMovieHandler::GetSelectedVisMovie() const {
    for (int i = 0; i < int(VisMovies->size()) && i < TileCount; ++i) {
        const TNavigationItemPtr& tile = (*VisMovies)[i];
        if (tile->Border && !tile->Border->isHidden()) return i;
    }
    return -1;
}

TNavigationClient TMovieHandler::NavigationClient() {
    TNavigationClient client;
    client.Select = [this](const TNavigationItemPtr& tile) { SelectMovieItem(tile); };
    client.LoadBanners = [this](int start) { LoadMovieImages(start); };
    client.ListIndex = [this](const TNavigationItemPtr& tile) { return GetVisMovieIndex(tile); };
    client.ItemCount = [this] { return GetMovieCount(); };
    client.SelectedSlot = [this] { return GetSelectedMovieVisIndex(); };
    client.IsEqual = [this](const TNavigationItemPtr& tile, TItemPosition pos, int index) {
        return IsMovieEqual(tile, pos, index);
    };
    client.SelectedObject = [this]() -> std::shared_ptr<void> { return movieSelected; };
    client.SearchQuery = [this] { return SearchQuery; };
    client.OpenItem = [this](bool alternate) {
        // The movie screen takes the keys before the item opens; SelectMovie hands them back to
        // the grid when there is nothing to show.
        visible = true;
        MovieKeyDown(VK_RETURN, alternate ? TShiftState(ssCtrl) : TShiftState());
    };
    client.UpdateItem = [this] { MovieKeyDown('U', TShiftState(ssCtrl)); };
    return client;
}

// Filling the tiles.

QPixmap TMovieHandler::Placeholder(const QSize& size) {
    // One scaled copy is kept for the size asked for last. Tiles of equal size share it, and a
    // request for another size replaces it.
    if (placeholder_.size() != size) {
        const QImage picture = ResourceImage("DEFAULT_SERIE");
        placeholder_ = picture.isNull() ? QPixmap()
                                        : QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio,
                                                                            Qt::SmoothTransformation));
    }
    return placeholder_;
}

// Returns true when the poster's file was read into the movie's banner. A movie without a row has
// no poster path, so it fails at once.
bool TMovieHandler::LoadPoster(TMovie& movie) {
    if (movie.DBId <= 0) return false;
    const QString path = PosterPath(movie.DBId);
    if (!QFile::exists(path) || !movie.banner->LoadFromFile(path)) return false;
    heldPosters_.push_back(movie.banner);
    while (heldPosters_.size() > HeldPosterLimit) {
        // The queue holds weak pointers, so it does not keep the banners of a cleared list alive.
        // When the 181st load goes in, the oldest entry gives up its bytes; the picture object
        // remains and can be loaded again.
        if (const TPicturePtr oldest = heldPosters_.front().lock()) oldest->ReleaseBytes();
        heldPosters_.pop_front();
    }
    return true;
}

// The caption comes from tile.Movie, which must be set before the call. A tile with no banner or
// no label has that part skipped.
void TMovieHandler::ShowPlaceholder(TVisMovie& tile) {
    if (tile.Banner) tile.Banner->SetPicture(Placeholder(tile.Banner->size()));
    if (tile.Name && tile.Movie) {
        tile.Name->setText(TileCaption(*tile.Movie));
        SetFontColor(tile.Name, HighlightColor);
        tile.Name->show();
    }
}

// Used for slots past the end of the list. With Movie null, SelectMovie, RefreshSelectedMovie and
// DeleteMovie treat the tile as empty.
void TMovieHandler::ClearTile(TVisMovie& tile) {
    if (tile.Banner) tile.Banner->Clear();
    if (tile.Name) {
        tile.Name->clear();
        tile.Name->hide();
    }
    tile.Movie = nullptr;
    tile.Index = 0;
}

// Puts a movie on a tile. The poster, when there is one, is decoded by the
// caller's jobs (or at once without them); else the placeholder shows.
void TMovieHandler::PlaceMovie(TVisMovie& tile, const TMoviePtr& movie, int shownIndex,
                               std::vector<TPosterJob>* jobs) {
    // Set before anything else because ShowPlaceholder reads the movie from the tile.
    tile.Movie = movie;
    tile.Index = shownIndex;
    if (movie->banner->IsEmpty()) {
        // A row may have been made since the movie was listed. It is looked up first because
        // LoadPoster builds the path from the row id.
        if (movie->DBId == 0) LoadMovieInfo(movie);
        LoadPoster(*movie);
    }
    if (movie->banner->IsEmpty()) {
        ShowPlaceholder(tile);
        return;
    }
    if (tile.Name) tile.Name->hide();
    if (!tile.Banner) return;
    // The bytes and the target size are taken here, before the jobs go to other threads, so that
    // decoding touches neither the movie nor the widget.
    TPosterJob job{tile.Banner, movie->banner->Bytes(), ScreenSizeOf(tile.Banner), {}};
    if (jobs) {
        jobs->push_back(std::move(job));
    } else {
        std::vector<TPosterJob> one{std::move(job)};
        ShowPosters(one);
    }
}

// Decodes and scales the posters on the thread pool to the size the screen
// shows them at, then shows them; a poster that does not decode (its file
// gone or broken) shows the placeholder.
void TMovieHandler::ShowPosters(std::vector<TPosterJob>& jobs) {
    if (jobs.empty()) return;
    const auto decode = [](TPosterJob& job) {
        QImage picture = QImage::fromData(job.Bytes);
        if (!picture.isNull() && picture.size() != job.Size) {
            picture = picture.scaled(job.Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        job.Picture = std::move(picture);
    };
    // A single poster is decoded on the calling thread, as the pool would gain nothing. For
    // several, blockingMap returns when the whole batch is done, so the pictures are complete for
    // the loop below and the references into jobs stay valid.
    if (jobs.size() == 1) {
        decode(jobs.front());
    } else {
        QtConcurrent::blockingMap(jobs, decode);
    }
    // Widgets and pixmaps belong to the GUI thread, so the jobs produce QImage and the conversion
    // waits until here.
    for (TPosterJob& job : jobs) {
        if (!job.Banner) continue;
        if (job.Picture.isNull()) {
            job.Banner->SetPicture(Placeholder(job.Size));
        } else {
            job.Banner->SetPicture(QPixmap::fromImage(std::move(job.Picture)));
        }
    }
}

// MovieIndex counts in movieList even during a search, unlike the index of LoadMovieImages, which
// counts in the list in use.
void TMovieHandler::LoadTheMovieImage(const TNavigationItemPtr& navItem, int MovieIndex) {
    TVisMovie* tile = AsVisMovie(navItem);
    if (!tile || MovieIndex < 0 || MovieIndex >= int(movieList.size())) return;
    PlaceMovie(*tile, movieList[MovieIndex], MovieIndex, nullptr);
}

// Fills the grid from position index on. With 40 movies and index 36, slots 0 to 3 get positions
// 36 to 39 and the other 14 are cleared. Posters are collected over the loop and decoded together
// at its end.
void TMovieHandler::LoadMovieImages(int index) {
    std::vector<TPosterJob> jobs;
    const int count = GetMovieCount() + 1;
    for (int i = 0; i < int(VisMovies->size()) && i < TileCount; ++i) {
        TVisMovie* tile = AsVisMovie((*VisMovies)[i]);
        if (!tile) continue;
        const TMoviePtr movie = index + i < count ? MovieAt(index + i) : nullptr;
        if (movie) {
            PlaceMovie(*tile, movie, index + i, &jobs);
        } else {
            ClearTile(*tile);
        }
    }
    ShowPosters(jobs);
}

// Keys.

void TMovieHandler::MovieKeyDown(TKey key, TShiftState shift) {
    TNavigationHandler* grid = NavigationHandlerInst;
    // While the search panel shows, it receives the key and none of the shortcuts below run, so
    // letters typed there do not mark or delete a movie.
    if (grid && grid->SearchPanel.IsVisible()) {
        if (grid->SearchPanel.SortKeyDown) grid->SearchPanel.SortKeyDown(key, shift);
        return;
    }
    // True for Ctrl alone: with Shift or Alt held as well, the shortcuts do not apply. Enter is
    // tested without regard to it.
    const bool ctrl = shift == TShiftState(ssCtrl);
    if (key == VK_RETURN) {
        if (ScreenHostInst) ScreenHostInst->EnterFolder(false);
    } else if (ctrl && key == 'P') {
        SetMovieAsPlayed();
    } else if (ctrl && key == 'M') {
        SwitchSearchMode();
    } else if (ctrl && key == 'U') {
        RefreshSelectedMovie();
    } else if (ctrl && key == 'D') {
        // Deleting is held back while the movie's pop-up is open, so the row is not removed
        // beneath it.
        const bool popupVisible = ScreenHostInst && ScreenHostInst->MovieInfoScreen.IsVisible();
        if (!movieList.empty() && !popupVisible) DeleteMovie();
    }
}

// The result shares ownership of the tile, so a caller can go on using it after the grid has let
// go of its items, as SelectMovie does.
TVisMoviePtr TMovieHandler::HighlightedTile() const {
    if (!NavigationHandlerInst) return nullptr;
    const TNavigationItemPtr tile = NavigationHandlerInst->Tile(NavigationHandlerInst->GetVisItemSelected());
    return std::dynamic_pointer_cast<TVisMovie>(tile);
}

void TMovieHandler::SelectMovie() {
    // An Enter that arrives while a movie is still being opened is dropped, so the page is not
    // opened twice.
    if (selecting_) return;
    TBusy busy(selecting_);
    const TVisMoviePtr tile = HighlightedTile();
    const bool modern = LayoutKind == TKorluLayout::Modern;
    const auto& show = modern ? Screens.ShowMoviePage : Screens.ShowMoviePopup;
    if (!tile || !tile->Movie || !show) {
        // Nothing to open, or no screen to open it on: the grid keeps the keys.
        visible = false;
        if (NavigationHandlerInst) NavigationHandlerInst->Visible = true;
        return;
    }
    if (modern) {
        // Keys that arrive while the tiles go find neither this screen nor the grid.
        visible = false;
        if (NavigationHandlerInst) NavigationHandlerInst->RemoveVisItems();
    }
    show(tile);
}

// The Modern layout and the info panel are hidden before the page is shown, and a link that is not
// set is skipped.
void TMovieHandler::SelectMovieModern(const TNewMoviePtr& selMovie, TMovieSourceOpen Source) {
    if (Screens.HideModernLayout) Screens.HideModernLayout();
    if (ScreenHostInst) ScreenHostInst->pnl_info->hide();
    if (Screens.ShowMoviePageModern) Screens.ShowMoviePageModern(selMovie, Source);
}

void TMovieHandler::RefreshSelectedMovie() {
    const TVisMoviePtr tile = HighlightedTile();
    if (!tile || !tile->Movie) return;
    TRefreshScope scope;
    if (!scope.Started()) return;
    // Keys run during the refresh and may move the highlight: the refresh
    // holds on to the movie it started with.
    const TMoviePtr movie = tile->Movie;
    TProgressShown box;
    if (prog) prog->ShowItem(movie->imdbName);
    RefreshMovieFromTmdb(movie->GetHighestFormatFilename(), movie->imdbId, movie->DBId, movie->imdbName);
    // The order matters. The refresh may have made the row, LoadMovieInfo then takes over its id
    // and values, and LoadPoster needs that id to find the file. The grid is reloaded last, when
    // both are current.
    LoadMovieInfo(movie);
    LoadPoster(*movie);
    if (NavigationHandlerInst) NavigationHandlerInst->ReloadShown(VisMovies, GetMovieCount());
}

// The row is updated before the poster steps because a new movie's poster id comes from it: with
// dbId 0 and a new row of id 57, the poster is stored for 57.
void TMovieHandler::RefreshMovieFromTmdb(const QString& fileName, const QString& imdbId, int dbId,
                                         const QString& imdbName) {
    TryUpdateMovieFromTmdb(fileName, imdbId);
    const QString cleaned = CleanMovieName(ListFileName(fileName), true);
    // A movie that had no row before has the one the refresh made: its
    // poster goes by that row's id.
    int posterId = dbId;
    if (posterId <= 0) {
        if (const TMovie_DtoPtr row = FindMovieDtoByName(cleaned)) posterId = row->Id;
    }
    VerifyMoviePoster(QString::number(posterId), cleaned);
    DownloadMoviePoster(posterId, imdbName);
}

// Marks.

QString TMovieHandler::PopupFormatFile(const TMovie& movie) const {
    // The label's text is lowered before it is compared with the format keys, so "1080P" finds
    // "1080p".
    const QString format = Screens.PopupFormat ? Screens.PopupFormat().toLower() : QString();
    const auto chosen = movie.formats.constFind(format);
    if (!format.isEmpty() && chosen != movie.formats.cend()) return chosen.value();
    // No format chosen (or one the movie lacks): the best one.
    const QString best = movie.GetHighestFormatFilename();
    // The best name is returned when it is one of the movie's own files. It is also returned when
    // the movie has no formats, since first() needs at least one entry.
    if (movie.HasFilename(best) || movie.formats.isEmpty()) return best;
    return movie.formats.first();
}

void TMovieHandler::SetMovieWatched(const TMoviePtr& movie) {
    if (!movie) return;
    // Formatted once, so the row, the labels and the lists carry the same date even if midnight
    // passes during the call.
    const QString today = FormatPlayDate(Today());
    if (const TMovie_DtoPtr row = movie->DBId > 0 ? GetMovieDtoById(movie->DBId) : nullptr) {
        row->LastPlayed = today;
        AddSql("UPDATE movies SET LastPlayed = :lastplayed WHERE Id = :id");
        AddQueryParam(TQueryParam("lastplayed", today));
        AddQueryParam(TQueryParam("id", movie->DBId));
        ExecutePending();
        MovieDtos.insert(row->Id, row);
    } else {
        // One play record per file, found again by GetPlayedDto.
        MarkFilePlayed(PopupFormatFile(*movie));
    }
    // The full page comes before the pop-up: when the page shows, the pop-up's label is left alone
    // even if the page has no link for the date.
    if (Screens.MoviePageVisible && Screens.MoviePageVisible()) {
        if (Screens.ShowPageLastPlayed) Screens.ShowPageLastPlayed("Last Played: " + today);
    } else if (Screens.ShowPopupPlayed) {
        Screens.ShowPopupPlayed(today);
    }
    movie->lastplayed = today;
    if (LayoutKind == TKorluLayout::Classic) {
        // The Classic tiles have movie objects of their own, matched by listname, so the new date
        // has to be written to the tile's movie too.
        for (const TMoviePtr& newest : movieNewestList) {
            if (newest->listname != movie->listname) continue;
            if (newest->MovieLbl) SetFittedText(newest->MovieLbl, newest->imdbName + " <" + today + ">");
            newest->lastplayed = today;
            break;
        }
    } else {
        // The home rows are built after the movie has its new date, and the pages reload from the
        // finished rows.
        BuildHomeLists();
        if (Screens.ReloadModernMovieLists) Screens.ReloadModernMovieLists();
    }
}

// Marks a movie as watched on no known date. A movie with a date or already "Unknown" is left
// alone, so a real date is not overwritten, and without a connection nothing changes in memory
// either.
void TMovieHandler::SetMovieAsPlayed() {
    const TMoviePtr movie = movieSelected;
    if (!movie || movie->lastplayed != "Never" || !myCon().Connected()) return;
    movie->lastplayed = "Unknown";
    if (movie->DBId != 0) {
        // The cached row changes along with the database, so a later LoadMovieInfo does not bring
        // "Never" back.
        if (const TMovie_DtoPtr row = GetMovieDtoById(movie->DBId)) row->LastPlayed = "Unknown";
        AddSql("UPDATE movies SET LASTPLAYED = :lastplayed WHERE ID = :id");
        AddQueryParam(TQueryParam("lastplayed", "Unknown"));
        AddQueryParam(TQueryParam("id", movie->DBId));
        ExecutePending();
        return;
    }
    // The row says "1" (watched on no known date), the record "Unknown"; a
    // file with a record keeps its one row.
    const QString file = PopupFormatFile(*movie);
    TPlayed_Dto stored;
    stored.LastPlayed = "1";
    if (const TPlayed_DtoPtr record = GetPlayedDto(file)) {
        stored.Id = record->Id;
        stored.Filename = record->Filename;
        UpdatePlayedDto(stored);
        record->LastPlayed = "Unknown";
        return;
    }
    stored.Filename = PlayedKey(file);
    // A row another client added since the load is marked, not doubled.
    stored.Id = FindPlayedRowId(stored.Filename);
    // Id 0 means that the table has no row for this file, so one is inserted and its new id is
    // read directly afterwards, before another insert could change the answer.
    if (stored.Id != 0) {
        UpdatePlayedDto(stored);
    } else {
        InsertPlayedDto(stored);
        stored.Id = LastInsertId("played");
    }
    // A copy is needed because the two differ: the table keeps "1" while the cached record says
    // "Unknown".
    auto record = std::make_shared<TPlayed_Dto>(stored);
    record->LastPlayed = "Unknown";
    PlayedDtos.insert(record->Filename, record);
}

// Search mode.

QString TMovieHandler::GetSearchModeName(TMovieSearchMode mode) {
    switch (mode) {
    case TMovieSearchMode::All: return "All Movies";
    case TMovieSearchMode::Unplayed: return "Unplayed Only";
    case TMovieSearchMode::UHD: return "4k UHD";
    case TMovieSearchMode::SDTSX: return "DTS-X";
    case TMovieSearchMode::SAtmos: return "Atmos";
    }
    return QString();
}

void TMovieHandler::SwitchSearchMode() {
    // The mode pass lets messages run: a switch asked for meanwhile is dropped.
    if (switchingMode_) return;
    TBusy busy(switchingMode_);
    // The modes form a ring: five switches lead from All back to All.
    switch (SearchMode) {
    case TMovieSearchMode::All: SearchMode = TMovieSearchMode::Unplayed; break;
    case TMovieSearchMode::Unplayed: SearchMode = TMovieSearchMode::UHD; break;
    case TMovieSearchMode::UHD: SearchMode = TMovieSearchMode::SDTSX; break;
    case TMovieSearchMode::SDTSX: SearchMode = TMovieSearchMode::SAtmos; break;
    case TMovieSearchMode::SAtmos: SearchMode = TMovieSearchMode::All; break;
    }
    if (NavigationHandlerInst && NavigationHandlerInst->SearchPanel.SetModeCaption) {
        NavigationHandlerInst->SearchPanel.SetModeCaption(GetSearchModeName(SearchMode));
    }
    // SearchMode already holds the new mode when the search starts. Going back to All passes an
    // empty text, the other modes a fixed one.
    SearchMovie(SearchMode == TMovieSearchMode::All ? QString() : QStringLiteral("mc"));
}

// Acts on the tile whose frame shows and does nothing when there is no handler, no frame or no
// movie on the tile. The files by row id are removed while DBId still holds the id, so that part
// has to come before it is reset.
void DeleteMovie() {
    TMovieHandler* handler = MovieHandlerInst;
    if (!handler) return;
    const int slot = handler->GetSelectedVisMovie();
    if (slot < 0 || !handler->VisMovies || slot >= int(handler->VisMovies->size())) return;
    const auto tile = std::dynamic_pointer_cast<TVisMovie>((*handler->VisMovies)[slot]);
    if (!tile || !tile->Movie) return;
    const TMoviePtr movie = tile->Movie;
    DeleteMovieDtoById(movie->DBId);
    QFile::remove(CachedImagePath(TImageKind::MoviePoster, movie->GetHighestFormatFilename()));
    // The pictures by row id go too: a later row may be given the same id.
    if (movie->DBId > 0) {
        QFile::remove(CachedImagePath(TImageKind::MoviePoster, QString::number(movie->DBId)));
        QFile::remove(CachedImagePath(TImageKind::MovieBackdrop, QString::number(movie->DBId)));
    }
    // Nothing may write to the deleted row any more.
    movie->DBId = 0;
    // A new empty picture drops the poster still held in memory. With id 0 LoadPoster refuses as
    // well, so the tile keeps its placeholder when the grid is filled again, until a new row is
    // found by name.
    movie->banner = NewPicture();
    handler->ShowPlaceholder(*tile);
}
