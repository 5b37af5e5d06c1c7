/*
 * Keeps the TV series found in the library folders as a tree of series, seasons and episodes,
 * joined with database rows and watched marks. BuildSeriesList fills seriesList from the folders;
 * LoadSeasons and LoadEpisodes read the deeper levles of a series later. The home rows are
 * database results matched back to seriesList, so that list has to be built first, and a new
 * watched mark rebuilds them. UpdateSerie refreshes serieSelected through the hooks that
 * ConnectSeriesRefresh installs, then drops the seasons and episodes it had read unless the user
 * has entered the series meanwhile.
 */
#include "screens/SerieHandler.h"

#include "screens/AppTheme.h"
#include "screens/ScreenHost.h"
#include "options/OptionsMenu.h"
#include "screens/Progress.h"
#include "screens/SplashScreen.h"
#include "core/Dates.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "core/MediaInfoDll.h"
#include "core/Messages.h"
#include "library/AppTypes.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/MoviesUpdate.h"
#include "library/SeriesDatabase.h"
#include "library/SeriesUpdate.h"
#include "platform/AppFolder.h"
#include "platform/Launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

TSerieHandler* SerieHandlerInst = nullptr;
const QString FrameGrabberProgram = QStringLiteral("ffmpeg");

namespace {
// The entries of a folder that the series screens consider: everything but
// ".", "..", "Thumbs.db" and hidden entries (a leading "."), in the order a
// Windows file system lists them (by name without regard to case). A folder
// that cannot be read lists nothing.
QStringList ListFolderEntries(const QString& folder) {
    // QDir takes an empty path as the working folder, so an empty name has to stop here.
    if (folder.isEmpty()) return {};
    const QDir dir(folder);
    if (!dir.exists()) return {};
    QStringList result;
    // QDir::Hidden makes Qt return hidden entries as well, which leaves the choice to the loop
    // below. It goes by the name alone: a file that merely carries the hidden attribute on Windows
    // is still listed.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        if (name.startsWith('.') || name == "Thumbs.db") continue;
        result.append(name);
    }
    return result;
}

// The folder of a series; empty for a series whose folder has disappeared
// (an empty Path), so that nothing relative to the working folder is read.
QString SerieFolder(const TSerie& serie) { return serie.Path.isEmpty() ? QString() : serie.GetLocation(); }

// The date of a watched mark ("dd-mm-yyyy"); "1", empty and unreadable marks carry none.
QDate MarkDate(const QString& mark) { return TryParsePlayDate(mark); }

// Advances the progress bar that is showing: the splash first, else the "Updating!" box.
void AdvanceVisibleProgress() {
    // The splash wins when both are visible, and with neither visible the call does nothing, so
    // loaders can call this without knowing which screen is up.
    if (frm_splash && !frm_splash->isHidden()) {
        frm_splash->StepProgress();
    } else if (prog && !prog->isHidden()) {
        prog->StepProgress();
    }
}

// Case-insensitive order of the series names (the string list's own sort).
bool NameLess(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

// The add date of a home-row query row: a date on MariaDB, the text
// "yyyy-mm-dd" on SQLite.
QDateTime AddDateOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QDate) return value.toDate().startOfDay();
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime();
    // The first ten characters hold the day, so a text that goes on with a time is still read.
    // Text that is no date gives an invalid QDateTime.
    const QDate date = QDate::fromString(value.toString().left(10), "yyyy-MM-dd");
    return date.isValid() ? date.startOfDay() : QDateTime();
}

// The rows of a series' episodes: its own rows when it has no season rows,
// else the rows of its seasons in season order.
TEpisode_DtoList SerieEpisodeRows(int serieDbId) {
    const TSeason_DtoListPtr seasons = GetSeasonDtos(serieDbId);
    // The flag tells GetEpisodeDtos what the id stands for: true for a series, false for a season.
    // Once a series has season rows, rows attached directly to the series are left out.
    if (seasons->empty()) return *GetEpisodeDtos(serieDbId, true);
    TEpisode_DtoList rows;
    for (const TSeason_DtoPtr& season : *seasons) {
        const TEpisode_DtoListPtr list = GetEpisodeDtos(season->Id, false);
        rows.insert(rows.end(), list->begin(), list->end());
    }
    return rows;
}
}  // namespace

// Converts at 96 pixels and 72 points to the inch: 20 points give 26.67, rounded to 27 pixels.
int PointsToPixels(int points) { return qRound(points * 96.0 / 72.0); }

