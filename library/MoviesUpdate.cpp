#include "library/MoviesUpdate.h"

#include "core/Errors.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/OptionsStore.h"
#include "library/AppTypes.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/JSONRequests.h"
#include "library/LibraryLinks.h"
#include "library/MediaDetails.h"
#include "library/MoviesDatabase.h"
#include "library/SeriesDatabase.h"
#include "library/SeriesUpdate.h"
#include "platform/AppFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <optional>


namespace {
const char* const ResolutionTags[] = {"360p", "480p", "720p", "1080p", "2160p"};
const int CastLimit = 12;
const int PosterBoxWidth = 282;
const int PosterBoxHeight = 393;
// A downloaded poster this small is an error page, not a picture.
const qint64 ErrorPageSize = 100;
const qint64 SuspectPosterSize = 1000;
const int ShownNameLength = 34;
// What a row made without TMDB information holds as its title.
const char* const NoInfoTitle = "Update to get Info!";

bool refreshRunning = false;

// Blanks and control characters off both ends.
QString TrimControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= ' ') ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ') --last;
    return text.mid(first, last - first);
}

// How long the box says "Nothing to do...".
int NothingToDoMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KORLUMAX_NOTHING_TO_DO_MS", &ok);
    return ok ? ms : 2000;
}

// The movie's key and its row's name, as the movie list makes them.
QString MovieKey(const QString& fileName, bool withYear) {
    return CleanMovieName(ListFileName(fileName), withYear);
}

QString PosterTempPath(const QString& dbIdText) { return CachedImageTempPath(TImageKind::MoviePoster, dbIdText); }

bool IsFile(const QString& path) { return QFileInfo(path).isFile(); }

// The movie's name as the box shows it during the movie refresh.
QString ShownMovieName(const QString& name) {
    return name.size() > ShownNameLength ? name.left(ShownNameLength) + ".." : name;
}

// A member's text when the reply gives it: neither missing nor null.
std::optional<QString> Given(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return JsonText(value);
}

// A member's text; empty when it is missing or null.
QString TextOrEmpty(const QJsonObject& object, const QString& name) { return Given(object, name).value_or(QString()); }

// The object elements of a member array; nothing when the member is no array.
std::optional<QList<QJsonObject>> ObjectArray(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (!value.isArray()) return std::nullopt;
    QList<QJsonObject> elements;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isObject()) elements << element.toObject();
    }
    return elements;
}

// The values a movie object gives for its row; a value the reply lacks stays
// unset, and the row keeps what it had.
struct TMovieValues {
    QDate ReleaseDate;
    std::optional<QString> Imdb;
    std::optional<QString> ImdbName;
    std::optional<QString> Plotsummary;
    std::optional<QString> Rating;
    std::optional<QString> Genre;
    std::optional<QString> Runtime;
    std::optional<QString> Picture;
    std::optional<std::shared_ptr<TCastList>> Cast;
    std::optional<QString> Director;
    QString Sound, Video, Subtitles;  // all empty: the file gave nothing
};

// Reads the movie object. Raises EConvertError when "release_date" is
// missing, null or malformed.
TMovieValues ReadMovieValues(const QJsonObject& movie) {
    TMovieValues values;
    values.ReleaseDate = ParseReleaseDate(JsonText(movie, "release_date"));
    const QString title = TextOrEmpty(movie, "title");
    if (!title.isEmpty()) values.ImdbName = title + " (" + QString::number(values.ReleaseDate.year()) + ")";
    values.Plotsummary = Given(movie, "overview");
    const auto average = Given(movie, "vote_average");
    const auto count = Given(movie, "vote_count");
    if (average && count) values.Rating = *average + "/10 from " + *count + " users";
    if (const auto runtime = Given(movie, "runtime")) values.Runtime = *runtime + " min";
    if (const auto genres = ObjectArray(movie, "genres")) {
        QStringList names;
        for (const QJsonObject& genre : *genres) {
            const QString name = TextOrEmpty(genre, "name");
            if (!name.isEmpty()) names << name;
        }
        values.Genre = names.join(" |  | ");
    }
    const QString poster = TmdbImageUrl(JsonText(movie, "poster_path"));
    if (!poster.isEmpty()) values.Picture = poster;
    return values;
}

