#pragma once
// The rows of tables series, seasons and episodes, held in memory in four
// caches, with the look-ups, watched tests and writers of the series screens,
// the series refresh, the series-id editor and the confirm dialog, and the two
// queries behind the series home rows. User-interface thread only.
#include "library/Database.h"
#include "library/OrderedMap.h"
#include "library/SerieClass.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// One row of table series.
struct TSerie_Dto {
    int Id = 0;
    QString Name;   // the series folder name
    QString Ident;  // the TMDB id as decimal text; "0" until TMDB found it
    bool Ended = false;
    QString Banner;  // TMDB image path of the banner
};
// One row of table seasons.
struct TSeason_Dto {
    int Id = 0;
    int SerieID = 0;
    QString Name;    // the season folder name
    QString Banner;  // TMDB image path of the poster
};
// One row of table episodes.
struct TEpisode_Dto {
    int Id = 0;
    QString EpisodeName;  // episode number, ". ", title
    int SeasonId = 0;     // 0 when the row has no season
    QString SeasonNr;     // season number of an episode without season
    int Serie = 0;        // series row id of an episode without season
    QString AirDate;      // "yyyy-MM-dd"
    QString AddDate;      // "dd-mm-yyyy"
    QString LastPlayed;   // empty (not watched), "1" or "dd-mm-yyyy"
};
using TSerie_DtoPtr = std::shared_ptr<TSerie_Dto>;
using TSeason_DtoPtr = std::shared_ptr<TSeason_Dto>;
using TEpisode_DtoPtr = std::shared_ptr<TEpisode_Dto>;
using TSeason_DtoList = std::vector<TSeason_DtoPtr>;
using TEpisode_DtoList = std::vector<TEpisode_DtoPtr>;
using TSeason_DtoListPtr = std::shared_ptr<TSeason_DtoList>;
using TEpisode_DtoListPtr = std::shared_ptr<TEpisode_DtoList>;

// The caches, each made anew by its loader; entries walk in the order stored.
extern TOrderedMap<int, TSerie_DtoPtr> SerieDtos;             // series row id
extern TOrderedMap<int, TSeason_DtoListPtr> SeasonDtos;       // series row id: its seasons
extern TOrderedMap<int, TEpisode_DtoListPtr> SeasonEpisodeDtos;  // season row id: its episodes
extern TOrderedMap<int, TEpisode_DtoListPtr> SerieEpisodeDtos;   // series row id: its episodes without season

// Loaders, in the order start-up runs them; each shows its splash step.
void LoadSerieDtos();    // "Loading Database: Shows"
void LoadSeasonDtos();   // "Loading Database: Seasons"
void LoadEpisodeDtos();  // "Loading Database: Episodes"; lists by season id, then episode name

// Look-ups. The "new" results of the first three are stored nowhere.
TSerie_DtoPtr GetSerieDto(int id);               // the record, or a new empty one
TSeason_DtoListPtr GetSeasonDtos(int serieId);   // the list, or a new empty one
TEpisode_DtoListPtr GetEpisodeDtos(int id, bool bySerie);  // SerieEpisodeDtos or SeasonEpisodeDtos
// The first record whose Name equals `name` in lower case by the user's locale.
TSerie_DtoPtr FindSerieDtoByName(const QString& name);
// Whether the first record named exactly `name` has a non-empty Ident.
bool SerieDtoHasIdent(const QString& name);
// The last record of the list under `id` whose EpisodeName begins with the
// episode number (one digit gets a leading "0"); null when none.
TEpisode_DtoPtr FindEpisodeDto(int id, const QString& episodeNr, bool bySerie);
// SeasonNr of the first season-less episode of a series; empty when none.
QString GetSerieSeasonNr(int serieId);
// Whether the series (isSerie) or its last season named `seasonName` has a banner.
bool HasBanner(const QString& seasonName, bool isSerie, int serieId);

// Watched tests.
bool HasUnwatchedEpisode(const TEpisode_DtoList& list);
bool SerieHasUnwatched(int serieId);
// Whether the season is to be watched next, given the day the previous
// season was finished (`lastWatch`, 1 January 1950 for the first); when the
// season was finished, answers false and moves `lastWatch` to that day. A
// season without episodes answers false and leaves `lastWatch` alone.
bool SeasonHasUnwatched(int seasonId, QDateTime& lastWatch);

// Writers: one statement each through the statement builder unless stated.
void UpdateSerieBanner(const QString& banner, int serieId);
void UpdateSeasonBanner(int seasonId, const QString& banner);
void InsertSeason(const QString& seasonName, int serieId, const QString& banner);
void UpdateEpisodeDto(const TEpisode_Dto& record);
// With an episode: its LastPlayed into its row. Without (a loose file of a
// series folder): the play record's LastPlayed into its row of table played,
// made when the file has none; `played->Id` then holds the row's id.
void SaveEpisodePlayed(const TPlayed_DtoPtr& played, const TEpisodePtr& episode);
// Adds a row for the series folder (ended 0, no banner) and its record.
void InsertSerie(const TSerie& serie, int ident);
// Stores the TMDB id chosen in the series-id editor.
void SaveSerieIdent(const TSerie& serie);
// The TMDB id of a series folder, searching TMDB when the row has none yet;
// 0 when TMDB finds nothing. Sets serie.DbId when it was 0 and a row exists.
int GetSerieIdent(TSerie& serie);
// The season of a season folder, with a new row when the series has none of
// that name (and serieId > 0).
TSeasonPtr GetOrAddSeason(const QString& seasonName, int serieId);
void AddSeasonDto(int serieId, const TSeason_DtoPtr& record);
// Removes the episode rows of a season (seasonId > 0) or the season-less
// episode rows of a series (serieId > 0), with their cached list.
void DeleteEpisodes(int seasonId, int serieId);

// The home rows: open queries with the columns serieid, AddDate and Episodes,
// newest add date first, then highest serieid. Dates relative to Today().
QSqlQuery OpenLatestAddedSeriesQuery();  // episodes added in the last 60 days, up to 10 rows
QSqlQuery OpenUnwatchedSeriesQuery();    // series with unwatched episodes, up to 100 rows

// How GetSerieIdent searches TMDB (the TMDB client's SearchSeriesId): the id
// of the first series found for a folder name, 0 when none. The TMDB client
// sets it; until then every search finds nothing.
using TSeriesIdSearch = std::function<int(const QString& query)>;
void SetSeriesIdSearch(TSeriesIdSearch search);