// The inverse of PointsToPixels: 27 pixels give 20.25, rounded to 20 points. The font must be
// sized in pixels, because Qt reports a pixel size of -1 for one sized in points.
int FontPoints(const QFont& font) { return qRound(font.pixelSize() * 72.0 / 96.0); }

TSerieHandler::TSerieHandler() : VisSeries(std::make_shared<TNavigationItemList>()) {}

TSerieHandler::~TSerieHandler() {
    // The global is cleared only when it points to this object, so destroying another handler does
    // not disconnect the current one.
    if (SerieHandlerInst == this) SerieHandlerInst = nullptr;
}

// The whole message is the key. Folders are read again and again, and without the set each reading
// would log the same bad name once more.
void TSerieHandler::LogBadNameOnce(const QString& text) {
    if (loggedBadNames_.contains(text)) return;
    loggedBadNames_.insert(text);
    logging(text);
}

// --- The series list ---------------------------------------------------------------

void TSerieHandler::BuildSeriesList() {
    // Sort and Disk are kept apart because the list order ignores a leading article while file
    // access needs the exact name on disk.
    struct TName {
        QString Sort;  // the name the list is sorted by ("wire" for "the wire")
        QString Disk;  // the entry's name on disk
        bool Article = false;
    };
    std::vector<TName> names;
    for (const QString& root : SeriesFolderList) {
        for (const QString& entry : ListFolderEntries(root)) {
            // A video file lying directly in a root folder is not a series. Other entries are
            // taken without checking that they are folders.
            if (IsVideoFile(entry)) continue;
            // The article is matched without regard to case: "the wire" is sorted as "wire", shown
            // as "The wire" and still opened on disk as "the wire".
            if (entry.left(4).toLower() == "the ") {
                names.push_back({entry.mid(4), entry, true});
            } else {
                names.push_back({entry, entry, false});
            }
        }
    }
    // The stable sort leaves names that differ only in case in the order in which the roots were
    // read.
    std::stable_sort(names.begin(), names.end(), [](const TName& a, const TName& b) { return NameLess(a.Sort, b.Sort); });

    if (!names.empty()) {
        // The maximum is the last index, not the count: 40 series give 39. The guard above keeps
        // an empty library from giving -1.
        const int max = static_cast<int>(names.size()) - 1;
        if (frm_splash && !frm_splash->isHidden()) {
            frm_splash->SetupProgress("Loading TV Shows", max);
        } else if (prog && !prog->isHidden()) {
            prog->SetupProgress("Reloading TV Shows!", max);
        }
    }

    for (const TName& name : names) {
        auto serie = std::make_shared<TSerie>();
        serie->Update = std::make_shared<TUpdate>();
        serie->Folder = name.Article ? "The " + name.Sort : name.Sort;
        serie->FolderOnDisk = name.Disk;
        for (const QString& root : SeriesFolderList) {
            // Path receives the root and not the full folder. It stays empty when no root has a
            // folder of that name, and SerieFolder then yields nothing to read.
            if (QFileInfo(PathJoin(root, name.Disk)).isDir()) serie->Path = root;
        }
        BuildAddSerie(serie);
        AdvanceVisibleProgress();
    }
}

// Finds the database row by the display name in Folder, so the "The " spelling set by
// BuildSeriesList matters here. Without a connection or a row, DbId stays 0 and the series is
// still added. Seasons and episodes start empty and are read when needed.
void TSerieHandler::BuildAddSerie(const TSeriePtr& newSerie) {
    const TSerie_DtoPtr row = myCon().Connected() ? FindSerieDtoByName(newSerie->Folder) : nullptr;
    if (row) {
        bool decimal = false;
        const int ident = row->Ident.trimmed().toInt(&decimal, 10);
        // Ident is text in the database; anything that is not a plain decimal number becomes 0,
        // the same value a series without a row gets.
        newSerie->Id = decimal ? ident : 0;
        newSerie->BannerName = row->Banner;
        newSerie->DbId = row->Id;
        newSerie->Ended = row->Ended;
    } else {
        newSerie->Ended = false;
        newSerie->Id = 0;
        newSerie->DbId = 0;
    }
    newSerie->Seasons.clear();
    newSerie->Episodes.clear();
    newSerie->SeasonSelected = 0;
    newSerie->SeasonIndex = 0;
    // -1 stands for "not determined yet", which keeps it apart from 0, the value SetUnwatchedEps
    // stores for a series with nothing left to watch.
    newSerie->UnwatchedEps = -1;
    newSerie->Banner = NewPicture();
    seriesList.push_back(newSerie);
}

