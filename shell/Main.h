#pragma once
// The main window and the state the whole program shares for the run.
#include "shell/Keys.h"
#include "shell/OptionsMenu.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class QFrame;
class TLoadingAnimation;
class TJvImage;
class TMovieHandler;
class TNavigationHandler;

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

class Tfrm_main : public QWidget {
    Q_OBJECT
public:
    Tfrm_main();
    ~Tfrm_main() override;

    // Start-up, in the order the program block runs them.
    void FormCreate();
    void FormShow();

    void CheckDatabase();
    void LoadDtos();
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

    // Timers of the main window.
    void TimerActiveTimer();
    void TimerTimer();
    void TimerClockTimer();

    // Theme steps on the main window's own screens (called by ApplyThemeToAll).
    void ApplyTheme();
    void RecolourNewestLabels();

    // Designed components.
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

    bool IsKeyDeliveredBefore(QObject* receiver, const QEvent* event);

    bool shown_ = false;
    bool terminating_ = false;
    // The key event delivered last and where: an application event filter
    // sees one key again at each parent it bubbles to.
    const QEvent* keyInFlight_ = nullptr;
    QPointer<QObject> keyReceiver_;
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
extern int PlayingDbId;
extern int StatusPollDelay;
extern int DatabaseKind;  // 0 SQLite, 1 MySQL
extern int BannerRowTop;
extern int BannerColumnLeft;
extern QStringList StructureFolders;
extern QStringList StructureFiles;
extern const QString CrLf;
extern TNavigationHandler* NavigationHandlerInst;
extern TMovieHandler* MovieHandlerInst;

// The shared pictures, by resource name; an empty image when a resource is missing.
extern QHash<QString, QImage> ResourceImages;
QImage ResourceImage(const QString& name);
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
