#pragma once
// The window that owns the screens, as the screens see it: the slots and
// links each screen fills when it is made, the lists and panels they share,
// and the main window's routines they call. The main window of the program
// is the one host; while none exists ScreenHostInst is empty and the screens
// leave the host alone.
#include "core/Keys.h"
#include "library/AppTypes.h"
#include "library/MovieClass.h"
#include "library/PlaybackTracking.h"
#include "platform/Launcher.h"
#include "screens/Controls.h"

#include <QFrame>
#include <QListWidget>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Tfr_filesort;
class Tfr_options;
class THttpServer;
class TMovieHandler;
class TNavigationHandler;

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// A screen as the key dispatcher sees it. Screens built in their own units
// fill their slot of the main window when they are created; an empty slot is
// a screen that does not exist yet: never visible, takes no key.
struct TKeyScreen {
    std::function<bool()> Visible;
    std::function<void(TKey& key, TShiftState shift)> KeyDown;
    bool IsVisible() const { return Visible && Visible(); }
};

// What the Enter routines of the main window need from the lists and
// handlers of other units; each unit fills its part. Empty parts do nothing.
struct TEnterLinks {
    std::function<bool()> FolderListVisible;              // folderList shows
    std::function<void()> FolderEnter;                    // TFolderManager.EnterFolder
    std::function<void(const QString&)> FolderLoad;       // TFolderManager.LoadFolder
    std::function<void(bool alternate)> ClassicEnterFolder;  // Tfr_layoutClassic.EnterFolder
    std::function<void(bool alternate)> ModernEnterFolder;   // Tfr_layoutModern.EnterFolder
    // The series handler's part of LoadTvOrMovie: PlayFolder from the selected
    // series or season, or play the current episode.
    std::function<void(bool alternate)> SerieEnter;
    std::function<bool()> SerieEpisodeChosen;             // a current episode at the level Episodes
    std::function<void()> SelectMovie;                    // TMovieHandler.SelectMovie
};

// What the playback tracking reads and marks on screens that their own units
// build. Each unit fills its entries when it makes its screen; an empty entry
// stands for a screen that is not there (never visible, nothing to mark).
struct TPlaybackScreens {
    // The Classic file list (folder browsing): captions are file names, with
    // a played mark " <dd-mm-yyyy>" or " <*>" at the end.
    QListWidget* fileList = nullptr;

    // The movie pop-up (Tfrm_movieInfo), brought forward in place of the main window.
    std::function<bool()> MovieInfoVisible;

    // The movie page (Tfr_movieLayout).
    std::function<bool()> MoviePageVisible;
    std::function<TMoviePtr()> GetMovie;
    std::function<void(qint64 PlayPosition, qint64 PlayLength)> SetPlayTime;
    std::function<void()> SetNextMovie;
    std::function<void()> SetLayoutButtons;
    std::function<void()> SelectPlayButton;

    // The movie list (TMovieHandler): marks a movie watched today.
    std::function<void(const TMoviePtr& movie)> SetMovieWatched;

    // The series screens (TSerieHandler): marks an episode watched today.
    std::function<void(const TEpisodePtr& episode)> EpisodeWatched;

    // The Modern layout: its menu, home page, movie rows and other-folder list.
    std::function<bool()> ModernMenuVisible;
    std::function<bool()> HomeModernVisible;
    std::function<TNewMoviePtr()> HomeSelectedMovie;  // the selected tile of the home page's movie row
    std::function<void(const TNewMoviePtr& tile)> HomeCreateMovieDateLabel;
    std::function<void()> HomeDestroy;
    std::function<bool()> MoviesModernVisible;
    std::function<TNewMoviePtr()> MoviesSelectedMovie;  // Tfr_moviesModern.GetSelectedMovie
    std::function<void(const TNewMoviePtr& tile)> MoviesCreateMovieDateLabel;
    // A file played today, shown on the other-folder list when it lists it.
    std::function<void(const QString& folder, const QString& fileName)> FileWatched;
};

// What the options screen needs from the layouts and list handlers of other
// units; each unit fills its part. Empty parts do nothing (counts: 0).
struct TOptionsLinks {
    std::function<void()> ClearClassicHomeList;  // homeList of fr_layoutClassic
    std::function<void()> ClearFileList;         // the main window's fileList
    std::function<void()> ClassicInit;           // Tfr_layoutClassic.Init
    std::function<void()> ModernInit;            // Tfr_layoutModern.Init
    std::function<int()> SeriesCount;            // the series list of TSerieHandler
    std::function<int()> MovieCount;             // the movie list of TMovieHandler
};

// The layouts' key handlers that the gamepad calls directly, whatever shows.
// Each layout fills its own when it is built; an empty one takes no key.
struct TLayoutKeyHandlers {
    std::function<void(TKey& key, TShiftState shift)> ClassicHomeListKeyUp;  // Tfr_layoutClassic.homeListKeyUp
    // Tfr_layoutModern.LayoutKeyDown; while empty, the handler of the
    // dispatcher's LayoutModernScreen slot (the same routine) stands in.
    std::function<void(TKey& key, TShiftState shift)> ModernLayoutKeyDown;
};

// Pictures of img2 that the home, folder and file lists route on.
enum TListImage {
    imgFolder = 0,          // a folder entry, and ".." in the file list
    imgVideo = 1,           // a video file of the file list
    imgBluray = 2,          // "Play Bluray"
    imgHome = 8,            // "Home"
    imgSteam = 22,          // "Launch Steam"
    imgTwitch = 25,         // "Twitch"
    imgTwitchChannel = 26,  // a followed Twitch channel
    imgOptions = 27,        // "Options"
};