// With a connection the season comes from GetOrAddSeason under the DbId of the series; without one
// it is a bare object that has a name and no database identity. Its episode list is emptied so
// that LoadEpisodesFromDB starts from the files.
void TSerieHandler::BuildAddSeason(const QString& name, const TSeriePtr& serie) {
    TSeasonPtr season;
    if (myCon().Connected()) {
        season = GetOrAddSeason(name, serie->DbId);
    } else {
        season = std::make_shared<TSeason>();
        season->Name = name;
    }
    season->Banner = NewPicture();
    season->Episodes.clear();
    serie->Seasons.push_back(season);
}

void TSerieHandler::LoadSeasons(const TSeriePtr& serie) {
    if (!serie) return;
    for (const QString& entry : ListFolderEntries(SerieFolder(*serie))) {
        if (IsVideoFile(entry)) continue;
        // Seasons already in the list are skipped by exact name, so a repeated call adds new
        // folders without duplicating the others or replacing their loaded episodes.
        const bool known = std::any_of(serie->Seasons.begin(), serie->Seasons.end(),
                                       [&](const TSeasonPtr& season) { return season->Name == entry; });
        if (!known) BuildAddSeason(entry, serie);
    }
    AdvanceVisibleProgress();
}

// Reads the episodes of the current season, or those lying directly in the series folder when
// there is no current season. The selection moves to the first entry only if something was found,
// so an empty folder leaves it as it was.
void TSerieHandler::LoadEpisodes() {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    const TSeasonPtr season = GetCurrentSeason(*serie);
    LoadEpisodesFromDB(season, serie);
    if (season) {
        if (!season->Episodes.empty()) season->EpisodeSelected = 0;
    } else if (!serie->Episodes.empty()) {
        serie->SeasonSelected = 0;
    }
}

// The folder decides which episodes exist; the database only supplies their details through
// LoadEpisodeInfo. Files already in the list are skipped, and new ones are sorted among themselves
// and appended, so earlier entries keep their places and their objects.
void TSerieHandler::LoadEpisodesFromDB(const TSeasonPtr& Season, const TSeriePtr& Serie) {
    if (!Serie) return;
    QString folder = SerieFolder(*Serie);
    if (Season && !folder.isEmpty()) folder = PathJoin(folder, Season->Name);
    struct TFound {
        QString Key;
        TEpisodePtr Episode;
    };
    std::vector<TFound> found;
    for (const QString& name : ListFolderEntries(folder)) {
        if (!IsVideoFile(name)) continue;
        if (Season ? Season->ContainsEpisode(name) : Serie->ContainsEpisode(name)) continue;
        const TEpisodePtr episode = LoadEpisodeInfo(name, Serie->DbId, Season);
        const QString base = episode->Name.isEmpty() ? episode->Filename : episode->Name;
        // The file name at the end of the key settles the order of episodes that share a name, for
        // instance two files of the same episode.
        found.push_back({base + "[Korlu]" + episode->Filename, episode});
    }
    std::stable_sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) { return NameLess(a.Key, b.Key); });
    TEpisodeList& target = Season ? Season->Episodes : Serie->Episodes;
    for (const TFound& item : found) target.push_back(item.Episode);
}

// Builds an episode from its file name: the episode number is parsed out, padded and looked up
// under the season, or under the series when Season is null. Without a matching row the episode
// keeps Id 0 and takes its watched mark from the record kept by file name.
TEpisodePtr TSerieHandler::LoadEpisodeInfo(const QString& Filename, int SerieId, const TSeasonPtr& Season) {
    auto episode = std::make_shared<TEpisode>();
    episode->Filename = Filename;
    if (Season) episode->SeasonID = Season->SeasonId;
    episode->SerieID = SerieId;

    QString seasonNumber;
    bool seasonKnown = true;
    if (Season) {
        try {
            seasonNumber = GetSeasonNumber(Season->Name);
        } catch (const EConvertError&) {
            seasonKnown = false;
            LogBadNameOnce("No season number in the folder name: " + Season->Name);
        }
    }
    QString n = seasonKnown ? GetEpisodeString(Filename, seasonNumber) : QString("null");
    if (seasonKnown && n == "null") LogBadNameOnce("No episode number in the file name: " + Filename);
    const qsizetype comma = n.indexOf(',');
    // Keeps at most eight characters after the comma. Without a comma indexOf gives -1, so the cut
    // starts at 0 and takes the text itself. "1,5" becomes "5" and then "05", the two-digit form
    // used for the lookup.
    n = n.mid(comma + 1, 8).trimmed();
    if (n.size() == 1) n = "0" + n;

    TEpisode_DtoPtr row;
    if (myCon().Connected()) {
        row = Season ? FindEpisodeDto(Season->SeasonId, n, false) : FindEpisodeDto(SerieId, n, true);
    }
    if (row) {
        episode->Id = row->Id;
        episode->Name = row->EpisodeName;
        episode->Airdate = row->AirDate;
        episode->LastPlayed = row->LastPlayed;
        episode->InfoLoaded = true;
    } else {
        const TPlayed_DtoPtr played = myCon().Connected() ? GetPlayedDto(Filename) : nullptr;
        episode->LastPlayed = played ? played->LastPlayed : QString();
        episode->InfoLoaded = false;
    }
    return episode;
}

