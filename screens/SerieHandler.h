#pragma once
// The series of the library for the whole run: the series list built from
// the series folders and the row caches, seasons and episode files, the
// season and episode numbers in file names, the home lists, the search modes,
// the newest-episode tiles of the Classic home screen, the watched marks, the
// per-series refresh and the episode stills. The screen side (grid tiles,
// keys, seasons view and episode view) is in SerieScreens.cpp and
// SerieEpisodeView.cpp.
#include "screens/NavigationHandler.h"
#include "core/Keys.h"
#include "library/LibraryLinks.h"
#include "library/SerieClass.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QSqlQuery;
class QWidget;
class TScreenHost;

enum class TSerieSearchMode { All, Unplayed };
enum class TDisplayMode { Series, Seasons, Episodes };
enum class TSerieSourceOpen { Handler, Home, SeriesHome };

// The search panel's side of the series screens, filled by the panel's unit.
// While empty, no search runs and the current list is the whole series list.
struct TSerieSearchLink {
    // The positions in seriesList that match the current search (SerieSearchResults).
    std::function<const QList<int>&()> Results;
    // The caption of the panel's lbl_search.
    std::function<QString()> SearchCaption;
    // Tfr_filesort.SearchSerie.
    std::function<void(const QString& query)> SearchSerie;
    // The caption of the panel's lbl_mode.
    std::function<void(const QString& text)> SetModeCaption;
};

// The series part of the library refresh, filled by the refresh's unit.
// Until then the refresh of one series fetches nothing.
struct TSerieRefreshLink {
    std::function<void(const TSeriePtr& serie)> PrepareSerieUpdate;
    std::function<void(const TSeriePtr& serie)> UpdateSerieFromTmdb;
    std::function<void(const TSeasonPtr& season, const TSeriePtr& serie)> UpdateSeasonsFromTmdb;
};

// The Modern pages the series screens return to and rebuild, filled by the
// Modern layout's units. Empty entries do nothing.
struct TSerieModernLink {
    std::function<bool()> HomeHasFilledList;        // Tfr_homeModern.HasFilledList
    std::function<void()> HomeCreateHomeMedia;      // Tfr_homeModern.CreateHomeMedia
    std::function<void(int index)> HomeSelectBanner;  // Tfr_homeModern.SelectBanner
    std::function<void()> HomeDestroySeries;        // Tfr_homeModern.DestroySeries
    std::function<void()> LayoutInit;               // Tfr_layoutModern.Init
    std::function<void(int episodeId)> SeriesWatchedEpisode;  // Tfr_seriesModern.WatchedEpisode
    std::function<void()> SeriesDestroyFrame;       // Tfr_seriesModern.DestroyFrame
};

// A value of one row of the Classic home screen's newest-episode query.
struct TNewestEpisodeRow {
    int EpisodeId = 0;
    QString EpisodeName;
    QString LastPlayed;
    QString SeasonName;
    QString SerieNameBySeason;   // the series name through the season
    QString SerieNameByEpisode;  // the series name through the episode (no season)
    QString SeasonNr;
};

// A series tile of the banner grid.
class TVisSerie : public TNavigationItem {
public:
    TSeriePtr Serie;  // null on an empty tile
    int Index = 0;    // position of the series in the series list
    bool Selected = false;
};
using TVisSeriePtr = std::shared_ptr<TVisSerie>;

class TSerieHandler : public TSerieLists {
public:
    TSerieHandler();
    ~TSerieHandler();
    TSerieHandler(const TSerieHandler&) = delete;
    TSerieHandler& operator=(const TSerieHandler&) = delete;

    // Fields.
    QString SearchQuery;
    bool visible = false;  // the series screen has the keys
    TNavigationItemListPtr VisSeries;        // the 18 grid tiles (TVisSerie)
    std::vector<TVisSeasonPtr> VisSeasons;      // tall layout: 2 slots
    std::vector<TVisSeasonPtr> VisWideSeasons;  // wide layout: 7 slots
    std::vector<TVisEpisodePtr> VisEpisodes;    // the 5 episode rows
    TSeriePtr serieSelected;
    std::vector<TVisEpisodePtr> newestEpisodes;  // Classic home screen
    TSerieSearchMode SearchMode = TSerieSearchMode::All;
    TDisplayMode DisplayMode = TDisplayMode::Series;
    TSerieSourceOpen SourceOpen = TSerieSourceOpen::Handler;
    TSerieList LatestUnwatched;
    TSerieList LatestUpdates;
    TSerieList ContinueWatching;

