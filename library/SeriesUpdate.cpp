#include "library/SeriesUpdate.h"

#include "core/Dates.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "library/AppTypes.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/JSONRequests.h"
#include "library/LibraryLinks.h"
#include "library/MoviesUpdate.h"
#include "library/SeriesDatabase.h"
#include "platform/AppFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <SimpleIni.h>
#include <algorithm>

namespace {
// --------------------------------------------------------------- notfound.ini

const char* const NotFoundSection = "notfound";

QString NotFoundFile() { return PathJoin(AppFolder(), "notfound.ini"); }

// The file as it is now; an empty one when there is none. False when it
// exists but cannot be read.
bool LoadNotFound(CSimpleIniA& ini) { return LoadIniFile(ini, NotFoundFile()); }

void SaveNotFound(const CSimpleIniA& ini) { SaveIniFile(ini, NotFoundFile()); }

QString NotFoundValue(const CSimpleIniA& ini, const QString& fileName) {
    return QString::fromUtf8(ini.GetValue(NotFoundSection, IniKeyFor(fileName).c_str(), ""));
}

void SetNotFoundValue(CSimpleIniA& ini, const QString& fileName, const char* value) {
    ini.SetValue(NotFoundSection, IniKeyFor(fileName).c_str(), value);
}

// ------------------------------------------------------------------- numbers

// The season and episode number of an episode file, as TMDB is asked for
// them. Episode is "null" when the name holds none.
struct TEpisodeNumbers {
    QString Season;
    QString Episode;
};

// The number of a season folder; empty when its name gives none that reads.
QString SeasonNumberOf(const TSeason& season) {
    try {
        return GetSeasonNumber(season.Name);
    } catch (const EConvertError&) {
        return QString();
    }
}

// Only season numbers of one or two characters name a TMDB season poster.
bool HasPosterNumber(const QString& number) { return number.size() == 1 || number.size() == 2; }

TEpisodeNumbers EpisodeNumbersOf(const TEpisode& episode, const TSeasonPtr& season) {
    if (season) {
        const QString number = SeasonNumberOf(*season);
        // Without a number the file's name cannot be read against it.
        if (number.isEmpty()) return {number, "null"};
        return {number, GetEpisodeString(episode.Filename, number)};
    }
    const QString both = GetEpisodeString(episode.Filename, QString());
    const qsizetype comma = both.indexOf(',');
    if (comma < 0) return {QString(), "null"};
    return {both.left(comma), both.mid(comma + 1)};
}

// A number text without its leading zeros, for comparing season numbers.
QString PlainNumber(const QString& text) {
    QString number = text.trimmed();
    while (number.size() > 1 && number.startsWith('0')) number.remove(0, 1);
    return number;
}

// "5" becomes "05": the episode names sort by their number.
QString PaddedEpisode(const QString& episode) { return episode.size() == 1 ? "0" + episode : episode; }

// ------------------------------------------------------------------ pictures

QString SeasonPictureName(const TSerie& serie, const TSeason& season) { return serie.Folder + "-" + season.Name; }

bool EpisodeStillById(const TEpisode& episode) {
    return episode.Id != 0 && IsCachedPicture(CachedImagePath(TImageKind::EpisodeStill, QString::number(episode.Id)));
}

bool EpisodeStillByFile(const TEpisode& episode) {
    return IsCachedPicture(CachedImagePath(TImageKind::EpisodeStill, episode.Filename));
}

bool HasEpisodeStill(const TEpisode& episode) { return EpisodeStillById(episode) || EpisodeStillByFile(episode); }

void SetSub(const TSeasonPtr& season, const TSeriePtr& serie) {
    if (season) season->Update->Sub = true;
    serie->Update->Sub = true;
}

// ----------------------------------------------------------------- episodes

// The row already stored for an episode number of a season, or of a series
// without seasons (with its season number); 0 when there is none. The row
// caches are read at start-up and after a refresh only, so rows written
// since (by this refresh, an earlier one that was interrupted, or rows moved
// into a season) are looked for in the table itself.
int StoredEpisodeRow(const TSeasonPtr& season, const TSerie& serie, const TEpisodeNumbers& numbers) {
    const QString prefix = PaddedEpisode(numbers.Episode) + ".";
    QSqlQuery rows = season ? OpenQuery("SELECT Id, Episodename FROM episodes WHERE SeasonId = :seasonId ORDER BY Id",
                                        {TQueryParam("seasonId", season->SeasonId)})
                            : OpenQuery("SELECT Id, Episodename, SeasonNr FROM episodes"
                                        " WHERE SeasonId IS NULL AND Serie = :serieId ORDER BY Id",
                                        {TQueryParam("serieId", serie.DbId)});
    while (rows.next()) {
        if (!rows.value("Episodename").toString().startsWith(prefix)) continue;
        if (!season && PlainNumber(rows.value("SeasonNr").toString()) != PlainNumber(numbers.Season)) continue;
        return rows.value("Id").toInt();
    }
    return 0;
}

// Writes the name and air date TMDB gave into the episode's row, making the
// row when the episode has none.
void StoreEpisodeRow(const TEpisodePtr& episode, const TSeasonPtr& season, const TSeriePtr& serie,
                     const TEpisodeNumbers& numbers, const TJSEpisode& info) {
    const QString name = PaddedEpisode(numbers.Episode) + ". " + info.EpiName;
    if (episode->Id == 0) episode->Id = StoredEpisodeRow(season, *serie, numbers);
    if (episode->Id != 0) {
        AddSql("UPDATE episodes SET episodename = :episodeName, airdate = :episodeAirdate WHERE ID = :episodeId");
        AddQueryParam(TQueryParam("episodeName", name));
        AddQueryParam(TQueryParam("episodeAirdate", info.AirDate));
        AddQueryParam(TQueryParam("episodeId", episode->Id));
        ExecutePending();
    } else if (season) {
        if (season->SeasonId <= 0) return;
        AddSql("INSERT INTO episodes (episodename, SeasonId, airdate, adddate)"
               " VALUES(:episodeName, :seasonId, :episodeAirdate, :episodeAddDate)");
        AddQueryParam(TQueryParam("episodeName", name));
        AddQueryParam(TQueryParam("seasonId", season->SeasonId));
        AddQueryParam(TQueryParam("episodeAirdate", info.AirDate));
        AddQueryParam(TQueryParam("episodeAddDate", FormatPlayDate(Today())));
        ExecutePending();
        episode->Id = LastInsertId("episodes");
    } else {
        if (serie->DbId <= 0) return;
        AddSql("INSERT INTO episodes (episodename, SeasonNr, Serie, airdate, adddate)"
               " VALUES(:episodeName, :seasonNr, :serieId, :episodeAirDate, :episodeAddDate)");
        AddQueryParam(TQueryParam("episodeName", name));
        AddQueryParam(TQueryParam("seasonNr", numbers.Season));
        AddQueryParam(TQueryParam("serieId", serie->DbId));
        AddQueryParam(TQueryParam("episodeAirDate", info.AirDate));
        AddQueryParam(TQueryParam("episodeAddDate", FormatPlayDate(Today())));
        ExecutePending();
        episode->Id = LastInsertId("episodes");
    }
    episode->Name = name;
    episode->Airdate = info.AirDate;
    episode->InfoLoaded = true;
}

// A still grabbed from the episode's own file, named by its row id or, for
// an episode without a row, by its file name.
void GrabEpisodeStill(const TEpisodePtr& episode, const TSeasonPtr& season, const TSeriePtr& serie) {
    TSerieLists* lists = SerieListsInst();
    if (!lists || serie->Path.isEmpty()) return;
    QString folder = serie->GetLocation();
    if (season) folder = PathJoin(folder, season->Name);
    const QString target = CachedImagePath(TImageKind::EpisodeStill,
                                           episode->Id != 0 ? QString::number(episode->Id) : episode->Filename);
    QDir().mkpath(ImageCacheFolder(TImageKind::EpisodeStill));
    lists->GetCustomEpisodeImage(PathJoin(folder, episode->Filename), target);
}

// ------------------------------------------------------------------ seasons

// The series object of TMDB, fetched at most once per refresh of the series;
// null when TMDB gave none.
std::shared_ptr<QJsonObject> SerieObject(const TSeriePtr& serie) {
    // Held by its pointer: messages run during the request.
    const TUpdatePtr update = serie->Update;
    if (!update->SerieJSON || update->SerieJSON->isEmpty()) {
        if (const TJsonObjectPtr fetched = GetSerieJSON(QString::number(serie->Id))) update->SerieJSON = fetched;
    }
    const std::shared_ptr<QJsonObject>& json = update->SerieJSON;
    return json && !json->isEmpty() ? json : nullptr;
}

// The season's poster from the series object: stored as its banner path,
// downloaded into the cache and written to its row.
void FetchSeasonPoster(const TSeasonPtr& season, const TSeriePtr& serie) {
    const QString number = SeasonNumberOf(*season);
    if (!HasPosterNumber(number)) return;
    const std::shared_ptr<QJsonObject> json = SerieObject(serie);
    if (!json) return;
    const TJsonObjectPtr element = FindSeason(json->value("seasons").toArray(), number);
    if (!element) return;
    const QString path = JsonText(*element, "poster_path");
    if (!IsGivenText(path)) return;
    season->BannerName = path;
    const QString name = SeasonPictureName(*serie, *season);
    DownloadImage(path, name, TImageKind::SeasonPoster);
    if (QFileInfo::exists(CachedImageTempPath(TImageKind::SeasonPoster, name))) {
        ResizeCachedImage(name, TImageKind::SeasonPoster);
        // The screens read the new file when they show the season next.
        season->Banner = NewPicture();
    }
    if (season->SeasonId > 0) {
        UpdateSeasonBanner(season->SeasonId, path);
        for (const TSeason_DtoPtr& record : *GetSeasonDtos(serie->DbId)) {
            if (record->Id == season->SeasonId) record->Banner = path;
        }
    }
}

// Whether the season's cached poster is one of the wide banners of old (140
// pixels high); the picture is kept as the season's.
bool HasWideBanner(const TSeasonPtr& season, const TSeriePtr& serie) {
    const QString file = CachedImagePath(TImageKind::SeasonPoster, SeasonPictureName(*serie, *season));
    auto picture = NewPicture();
    if (!picture->LoadFromFile(file)) return false;
    season->Banner = picture;
    return QImageReader(file).size().height() == 140;
}

// Episode rows stored without a season (read while the series had no season
// folders) move into the season folder that now holds their season number.
// The season's episodes that were read before the move take their rows.
void MoveSeasonlessRows(const TSeasonPtr& season, const TSeriePtr& serie) {
    if (serie->DbId <= 0 || season->SeasonId <= 0) return;
    const QString number = PlainNumber(SeasonNumberOf(*season));
    if (number.isEmpty()) return;
    const TEpisode_DtoListPtr seasonless = GetEpisodeDtos(serie->DbId, true);
    if (seasonless->empty()) return;
    TEpisode_DtoList moved;
    for (const TEpisode_DtoPtr& row : TEpisode_DtoList(*seasonless)) {
        if (PlainNumber(row->SeasonNr) != number) continue;
        row->SeasonNr.clear();
        row->Serie = 0;
        row->SeasonId = season->SeasonId;
        UpdateEpisodeDto(*row);
        moved.push_back(row);
    }
    if (moved.empty()) return;
    // The caches follow the rows.
    seasonless->erase(std::remove_if(seasonless->begin(), seasonless->end(),
                                     [&](const TEpisode_DtoPtr& row) {
                                         return std::find(moved.begin(), moved.end(), row) != moved.end();
                                     }),
                      seasonless->end());
    TEpisode_DtoListPtr& target =
        SeasonEpisodeDtos.valueOrInsert(season->SeasonId, [] { return std::make_shared<TEpisode_DtoList>(); });
    target->insert(target->end(), moved.begin(), moved.end());
    for (const TEpisodePtr& episode : season->Episodes) {
        if (episode->Id != 0) continue;
        const TEpisodeNumbers numbers = EpisodeNumbersOf(*episode, season);
        if (numbers.Episode == "null") continue;
        const QString prefix = PaddedEpisode(numbers.Episode);
        for (const TEpisode_DtoPtr& row : moved) {
            if (!row->EpisodeName.startsWith(prefix)) continue;
            episode->Id = row->Id;
            episode->Name = row->EpisodeName;
            episode->Airdate = row->AirDate;
            episode->LastPlayed = row->LastPlayed;
            episode->SeasonID = season->SeasonId;
            episode->InfoLoaded = true;
        }
    }
}

// ------------------------------------------------------------------- series

// The series banner: its stored path, or the series object's poster when
// none is stored or a new one is asked for. A banner is replaced only by a
// picture that arrived.
void UpdateSerieBannerFromTmdb(const TSeriePtr& serie) {
    const TUpdatePtr update = serie->Update;  // messages run during the requests
    const bool fetchPath = serie->BannerName.isEmpty() || update->NewBanner;
    QString path = serie->BannerName;
    if (fetchPath) {
        path.clear();
        if (const TJsonObjectPtr json = GetSerieJSON(QString::number(serie->Id))) {
            update->SerieJSON = json;
            path = JsonText(*json, "poster_path");
        }
    }
    if (!IsGivenText(path)) return;
    DownloadImage(path, serie->Folder, TImageKind::SeriesBanner);
    ResizeCachedImage(serie->Folder, TImageKind::SeriesBanner);
    if (serie->DbId > 0 && fetchPath) {
        UpdateSerieBanner(path, serie->DbId);
        GetSerieDto(serie->DbId)->Banner = path;
        serie->BannerName = path;
    }
}

void LookUpSerieIdent(const TSeriePtr& serie) {
    if (serie->Id == 0 || serie->DbId == 0) serie->Id = GetSerieIdent(*serie);
}

// Seasons read while the series had no row (it was opened before TMDB knew
// it) have no rows either; they take theirs once the series has one, so that
// the refresh can store their posters and episodes.
void GiveSeasonsTheirRows(const TSeriePtr& serie) {
    if (serie->DbId <= 0) return;
    for (const TSeasonPtr& season : serie->Seasons) {
        if (season->SeasonId > 0) continue;
        const TSeasonPtr stored = GetOrAddSeason(season->Name, serie->DbId);
        season->SeasonId = stored->SeasonId;
        season->BannerName = stored->BannerName;
        for (const TEpisodePtr& episode : season->Episodes) {
            episode->SeasonID = season->SeasonId;
            episode->SerieID = serie->DbId;
        }
    }
    for (const TEpisodePtr& episode : serie->Episodes) episode->SerieID = serie->DbId;
}

// The series CreateSeriesUpdateList prepared, with their flags: the series
// list may be rebuilt while messages run before UpdateAllSeries works
// through them.
TSerieList PreparedSeries;

template <typename Fn>
void LoggedPerSerie(const TSeriePtr& serie, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        logging("Error updating series " + serie->Folder + ": " + ExceptionMessage(e));
    }
}
}  // namespace