class TScreenHost : public QWidget {
public:
    explicit TScreenHost(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TScreenHost() override;

    // Loading of the lists and row caches.
    virtual void CheckDatabase() = 0;
    virtual void LoadDtos() = 0;
    virtual void ReplaceDatabaseContent() = 0;
    virtual void LoadOptionsTVandMovie() = 0;
    virtual void SetSearchModes() = 0;
    virtual void ReloadMediaList() = 0;
    virtual void ReloadTVList() = 0;
    virtual void ReloadMovieList() = 0;
    virtual void RemoveNewest() = 0;
    virtual void ReturnHome() = 0;
    virtual void SetCounters() = 0;
    virtual void Terminate() = 0;

    // Keys and Enter.
    virtual void EnterFolder(bool alternate) = 0;
    virtual void LoadTvOrMovie(bool alternate) = 0;
    virtual void ListKeyDown(TKey Key, TShiftState Shift, const std::function<void(bool alternate)>& enter) = 0;

    // Player launch: every launcher starts its title here.
    virtual void SetProgramName(const QString& PrLocation) = 0;
    virtual bool PlayTitle(const QString& program, const TPlayedTitle& title,
                           std::optional<qint64> startPositionMs = std::nullopt) = 0;
    // The film launcher of the movie page and the pop-up: the player (the
    // alternative one when `alternate`) on the movie's file `fileName`, its
    // missing pieces reported, from its stored position when `resume` and
    // the playback tracking offers resuming there.
    bool PlayMovie(const TMoviePtr& movie, const QString& fileName, bool alternate, bool resume);
    virtual void PlayMediaFile(const QString& option, int focusId) = 0;
    virtual void PlayMediaFile(const QString& option, const QString& path, const QString& filename) = 0;

    // Theme steps on the main window's own screens.
    virtual void ApplyTheme() = 0;
    virtual void RecolourNewestLabels() = 0;

    virtual void ListTwitchFollows(const QString& usrname) = 0;
    virtual void SetFileListFontPoints(int points) = 0;

    // Whether a caption is already on the Classic home list.
    bool ListContainsFolder(const QString& name) const;
    TJvImage* CreateImage(int Height, int Width, int Left, int Top, bool border, const QString& name,
                          QWidget* parent);

    // The player to start: the option "mediaprogram" (the bundled player
    // when it is empty), or "Exceptionprogram" for the alternative one.
    static QString PlayerProgram(bool alternate);
    // Before a movie starts: a missing program is logged, a missing movie
    // file logged with its path and told on screen (the start goes on).
    static void ReportMissingMovieFiles(const QString& program, const QString& folder, const QString& fileName);
    static bool FileExists(const QString& filename);
    // Adds every folder and file below `path` to StructureFolders and StructureFiles.
    static void GetStructure(const QString& path);
    // The configured series or movie folder that holds `location`, or "".
    static QString GetMediaFolder(const QString& location);

    // The dispatcher's screens in its order of precedence; the banner grid
    // (NavigationHandlerInst) comes after them.
    TKeyScreen OptionsScreen;      // fr_options, Tfr_options.OptionKeyUp
    TKeyScreen MovieInfoScreen;    // Tfrm_movieInfo.FormKeyDown
    TKeyScreen LayoutModernScreen; // Tfr_layoutModern.LayoutKeyDown
    TKeyScreen MovieLayoutScreen;  // Tfr_movieLayout.DoKeyDown
    TKeyScreen ConfirmScreen;      // Tfrm_confirm.DoKeyDown
    TKeyScreen MovieScreen;        // TMovieHandler: visible, MovieKeyDown
    TKeyScreen SerieScreen;        // TSerieHandler: visible, SeriesKeyDown
    TKeyScreen YoutubeScreen;      // TYoutubeHandler: Visible, ChannelKeyDown
    TEnterLinks EnterLinks;
    TLayoutKeyHandlers LayoutKeyHandlers;
    TOptionsLinks OptionsLinks;
    // The screens the playback tracking reads and marks.
    TPlaybackScreens Playback;

    // The embedded server (the sign-in redirect): off until the YouTube
    // handler switches it on; listens on 127.0.0.1 only.
    std::unique_ptr<THttpServer> IdHTTPServer;
    std::function<void(const httplib::Request&, httplib::Response&)> ServerCommandGet;

    // Designed components.
    TImageList img2;                   // 128x128 icons of folderList and fileList, by TListImage
    TKorluList* folderList = nullptr;  // the sub-folders of PlayFolder (TFolderManager)
    TKorluList* fileList = nullptr;    // ".." and the video files of PlayFolder, or the Twitch channels (TFileManager)
    Tfr_options* fr_options = nullptr;
    QFrame* pnl_info = nullptr;
    TLoadingAnimation* LoadGif = nullptr;
    Tfr_filesort* fr_filesort = nullptr;  // the search panel with the on-screen keyboard
};

extern TScreenHost* ScreenHostInst;

// State of the browsing lists, shared by the screens for the run.
extern QStringList ListEntryTargets;
extern QString LastEnteredName;
extern QList<int> SelectionStack;
extern bool BackPending;
extern bool EnteredFolder;
extern QString PlayFolder;
extern std::vector<TTwitchCh> TwitchChannels;
extern int BannerRowTop;
extern int BannerColumnLeft;
extern QStringList StructureFolders;
extern QStringList StructureFiles;
extern TNavigationHandler* NavigationHandlerInst;
extern TMovieHandler* MovieHandlerInst;
