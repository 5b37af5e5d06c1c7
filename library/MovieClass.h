#pragma once
// Movies of the library: one movie with a file per resolution, its cast, and
// the collection it belongs to.
#include "library/Picture.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <memory>
#include <vector>

class QLabel;
class QWidget;
class TJvImage;

struct TCastMember {
    int Id = 0;  // TMDB person id
    QString Name;
    QString Character;
    QString ImageUrl;
};
using TCastMemberPtr = std::shared_ptr<TCastMember>;
using TCastList = std::vector<TCastMemberPtr>;

class TMovie {
public:
    QString imdbName;   // display title: the title and the year in parentheses
    QString imdbId;
    QString moviestr;   // the cleaned movie name: the movie's key in the list
    QString runtime;
    QMap<QString, QString> formats;  // resolution tag ("2160p" ... "0") to file name
    QString lastplayed;              // "Never", "Unknown" or "dd-mm-yyyy"
    QString listname;                // the entry name as found in the movie folder
    QString plotsummary;
    QString director;
    QString genres;
    QString sound;
    QString video;
    QString filepath;                // the movie folder that holds the files
    QString subtitles;
    QDate ReleaseDate;               // invalid when the row has none
    std::shared_ptr<TCastList> castlist = std::make_shared<TCastList>();  // shared with the movie's row
    bool onBluray = false;
    TPicturePtr banner = NewPicture();  // the poster
    QLabel* MovieLbl = nullptr;         // Classic newest-movie tile, when it has one
    TJvImage* img = nullptr;
    int DBId = 0;                       // row id in table movies, 0 when none
    qint64 PlayPosition = 0;            // ms; -1 once watched to the end
    qint64 PlayLength = 0;              // ms

    // The file of the best format ("2160p", "1080p", "720p", "480p"), else moviestr.
    QString GetHighestFormatFilename() const;
    // Whether one of the files is exactly this name (case matters).
    bool HasFilename(const QString& filename) const;
};
using TMoviePtr = std::shared_ptr<TMovie>;
using TMovieList = std::vector<TMoviePtr>;

// One pending entry of the movie refresh.
struct TMovieUp {
    QString MovieName;
    QString MovieStr;
    QString ImdbId;
    bool getPicture = false;
    bool getInfo = false;
};
using TMovieUpPtr = std::shared_ptr<TMovieUp>;

// A movie tile of the Modern rows. The controls belong to the page that made them.
struct TNewMovie {
    TMoviePtr Movie;
    TJvImage* Banner = nullptr;
    TJvImage* Border = nullptr;
    QLabel* Lbl = nullptr;
    QLabel* DateLabel = nullptr;
    QWidget* DateBack = nullptr;  // shape behind the date
    QLabel* BottomLabel = nullptr;
    QWidget* BottomBack = nullptr;
    int CollectionId = 0;
    int CollectionIndex = 0;
};
using TNewMoviePtr = std::shared_ptr<TNewMovie>;

// A collection of movies with the next one to watch.
struct TMovieCollection {
    int Id = 0;
    QString Name;
    TMoviePtr NextMovie;
    int NextMovieIndex = 0;
};
using TMovieCollectionPtr = std::shared_ptr<TMovieCollection>;
