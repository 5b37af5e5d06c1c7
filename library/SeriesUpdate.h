#pragma once
// The series side of the library refresh: for every series of the series
// list, what is missing (its TMDB id, banner, season posters, episode names
// and air dates, episode stills), fetched from TMDB into the series, season
// and episode rows and the picture cache. Also notfound.ini, the episode files
// TMDB has no episode for, which later refreshes leave alone.
//
// User-interface thread only. Messages run before every series, season and
// episode and during every download, so keys and timers are handled in the
// middle of a refresh: the routines hold the objects they work on by
// shared_ptr and walk copies of the lists.
#include "library/SerieClass.h"

#include <QString>
#include <QStringList>


// --- notfound.ini: program folder, section "notfound", one key per episode
// file name (without folder), written as IniKeyFor gives it so that every
// name reads back. Each call reads the file afresh; a write changes only its
// own keys.

// fileName=1: TMDB has no episode for the file, or its name holds no number.
void MarkNotFound(const QString& fileName);
// Whether the file's value is "1".
bool IsNotFound(const QString& fileName);
// The names whose value is "1" become "0", so that the next refresh asks TMDB
// again; names that are not listed stay unlisted.
void ResetNotFound(const QStringList& fileNames);

// --- The refresh.

// Rebuilds the series list and sets the update flags of every series
// ("Creating Series List..." in the "Updating!" box).
void CreateSeriesUpdateList();
// The flags of one series, its seasons and their episodes; looks the TMDB id
// up when the series has none yet. Loads the series' seasons and episodes.
void PrepareSerieUpdate(const TSeriePtr& serie);
// The flags of one episode (season null: of a series without seasons).
void PrepareEpisodeUpdate(const TEpisodePtr& episode, const TSeasonPtr& season, const TSeriePtr& serie);
// Refreshes every series whose flags ask for it ("Updating Series"): the
// series CreateSeriesUpdateList prepared (the list may have been rebuilt
// since), else those of the series list. One series' failure is logged and
// the rest go on.
void UpdateAllSeries();
// The banner, the seasons and the episodes of one series.
void UpdateSerieFromTmdb(const TSeriePtr& serie);
// The poster and the episodes of one season. Seasons whose number has more
// than two characters, or none, never get a poster.
void UpdateSeasonsFromTmdb(const TSeasonPtr& season, const TSeriePtr& serie);
// The row and the still of one episode (season null: of a series without
// seasons). An episode TMDB does not have goes to notfound.ini; a request
// that failed for any other reason leaves it out of there.
void UpdateSeasonEpisodes(const TEpisodePtr& episode, const TSeasonPtr& season, const TSeriePtr& serie);

