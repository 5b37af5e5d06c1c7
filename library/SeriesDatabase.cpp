/*
 * Keeps the series, season and episode rows in memory and writes changes back to the database. The
 * loaders fill four maps, which the look-ups and watched tests read, while the home-row queries go
 * to the database directly. Map values are shared pointers, so a change to a cached record shows
 * wherever that record is held. Writers build a pending statement in a fixed order: text,
 * parameters, execution. Some also change the maps, but the banner, season-insert and
 * episode-update writers touch only the rows and leave the cached records to their caller.
 */
#include "library/SeriesDatabase.h"

#include "core/Dates.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "library/AppTypes.h"

#include <QHash>
#include "library/JSONRequests.h"

#include <algorithm>

TOrderedMap<int, TSerie_DtoPtr> SerieDtos;
TOrderedMap<int, TSeason_DtoListPtr> SeasonDtos;
TOrderedMap<int, TEpisode_DtoListPtr> SeasonEpisodeDtos;
TOrderedMap<int, TEpisode_DtoListPtr> SerieEpisodeDtos;

namespace {
// The first record of each lower-cased name, made again when SerieDtos changed.
struct TSerieNameIndex {
    quint64 Generation = 0;
    QHash<QString, TSerie_DtoPtr> ByName;
};

TSerieNameIndex& SerieNameIndex() {
    static TSerieNameIndex index;
    if (index.Generation != SerieDtos.Generation()) {
        index.ByName.clear();
        index.ByName.reserve(SerieDtos.size());
        for (const auto& [id, record] : SerieDtos) {
            const QString key = LocaleLowerCase(record->Name);
            if (!index.ByName.contains(key)) index.ByName.insert(key, record);
        }
        // Noted last, so an index left half filled by an exception is rebuilt on the next call.
        index.Generation = SerieDtos.Generation();
    }
    return index;
}

QVariant NullWhenZero(int value) { return value == 0 ? QVariant() : QVariant(value); }
QVariant NullWhenEmpty(const QString& value) { return value.isEmpty() ? QVariant() : QVariant(value); }

// A LastPlayed the watched tests can read: empty, "1" or a "dd-mm-yyyy" date.
bool IsReadableLastPlayed(const QString& value) {
    return value.isEmpty() || value == "1" || TryParsePlayDate(value).isValid();
}

// The day an episode was watched; "1" (no known day) counts as `noDay`.
QDate WatchDay(const TEpisode_Dto& episode, const QDate& noDay) {
    // Needs a non-empty LastPlayed. The loader has already turned unreadable texts into "1", and
    // SeasonHasUnwatched returns at an empty one before it asks for a day.
    return episode.LastPlayed == "1" ? noDay : ParsePlayDate(episode.LastPlayed);
}

// Later watch day first; on one day the greater episode name (without case) first.
bool CompareEpisodesByLastPlayed(const TEpisode_DtoPtr& a, const TEpisode_DtoPtr& b) {
    // Episodes marked "1" share this one day, so they sort behind those watched after it and are
    // ordered among themselves by name.
    static const QDate undated(2000, 1, 1);
    const QDate dayA = WatchDay(*a, undated);
    const QDate dayB = WatchDay(*b, undated);
    if (dayA != dayB) return dayA > dayB;
    // With a whole season watched in one day this puts its last episode in front, which
    // SeasonHasUnwatched takes as finished.
    return QString::compare(a->EpisodeName, b->EpisodeName, Qt::CaseInsensitive) > 0;
}

TEpisode_DtoListPtr NewEpisodeList() { return std::make_shared<TEpisode_DtoList>(); }
}  // namespace


// ------------------------------------------------------------------ loaders

void LoadSerieDtos() {
    ShowLoadingStep("Loading Database: Shows");
    // Filled apart and moved over at the end, so the old cache stays in place until all rows have
    // been read.
    TOrderedMap<int, TSerie_DtoPtr> loaded;
    TRowReader rows("SELECT * FROM series");
    const int id = rows.Column("Id"), name = rows.Column("Name"), ident = rows.Column("Ident"),
              ended = rows.Column("Ended"), banner = rows.Column("Banner");
    while (rows.Next()) {
        auto record = std::make_shared<TSerie_Dto>();
        record->Id = rows.Int(id);
        record->Name = rows.Text(name);
        record->Ident = rows.Text(ident);
        // SQLite holds a number, MySQL's bit(1) a byte: both read alike.
        record->Ended = rows.Boolean(ended);
        record->Banner = rows.Text(banner);
        loaded.insert(record->Id, record);
    }
    SerieDtos = std::move(loaded);
}