// --------------------------------------------------------------- notfound.ini

void MarkNotFound(const QString& fileName) {
    if (fileName.isEmpty()) return;
    CSimpleIniA ini;
    if (!LoadNotFound(ini)) {
        logging("Error reading notfound.ini");
        return;
    }
    if (NotFoundValue(ini, fileName) == "1") return;
    SetNotFoundValue(ini, fileName, "1");
    try {
        SaveNotFound(ini);
    } catch (const std::exception& e) {
        logging(ExceptionMessage(e));
    }
}

bool IsNotFound(const QString& fileName) {
    CSimpleIniA ini;
    if (!LoadNotFound(ini)) return false;
    return NotFoundValue(ini, fileName) == "1";
}

void ResetNotFound(const QStringList& fileNames) {
    CSimpleIniA ini;
    if (!LoadNotFound(ini)) {
        logging("Error reading notfound.ini");
        return;
    }
    bool changed = false;
    for (const QString& fileName : fileNames) {
        if (NotFoundValue(ini, fileName) != "1") continue;
        SetNotFoundValue(ini, fileName, "0");
        changed = true;
    }
    if (!changed) return;
    try {
        SaveNotFound(ini);
    } catch (const std::exception& e) {
        logging(ExceptionMessage(e));
    }
}

// ------------------------------------------------------------------ the refresh

