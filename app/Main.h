#pragma once
// The main window and the state the whole program shares for the run.
#include "app/Controls.h"
#include "app/OptionsMenu.h"
#include "core/Keys.h"
#include "library/AppTypes.h"
#include "library/Database.h"
#include "library/Picture.h"
#include "library/MovieClass.h"
#include "platform/Launcher.h"
#include "platform/WindowSearch.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QListWidget;
class TLoadingAnimation;
class Tfr_filesort;
class TJvImage;
class TJoystick;
class TMovieHandler;
class TNavigationHandler;
class THttpServer;
class TYoutubeHandler;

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

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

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

    // The movie list (TMovieHandler).
    std::function<bool()> MovieListVisible;
    std::function<TMoviePtr()> movieSelected;
    std::function<void(const TMoviePtr& movie)> SetMovieWatched;

    // The series screens (TSerieHandler).
    std::function<bool()> SeriesScreenVisible;
    std::function<void()> SetEpisodeWatched;

    // The Modern layout: its menu, home page, movie rows and other-folder list.
    std::function<bool()> ModernMenuVisible;
    std::function<bool()> HomeModernVisible;
    std::function<TNewMoviePtr()> HomeSelectedMovie;  // the selected tile of the home page's movie row
    std::function<void(const TNewMoviePtr& tile)> HomeCreateMovieDateLabel;
    std::function<void()> HomeDestroy;
    std::function<bool()> MoviesModernVisible;
    std::function<TNewMoviePtr()> MoviesSelectedMovie;  // Tfr_moviesModern.GetSelectedMovie
    std::function<void(const TNewMoviePtr& tile)> MoviesCreateMovieDateLabel;
    std::function<bool()> OthersModernVisible;
    std::function<void()> WatchedFile;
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

class Tfrm_main : public QWidget {
    Q_OBJECT
public:
    Tfrm_main();
    ~Tfrm_main() override;

    // Start-up, in the order the program block runs them.
    void FormCreate();
    void FormShow();

    // Connects and loads the row caches; without a database they are empty.
    void CheckDatabase();
    void LoadDtos();
    // After a switch of database, before the lists are rebuilt: the
    // collections of the database now connected (none without one); the
    // newest tiles and the Modern home rows, made from the old database, go
    // (with the movie and series lists) and are made anew when home shows.
    void ReplaceDatabaseContent();
    void LoadOptionsTVandMovie();
    void SetSearchModes();
    void LoadMain();
    void ReloadMediaList();
    void ReloadTVList();
    void ReloadMovieList();
    void RemoveNewest();
    void ReturnHome();
    void SetCounters();
    void Terminate();

    static QString GetOption(const QString& option, const QString& def) { return ::GetOption(option, def); }
    static void logging(const QString& line);
    static bool IsFile(const QString& path) { return FileExists(path); }
    static bool FileExists(const QString& filename);
    bool ListContainsFolder(const QString& name) const;
    TJvImage* CreateImage(int Height, int Width, int Left, int Top, bool border, const QString& name,
                          QWidget* parent);
    static void GetStructure(const QString& path);
    static int GetScreenWidth();
    static int GetScreenHeight();

    // The key dispatcher: one key-down, handed to the first visible screen.
    // The gamepad calls it directly with a shift state of its own.
    void ApplicationMessage(TKey Key, TShiftState Shift);
    static TShiftState KeyDataToShiftState();
    void EnterFolder(bool alternate);
    void LoadTvOrMovie(bool alternate);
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
    // Whether the key-down being delivered now is a Ctrl+Enter that the
    // dispatcher has already acted on: the focused list then leaves it, so
    // that an entry is not opened (or a file played) twice.
    bool DispatcherTookEnter();
    // The key-down of the Classic lists (home, folder and file list): Alt+F4
    // ends the program, Enter opens the entry through `enter`, Ctrl+Enter with
    // the alternative program unless the dispatcher already did.
    void ListKeyDown(TKey Key, TShiftState Shift, const std::function<void(bool alternate)>& enter);
    TLayoutKeyHandlers LayoutKeyHandlers;

