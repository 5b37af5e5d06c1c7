#pragma once
// The movie side of the library refresh: the name helpers the movie list
// keys its movies by, and the deletion of a movie's row.
#include <QString>

// The movie name of a file: the text before the first resolution tag found
// ("360p", "480p", "720p", "1080p", "2160p", looked for in this order), dots
// as blanks, trimmed; with the year in parentheses when `withYear`
// ("The.Matrix.1999.1080p.mkv" gives "The Matrix (1999)"). "0" when the name
// has no tag or nothing before it.
QString CleanMovieName(const QString& fileName, bool withYear);

// The first of "360p", "480p", "720p", "1080p", "2160p" that the name holds,
// else "0".
QString GetResolutionTag(const QString& fileName);

// Ctrl+D in the movie grid: deletes the row of the movie on the highlighted
// tile and its poster; the movie stays in the list (its files stay) and its
// tile shows the placeholder.
void DeleteMovie();