    // Neighbours that later units fill.
    TSerieSearchLink Search;
    TSerieRefreshLink Refresh;
    TSerieModernLink Modern;
    // Ctrl+U on a series tile: the confirm dialog in its mode cmUpdateBanner,
    // placed with its top and left as given, shown (showing centres it on the
    // screen), and the focus given back to the main window. Its answer runs
    // UpdateSerie. Until the dialog exists, the key does nothing.
    std::function<void(int top, int left)> ConfirmUpdateBanner;
    // Where the newest-episode tiles go (the Classic layout's frame); the
    // main window while there is none.
    QPointer<QWidget> NewestParent;

    // Makes the tiles, slots and rows on the main window and plugs the
    // handler into the grid, the key dispatcher and the playback tracking.
    void Init(TScreenHost* mainWindow);

    // --- The series list ------------------------------------------------------
    void BuildSeriesList();
    void BuildAddSerie(const TSeriePtr& newSerie);
    void BuildAddSeason(const QString& name, const TSeriePtr& serie);
    void LoadSeasons(const TSeriePtr& serie) override;
    void LoadEpisodes();
    // Adds the episode files of a season (null: of a series without seasons)
    // that it does not hold yet, sorted by their stored names.
    void LoadEpisodesFromDB(const TSeasonPtr& Season, const TSeriePtr& Serie) override;
    TEpisodePtr LoadEpisodeInfo(const QString& Filename, int SerieId, const TSeasonPtr& Season);
    // "5" with a season number, "2,7" without; "null" when the name holds none.
    static QString GetEpisodeString(const QString& EpiName, const QString& season);
    void ClearSeriesList();

    // --- Home lists -----------------------------------------------------------
    void BuildHomeLists();
    void CreateLatestUnwatched();
    void CreateLatestUpdates();
    void CreateContinueWatching();
    int GetRemainingEpisodeCount(const TSeriePtr& Serie, int StartEpiId) const;
    int GetTotalEpisodeCount(const TSeriePtr& Serie) const;
    int GetWatchNextEpisode(const TSeasonPtr& Season, int LastWatchedId) const;

    // --- Search modes ----------------------------------------------------------
    void SwitchSearchMode();
    static QString GetSearchModeName(TSerieSearchMode mode);
    void SetUnwatchedEps(int index);
    TSeriePtr GetSerieById(int Id, bool Clone) const;

    // --- Newest-episode tiles of the Classic home screen -----------------------
    // One row of the newest-episode query (columns: episode id, episode name,
    // last played, season name, series name through the season, series name
    // through the episode, season number).
    void GetNewestEpData(const QSqlQuery& query);
    void GetNewestEpData(const TNewestEpisodeRow& row);
    void addEpisodeNewest(const QString& epiFilename, const QString& episodeName, const QString& played, int Id);
    bool NewestContainsId(int Id) const;

    // --- Watched marks, refresh, stills -----------------------------------------
    // The selected episode of the episodes view, marked watched today.
    void SetEpisodeWatched();
    // An episode marked watched today: its row (or its play record), and the
    // rows and tiles that show it.
    void SetEpisodeWatched(const TEpisodePtr& episode);
    void UpdateSerie(bool UpdateBan);
    // One still of an episode file, made by ffmpeg at the seek time that the
    // file's duration gives; ffmpeg runs on its own, and its failure is one
    // log line. The frame it gives is stored whole under a temporary name and
    // then renamed to saveloc (WritePictureFile).
    void GetCustomEpisodeImage(const QString& path, const QString& saveloc) override;

    // --- Grid callbacks of the mode Series ----------------------------------------
    void SelectSerie(const TNavigationItemPtr& navItem);
    void LoadSerieBanners(int index);
    void LoadTheSerieBanner(const TVisSeriePtr& navItem, int SerieIndex);
    void SetSerieLabel(const TVisSeriePtr& navItem, int SerieIndex);
    int GetVisSerieIndex(const TNavigationItemPtr& visSerie) const;
    int GetSerieCount() const;
    int GetSelectedSerieVisIndex() const;
    bool IsSerieEqual(const TNavigationItemPtr& navitem, TItemPosition pos, int Index) const;
    TNavigationClient GridClient();

