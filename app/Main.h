#pragma once
// The main window and the state the whole program shares for the run.
#include "screens/ScreenHost.h"
#include "options/OptionsMenu.h"
#include "core/Keys.h"
#include "library/AppTypes.h"
#include "library/Database.h"
#include "library/Picture.h"
#include "library/MovieClass.h"
#include "library/PlaybackTracking.h"
#include "app/StatusPage.h"
#include "platform/Launcher.h"
#include "platform/WindowSearch.h"

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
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

class Tfrm_main : public TScreenHost {
    Q_OBJECT
public:
    Tfrm_main();
    ~Tfrm_main() override;

    // Start-up, in the order the program block runs them.
    void FormCreate();
    void FormShow();
    // Start-up runs from the making of the program's forms to the end of
    // FormShow. Meanwhile keys and the gamepad's keys are held (Alt+F4 apart,
    // which ends the program at once) and clicks on our windows are dropped:
    // nothing can be played or refreshed before start-up has made ready what
    // that needs. The held keys are handled in order once it ends.
    // Runs `action` now, or, while start-up runs, once it has ended (in order
    // with the keys held meanwhile).
    void AfterStartUp(std::function<void()> action);
    // Keys or actions held during start-up still wait for their turn.
    bool HoldsInput() const;
    // Terminate has run: the program is ending.
    bool Terminating() const { return terminating_; }

    // Connects and loads the row caches; without a database they are empty.
    void CheckDatabase() override;
    void LoadDtos() override;
    // After a switch of database, before the lists are rebuilt: the
    // collections of the database now connected (none without one); the
    // newest tiles and the Modern home rows, made from the old database, go
    // (with the movie and series lists) and are made anew when home shows.
    void ReplaceDatabaseContent() override;
    void LoadOptionsTVandMovie() override;
    void SetSearchModes() override;
    void LoadMain();
    void ReloadMediaList() override;
    void ReloadTVList() override;
    void ReloadMovieList() override;
    void RemoveNewest() override;
    void ReturnHome() override;
    void SetCounters() override;
    void Terminate() override;

    static QString GetOption(const QString& option, const QString& def) { return ::GetOption(option, def); }
    static void logging(const QString& line);
    static bool IsFile(const QString& path) { return FileExists(path); }
    static int GetScreenWidth();
    static int GetScreenHeight();

    // The key dispatcher: one key-down, handed to the first visible screen.
    // The gamepad calls it directly with a shift state of its own.
    void ApplicationMessage(TKey Key, TShiftState Shift);
    static TShiftState KeyDataToShiftState();
    void EnterFolder(bool alternate) override;
    void LoadTvOrMovie(bool alternate) override;

    // Whether the key-down being delivered now is an Enter that the
    // dispatcher has already acted on (Ctrl+Enter opening the entry, Enter
    // answering the confirm box): the focused list then leaves it, so that an
    // entry is not opened (or a file played) twice.
    bool DispatcherTookEnter();
    // The key-down of the Classic lists (home, folder and file list): Alt+F4
    // ends the program, Enter opens the entry through `enter`, Ctrl+Enter with
    // the alternative program, unless the dispatcher took the Enter.
    void ListKeyDown(TKey Key, TShiftState Shift, const std::function<void(bool alternate)>& enter) override;

    // The gamepad component's events (PadJoystick), handed to the mapping.
    void joystickButtonDown(QObject* Sender, quint32 Buttons);
    void joystickDPad(QObject* Sender, double Degrees);
    // PlayerExeName := the file name of the program (after its last "/" or "\").
    void SetProgramName(const QString& PrLocation) override;
    // The launch every player start follows: the player's name noted, the
    // program started with the file, "/fullscreen" and, when resuming,
    // "/start" and the position in milliseconds; once it started, the title
    // is the one playing and a fresh watched countdown runs for it. A start
    // that fails, and a player that ends with an error, are logged and told
    // on screen. Returns whether it started.
    bool PlayTitle(const QString& program, const TPlayedTitle& title,
                   std::optional<qint64> startPositionMs = std::nullopt) override;
    // A bundled player that still plays when the program starts (an earlier
    // run ended meanwhile) is followed, found by its window: as the title it
    // plays when its status page names a file of the library (its position
    // is read at once with resume on), else as a player of no title; no
    // watched countdown runs for it. Its end is seen, and a launch ends it
    // first, as for a player this run started.
    void FollowRunningPlayer();
    // The file lists: entry `focusId` of the file list from PlayFolder, and a
    // file of the other-folder list. Both resume a file that has a play
    // record when "useresume" is "1".
    void PlayMediaFile(const QString& option, int focusId) override;
    void PlayMediaFile(const QString& option, const QString& path, const QString& filename) override;

    // Timers of the main window.
    void TimerActiveTimer();
    // A status poll has not come back yet.
    bool StatusPollPending() const { return statusPollsInFlight_ > 0; }
    void TimerTimer();
    void TimerClockTimer();

    // The embedded server's GET handler: hands the request to the YouTube
    // handler's ServerCommandGet (on the server's connection thread).
    void IdHTTPServerCommandGet(const httplib::Request& ARequestInfo, httplib::Response& AResponseInfo);


    // Theme steps on the main window's own screens (called by ApplyThemeToAll).
    void ApplyTheme() override;
    void RecolourNewestLabels() override;

    // The followed Twitch channels listed into the file list after its first
    // item (which becomes "Home"). The Twitch follows list fills it.
    void ListTwitchFollows(const QString& usrname) override;
    // The file list's font, in points.
    void SetFileListFontPoints(int points) override;

