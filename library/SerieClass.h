#pragma once
// Series of the library with their seasons and episodes, the refresh flags,
// and the routines that read the current selection of the series screens.
#include "library/Picture.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class QLabel;
class QWidget;
class TJvImage;

// What a library refresh must fetch for a series, season or episode.
class TUpdate {
public:
    bool Banner = false;
    bool NewBanner = false;
    bool Name = false;
    bool Airdate = false;
    bool Sub = false;
    bool CheckedWideBanners = false;
    // The TMDB answer for the series; shared by clones.
    std::shared_ptr<QJsonObject> SerieJSON;
    QDateTime Latest;

    std::shared_ptr<TUpdate> Clone() const;
};
using TUpdatePtr = std::shared_ptr<TUpdate>;

class TEpisode {
public:
    TEpisode();
    int Id = 0;          // row id in table episodes, 0 when none
    QString Name;        // "05. Pilot"
    QString Filename;    // without folder
    QString Airdate;     // "yyyy-MM-dd"
    QString LastPlayed;  // empty, "1" or "dd-mm-yyyy"
    int SeasonID = 0;
    int SerieID = 0;
    TPicturePtr Banner;  // the still
    bool InfoLoaded = false;
    TUpdatePtr Update;

    QString GetEpisodeLabel() const;
    QString GetNewestEpisodeLabel() const;
    std::shared_ptr<TEpisode> Clone() const;
};
using TEpisodePtr = std::shared_ptr<TEpisode>;
using TEpisodeList = std::vector<TEpisodePtr>;

class TSeason {
public:
    TSeason();
    QString Name;  // the folder name
    TPicturePtr Banner;
    TEpisodeList Episodes;
    int EpisodeSelected = 0;
    // The caption shown on the season's slot instead of a picture; made by the
    // seasons view on the main window, shared by clones, null once freed.
    QPointer<QLabel> SeasonLabel;
    int SeasonId = 0;
    QString BannerName;
    TUpdatePtr Update;

    bool ContainsEpisode(const QString& Filename) const;
    std::shared_ptr<TSeason> Clone() const;
};
using TSeasonPtr = std::shared_ptr<TSeason>;
using TSeasonList = std::vector<TSeasonPtr>;

class TSerie {
public:
    TSerie();
    QString Path;    // the series folder's parent folder
    QString Folder;  // the series folder's name as listed ("the wire" is listed as "The wire")
    // The folder's name on disk when the listed name differs from it; empty
    // when it is Folder. File paths of the series use GetLocation.
    QString FolderOnDisk;
    TSeasonList Seasons;
    TEpisodeList Episodes;  // episodes of a series without season folders
    bool Ended = false;
    int UnwatchedEps = 0;
    TPicturePtr Banner;
    QString BannerName;
    int SeasonSelected = 0;
    int Id = 0;  // TMDB id
    int SeasonIndex = 0;
    int DbId = 0;
    int LastWatchedEpi = 0;
    QDateTime LastWatchedDate;
    TUpdatePtr Update;

    // The series folder: Path joined with the folder's name on disk.
    QString GetLocation() const;
    bool ContainsEpisode(const QString& Filename) const;
    std::shared_ptr<TSerie> Clone() const;
};
using TSeriePtr = std::shared_ptr<TSerie>;
using TSerieList = std::vector<TSeriePtr>;

// Tiles of the series screens. They refer to the series, season or episode
// they show; their controls belong to the screen that made them.
struct TVisSeason {
    TJvImage* Banner = nullptr;
    TJvImage* Border = nullptr;
    TSeasonPtr Season;
    bool Selected = false;
    int Index = 0;
};
using TVisSeasonPtr = std::shared_ptr<TVisSeason>;

struct TVisEpisode {
    TJvImage* Banner = nullptr;
    QLabel* Name = nullptr;
    TEpisodePtr Episode;
    int Index = 0;
};
using TVisEpisodePtr = std::shared_ptr<TVisEpisode>;

// A series tile of the home rows.
struct TNewSerie {
    TSeriePtr Serie;
    TJvImage* Banner = nullptr;
    TJvImage* Border = nullptr;
    int NewCount = 0;
    QLabel* NewCountLbl = nullptr;
    QWidget* CountBack = nullptr;  // shape behind the count
    int SeasonId = 0;
    QLabel* Lbl = nullptr;
    QLabel* DateLabel = nullptr;
    QWidget* DateBack = nullptr;
};
using TNewSeriePtr = std::shared_ptr<TNewSerie>;

// The current selection of the series screens, read from the series
// handler's selected series. Indices out of range raise std::out_of_range.
TSeasonPtr GetCurrentSeason();
int GetCurrentEpisodeCount();
TEpisodePtr GetCurrentEpisode();
int GetCurrentEpisodeIndex();

// The same routines on a given series (the series handler's selection
// passes through here).
TSeasonPtr GetCurrentSeason(const TSerie& serie);
int GetCurrentEpisodeCount(const TSerie& serie);
TEpisodePtr GetCurrentEpisode(const TSerie& serie);
int GetCurrentEpisodeIndex(const TSerie& serie);

// Where the current-selection routines find the selected series; set by the
// series handler.
using TSelectedSerieSource = TSeriePtr (*)();
void SetSelectedSerieSource(TSelectedSerieSource source);