// Up to 12 members of the credits' "cast", letting messages run before each.
std::shared_ptr<TCastList> ReadCast(const QList<QJsonObject>& elements) {
    auto cast = std::make_shared<TCastList>();
    for (const QJsonObject& element : elements) {
        if (int(cast->size()) >= CastLimit) break;
        LetMessagesRun();
        auto member = std::make_shared<TCastMember>();
        member->Id = JsonText(element, "id").toInt();
        member->Name = TextOrEmpty(element, "name");
        member->Character = TextOrEmpty(element, "character");
        member->ImageUrl = JsonText(element, "profile_path");
        cast->push_back(std::move(member));
    }
    return cast;
}

QString ReadDirector(const QList<QJsonObject>& crew) {
    QStringList names;
    for (const QJsonObject& member : crew) {
        if (JsonText(member, "job") == "Director") names << TextOrEmpty(member, "name");
    }
    return names.join(" / ");
}

// The photos of the cast members the cache lacks, each moved into place as it comes.
void DownloadActorImages(const TCastList& cast) {
    for (const TCastMemberPtr& member : cast) {
        LetMessagesRun();
        // A member without person id has no name in the cache.
        if (member->Id <= 0 || !IsGivenText(member->ImageUrl)) continue;
        const QString name = QString::number(member->Id);
        if (IsCachedPicture(CachedImagePath(TImageKind::ActorPhoto, name))) continue;
        DownloadImage(member->ImageUrl, name, TImageKind::ActorPhoto);
        try {
            MoveCachedImage(name, TImageKind::ActorPhoto);
        } catch (const std::exception& e) {
            LogPictureFailure(e, "Error renaming actor img for [" + member->Name + "]");
        }
    }
}

// The last movie folder, in list order, that holds the file; empty when none does.
QString MovieFolderOf(const QString& fileName) {
    QString found;
    for (const QString& folder : MovieFolderList) {
        if (IsFile(PathJoin(folder, fileName))) found = folder;
    }
    return found;
}

void ReadMediaDetails(const QString& fileName, TMovieValues& values) {
    const QString folder = MovieFolderOf(fileName);
    if (folder.isEmpty()) return;
    GetMovieInfoFromFile(PathJoin(folder, fileName), values.Sound, values.Video, values.Subtitles);
}

void ApplyValues(const TMovieValues& values, TMovie_Dto& row) {
    row.ReleaseDate = values.ReleaseDate;
    if (values.Imdb) row.Imdb = *values.Imdb;
    if (values.ImdbName) row.ImdbName = *values.ImdbName;
    if (values.Plotsummary) row.Plotsummary = *values.Plotsummary;
    if (values.Rating) row.Rating = *values.Rating;
    if (values.Genre) row.Genre = *values.Genre;
    if (values.Runtime) row.Runtime = *values.Runtime;
    if (values.Picture) row.Picture = *values.Picture;
    if (values.Cast) row.Cast = *values.Cast;
    if (values.Director) row.Director = *values.Director;
    // A file the media library could not read keeps the details read before.
    if (!values.Sound.isEmpty() || !values.Video.isEmpty() || !values.Subtitles.isEmpty()) {
        row.Soundformats = values.Sound;
        row.VideoInfo = values.Video;
        row.Subtitles = values.Subtitles;
    }
}

// A new movie row takes over the play record of its file: its watched mark
// and its resume position go to the row, and the record is deleted. The
// played cache keeps the record until the caches are reloaded.
void TakeOverPlayRecord(TMovie_Dto& row, const QString& fileName) {
    const TPlayed_DtoPtr played = GetPlayedDto(fileName);
    if (!played) return;
    AddSql("UPDATE movies SET LastPlayed = :lastplayed, PlayPosition = :playposition, PlayLength = :playlength"
           " WHERE Id = :movieId");
    AddQueryParam(TQueryParam("lastplayed", played->LastPlayed));
    AddQueryParam(TQueryParam("playposition", played->PlayPosition));
    AddQueryParam(TQueryParam("playlength", played->PlayLength));
    AddQueryParam(TQueryParam("movieId", row.Id));
    ExecutePending();
    row.LastPlayed = played->LastPlayed;
    row.PlayPosition = played->PlayPosition;
    row.PlayLength = played->PlayLength;
    AddSql("DELETE FROM played WHERE Id = :playedId OR LOWER(Filename) = LOWER(:movieFileName)");
    AddQueryParam(TQueryParam("playedId", played->Id));
    AddQueryParam(TQueryParam("movieFileName", played->Filename));
    ExecutePending();
}