    // The gamepad component's events (PadJoystick), handed to the mapping.
    void joystickButtonDown(QObject* Sender, quint32 Buttons);
    void joystickDPad(QObject* Sender, double Degrees);
    // Player launch. `program` is the player to start: the value of the
    // option "mediaprogram", or "Exceptionprogram" for the alternative one.
    static QString PlayerProgram(bool alternate);
    // PlayerExeName := the file name of the program (after its last "/" or "\").
    void SetProgramName(const QString& PrLocation);
    // The launch every player start follows: the player's name noted, the
    // 90-second mark armed (a running countdown goes on unchanged), and the
    // program started with the file, "/fullscreen" and, when resuming,
    // "/start" and the position in milliseconds.
    TLaunchResult LaunchPlayer(const QString& program, const QString& folder, const QString& fileName,
                               std::optional<qint64> startPositionMs = std::nullopt);
    // Bookkeeping of the movie page and pop-up after LaunchPlayer: the movie
    // becomes the played item when the player started, else the failure is
    // logged. Returns whether it started.
    bool NoteMovieStart(const TLaunchResult& result, int DBId);
    // Bookkeeping of the episode launcher: the episode (0 for a file without
    // row) becomes the played item whatever the start gave.
    void NoteEpisodeStart(int Id);
    // The file lists: entry `focusId` of the file list from PlayFolder, and a
    // file of the other-folder list. Both resume a file that has a play
    // record when "useresume" is "1"; neither reports a failed start.
    void PlayMediaFile(const QString& option, int focusId);
    void PlayMediaFile(const QString& option, const QString& path, const QString& filename);

    // The player's status page. `positionRead` says whether the page gave the
    // position as a whole number (a page that did not must not overwrite a
    // stored position).
    TMPCStatus GetMPCStatus(bool* positionRead = nullptr);
    TOptionsLinks OptionsLinks;

    // Timers of the main window.
    void TimerActiveTimer();
    void TimerTimer();
    void TimerClockTimer();

    // The embedded server (the sign-in redirect): off until the YouTube
    // handler switches it on; listens on 127.0.0.1 only.
    std::unique_ptr<THttpServer> IdHTTPServer;
    // The embedded server's GET handler: hands the request to the YouTube
    // handler's ServerCommandGet (on the server's connection thread).
    void IdHTTPServerCommandGet(const httplib::Request& ARequestInfo, httplib::Response& AResponseInfo);
    std::function<void(const httplib::Request&, httplib::Response&)> ServerCommandGet;

    // The screens the playback tracking reads and marks.
    TPlaybackScreens Playback;

    // Theme steps on the main window's own screens (called by ApplyThemeToAll).
    void ApplyTheme();
    void RecolourNewestLabels();

    // The followed Twitch channels listed into the file list after its first
    // item (which becomes "Home"). The Twitch follows list fills it.
    void ListTwitchFollows(const QString& usrname);
    // The file list's font, in points.
    void SetFileListFontPoints(int points);

    // Designed components.
    TImageList img2;        // 128x128 icons of folderList and fileList, by TListImage
    TKorluList* folderList;  // the sub-folders of PlayFolder (TFolderManager)
    TKorluList* fileList;    // ".." and the video files of PlayFolder, or the Twitch channels (TFileManager)
    QTimer* Timer;        // one shot, 90 s: the watched mark of a started title
    QTimer* TimerActive;  // 1 s: focus keeper and player poll; never stopped
    QTimer* TimerClock;   // 60 s: the clock
    Tfr_options* fr_options;
    QFrame* pnl_info;
    QLabel* lbl_show;
    QLabel* lbl_showcount;
    QLabel* lbl_movie;
    QLabel* lbl_moviecount;
    QLabel* lbl_clock;
    QLabel* lbl_update;
    TLoadingAnimation* LoadGif;
    Tfr_filesort* fr_filesort;  // the search panel with the on-screen keyboard