    // Designed components.
    QTimer* Timer;        // one shot, 90 s: the watched mark of a started title
    QTimer* TimerActive;  // 1 s: focus keeper and player poll; never stopped
    QTimer* TimerClock;   // 60 s: the clock
    QLabel* lbl_show;
    QLabel* lbl_showcount;
    QLabel* lbl_movie;
    QLabel* lbl_moviecount;
    QLabel* lbl_clock;
    QLabel* lbl_update;

    // Whether the last CheckDatabase connected (the connection itself is
    // myCon() of library/Database).
    bool Connected = false;

    // Which title plays and what is stored and marked for it.
    TPlaybackTracker Tracker;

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
    void CreateLayout();
    void CheckImages();
    bool CheckForUpdate();
    void LoadMediaInfo();
    void EnablePlayerWebInterface();
    void ShowNoDatabase();
    void RunStartUpSteps();
    void SplashStep(const QString& text);
    void StartUpStep(const char* where, const std::function<void()>& work);
    bool HoldDuringStartUp(QObject* receiver, QEvent* event);
    bool WaitsBehindHeldInput(QObject* receiver, QEvent* event);
    void HandleHeldInput();
    void QueueNextHeldInput();
    void HandNextHeldInput();

    bool IsKeyDeliveredBefore(QObject* receiver, const QEvent* event);
    void DropFinishedKeys(int depth);
    // Playback tracking steps.
    void ConnectPlaybackMarks();
    void BringOwnWindowForward();
    // Reads the player's status for the tracking; `then` runs once the
    // answer (or the failure) is taken.
    void PollPlayerStatus(const std::function<void()>& then = {});
    // A failed poll is told once the next tick finds the player still running.
    void ReportPollFailure();
    bool StartPlayer(const QString& program, const TPlayedTitle& title, std::optional<qint64> startPositionMs);
    TProgramEnded OnPlayerEnd(quint64 playback, const TPlayedTitle& title);
    TPlayedTitle TitleOfPlayingFile(const TMPCStatus& status) const;
    bool PlayerTakesCommands() const;
    void EndRunningPlayer();
    void SendExitToPlayer(quint64 playback);
    void PlayerEnded(quint64 playback);
    void TellFailedPlay(const TPlayedTitle& title, const QString& reason, bool seenPlaying);
    bool PageShows(const TMoviePtr& movie) const;
    void MarkFilmOnScreens(const TMoviePtr& movie);
    void FilmPlayedThrough(const TMoviePtr& movie);
    void MarkFileOnLists(const QString& folder, const QString& fileName);
    // Status requests on their way: the tick's poll (at most one) and the
    // last read of a player being ended.
    int statusPollsInFlight_ = 0;
    // The playback whose poll failed, told at the next tick; 0 for none.
    quint64 failedPoll_ = 0;
    // The player of the current playback: its program and process.
    QString playerProgram_;
    qint64 playerPid_ = 0;
    // A launch that waits for the running player to end, and the playback
    // being ended (0 for none).
    struct TPendingLaunch {
        QString Program;
        TPlayedTitle Title;
        std::optional<qint64> StartPositionMs;
    };
    std::optional<TPendingLaunch> pendingLaunch_;
    quint64 endingPlayback_ = 0;

    // The windows TimerActive found on its last tick: the player's or
    // browser's, and the one it brought forward.
    TWindowHandle PlayerWindow = NoWindow;
    TWindowHandle FrontWindow = NoWindow;

    bool shown_ = false;
    bool terminating_ = false;
    // Keys and actions held while start-up runs, in the order they came: a
    // copy of a key event, or an action. Once start-up has ended they are
    // handed on one at a time, and keys that come meanwhile queue behind them.
    struct THeldInput {
        std::unique_ptr<QEvent> Key;
        std::function<void()> Action;
    };
    std::deque<THeldInput> heldInput_;
    bool heldStepQueued_ = false;               // the next one is queued
    bool handingOnHeld_ = false;                // one is being handled
    const QEvent* heldKeyHandedOn_ = nullptr;  // the held key on its way now
    int twitchListing_ = 0;  // counts the Twitch listings and the ways back home
    // A key event on its way: where it was delivered last (an application
    // event filter sees one key again at each parent it bubbles to) and
    // whether the dispatcher took it as Ctrl+Enter.
    struct TKeyInFlight {
        const QEvent* Event = nullptr;
        QPointer<QObject> Receiver;
        int Depth = 0;  // MessageLoopDepth() when it arrived
        bool DispatcherTookEnter = false;
        bool ThroughStage = false;  // passed a stage on its way to the design window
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
extern QString PlayFileName;
extern QString PlayerExeName;
// The gamepad component, made by FormShow and owned by the main window.
extern QPointer<TJoystick> PadJoystick;
extern TYoutubeHandler* YoutubeHandlerInst;

// The embedded icon fonts by resource name: the font database id, -1 when missing.
extern QHash<QString, int> IconFontHandles;

// The program block: splash, application title, the five forms in order, the
// main window shown (which runs FormShow). Returns whether the program goes
// on: the caller then runs the event loop. False when the program was ended
// during start-up: there is no loop to run, the program ends.
bool RunProgramBlock();

// Makes the embedded resources of the core library available (idempotent).
void InitKorlumaxResources();

// The five forms of the program block, in its order: main window, debug
// window, progress box, movie pop-up, confirm box.
void CreateProgramForms();

// Frees the forms of the program block (tests start the program more than once).
void DestroyProgramForms();

// While start-up shows its steps, the splash stays above the main window:
// raised over it (the order of windows without a window manager), and tied to
// it as its transient window, which window managers keep above their parent
// even when the parent fills the screen. Nothing once the splash is hidden.
void KeepSplashInFront();