void CreateSeriesUpdateList() {
    if (!SerieListsInst()) return;
    if (LibraryLinks.SeriesChanged) LibraryLinks.SeriesChanged();
    if (!SerieListsInst()) return;
    const TSerieList series = SerieListsInst()->seriesList;
    PreparedSeries = series;
    SetupRefreshProgress("Creating Series List...", static_cast<int>(series.size()));
    for (const TSeriePtr& serie : series) {
        LetMessagesRun();
        LoggedPerSerie(serie, [&] { PrepareSerieUpdate(serie); });
        StepRefreshProgress();
    }
}

void PrepareSerieUpdate(const TSeriePtr& serie) {
    if (!serie || !SerieListsInst()) return;
    LookUpSerieIdent(serie);
    if (serie->Id <= 0) return;
    GiveSeasonsTheirRows(serie);
    if (!IsCachedPicture(CachedImagePath(TImageKind::SeriesBanner, serie->Folder)) || serie->BannerName.isEmpty()) {
        serie->Update->Banner = true;
    }
    if (TSerieLists* lists = SerieListsInst()) lists->LoadSeasons(serie);
    const TSeasonList seasons = serie->Seasons;
    for (const TSeasonPtr& season : seasons) {
        LetMessagesRun();
        const bool storesBanner = !season->BannerName.isEmpty();
        const bool posterMissing =
            HasPosterNumber(SeasonNumberOf(*season)) &&
            !IsCachedPicture(CachedImagePath(TImageKind::SeasonPoster, SeasonPictureName(*serie, *season)));
        if (posterMissing || !storesBanner) {
            season->Update->Banner = true;
            serie->Update->Sub = true;
        }
        if (TSerieLists* lists = SerieListsInst()) lists->LoadEpisodesFromDB(season, serie);
        const TEpisodeList episodes = season->Episodes;
        for (const TEpisodePtr& episode : episodes) {
            LetMessagesRun();
            PrepareEpisodeUpdate(episode, season, serie);
        }
    }
    if (seasons.empty()) {
        if (TSerieLists* lists = SerieListsInst()) lists->LoadEpisodesFromDB(nullptr, serie);
        const TEpisodeList episodes = serie->Episodes;
        for (const TEpisodePtr& episode : episodes) {
            LetMessagesRun();
            PrepareEpisodeUpdate(episode, nullptr, serie);
        }
    }
}