    // Whether the last CheckDatabase connected (the connection itself is
    // myCon() of library/Database).
    bool Connected = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Installed on the application: sees every key-down and never consumes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateSharedPictures();
    void AddIconFonts();
    void CreateBottomBar();
    void CreateHandlers();
    void CreateBrowsingLists();
    void InitScreens();
    bool ConnectDatabase();
    void RunMigrations();
    void CreateGamepad();
    void LoadCollections();
    void ClearDtos();
    void CreateLayout();
    void CheckImages();
    bool CheckForUpdate();
    void LoadMediaInfo();
    void EnablePlayerWebInterface();
    void ShowNoDatabase();

    bool IsKeyDeliveredBefore(QObject* receiver, const QEvent* event);
    void DropFinishedKeys(int depth);
    // Playback tracking steps.
    void BringOwnWindowForward();
    void StorePlayerPosition(const TMPCStatus& status);
    void StoreFilePosition(const TMPCStatus& status);
    void StoreMoviePosition(const TMoviePtr& movie, const TMPCStatus& status);
    void MarkFileListItemPlayed();
    void MarkModernSelectionWatched();

    // The windows TimerActive found on its last tick: the player's or
    // browser's, and the one it brought forward.
    TWindowHandle PlayerWindow = NoWindow;
    TWindowHandle FrontWindow = NoWindow;

    bool shown_ = false;
    bool terminating_ = false;
    // A key event on its way: where it was delivered last (an application
    // event filter sees one key again at each parent it bubbles to) and
    // whether the dispatcher took it as Ctrl+Enter.
    struct TKeyInFlight {
        const QEvent* Event = nullptr;
        QPointer<QObject> Receiver;
        int Depth = 0;  // MessageLoopDepth() when it arrived
        bool DispatcherTookEnter = false;
    };
    // One entry per key still on its way, the latest on top: a key that
    // arrives while a handler lets messages run has its own entry and leaves
    // the outer key's untouched.
    std::vector<TKeyInFlight> keysInFlight_;
    TKeyInFlight* KeyBeingDelivered();
    bool Dispatch(TKey Key, TShiftState Shift);
};

extern Tfrm_main* frm_main;

// State of the whole run.
extern QStringList ListEntryTargets;
extern QString LastEnteredName;
extern QList<int> SelectionStack;
extern bool BackPending;
extern bool EnteredFolder;
extern QString PlayFolder;
extern QString PlayFileName;
extern QString PlayerExeName;
extern std::vector<TTwitchCh> TwitchChannels;
extern int PlayingDbId;
extern int StatusPollDelay;
extern int BannerRowTop;
extern int BannerColumnLeft;
extern QStringList StructureFolders;
extern QStringList StructureFiles;
extern TNavigationHandler* NavigationHandlerInst;
extern TMovieHandler* MovieHandlerInst;
// The gamepad component, made by FormShow and owned by the main window.
extern QPointer<TJoystick> PadJoystick;
extern TYoutubeHandler* YoutubeHandlerInst;

// How long one read of the player's status page may take: the poll runs on
// the user-interface thread every second, so a player that hangs must not
// hold the window for long.
constexpr int MPCStatusTimeoutMs = 500;
// The file name of a file-list caption: the caption less the played mark
// that may end it (" <dd-mm-yyyy>" or " <*>"); a "<" elsewhere is the name's.
QString StripPlayedMark(const QString& caption);

// The shared pictures, by resource name; an empty image when a resource is missing.
// Loads one of our pictures by name (PNG or SVG; SVG drawn at its own size or at `size`).
QImage LoadResourcePicture(const QString& name, QSize size = QSize());
// The embedded icon fonts by resource name: the font database id, -1 when missing.
extern QHash<QString, int> IconFontHandles;

// The program block: splash, application title, the five forms in order, the
// main window shown (which runs FormShow). The caller runs the event loop.
void RunProgramBlock();

// Makes the embedded resources of the core library available (idempotent).
void InitKorlumaxResources();

// Frees the forms of the program block (tests start the program more than once).
void DestroyProgramForms();