    // --- Keys ----------------------------------------------------------------------
    void SeriesKeyDown(TKey key, TShiftState shift);
    void PressedUp();
    void PressedDown();
    void PressedPageUp();
    void PressedPageDown();
    void PressedEnd();
    void PressedHome();
    void PressedRight();
    void PressedLeft();
    void PressedCtrlU();
    void PressedEnter(bool alt);
    // Whether the series folder holds anything but video files.
    static bool SerieHasSeasons(const QString& folder);

    // --- Seasons view ---------------------------------------------------------------
    void SelectNewSeason(int diff);
    void SelectNewVisSeason(int diff);
    void LoadSeasonBanners(int diff, int index);
    void LoadSeasonBannersIntoVis(int index);
    void LoadTheSeasonBanner(int SeasonIndex, int VisIndex);
    void ToggleSeasons();
    void ToggleSeasonLabels();
    void SetSeasonsScreen();
    // The slot list of the layout: wide (7 slots) when the first season's
    // picture is 140 pixels high, else tall (2 slots).
    bool IsWideLayout();
    std::vector<TVisSeasonPtr>& GetVisSeasonList();
    int GetVisSeasonSelected();             // first framed slot; -1 when none
    int GetVisSeasonIndex(int vsIndex);     // season index of a slot's season; 0 when none
    int GetVisSeasonSelectedIndex();        // season index of the last framed slot
    int GetSelectedSeasonVisIndex();        // slot holding season SeasonSelected; -1 when none
    bool LastSeasonVisible();
    void MoveVisSeasonList(int dy);

    // --- Episode view ---------------------------------------------------------------
    void SelectNewEpisode(int diff);
    void SelectNewVisEpisode(int diff);
    void LoadEpisodeBanners(int diff, int index);
    void LoadTheEpisodeBanner(int EpisodeIndex, int VisIndex);
    void ToggleEpisodes(bool hiding);
    void SetEpisodeScreen();
    const TEpisodeList& GetEpisodeList() const;
    int GetVisEpisodeSelected() const;
    int GetVisEpisodeIndex(int vsIndex) const;
    int GetVisEpisodeSelectedIndex() const;
    int GetVisEpIndexWithIndex(int serieindex) const;
    bool LastEpisodeVisible() const;
    void MoveVisEpisodeList(int NewTop);
    void PlayEpisode(const QString& option);

    // The smallest font size (points) a series tile's caption takes, however
    // long the name.
    static constexpr int MinSerieLabelFontSize = 16;

private:
    // Current list of the grid: the search results or the whole list.
    bool SearchByCaption() const;
    bool SearchByQuery() const;
    int CurrentCount(bool searching) const;
    int CurrentEntry(bool searching, int position) const;  // index in seriesList; -1 when none

    void SelectEpisodeRow(int row);
    void StoreEpisodeSelection();
    void ShrinkEpisodeCaption(QLabel* label) const;
    void PlaceSeasonLabel(const TVisSeasonPtr& slot) const;
    void MoveSeasonFrame(int from, int to);
    void ScrollSeasons(bool up);
    bool SeasonsScrolled();
    bool LastSlotAtRestAndFilled();
    void BackToGrid();
    void BackToModernPages();
    void LogBadNameOnce(const QString& text);

    QSet<QString> loggedBadNames_;
};

extern TSerieHandler* SerieHandlerInst;

// How many seconds into an episode its still is taken, from MediaInfo's
// "Duration/String3" ("HH:MM:SS.mmm"); -1 when the text gives no duration.
int EpisodeStillSeekTime(const QString& duration);
// ffmpeg's arguments for one 400x225 frame of a file at a seek time, written
// as a JPEG to its standard output (the program stores it).
QStringList EpisodeStillArguments(int seekSeconds, const QString& path);
// The program that grabs the stills (Debian's ffmpeg).
extern const QString FrameGrabberProgram;

// Font sizes of the design are points at 96 DPI.
int PointsToPixels(int points);
int FontPoints(const QFont& font);

// Plugs the refresh into the series handler (its refresh of one series and
// of one season) and into the whole-library refresh.
void ConnectSeriesRefresh(TSerieHandler* handler);
