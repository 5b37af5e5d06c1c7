#pragma once
// The movie side of the library refresh: which movies of the movie list lack
// TMDB information or a poster, fetching both, the movie rows, and the
// posters, backdrops and actor photos of the picture cache. Also the name
// helpers the movie list keys its movies by, the deletion of a movie's row,
// and the whole-library refresh that the home list and the Modern menu start.
// User-interface thread only; messages run during every request and download.
#include <QString>
#include <functional>

// The movie name of a file: the text before the first resolution tag found
// ("360p", "480p", "720p", "1080p", "2160p", looked for in this order), dots
// as blanks, trimmed; with the year in parentheses when `withYear`
// ("The.Matrix.1999.1080p.mkv" gives "The Matrix (1999)"). "0" when the name
// has no tag or nothing before it.
QString CleanMovieName(const QString& fileName, bool withYear);

// The first of "360p", "480p", "720p", "1080p", "2160p" that the name holds,
// else "0".
QString GetResolutionTag(const QString& fileName);

// The number of files (not folders) a search with mask finds ("<folder>/*.*":
// every file directly in the folder).
int CountFolderFiles(const QString& mask);

// Prepares the refresh of series and movies: the series update list and the
// movie update list. With neither series nor
// movie folders the box says "Nothing to do..." for two seconds.
void CreateMediaLists();
// Rebuilds the movie list and fills the movie handler's moviesUpdateList.
void CreateMoviesUpdateList();
bool IsInMovieUpdateList(const QString& movieStr);
// Works through moviesUpdateList and empties it. One movie's failure is
// logged and the refresh goes on with the next.
void UpdateAllMovies();

// Fills or refreshes the row of the movie that owns fileName from TMDB:
// through the IMDb id when one is given, else a search by title and year.
// Details, credits (12 cast members) and the media details of the file go
// into the row; then actor photos and backdrop as the options say (a picture
// that cannot be stored never costs the row). A failed request ends the refresh of
// the movie with its row unchanged; a member the reply lacks (or gives as
// null) leaves the row's value as it was. Raises when the reply cannot be
// read (a release date that does not parse), before the row is written. A
// name without a resolution tag (cleaned to "0") asks TMDB nothing.
void UpdateMovieFromTmdb(const QString& fileName, const QString& imdbId);
// UpdateMovieFromTmdb, its failure logged: "Error getting moviedata for: " +
// fileName, with the error's own text (a database's refusal, a full disk).
// Only the program's closing goes on to the caller.
void TryUpdateMovieFromTmdb(const QString& fileName, const QString& imdbId);

// Downloads the poster of the row named cleanedName into
// "movies/<dbIdText>-tmp.jpg" and repairs a failed download once.
void VerifyMoviePoster(const QString& dbIdText, const QString& cleanedName);
// Scales "movies/<dbId>-tmp.jpg" into "movies/<dbId>.jpg" and deletes the
// temporary file; movieName serves the log line.
void DownloadMoviePoster(int dbId, const QString& movieName);

// Whether a refresh (of the library or of one title) runs. Messages run in
// the middle of one, so a refresh key can arrive then: it starts nothing.
bool RefreshRunning();
// Holds the refresh flag for a scope; Started() is false when another
// refresh held it already (the scope then does nothing).
class TRefreshScope {
public:
    TRefreshScope();
    ~TRefreshScope();
    TRefreshScope(const TRefreshScope&) = delete;
    TRefreshScope& operator=(const TRefreshScope&) = delete;
    bool Started() const { return started_; }

private:
    bool started_;
};

// The whole library from TMDB (Ctrl+U on the Classic home list and in the
// Modern menu): shows the "Updating!" box, CreateMediaLists, UpdateAllSeries,
// UpdateAllMovies when the movie update list has entries, reloads the row
// caches and lets messages run; then rebuildScreens (the caller's lists and
// pages); the box is hidden and reset however this ends. False, doing
// nothing, while another refresh runs.
bool RefreshLibrary(const std::function<void()>& rebuildScreens, bool showWithoutActivating = false);

// Loads every row cache anew: series, seasons, episodes, movies, play records.
void ReloadRowCaches();
// Empties every row cache.
void ClearRowCaches();