// Writes the values into the movie's row, or into a new row. Returns the row.
TMovie_DtoPtr WriteMovieRow(const TMoviePtr& movie, const QString& fileName, const TMovieValues& values) {
    const QString name = MovieKey(fileName, true);
    TMovie_DtoPtr row = movie->DBId > 0 ? GetMovieDtoById(movie->DBId) : nullptr;
    // A row made for this name since the list was read is the movie's row too.
    if (!row) row = FindMovieDtoByName(name);
    if (row) {
        // The cache takes the new values once the table has them.
        TMovie_Dto updated(*row);
        ApplyValues(values, updated);
        updated.UpdateMovieDto();
        *row = updated;
        return row;
    }
    auto created = std::make_shared<TMovie_Dto>();
    created->Name = name;
    ApplyValues(values, *created);
    created->InsertMovieDto();
    TakeOverPlayRecord(*created, fileName);
    return created;
}

void DownloadBackdrop(const QJsonObject& movie, const TMovie_Dto& row) {
    const QString name = QString::number(row.Id);
    DownloadImage(JsonText(movie, "backdrop_path"), name, TImageKind::MovieBackdrop);
    LetMessagesRun();
    try {
        MoveCachedImage(name, TImageKind::MovieBackdrop);
    } catch (const std::exception& e) {
        LogPictureFailure(e, "Error renaming backdrop for " + row.Name);
    }
}

void StorePicture(const TMovie_Dto& row) {
    AddSql("UPDATE movies SET picture = :moviePicture WHERE ID = :movieId");
    AddQueryParam(TQueryParam("moviePicture", row.Picture));
    AddQueryParam(TQueryParam("movieId", row.Id));
    ExecutePending();
}

// A poster that could not be downloaded: the next refresh asks again.
void ClearPicture(TMovie_Dto& row) {
    row.Picture.clear();
    StorePicture(row);
}

QString FirstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

qint64 FileSize(const QString& path) { return QFileInfo(path).size(); }

// The poster step of one update-list entry.
void UpdateMoviePicture(const TMovieUp& entry) {
    const QString cleaned = MovieKey(entry.MovieName, true);
    const TMovie_DtoPtr row = FindMovieDtoByName(cleaned);
    if (!row) return;
    const QString idText = QString::number(row->Id);
    if (row->Picture.isEmpty() && IsGivenText(row->Imdb)) {
        row->Picture = GetMoviePosterUrlByImdbId(row->Imdb);
        StorePicture(*row);
    }
    VerifyMoviePoster(idText, cleaned);
    const QString temp = PosterTempPath(idText);
    if (IsFile(temp) && FileSize(temp) < SuspectPosterSize) {
        StorePicture(*row);
        VerifyMoviePoster(idText, cleaned);
    }
    DownloadMoviePoster(row->Id, entry.MovieName);
}
}  // namespace

QString CleanMovieName(const QString& fileName, bool withYear) {
    QString name;
    for (const char* tag : ResolutionTags) {
        const qsizetype at = fileName.indexOf(QLatin1String(tag));
        if (at >= 0) {
            name = fileName.left(at);
            break;
        }
    }
    name = TrimControls(name.replace('.', ' '));
    if (withYear && !name.isEmpty()) {
        const qsizetype yearAt = qMax<qsizetype>(0, name.size() - 4);
        name = name.left(yearAt) + '(' + name.mid(yearAt) + ')';
    }
    return name.isEmpty() ? QStringLiteral("0") : name;
}

QString GetResolutionTag(const QString& fileName) {
    for (const char* tag : ResolutionTags) {
        if (fileName.contains(QLatin1String(tag))) return QLatin1String(tag);
    }
    return QStringLiteral("0");
}

int CountFolderFiles(const QString& mask) {
    const QFileInfo maskInfo(mask);
    QString pattern = maskInfo.fileName();
    // "*.*" names every file, with a dot in its name or without.
    if (pattern == "*.*") pattern = "*";
    const QDir folder = maskInfo.dir();
    if (!folder.exists()) return 0;
    return int(folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System).size());
}

// The refresh lists.

void CreateMediaLists() {
    int total = 0;
    for (const QString& folder : MovieFolderList) {
        if (QFileInfo(folder).isDir()) total += CountFolderFiles(PathJoin(folder, "*.*"));
    }
    if (SeriesFolderList.isEmpty() && MovieFolderList.isEmpty()) {
        ShowRefreshText("Nothing to do...");
        WaitLettingMessagesRun(NothingToDoMs());
        return;
    }
    if (!SeriesFolderList.isEmpty()) CreateSeriesUpdateList();
    if (!MovieFolderList.isEmpty()) {
        SetupRefreshProgress("Creating Movies List...", total);
        CreateMoviesUpdateList();
    }
}