QString TSerieHandler::GetEpisodeString(const QString& EpiName, const QString& season) {
    return ::GetEpisodeString(EpiName, season);
}

void TSerieHandler::ClearSeriesList() {
    if (frm_splash && !frm_splash->isHidden()) {
        frm_splash->SetText("Clearing TV Shows");
        LetMessagesRun();
    }
    // The list is emptied before its contents are taken apart, so code that looks at seriesList
    // meanwhile finds it empty and not half cleared.
    const TSerieList series = std::exchange(seriesList, {});
    for (const TSeriePtr& serie : series) {
        serie->Banner = NewPicture();
        for (const TSeasonPtr& season : serie->Seasons) {
            season->Banner = NewPicture();
            // The label is a widget that dropping the season does not destroy, so it is deleted
            // here. Deleting a null pointer does nothing.
            delete season->SeasonLabel.data();
            for (const TEpisodePtr& episode : season->Episodes) episode->Banner = NewPicture();
        }
        for (const TEpisodePtr& episode : serie->Episodes) episode->Banner = NewPicture();
    }
}

// --- Home lists ----------------------------------------------------------------------

void TSerieHandler::BuildHomeLists() {
    // Without a connection the home lists keep their previous contents.
    if (!myCon().Connected()) return;
    CreateLatestUnwatched();
    CreateLatestUpdates();
    CreateContinueWatching();
}

// Collects the series of which nothing has been watched: the unwatched count from the query must
// equal the number of episode rows. With 10 rows, 10 unwatched are listed and 9 are not.
void TSerieHandler::CreateLatestUnwatched() {
    LatestUnwatched.clear();
    QSqlQuery query = OpenUnwatchedSeriesQuery();
    while (query.next()) {
        // A clone is taken, so the count written below does not change the entry in seriesList.
        const TSeriePtr serie = GetSerieById(query.value("serieid").toInt(), true);
        if (!serie) continue;
        serie->UnwatchedEps = query.value("Episodes").toInt();
        serie->Update->Latest = AddDateOf(query.value("AddDate"));
        if (GetTotalEpisodeCount(serie) == serie->UnwatchedEps) LatestUnwatched.push_back(serie);
    }
}

void TSerieHandler::CreateLatestUpdates() {
    LatestUpdates.clear();
    QSqlQuery query = OpenLatestAddedSeriesQuery();
    while (query.next()) {
        const TSeriePtr serie = GetSerieById(query.value("serieid").toInt(), true);
        if (!serie) continue;
        serie->UnwatchedEps = query.value("Episodes").toInt();
        serie->Update->Latest = AddDateOf(query.value("AddDate"));
        LatestUpdates.push_back(serie);
    }
}