void LoadSeasonDtos() {
    ShowLoadingStep("Loading Database: Seasons");
    TOrderedMap<int, TSeason_DtoListPtr> loaded;
    TRowReader rows("SELECT * FROM seasons");
    const int id = rows.Column("Id"), series = rows.Column("Series"), name = rows.Column("Name"),
              banner = rows.Column("Banner");
    while (rows.Next()) {
        auto record = std::make_shared<TSeason_Dto>();
        record->Id = rows.Int(id);
        record->SerieID = rows.Int(series);
        record->Name = rows.Text(name);
        record->Banner = rows.Text(banner);
        // The list is made with the first season of a series. A series without seasons gets no
        // entry, and GetSeasonDtos answers for it with an empty list.
        loaded.valueOrInsert(record->SerieID, [] { return std::make_shared<TSeason_DtoList>(); })
            ->push_back(record);
    }
    SeasonDtos = std::move(loaded);
}

void LoadEpisodeDtos() {
    ShowLoadingStep("Loading Database: Episodes");
    TOrderedMap<int, TEpisode_DtoListPtr> bySeason;
    TOrderedMap<int, TEpisode_DtoListPtr> bySerie;
    // The order matters beyond grouping: SeasonHasUnwatched takes the last entry of a list as the
    // season's final episode, and FindEpisodeDto returns the last match. Padded numbers sort
    // correctly as text, "09" before "10".
    TRowReader rows("SELECT * FROM episodes ORDER BY SEASONID, EPISODENAME");
    const int id = rows.Column("Id"), episodeName = rows.Column("Episodename"), seasonId = rows.Column("SeasonId"),
              seasonNr = rows.Column("SeasonNr"), serie = rows.Column("Serie"), airdate = rows.Column("Airdate"),
              lastPlayed = rows.Column("LastPlayed"), addDate = rows.Column("AddDate");
    // Rows come grouped by season: most rows go to the list of the row before.
    int currentSeason = -1;
    // A plain pointer is enough: the list is owned by the shared pointer in bySeason, so it stays
    // put when the map grows.
    TEpisode_DtoList* currentList = nullptr;
    while (rows.Next()) {
        auto record = std::make_shared<TEpisode_Dto>();
        record->Id = rows.Int(id);
        record->EpisodeName = rows.Text(episodeName);
        const bool withoutSeason = rows.IsNull(seasonId);
        record->SeasonId = rows.Int(seasonId);
        record->SeasonNr = rows.Text(seasonNr);
        record->Serie = rows.Int(serie);
        record->AirDate = rows.Text(airdate);
        record->LastPlayed = rows.Text(lastPlayed);
        record->AddDate = rows.Text(addDate);
        // The row holds a mark, so the home rows' queries count the episode
        // watched: here it counts alike, on no known day.
        if (!IsReadableLastPlayed(record->LastPlayed)) {
            logging(QString("Unreadable last-played date '%1' of episode row %2, read as watched on no known date")
                        .arg(record->LastPlayed)
                        .arg(record->Id));
            // Only the cached record changes; the row keeps its text, and UpdateEpisodeDto does
            // not write this column.
            record->LastPlayed = "1";
        }
        if (withoutSeason) {
            bySerie.valueOrInsert(record->Serie, NewEpisodeList)->push_back(std::move(record));
            continue;
        }
        if (!currentList || currentSeason != record->SeasonId) {
            currentSeason = record->SeasonId;
            currentList = bySeason.valueOrInsert(currentSeason, NewEpisodeList).get();
        }
        currentList->push_back(std::move(record));
    }
    SeasonEpisodeDtos = std::move(bySeason);
    SerieEpisodeDtos = std::move(bySerie);
}

// ------------------------------------------------------------------ look-ups