bool IsInMovieUpdateList(const QString& movieStr) {
    const TMovieLists* lists = MovieListsInst();
    if (!lists) return false;
    for (const TMovieUpPtr& entry : lists->moviesUpdateList) {
        if (entry->MovieStr == movieStr) return true;
    }
    return false;
}

void CreateMoviesUpdateList() {
    if (!MovieListsInst()) return;
    if (LibraryLinks.MoviesChanged) LibraryLinks.MoviesChanged();
    if (!MovieListsInst()) return;
    const TMovieList movies = MovieListsInst()->movieList;
    for (const TMoviePtr& movie : movies) {
        StepRefreshProgress();
        if (IsInMovieUpdateList(movie->moviestr)) continue;
        auto entry = std::make_shared<TMovieUp>();
        entry->MovieStr = movie->moviestr;
        entry->MovieName = movie->GetHighestFormatFilename();
        if (entry->MovieStr != "0") {
            QString storedImdb;
            TMovie_DtoPtr row = GetMovieDtoById(movie->DBId);
            if (row) {
                storedImdb = row->Imdb;
            } else {
                row = FindMovieDtoByName(entry->MovieStr);
            }
            if (!row || row->Name.isEmpty() || row->ImdbName.isEmpty() || row->ImdbName == NoInfoTitle) {
                entry->getInfo = true;
                entry->ImdbId = storedImdb;
            }
        }
        entry->getPicture = movie->DBId == 0 ||
                            (movie->DBId > 0 &&
                             !IsCachedPicture(CachedImagePath(TImageKind::MoviePoster, QString::number(movie->DBId))));
        if (entry->getInfo || entry->getPicture) MovieListsInst()->moviesUpdateList.push_back(entry);
    }
}

void UpdateAllMovies() {
    if (!MovieListsInst()) return;
    const std::vector<TMovieUpPtr> entries = MovieListsInst()->moviesUpdateList;
    SetupRefreshProgress("Updating Movies", int(entries.size()) - 1);
    for (const TMovieUpPtr& entry : entries) {
        StepRefreshProgress();
        ShowRefreshItem(ShownMovieName(entry->MovieName));
        LetMessagesRun();
        if (entry->getInfo) {
            TryUpdateMovieFromTmdb(entry->MovieName, entry->ImdbId);
        }
        if (entry->getPicture) {
            try {
                UpdateMoviePicture(*entry);
            } catch (const TProgramClosing&) {
                throw;
            } catch (const std::exception& e) {
                logging(FailureLine("Error downloading picture for " + entry->MovieName, e));
            } catch (...) {
                logging("Error downloading picture for " + entry->MovieName);
            }
        }
    }
    // The owner is asked for again: messages ran since.
    if (TMovieLists* lists = MovieListsInst()) lists->moviesUpdateList.clear();
}

// One movie.

void UpdateMovieFromTmdb(const QString& fileName, const QString& imdbId) {
    LetMessagesRun();
    const QString cleaned = MovieKey(fileName, false);
    // A name without a resolution tag has no title to look for.
    if (cleaned == "0") return;
    const QString year = cleaned.right(4);
    const QString title = TrimControls(cleaned.left(cleaned.size() - 4));

    // An IMDb id read as "null" is no id: the title search finds the movie.
    QString imdb = IsGivenText(imdbId) ? imdbId : QString();
    TJsonObjectPtr movie;
    if (!imdb.isEmpty()) {
        const QString tmdbId = GetMovieDbIdByImdbId(imdb);
        if (tmdbId.isEmpty()) return;
        movie = GetMovieJSON(tmdbId);
        if (!movie) return;
    } else {
        if (title.isEmpty()) return;
        LetMessagesRun();
        const TJsonObjectPtr hit = SearchMovie(title, year);
        if (!hit) return;
        LetMessagesRun();
        movie = GetMovieJSON(JsonText(*hit, "id"));
        if (!movie) return;
        imdb = TextOrEmpty(*movie, "imdb_id");
    }

    TMovieValues values = ReadMovieValues(*movie);
    if (IsGivenText(imdb)) values.Imdb = imdb;

    const TJsonObjectPtr credits = GetMovieCredits(JsonText(*movie, "id"));
    if (!credits) return;
    if (const auto castElements = ObjectArray(*credits, "cast")) values.Cast = ReadCast(*castElements);
    if (const auto crew = ObjectArray(*credits, "crew")) values.Director = ReadDirector(*crew);

    ReadMediaDetails(fileName, values);

    // The list may have changed while messages ran: the movie is looked up now.
    const TMovieLists* lists = MovieListsInst();
    const TMoviePtr owner = lists ? lists->GetMovieByFileName(fileName) : nullptr;
    if (!owner) return;
    const TMovie_DtoPtr row = WriteMovieRow(owner, fileName, values);

    // The pictures come after the row: on a nearly full disk they must not
    // take the room the row needs.
    if (values.Cast && GetOption("useactorimgs") == "1") DownloadActorImages(**values.Cast);
    LetMessagesRun();
    if (GetOption("usebackdrops") == "1") DownloadBackdrop(*movie, *row);
}