// Looks for series that were started and then left off. Rows are walked in season order; the
// reference is the last watched row before a run of rows that are unwatched or were watched
// earlier. The run qualifies at five rows or at the end of a season's list. With two watched rows
// followed by five unwatched, the second is the reference and the seventh row completes the run.
void TSerieHandler::CreateContinueWatching() {
    ContinueWatching.clear();
    // The date of a watched mark; invalid for a mark without one. Marks repeat
    // across a library, so each text is read once.
    QHash<QString, QDate> dates;
    const auto dateOf = [&dates](const QString& mark) {
        if (mark.isEmpty() || mark == "1") return QDate();
        auto found = dates.constFind(mark);
        if (found == dates.constEnd()) found = dates.insert(mark, MarkDate(mark));
        return *found;
    };
    for (const TSeriePtr& serie : seriesList) {
        // These variables live outside the scan, so a reference at the end of one season carries
        // into the next: a finished first season qualifies through the unwatched rows of the
        // second.
        TEpisode_DtoPtr reference;
        QDate referenceDate;
        int count = 0;
        bool qualified = false;
        const auto scan = [&](const TEpisode_DtoList& rows) {
            for (size_t i = 0; i < rows.size(); ++i) {
                const TEpisode_DtoPtr& row = rows[i];
                const QDate rowDate = dateOf(row->LastPlayed);
                // A reference marked "1" counts as watched but has no date, so only unwatched rows
                // can follow it in a run. Date comparisons need a valid date on both sides.
                if (reference && !reference->LastPlayed.isEmpty() &&
                    ((referenceDate.isValid() && rowDate.isValid() && referenceDate > rowDate) ||
                     row->LastPlayed.isEmpty())) {
                    ++count;
                    if (count == 5 || i + 1 == rows.size()) {
                        serie->LastWatchedEpi = reference->Id;
                        if (referenceDate.isValid()) serie->LastWatchedDate = referenceDate.startOfDay();
                        ContinueWatching.push_back(serie);
                        qualified = true;
                        return;
                    }
                }
                // The reference moves along while no run is open and stays fixed once counting has
                // begun.
                if (count == 0) {
                    reference = row;
                    referenceDate = rowDate;
                }
                if (count > 0 && referenceDate.isValid() && rowDate.isValid() && rowDate > referenceDate) count = 0;
            }
        };
        const TSeason_DtoListPtr seasons = GetSeasonDtos(serie->DbId);
        if (seasons->empty()) scan(*GetEpisodeDtos(serie->DbId, true));
        for (const TSeason_DtoPtr& season : *seasons) {
            scan(*GetEpisodeDtos(season->Id, false));
            // One entry per series is enough; scanning on would add the same series again.
            if (qualified) break;
        }
    }
    std::stable_sort(ContinueWatching.begin(), ContinueWatching.end(), [](const TSeriePtr& a, const TSeriePtr& b) {
        // Latest first; a series without a known date last.
        if (!b->LastWatchedDate.isValid()) return a->LastWatchedDate.isValid();
        // Two undated series compare as equal, which a sort predicate requires, and the stable
        // sort then keeps their library order.
        if (!a->LastWatchedDate.isValid()) return false;
        return a->LastWatchedDate > b->LastWatchedDate;
    });
    // The cut comes after the sort, so the 15 most recently watched remain.
    if (ContinueWatching.size() > 15) ContinueWatching.resize(15);
}

int TSerieHandler::GetTotalEpisodeCount(const TSeriePtr& Serie) const {
    return Serie ? static_cast<int>(SerieEpisodeRows(Serie->DbId).size()) : 0;
}

// Counts the rows after the given episode across all seasons: the seventh of 10 rows leaves 3. The
// last episode and an unknown id both give 0.
int TSerieHandler::GetRemainingEpisodeCount(const TSeriePtr& Serie, int StartEpiId) const {
    if (!Serie) return 0;
    const TEpisode_DtoList rows = SerieEpisodeRows(Serie->DbId);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->Id == StartEpiId) return static_cast<int>(rows.size() - i - 1);
    }
    return 0;
}

// Returns a position in Season->Episodes, not an id. If the last watched episode is at position 2
// of 8 the result is 3; after the last episode, or for an unknown id, it returns to 0, the first
// one.
int TSerieHandler::GetWatchNextEpisode(const TSeasonPtr& Season, int LastWatchedId) const {
    if (!Season) return 0;
    for (size_t i = 0; i < Season->Episodes.size(); ++i) {
        if (Season->Episodes[i]->Id != LastWatchedId) continue;
        return i + 1 < Season->Episodes.size() ? static_cast<int>(i + 1) : 0;
    }
    return 0;
}

// --- Search modes -----------------------------------------------------------------------

QString TSerieHandler::GetSearchModeName(TSerieSearchMode mode) {
    return mode == TSerieSearchMode::Unplayed ? QStringLiteral("Unplayed Only") : QStringLiteral("All TV-Shows");
}

void TSerieHandler::SwitchSearchMode() {
    if (SearchMode == TSerieSearchMode::Unplayed) {
        // The mode changes before the callbacks run, so a search started from here already sees
        // the new one. Both callbacks are optional.
        SearchMode = TSerieSearchMode::All;
        if (Search.SetModeCaption) Search.SetModeCaption(GetSearchModeName(SearchMode));
        if (Search.SearchSerie) Search.SearchSerie(QString());
    } else {
        SearchMode = TSerieSearchMode::Unplayed;
        if (Search.SetModeCaption) Search.SetModeCaption(GetSearchModeName(SearchMode));
        if (Search.SearchSerie) Search.SearchSerie("mc");
    }
}

void TSerieHandler::SetUnwatchedEps(int index) {
    if (index < 0 || index >= static_cast<int>(seriesList.size())) return;
    const TSeriePtr& serie = seriesList[static_cast<size_t>(index)];
    // Stores a yes-or-no flag, 1 or 0, unlike the home lists, which put a real count into the same
    // field of their clones.
    serie->UnwatchedEps = myCon().Connected() && SerieHasUnwatched(serie->DbId) ? 1 : 0;
}