TSerie_DtoPtr GetSerieDto(int id) {
    TSerie_DtoPtr record = SerieDtos.value(id);
    return record ? record : std::make_shared<TSerie_Dto>();
}

TSeason_DtoListPtr GetSeasonDtos(int serieId) {
    TSeason_DtoListPtr list = SeasonDtos.value(serieId);
    return list ? list : std::make_shared<TSeason_DtoList>();
}

TEpisode_DtoListPtr GetEpisodeDtos(int id, bool bySerie) {
    TEpisode_DtoListPtr list = (bySerie ? SerieEpisodeDtos : SeasonEpisodeDtos).value(id);
    return list ? list : NewEpisodeList();
}

TSerie_DtoPtr FindSerieDtoByName(const QString& name) {
    if (SerieDtos.isEmpty()) return nullptr;
    return SerieNameIndex().ByName.value(LocaleLowerCase(name));
}

bool SerieDtoHasIdent(const QString& name) {
    for (const auto& [id, record] : SerieDtos) {
        // Compared exactly, with case, unlike FindSerieDtoByName. An Ident of "0" is not empty and
        // so counts as present.
        if (record->Name == name) return !record->Ident.isEmpty();
    }
    return false;
}

TEpisode_DtoPtr FindEpisodeDto(int id, const QString& episodeNr, bool bySerie) {
    // Names are expected with padded numbers, so "5" looks for "05" while "12" is used as it is.
    const QString number = episodeNr.size() == 1 ? "0" + episodeNr : episodeNr;
    const TEpisode_DtoListPtr list = (bySerie ? SerieEpisodeDtos : SeasonEpisodeDtos).value(id);
    if (!list) return nullptr;
    TEpisode_DtoPtr found;
    for (const TEpisode_DtoPtr& record : *list) {
        // The loop runs on after a match: with "05. A" and "05. B" in the list, the second is
        // returned.
        if (record->EpisodeName.startsWith(number)) found = record;
    }
    return found;
}

QString GetSerieSeasonNr(int serieId) {
    const TEpisode_DtoListPtr list = SerieEpisodeDtos.value(serieId);
    return list && !list->empty() ? list->front()->SeasonNr : QString();
}

bool HasBanner(const QString& seasonName, bool isSerie, int serieId) {
    if (isSerie) return !GetSerieDto(serieId)->Banner.isEmpty();
    const TSeason_DtoListPtr seasons = GetSeasonDtos(serieId);
    // Walked from the back, as in GetOrAddSeason, so both settle on the same row when a season
    // name occurs twice.
    for (auto it = seasons->crbegin(); it != seasons->crend(); ++it) {
        if ((*it)->Name == seasonName) return !(*it)->Banner.isEmpty();
    }
    return false;
}

// ------------------------------------------------------------ watched tests

bool HasUnwatchedEpisode(const TEpisode_DtoList& list) {
    return std::any_of(list.begin(), list.end(), [](const TEpisode_DtoPtr& e) { return e->LastPlayed.isEmpty(); });
}

bool SerieHasUnwatched(int serieId) {
    const TSeason_DtoListPtr seasons = GetSeasonDtos(serieId);
    // Once a series has season rows, its season-less episodes are not looked at. A season without
    // episodes counts as having nothing unwatched.
    if (!seasons->empty()) {
        return std::any_of(seasons->begin(), seasons->end(), [](const TSeason_DtoPtr& season) {
            return HasUnwatchedEpisode(*GetEpisodeDtos(season->Id, false));
        });
    }
    const TEpisode_DtoListPtr list = SerieEpisodeDtos.value(serieId);
    return list && HasUnwatchedEpisode(*list);
}