void PrepareEpisodeUpdate(const TEpisodePtr& episode, const TSeasonPtr& season, const TSeriePtr& serie) {
    if (!episode || !serie) return;
    const TEpisodeNumbers numbers = EpisodeNumbersOf(*episode, season);
    const bool hasRow = episode->Id != 0;
    if (numbers.Episode == "null" && !hasRow) {
        MarkNotFound(episode->Filename);
        return;
    }
    if ((!hasRow || (episode->Name.isEmpty() && episode->Airdate.isEmpty())) && !IsNotFound(episode->Filename)) {
        episode->Update->Name = true;
        SetSub(season, serie);
    }
    if (!HasEpisodeStill(*episode)) {
        episode->Update->Banner = true;
        SetSub(season, serie);
    }
}

void UpdateAllSeries() {
    if (!SerieListsInst()) return;
    TSerieList series = std::exchange(PreparedSeries, {});
    if (series.empty()) series = SerieListsInst()->seriesList;
    SetupRefreshProgress("Updating Series", static_cast<int>(series.size()) - 1);
    for (const TSeriePtr& serie : series) {
        StepRefreshProgress();
        ShowRefreshItem(serie->Folder);
        LetMessagesRun();
        if (serie->Ended) logging("Series ended: " + serie->Folder);
        if (serie->Update->Sub || serie->Update->Banner) LoggedPerSerie(serie, [&] { UpdateSerieFromTmdb(serie); });
    }
}