// Compares the database id in DbId, not the Id field. Without Clone the caller gets the shared
// object of the list, and changes to it show everywhere. An unknown id gives null.
TSeriePtr TSerieHandler::GetSerieById(int Id, bool Clone) const {
    for (const TSeriePtr& serie : seriesList) {
        if (serie->DbId == Id) return Clone ? serie->Clone() : serie;
    }
    return nullptr;
}

// --- Newest-episode tiles ------------------------------------------------------------------

void TSerieHandler::GetNewestEpData(const QSqlQuery& query) {
    TNewestEpisodeRow row;
    row.EpisodeId = query.value(0).toInt();
    row.EpisodeName = query.value(1).toString();
    row.LastPlayed = query.value(2).toString();
    row.SeasonName = query.value(3).toString();
    row.SerieNameBySeason = query.value(4).toString();
    row.SerieNameByEpisode = query.value(5).toString();
    row.SeasonNr = query.value(6).toString();
    GetNewestEpData(row);
}

// Composes the caption from the series and season names, or from the series found through the
// episode if both are empty. Then "Dark", season "2" and episode "5. Lies" give "Dark s02e5 Lies":
// the number is padded and the first dot removed.
void TSerieHandler::GetNewestEpData(const TNewestEpisodeRow& row) {
    QString title = (row.SerieNameBySeason + " " + row.SeasonName).trimmed();
    if (title.isEmpty()) {
        const QString number = row.SeasonNr.size() == 1 ? "0" + row.SeasonNr : row.SeasonNr;
        title = row.SerieNameByEpisode + " s" + number;
    }
    QString episodeName = row.EpisodeName;
    const qsizetype dot = episodeName.indexOf('.');
    if (dot >= 0) episodeName.remove(dot, 1);
    addEpisodeNewest(QString(), title + "e" + episodeName, row.LastPlayed, row.EpisodeId);
}

void TSerieHandler::addEpisodeNewest(const QString& epiFilename, const QString& episodeName, const QString& played,
                                     int Id) {
    auto tile = std::make_shared<TVisEpisode>();
    auto episode = std::make_shared<TEpisode>();
    episode->Id = Id;
    episode->Name = episodeName;
    episode->Filename = epiFilename;
    episode->LastPlayed = played;
    episode->Banner = NewPicture();
    tile->Episode = episode;

    QWidget* parent = NewestParent ? NewestParent.data() : static_cast<QWidget*>(ScreenHostInst);
    // The place is measured from the last tile's widget. The first tile sits at 5; with a height
    // of 99 the next ones follow at 109 and 213.
    const int top = newestEpisodes.empty()
                        ? 5
                        : newestEpisodes.back()->Banner->y() + newestEpisodes.back()->Banner->height() + 5;
    tile->Banner = ScreenHostInst->CreateImage(99, 176, 20, top, false, QString(), parent);
    const QString still = CachedImagePath(TImageKind::EpisodeStill, QString::number(Id));
    TPicture picture;
    // A still that exists but cannot be decoded falls back to the default picture, just like a
    // missing one.
    if (QFileInfo::exists(still) && picture.LoadFromFile(still)) {
        tile->Banner->SetPicture(picture.ToPixmap(QSize(176, 99)));
    } else {
        tile->Banner->SetPicture(ResourceImage("DEF_EPISODE"));
    }
    // The parent widget owns the label. Its left edge, 216, is the margin of 20, the picture width
    // of 176 and a gap of 20.
    auto* label = new QLabel(parent);
    label->setGeometry(20 + 176 + 20, top + 30, 600, 25);
    label->setFont(DesignFont("Tahoma", PointsToPixels(20), true));
    SetFontColor(label, FontColor);
    SetFittedText(label, episode->GetNewestEpisodeLabel());
    label->show();
    tile->Name = label;
    newestEpisodes.push_back(tile);
}

bool TSerieHandler::NewestContainsId(int Id) const {
    return std::any_of(newestEpisodes.begin(), newestEpisodes.end(),
                       [Id](const TVisEpisodePtr& tile) { return tile->Episode && tile->Episode->Id == Id; });
}

// --- Watched marks ------------------------------------------------------------------------------

void TSerieHandler::SetEpisodeWatched() {
    if (DisplayMode != TDisplayMode::Episodes || !serieSelected) return;
    SetEpisodeWatched(GetCurrentEpisode(*serieSelected));
}

