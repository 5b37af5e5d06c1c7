#pragma once
// The search of the movie list behind the search panel: the text and mode
// filters and the result list that the grid and the movie handler page
// through while a search is active.
#include "library/AppTypes.h"
#include "library/MovieClass.h"

#include <QList>
#include <QString>

// Positions in the movie handler's movieList of the movies that match the
// current search text and search mode, in list order.
extern QList<int> MovieSearchResults;

// Whether a movie passes a search mode (the comparisons are case-sensitive).
bool MoviePassesSearchMode(const TMovie& movie, TMovieSearchMode mode);

// Runs a movie search and reloads the grid from the first result. "mc" (with
// a mode other than All) filters by the mode alone, loading missing movie
// details and rebuilding the grid; "#" finds names that begin with a digit;
// a text ending in "<" searches without its last two characters; "<" alone
// changes nothing. Other texts: names beginning with the text first, then
// (for two or more characters) names holding it.
void SearchMovie(const QString& query);
