#pragma once
// The rows of table movies, held in memory as MovieDtos (by row id), with the
// look-ups and writers of the movie list, the movie refresh, the movie-id
// editor and the collections page. User-interface thread only.
#include "library/MovieClass.h"
#include "library/OrderedMap.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// One row of table movies.
class TMovie_Dto : public std::enable_shared_from_this<TMovie_Dto> {
public:
    int Id = 0;
    QString Name;  // the cleaned movie name with year: the key of the movie list
    QString Imdb;
    QString ImdbName;
    QString Plotsummary;
    std::shared_ptr<TCastList> Cast = std::make_shared<TCastList>();
    QString Rating;
    QString Director;
    QString Genre;
    QString Runtime;
    QString Soundformats;
    QString VideoInfo;
    QString Comment;
    QString Picture;
    QString RegionCode;
    bool Bluray = false;
    QString LastPlayed;  // "dd-mm-yyyy", "1" or "Unknown"; empty when never played
    QString Subtitles;
    qint64 PlayPosition = 0;  // ms
    qint64 PlayLength = 0;    // ms
    QDate ReleaseDate;        // invalid when the row has none

    // Writes the TMDB columns of the record's row back; Name, Comment,
    // Bluray, LastPlayed and the play columns stay as they are.
    void UpdateMovieDto() const;
    void AddDetailParams() const;
    // Adds the record as a new row and to MovieDtos; returns the new id.
    // The record must be held by a shared_ptr.
    int InsertMovieDto();
};
using TMovie_DtoPtr = std::shared_ptr<TMovie_Dto>;
using TMovie_DtoList = std::vector<TMovie_DtoPtr>;
using TMovieDtoMap = TOrderedMap<int, TMovie_DtoPtr>;

// Every row by id, in the order of the ids at load, later inserts at the end.
extern TMovieDtoMap MovieDtos;

// Rebuilds MovieDtos (splash text "Loading Database: Movies").
void LoadMovieDtos();
TMovie_DtoPtr GetMovieDtoById(int id);
// The record whose Name is exactly `name` (the lowest id when several are).
TMovie_DtoPtr FindMovieDtoByName(const QString& name);
void DeleteMovieDto(const TMovie_DtoPtr& record);  // nothing for null
void DeleteMovieDtoById(int id);                   // nothing for id <= 0
// Up to five records of the newest movies (highest ids first) that the movie
// list holds with at least one file. A new list.
TMovie_DtoList GetNewestMovieDtos();

// The Cast column's text of a cast list, and the list of a Cast text
// ("id - name - character" lines joined by CR LF; a line without three parts
// or whose id is no number is left out).
QString CastToText(const TCastList& cast);
std::shared_ptr<TCastList> CastFromText(const QString& text);
// The Soundformats text as the movie list shows it: what follows the last
// "+", at most 8 characters, without blanks at the ends.
QString ShortSoundFormats(const QString& text);

// How GetNewestMovieDtos asks the movie list for the movie of a row id (the
// movie handler's GetMovieById). The movie handler sets it; until then no
// movie is in the list.
using TMovieByIdLookup = std::function<TMoviePtr(int dbId)>;
void SetMovieByIdLookup(TMovieByIdLookup lookup);