// Works as a chain when called season by season with the same lastWatch: a finished season sets
// the day that the next season's episodes must reach. When the answer is true, lastWatch is
// unchanged.
bool SeasonHasUnwatched(int seasonId, QDateTime& lastWatch) {
    const TEpisode_DtoListPtr list = GetEpisodeDtos(seasonId, false);
    if (list->empty()) return false;
    // An episode watched before the previous season was finished counts as
    // not watched in the current viewing.
    const QDate dayAfterLastWatch = lastWatch.date().addDays(1);
    for (const TEpisode_DtoPtr& episode : *list) {
        if (episode->LastPlayed.isEmpty()) return true;
        // With lastWatch on 10 March, an episode played on 9 March gives true, one played on 10
        // March does not. An episode marked "1" counts as 11 March and so passes this test.
        if (lastWatch.date() > WatchDay(*episode, dayAfterLastWatch)) return true;
    }
    // A copy is sorted, since the cached list must keep its order by name. Only pointers are
    // copied, so the comparison below tests for the same record.
    TEpisode_DtoList byLastPlayed = *list;
    std::stable_sort(byLastPlayed.begin(), byLastPlayed.end(), CompareEpisodesByLastPlayed);
    const TEpisode_DtoPtr& lastEpisode = list->back();
    if (byLastPlayed.front() != lastEpisode) return true;  // left before its last episode
    // With no known day the season is taken as finished one day after the previous one: 1 January
    // 1950 becomes 2 January 1950.
    lastWatch = lastEpisode->LastPlayed == "1" ? lastWatch.addDays(1)
                                               : ParsePlayDate(lastEpisode->LastPlayed).startOfDay();
    return false;
}

// ------------------------------------------------------------------- writers

void UpdateSerieBanner(const QString& banner, int serieId) {
    AddSql("UPDATE series SET BANNER = :banner WHERE ID = :seriesId");
    AddQueryParam(TQueryParam("banner", banner));
    AddQueryParam(TQueryParam("seriesId", serieId));
    ExecutePending();
}

void UpdateSeasonBanner(int seasonId, const QString& banner) {
    AddSql("UPDATE seasons SET BANNER = :banner WHERE ID = :seasonId");
    AddQueryParam(TQueryParam("banner", banner));
    AddQueryParam(TQueryParam("seasonId", seasonId));
    ExecutePending();
}

void InsertSeason(const QString& seasonName, int serieId, const QString& banner) {
    AddSql("INSERT INTO seasons (Series, Name, Banner) VALUES(:seriesId, :seasonName, :banner)");
    AddQueryParam(TQueryParam("seriesId", serieId));
    AddQueryParam(TQueryParam("seasonName", seasonName));
    AddQueryParam(TQueryParam("banner", banner));
    ExecutePending();
}

// LastPlayed and AddDate are left out, so saving a record does not disturb the row's watched state
// or add date.
void UpdateEpisodeDto(const TEpisode_Dto& record) {
    AddSql("UPDATE episodes SET episodename = :episodeName, SeasonId = :seasonId, SeasonNr = :seasonNr,"
           " Serie = :serie, airdate = :episodeAirdate WHERE ID = :episodeId");
    AddQueryParam(TQueryParam("episodeName", record.EpisodeName));
    // A season id of 0 stays NULL: the row stays with its series.
    AddQueryParam(TQueryParam("seasonId", NullWhenZero(record.SeasonId)));
    AddQueryParam(TQueryParam("seasonNr", NullWhenEmpty(record.SeasonNr)));
    AddQueryParam(TQueryParam("serie", NullWhenZero(record.Serie)));
    AddQueryParam(TQueryParam("episodeAirdate", record.AirDate));
    AddQueryParam(TQueryParam("episodeId", record.Id));
    ExecutePending();
}

void SaveEpisodePlayed(const TPlayed_DtoPtr& played, const TEpisodePtr& episode) {
    if (episode) {
        AddSql("UPDATE episodes SET lastplayed = :lastplayed WHERE ID = :episodeId");
        AddQueryParam(TQueryParam("lastplayed", episode->LastPlayed));
        AddQueryParam(TQueryParam("episodeId", episode->Id));
        ExecutePending();
        return;
    }
    if (!played) return;
    // The id found or made is kept in the shared play record, so a second save updates the row and
    // skips the search.
    if (played->Id == 0) played->Id = FindPlayedRowId(played->Filename);
    if (played->Id != 0) {
        UpdatePlayedDto(*played);
    } else {
        InsertPlayedDto(*played);
        played->Id = LastInsertId("played");
    }
}