void UpdateSerieFromTmdb(const TSeriePtr& serie) {
    if (!serie) return;
    LookUpSerieIdent(serie);
    if (serie->Id > 0 && serie->Update->Banner) UpdateSerieBannerFromTmdb(serie);
    if (!serie->Update->Sub) return;
    const TSeasonList seasons = serie->Seasons;
    for (const TSeasonPtr& season : seasons) {
        MoveSeasonlessRows(season, serie);
        LetMessagesRun();
        UpdateSeasonsFromTmdb(season, serie);
    }
    if (!seasons.empty()) return;
    const TEpisodeList episodes = serie->Episodes;
    for (const TEpisodePtr& episode : episodes) {
        LetMessagesRun();
        if (episode->Update->Banner || episode->Update->Name) UpdateSeasonEpisodes(episode, nullptr, serie);
    }
}

void UpdateSeasonsFromTmdb(const TSeasonPtr& season, const TSeriePtr& serie) {
    if (!season || !serie || serie->Id <= 0) return;
    const TUpdatePtr seasonUpdate = season->Update;  // messages run during the requests
    if (HasPosterNumber(SeasonNumberOf(*season)) && seasonUpdate->Banner) {
        bool wide = false;
        const QString poster = CachedImagePath(TImageKind::SeasonPoster, SeasonPictureName(*serie, *season));
        if (IsCachedPicture(poster) && !serie->Update->CheckedWideBanners) {
            wide = HasWideBanner(season, serie);
            serie->Update->CheckedWideBanners = true;
        }
        if (wide) {
            // The old wide banners go for posters in one go: the seasons up
            // to this one, or all of them for a new banner.
            const TSeasonList seasons = serie->Seasons;
            for (const TSeasonPtr& other : seasons) {
                FetchSeasonPoster(other, serie);
                if (other == season && !seasonUpdate->NewBanner) break;
            }
        } else {
            FetchSeasonPoster(season, serie);
        }
    }
    if (!seasonUpdate->Sub || seasonUpdate->NewBanner) return;
    const TEpisodeList episodes = season->Episodes;
    for (const TEpisodePtr& episode : episodes) {
        LetMessagesRun();
        if (episode->Update->Banner || episode->Update->Name) UpdateSeasonEpisodes(episode, season, serie);
    }
}