// Marks an episode as watched today, saves it, then updates visible captions and the home lists.
// Id 0 means there is no episode row, so the mark goes into a record kept by file name. Saving
// comes before BuildHomeLists, which reads the marks from the database rows.
void TSerieHandler::SetEpisodeWatched(const TEpisodePtr& episode) {
    if (!episode) return;
    const QString today = FormatPlayDate(Today());
    if (episode->Id != 0) {
        // The mark is set before the save because SaveEpisodePlayed receives just the episode
        // here, with no separate record.
        episode->LastPlayed = today;
        SaveEpisodePlayed(nullptr, episode);
        LoadEpisodeDtos();
    } else {
        TPlayed_DtoPtr played = GetPlayedDto(episode->Filename);
        if (!played) {
            played = std::make_shared<TPlayed_Dto>();
            played->Filename = PlayedKey(episode->Filename);
        }
        played->LastPlayed = today;
        // The cached records get the new mark as well, under the same PlayedKey that identifies
        // the record.
        PlayedDtos.insert(PlayedKey(episode->Filename), played);
        SaveEpisodePlayed(played, nullptr);
    }
    episode->LastPlayed = today;
    for (const TVisEpisodePtr& row : VisEpisodes) {
        if (row->Episode != episode || !row->Name) continue;
        row->Name->setText(episode->GetEpisodeLabel());
        ShrinkEpisodeCaption(row->Name);
    }
    // The newest-episode tile of the same episode shows the mark too.
    for (const TVisEpisodePtr& tile : newestEpisodes) {
        // Id 0 is shared by all episodes without a row, so it cannot identify a tile.
        if (episode->Id == 0 || !tile->Episode || tile->Episode->Id != episode->Id) continue;
        tile->Episode->LastPlayed = today;
        if (tile->Name) SetFittedText(tile->Name, tile->Episode->GetNewestEpisodeLabel());
    }
    BuildHomeLists();
    if (SourceOpen != TSerieSourceOpen::Handler) {
        if (Modern.SeriesWatchedEpisode) Modern.SeriesWatchedEpisode(episode->Id);
        if (Modern.SeriesDestroyFrame) Modern.SeriesDestroyFrame();
        if (Modern.HomeDestroySeries) Modern.HomeDestroySeries();
    }
}

// --- Refresh of one series ------------------------------------------------------------------------

void TSerieHandler::UpdateSerie(bool UpdateBan) {
    // The local pointer keeps this series alive and fixed while messages run; serieSelected may
    // change before the refresh ends.
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    // Messages run during a refresh: a refresh key that arrives then starts nothing.
    TRefreshScope refreshing;
    // This return comes before the progress box is touched, so a second call leaves the box of the
    // running refresh alone.
    if (!refreshing.Started()) return;
    if (prog) prog->show();
    const int seasonSelected = serie->SeasonSelected;
    // A refresh starts from cleared flags, also on the seasons and episodes
    // read before (a season refreshed in the seasons view keeps its flags).
    serie->Update = std::make_shared<TUpdate>();
    for (const TSeasonPtr& season : serie->Seasons) {
        season->Update = std::make_shared<TUpdate>();
        for (const TEpisodePtr& episode : season->Episodes) episode->Update = std::make_shared<TUpdate>();
    }
    for (const TEpisodePtr& episode : serie->Episodes) episode->Update = std::make_shared<TUpdate>();
    try {
        // A banner refresh sets just the banner flags and skips PrepareSerieUpdate;
        // UpdateSerieFromTmdb runs in both cases.
        if (UpdateBan) {
            serie->Update->Banner = true;
            serie->Update->NewBanner = true;
        } else if (Refresh.PrepareSerieUpdate) {
            Refresh.PrepareSerieUpdate(serie);
        }
        if (prog) prog->lbl_show->setText(ShortItemName(serie->Folder));
        if (Refresh.UpdateSerieFromTmdb) Refresh.UpdateSerieFromTmdb(serie);
    } catch (const std::exception& e) {
        // What was written stays; the grid and the caches are brought up to it below.
        logging("Error updating series " + serie->Folder + ": " + ExceptionMessage(e));
    }
    const QString banner = CachedImagePath(TImageKind::SeriesBanner, serie->Folder);
    if (QFileInfo::exists(banner)) {
        auto picture = NewPicture();
        // The banner is replaced only after the file has loaded, so a damaged picture leaves the
        // present one in place.
        if (picture->LoadFromFile(banner)) serie->Banner = picture;
    }
    // Keys ran during the refresh: the grid and the browse state are brought
    // up to it only while the grid still shows the series.
    const bool gridShown = NavigationHandlerInst && NavigationHandlerInst->ReloadShown(VisSeries, GetSerieCount());
    if (prog) {
        prog->hide();
        prog->ResetScreen();
    }
    if (myCon().Connected()) {
        // The cached rows are reloaded even after a failed refresh, since part of it may already
        // have been written.
        LoadSerieDtos();
        LoadSeasonDtos();
        LoadEpisodeDtos();
    }
    // The seasons are read again on the next entry, unless the user has
    // entered this series meanwhile: its view keeps the seasons it shows.
    if (DisplayMode == TDisplayMode::Series || serieSelected != serie) {
        // The labels have to go before the list is cleared, because afterwards nothing here leads
        // to them any more.
        for (const TSeasonPtr& season : serie->Seasons) delete season->SeasonLabel.data();
        serie->Seasons.clear();
        serie->Episodes.clear();
        serie->SeasonSelected = seasonSelected;
    }
    if (gridShown) PlayFolder = TScreenHost::GetMediaFolder(PlayFolder);
}