void InsertSerie(const TSerie& serie, int ident) {
    AddSql("INSERT INTO series (name, ident, ended) VALUES(:name, :ident, 0)");
    AddQueryParam(TQueryParam("name", serie.Folder));
    AddQueryParam(TQueryParam("ident", QString::number(ident)));
    ExecutePending();
    auto record = std::make_shared<TSerie_Dto>();
    record->Id = LastInsertId("series");
    record->Name = serie.Folder;
    record->Ident = QString::number(ident);
    record->Ended = serie.Ended;
    record->Banner = serie.BannerName;
    // Storing the record makes the name index outdated. GetSerieIdent relies on this when it looks
    // the new series up by name.
    SerieDtos.insert(record->Id, record);
}

void SaveSerieIdent(const TSerie& serie) {
    // The test goes by folder name but the update below by DbId, so DbId must already be set when
    // the name has an ident.
    if (!SerieDtoHasIdent(serie.Folder)) {
        InsertSerie(serie, serie.Id);
        return;
    }
    const QString ident = QString::number(serie.Id);
    SaveSQLOption("Series", "ident", ident, "Id", QString::number(serie.DbId));
    GetSerieDto(serie.DbId)->Ident = ident;
}

// Without a record it searches and inserts a row, with an Ident of "0" it searches again and
// updates the row, and another Ident is converted without a search.
int GetSerieIdent(TSerie& serie) {
    TSerie_DtoPtr record = FindSerieDtoByName(serie.Folder);
    int ident = 0;
    if (!record) {
        ident = SearchSeriesId(serie.Folder);
        if (ident != 0) {
            InsertSerie(serie, ident);
            record = FindSerieDtoByName(serie.Folder);
        }
    } else if (record->Ident == "0") {
        ident = SearchSeriesId(serie.Folder);
        if (ident != 0) {
            // The row the cache found (its name may differ in case).
            AddSql("UPDATE series SET Ident = :serieIdent WHERE Id = :serieId");
            AddQueryParam(TQueryParam("serieIdent", QString::number(ident)));
            AddQueryParam(TQueryParam("serieId", record->Id));
            ExecutePending();
        }
        // After a search that finds nothing this writes "0" again, so the next call searches once
        // more.
        record->Ident = QString::number(ident);
    } else {
        ident = StrToInt(record->Ident);
    }
    if (serie.DbId == 0 && record) serie.DbId = record->Id;
    return ident;
}

TSeasonPtr GetOrAddSeason(const QString& seasonName, int serieId) {
    TSeason_DtoPtr record;
    const TSeason_DtoListPtr seasons = GetSeasonDtos(serieId);
    for (auto it = seasons->crbegin(); it != seasons->crend() && !record; ++it) {
        if ((*it)->Name == seasonName) record = *it;
    }
    if (!record) {
        record = std::make_shared<TSeason_Dto>();
        // Without a series id no row is made, and the season returned has id 0 and just its folder
        // name.
        if (serieId > 0) {
            InsertSeason(seasonName, serieId, QString(""));
            record->Id = LastInsertId("seasons");
            record->Name = seasonName;
            record->SerieID = serieId;
            // Registered through the map, because the list in `seasons` may be a temporary one
            // that the cache does not hold. The next call then finds the record and adds no second
            // row.
            AddSeasonDto(serieId, record);
        }
    }
    auto season = std::make_shared<TSeason>();
    season->Name = seasonName;
    season->SeasonId = record->Id;
    season->BannerName = record->Banner;
    season->Update = std::make_shared<TUpdate>();
    return season;
}

void AddSeasonDto(int serieId, const TSeason_DtoPtr& record) {
    TSeason_DtoListPtr& list = SeasonDtos.valueOrInsert(serieId, [] { return std::make_shared<TSeason_DtoList>(); });
    // Duplicates are recognised by the record object, not by its Id, so adding the same pointer
    // twice stores it once.
    if (std::find(list->begin(), list->end(), record) == list->end()) list->push_back(record);
}

void DeleteEpisodes(int seasonId, int serieId) {
    if (seasonId > 0) {
        AddSql("DELETE FROM episodes WHERE SEASONID = :seasonId");
        AddQueryParam(TQueryParam("seasonId", seasonId));
        ExecutePending();
        SeasonEpisodeDtos.remove(seasonId);
    } else if (serieId > 0) {
        AddSql("DELETE FROM episodes WHERE Serie = :serieId");
        AddQueryParam(TQueryParam("serieId", serieId));
        ExecutePending();
        SerieEpisodeDtos.remove(serieId);
    }
}