void UpdateSeasonEpisodes(const TEpisodePtr& episode, const TSeasonPtr& season, const TSeriePtr& serie) {
    if (!episode || !serie) return;
    const TEpisodeNumbers numbers = EpisodeNumbersOf(*episode, season);
    if (numbers.Episode != "null") {
        TEpisodeAnswer answer = TEpisodeAnswer::Failed;
        const TJSEpisodePtr info = GetEpisodeInfo(QString::number(serie->Id), numbers.Season, numbers.Episode, &answer);
        if (answer == TEpisodeAnswer::NotFound) {
            MarkNotFound(episode->Filename);
        } else if (answer == TEpisodeAnswer::Found && info) {
            if (episode->Id == 0 || (episode->Name.isEmpty() && episode->Airdate.isEmpty())) {
                StoreEpisodeRow(episode, season, serie, numbers, *info);
            }
            if (IsGivenText(info->ImgLoc) && episode->Id != 0 && !EpisodeStillById(*episode)) {
                const QString name = QString::number(episode->Id);
                DownloadImage(info->ImgLoc, name, TImageKind::EpisodeStill);
                ResizeCachedImage(name, TImageKind::EpisodeStill);
            }
        }
    }
    if (!HasEpisodeStill(*episode)) GrabEpisodeStill(episode, season, serie);
}