void TryUpdateMovieFromTmdb(const QString& fileName, const QString& imdbId) {
    const QString failure = "Error getting moviedata for: " + fileName;
    try {
        UpdateMovieFromTmdb(fileName, imdbId);
    } catch (const TProgramClosing&) {
        throw;
    } catch (const std::exception& e) {
        logging(failure + ": " + ExceptionMessage(e));
    } catch (...) {
        logging(failure);
    }
}

void VerifyMoviePoster(const QString& dbIdText, const QString& cleanedName) {
    const TMovie_DtoPtr row = FindMovieDtoByName(cleanedName);
    if (!row || row->Picture.isEmpty()) return;
    DownloadImage(row->Picture, dbIdText, TImageKind::MoviePoster);
    const QString temp = PosterTempPath(dbIdText);
    if (!IsFile(temp)) {
        ClearPicture(*row);
        return;
    }
    if (FileSize(temp) >= ErrorPageSize) return;
    const QString line = FirstLine(temp);
    logging("Probably an error downloading movie image: " + line + ". Will try to download new image");
    if (line.toLower() != "<h1>file not found</h1>") return;
    QFile::remove(temp);
    const TJsonObjectPtr movie = GetMovieJSON(row->Imdb);
    if (!movie) return;
    row->Picture = TmdbImageUrl(JsonText(*movie, "poster_path"));
    DownloadImage(row->Picture, dbIdText, TImageKind::MoviePoster);
    if (!IsFile(temp)) {
        ClearPicture(*row);
    } else if (FileSize(temp) < ErrorPageSize) {
        QFile::remove(temp);
        logging("Retry for download FAILED, temp file deleted, will try again on next update.");
    }
}

void DownloadMoviePoster(int dbId, const QString& movieName) {
    const QString idText = QString::number(dbId);
    const QString temp = PosterTempPath(idText);
    if (!IsFile(temp)) return;
    // A poster of id 0 would belong to no movie.
    if (dbId > 0) {
        try {
            ResizeJpeg(PosterBoxWidth, PosterBoxHeight, temp, CachedImagePath(TImageKind::MoviePoster, idText));
        } catch (const std::exception& e) {
            LogPictureFailure(e, "Error downloading picture for " + movieName);
        }
    }
    QFile::remove(temp);
}

// The whole library.

bool RefreshRunning() { return refreshRunning; }

TRefreshScope::TRefreshScope() : started_(!refreshRunning) { refreshRunning = true; }

TRefreshScope::~TRefreshScope() {
    if (started_) refreshRunning = false;
}

void ClearRowCaches() {
    SerieDtos.clear();
    SeasonDtos.clear();
    SeasonEpisodeDtos.clear();
    SerieEpisodeDtos.clear();
    MovieDtos.clear();
    PlayedDtos.clear();
}

void ReloadRowCaches() {
    LoadSerieDtos();
    LoadSeasonDtos();
    LoadEpisodeDtos();
    LoadMovieDtos();
    LoadPlayedDtos();
}

bool RefreshLibrary(const std::function<void()>& rebuildScreens, bool showWithoutActivating) {
    TRefreshScope scope;
    if (!scope.Started()) return false;
    TProgressShown box(showWithoutActivating);
    CreateMediaLists();
    UpdateAllSeries();
    if (MovieListsInst() && !MovieListsInst()->moviesUpdateList.empty()) UpdateAllMovies();
    ReloadRowCaches();
    LetMessagesRun();
    if (rebuildScreens) rebuildScreens();
    return true;
}