// --------------------------------------------------------------- home rows

namespace {
// An episode's add date ("dd-mm-yyyy") as a date of the dialect.
QString AddDateAsDate() {
    if (myCon().IsMySql()) return "STR_TO_DATE(AddDate, '%d-%m-%Y')";
    // Positions count from 1: "09-03-2024" is cut into 2024, 03 and 09 and gives 2024-03-09, the
    // form SQLite's date functions read.
    return "date(substr(AddDate, 7, 4) || '-' || substr(AddDate, 4, 2) || '-' || substr(AddDate, 1, 2))";
}

QString AddDateAsDateText() {
    if (myCon().IsMySql()) return AddDateAsDate();
    return "strftime('%Y-%m-%d', substr(AddDate, 7, 4) || '-' || substr(AddDate, 4, 2) || '-' ||"
           " substr(AddDate, 1, 2))";
}

QString SixtyDaysAgo() {
    if (myCon().IsMySql()) return "DATE_SUB(CAST(:today AS DATE), INTERVAL 60 DAY)";
    return "date(:today, '-60 days')";
}

// The series of the episodes that `filter` picks, counted per series and add
// date: episodes of seasons, then episodes without season. Each part reads
// the episodes once and finds their season and series by id (a join on a
// grouped sub-select has no index and is walked once per season).
QString SeriesEpisodeCounts(const QString& addDate, const QString& filter) {
    // UNION ALL is needed: 2 episodes in seasons and 2 season-less ones of one series on one date
    // give two equal rows, and a plain UNION would drop one, making the total 2 in place of 4. The
    // filter goes into both halves, so its column names must be unambiguous in either join. The
    // inner joins leave out episodes whose season or series row is absent.
    return "SELECT sea.Series AS serieid, " + addDate + " AS AddDate, COUNT(*) AS Episodes"
           " FROM episodes"
           " JOIN seasons sea ON sea.Id = episodes.SeasonId"
           " JOIN series ser ON ser.Id = sea.Series"
           " WHERE " + filter +
           " GROUP BY sea.Series, " + addDate +
           " UNION ALL"
           " SELECT ser.Id AS serieid, " + addDate + " AS AddDate, COUNT(*) AS Episodes"
           " FROM episodes"
           " JOIN series ser ON ser.Id = episodes.Serie"
           " WHERE " + filter +
           " GROUP BY ser.Id, " + addDate;
}
}  // namespace

QSqlQuery OpenLatestAddedSeriesQuery() {
    const QString addDate = AddDateAsDate();
    // Grouped by date and series, so a series with episodes added on two days takes two of the ten
    // rows. The :today parameter occurs in both halves and is supplied once; for 15 May the
    // earliest day kept is 16 March.
    const QString sql = "SELECT serieid, MAX(AddDate) AS AddDate, SUM(Episodes) AS Episodes FROM (" +
                        SeriesEpisodeCounts(addDate, addDate + " >= " + SixtyDaysAgo()) +
                        ") CombinedResults"
                        " GROUP BY CombinedResults.AddDate, CombinedResults.serieid"
                        " ORDER BY AddDate DESC, serieid DESC"
                        " LIMIT 0, 10";
    return OpenQuery(sql, {TQueryParam("today", Today(), qptDate)});
}

QSqlQuery OpenUnwatchedSeriesQuery() {
    // Grouped by series alone: 3 unwatched episodes added on 1 March and 2 added on 5 March give
    // one row with 5 March and a count of 5. The year-first date text lets MAX and the sorting
    // follow the calendar.
    const QString sql = "SELECT serieid, MAX(AddDate) AS AddDate, SUM(Episodes) AS Episodes FROM (" +
                        SeriesEpisodeCounts(AddDateAsDateText(),
                                            "(LastPlayed IS NULL OR LastPlayed = '') AND AddDate IS NOT NULL") +
                        ") CombinedResults"
                        " GROUP BY CombinedResults.serieid"
                        " ORDER BY AddDate DESC, serieid DESC"
                        " LIMIT 0, 100";
    return OpenQuery(sql);
}