// --- Episode stills -----------------------------------------------------------------------------------

int EpisodeStillSeekTime(const QString& duration) {
    const QStringList parts = duration.trimmed().split(':');
    if (parts.size() < 2) return -1;
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = parts[0].trimmed().toInt(&hoursOk);
    const int minutes = parts[1].trimmed().toInt(&minutesOk);
    if (!hoursOk || !minutesOk) return -1;
    if (hours >= 1) return 1200;
    if (minutes < 3) return 30;
    if (minutes <= 5) return 60;
    if (minutes <= 10) return 120;
    if (minutes <= 15) return 300;
    return 600;
}

QStringList EpisodeStillArguments(int seekSeconds, const QString& path) {
    // Never asks on the terminal and says only what went wrong; the frame
    // comes as a JPEG on its standard output.
    return {"-nostdin", "-hide_banner", "-loglevel", "error", "-ss", QString::number(seekSeconds), "-i", path, "-t", "1",
            "-vframes", "1", "-s", "400x225", "-f", "image2pipe", "-c:v", "mjpeg", "pipe:1"};
}

// Reads the duration with MediaInfo, derives the seek time and has the frame grabber make the
// picture, which is written to saveloc when its data arrives. Any step that yields nothing ends
// the attempt without a still.
void TSerieHandler::GetCustomEpisodeImage(const QString& path, const QString& saveloc) {
    if (IsCachedPicture(saveloc)) return;  // a still that is there stays
    MediaInfoHandle = MediaInfo_New();
    if (!MediaInfoHandle) return;  // the library is not loaded: no picture
    MediaInfo_Open(MediaInfoHandle, path);
    const QString duration = MediaInfo_Get(MediaInfoHandle, Stream_General, 0, "Duration/String3");
    // The handle is closed and deleted before the early returns below, and the member is reset so
    // that it does not point to a deleted object.
    MediaInfo_Close(MediaInfoHandle);
    MediaInfo_Delete(MediaInfoHandle);
    MediaInfoHandle = nullptr;
    if (duration.isEmpty()) return;
    const int seek = EpisodeStillSeekTime(duration);
    if (seek < 0) return;
    // Both callbacks copy the paths they need, so they do not depend on the caller's strings still
    // existing when they run.
    const auto failed = [path](const QString& reason) { logging("Error making a still of " + path + ": " + reason); };
    // A seek past the end gives no frame, and no still.
    const auto grabbed = [saveloc](const QByteArray& still) {
        if (still.isEmpty()) return;
        // A failed write is logged inside the callback, so the exception does not reach the code
        // that calls it.
        try {
            WritePictureFile(saveloc, still);
        } catch (const EWriteError& e) {
            LogWriteFailure(e.File, e.Reason);
        }
    };
    LaunchInBackground(FrameGrabberProgram, EpisodeStillArguments(seek, path), failed, grabbed);
}

// Binds the refresh hooks to the update functions. UpdateSerie tests its hooks before calling
// them, so a handler that was not connected skips those steps and still reloads banner and rows.
void ConnectSeriesRefresh(TSerieHandler* handler) {
    if (!handler) return;
    handler->Refresh.PrepareSerieUpdate = [](const TSeriePtr& serie) { PrepareSerieUpdate(serie); };
    handler->Refresh.UpdateSerieFromTmdb = [](const TSeriePtr& serie) { UpdateSerieFromTmdb(serie); };
    handler->Refresh.UpdateSeasonsFromTmdb = [](const TSeasonPtr& season, const TSeriePtr& serie) {
        UpdateSeasonsFromTmdb(season, serie);
    };
}
