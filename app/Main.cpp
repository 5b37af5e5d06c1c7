#include "app/Main.h"

#include "screens/AppTheme.h"
#include "screens/Confirm.h"
#include "screens/Controls.h"
#include "screens/Debug.h"
#include "screens/DesignStage.h"
#include "screens/FileSorting.h"
#include "app/GamePad.h"
#include "screens/NavigationHandler.h"
#include "app/ProgramLinks.h"
#include "screens/Progress.h"
#include "screens/SplashScreen.h"
#include "core/Dates.h"
#include "core/Errors.h"
#include "core/HttpClient.h"
#include "core/HttpServer.h"
#include "core/Logging.h"
#include "core/MediaInfoDll.h"
#include "core/Messages.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/JSONRequests.h"
#include "library/MoviesDatabase.h"
#include "library/MoviesUpdate.h"
#include "library/SeriesDatabase.h"
#include "library/SeriesUpdate.h"
#include "options/OptionsMedia.h"
#include "options/OptionsMovieCollections.h"
#include "options/OptionsOther.h"
#include "platform/AppFolder.h"
#include "platform/Joystick.h"
#include "screens/FileManager.h"
#include "screens/FolderManager.h"
#include "screens/LayoutClassic.h"
#include "screens/LayoutModern.h"
#include "screens/MovieHandler.h"
#include "screens/MovieInfo.h"
#include "screens/MovieLayout.h"
#include "screens/OthersModern.h"
#include "screens/SerieHandler.h"
#include "screens/Youtube.h"
#include "screens/YoutubeHandler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWindow>

Tfrm_main* frm_main = nullptr;

QString PlayFileName;
QString PlayerExeName;
QHash<QString, int> IconFontHandles;
QPointer<TJoystick> PadJoystick;

namespace {
const char* const NamedPictures[] = {
    "BORDER", "BORDER_2", "BORDER_MOVIE", "BORDER_MOVIEINFO", "BLURAY_AVAIL", "BLURAY_NOPE", "PLAY_BTN",
    "BACK_BTN", "DIGITBOR", "DD20", "DD51", "DTS", "DTSHD", "TRUEHD", "ATMOS", "DTSX", "DDP", "AAC", "PCM",
    "BTN_TEMPLATE"};
const char* const PlaceholderPictures[] = {"DEFAULT_SERIE", "DEF_SEASON", "DEF_SEASON_WIDE", "DEF_EPISODE"};
const char* const IconFonts[] = {"FAS_REGULAR", "FAS_SOLID", "FAS_REGULAR_BRANDS", "MDI"};
// The pictures of img2 by index; the indexes between them are empty.
const std::pair<int, const char*> ListPictures[] = {
    {imgFolder, "LIST_FOLDER"}, {imgVideo, "LIST_VIDEO"},   {imgBluray, "LIST_BLURAY"},
    {imgHome, "LIST_HOME"},     {imgSteam, "LIST_STEAM"},   {imgTwitch, "LIST_TWITCH"},
    {imgTwitchChannel, "LIST_CHANNEL"}, {imgOptions, "LIST_OPTIONS"}};
constexpr int ListPictureCount = 28;
constexpr int ListIconSize = 128;

// How long the splash says that the database was not found.
int NoDatabaseMessageMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KORLUMAX_NODB_MESSAGE_MS", &ok);
    return ok ? ms : 3000;
}

// Set while start-up runs (see Tfrm_main::AfterStartUp).
bool startUpRunning = false;

bool IsQuitKey(TKey key, TShiftState shift) { return key == VK_F4 && shift == TShiftState(ssAlt); }

bool IsQuitKeyPress(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const TKeyPress press = KeyPressOf(*static_cast<const QKeyEvent*>(event));
    return IsQuitKey(press.Key, press.Shift);
}

// Whether an event goes to a modal box that waits for its answer.
bool ForModalBox(const QObject* receiver) {
    const QWidget* box = QApplication::activeModalWidget();
    if (!box) return false;
    if (const auto* widget = qobject_cast<const QWidget*>(receiver)) return widget->window() == box;
    return receiver == box->windowHandle();
}

}  // namespace

void InitKorlumaxResources() {
    static bool done = false;
    if (done) return;
    done = true;
    Q_INIT_RESOURCE(korlumax);
}

Tfrm_main::Tfrm_main() : TScreenHost(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    // The form variable names the window while it is made, so that the
    // handlers FormCreate starts can place their controls on it.
    frm_main = this;
    ConnectLibraryLinks();
    setObjectName("frm_main");
    setWindowTitle("frm_main");
    resize(1920, 1080);
    FormCreate();
}

Tfrm_main::~Tfrm_main() {
    // The server's thread reaches the YouTube handler: it ends first.
    if (IdHTTPServer) IdHTTPServer->SetActive(false);
    if (frm_main == this) frm_main = nullptr;
    if (ScreenHostInst == this) ScreenHostInst = nullptr;
    startUpRunning = false;
    delete FolderManagerInst;
    FolderManagerInst = nullptr;
    delete FileManagerInst;
    FileManagerInst = nullptr;
    delete MovieHandlerInst;
    MovieHandlerInst = nullptr;
    delete SerieHandlerInst;
    SerieHandlerInst = nullptr;
    delete YoutubeHandlerInst;
    YoutubeHandlerInst = nullptr;
    delete NavigationHandlerInst;
    NavigationHandlerInst = nullptr;
}

void Tfrm_main::logging(const QString& line) { ::logging(line); }

void Tfrm_main::FormCreate() {
    // 1. A new run's log; the program folder.
    ResetLog();
    InitKorlumaxResources();
    if (!QFileInfo(AppFolder()).isWritable()) {
        logging("The program folder is not writable: " + AppFolder());
    }
    // 2., 3. Shared pictures and the handlers.
    CreateHandlers();
    CreateSharedPictures();
    // 4. Icon fonts.
    AddIconFonts();
    // 5.
    BannerRowTop = 20;
    // 6. The key dispatcher.
    qApp->installEventFilter(this);

    IdHTTPServer = std::make_unique<THttpServer>();
    IdHTTPServer->OnCommandGet = [this](const httplib::Request& request, httplib::Response& response) {
        IdHTTPServerCommandGet(request, response);
    };

    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    Timer->setInterval(Tracker.CountdownMs);
    connect(Timer, &QTimer::timeout, this, [this] { Guarded("Timer", [this] { TimerTimer(); }); });
    TimerActive = new QTimer(this);
    TimerActive->setInterval(1000);
    connect(TimerActive, &QTimer::timeout, this,
            [this] { Guarded("TimerActive", [this] { TimerActiveTimer(); }); });
    TimerActive->start();
    TimerClock = new QTimer(this);
    TimerClock->setInterval(60000);
    connect(TimerClock, &QTimer::timeout, this, [this] { Guarded("TimerClock", [this] { TimerClockTimer(); }); });
    TimerClock->start();

    CreateBottomBar();
    LoadGif = new TLoadingAnimation(this);
    LoadGif->setGeometry((1920 - 100) / 2, (1080 - 100) / 2, 100, 100);
    LoadGif->hide();
    // 7. The folder and file lists with their handlers, and the Classic home screen.
    CreateBrowsingLists();
    fr_filesort = new Tfr_filesort(this);

    // 8. Theme and layout straight from settings.ini.
    LoadThemeSettings();
    // 9. The options screen, which loads the options store.
    fr_options = new Tfr_options(this);
    fr_options->CreateOptions();
    OptionsScreen.Visible = [this] { return !fr_options->isHidden(); };
    OptionsScreen.KeyDown = [this](TKey& key, TShiftState shift) { fr_options->OptionKeyUp(key, shift); };
    // 10., 11.
    InitScreens();
    ConnectPlaybackMarks();
}

void Tfrm_main::CreateSharedPictures() {
    for (const char* name : NamedPictures) ResourceImages.insert(name, LoadResourcePicture(name));
    for (const char* name : PlaceholderPictures) ResourceImages.insert(name, LoadResourcePicture(name));
}

void Tfrm_main::AddIconFonts() {
    // The screens name the icon fonts as designed; the substitutes lead there.
    InstallFontSubstitutes();
    for (const char* name : IconFonts) {
        const QString path = QString(":/fonts/") + name;
        const int id = QFile::exists(path) ? QFontDatabase::addApplicationFont(path) : -1;
        IconFontHandles.insert(name, id);
    }
}

void Tfrm_main::CreateBottomBar() {
    pnl_info = new QFrame(this);
    pnl_info->setObjectName("pnl_info");
    pnl_info->setGeometry(0, 1024, 1920, 56);
    const QFont font = DesignFont("Tahoma", 48);
    // Each label is as wide as its longest text; the counters follow their
    // captions and the clock keeps to the right edge.
    const QFontMetrics metrics(font);
    const auto widthOf = [&metrics](const QString& text) { return metrics.horizontalAdvance(text) + 8; };
    auto makeLabel = [this, &font](const char* name, const QString& caption, int left, int width, Qt::Alignment align) {
        auto* label = new QLabel(caption, pnl_info);
        label->setObjectName(name);
        label->setFont(font);
        label->setGeometry(left, 0, width, 56);
        label->setAlignment(align | Qt::AlignVCenter);
        return label;
    };
    const int countWidth = widthOf("000000");
    lbl_show = makeLabel("lbl_show", "TV-Shows:", 16, widthOf("TV-Shows:"), Qt::AlignLeft);
    lbl_showcount = makeLabel("lbl_showcount", "0", lbl_show->geometry().right() + 8, countWidth, Qt::AlignLeft);
    lbl_movie = makeLabel("lbl_movie", "Movies:", lbl_showcount->geometry().right() + 24, widthOf("Movies:"),
                          Qt::AlignLeft);
    lbl_moviecount = makeLabel("lbl_moviecount", "0", lbl_movie->geometry().right() + 8, countWidth, Qt::AlignLeft);
    const int clockWidth = widthOf("00:00");
    lbl_clock = makeLabel("lbl_clock", "00:00", 1920 - 16 - clockWidth, clockWidth, Qt::AlignRight);
    const int updateLeft = lbl_moviecount->geometry().right() + 24;
    lbl_update = makeLabel("lbl_update", "New Update Available!", updateLeft, lbl_clock->x() - 24 - updateLeft,
                           Qt::AlignHCenter);
    lbl_update->hide();
}

// Handlers and screens of the library come with their own units; each of
// these steps creates or initialises what exists.
void Tfrm_main::CreateHandlers() {
    delete MovieHandlerInst;
    MovieHandlerInst = new TMovieHandler();
    delete SerieHandlerInst;
    SerieHandlerInst = new TSerieHandler();
    delete YoutubeHandlerInst;
    YoutubeHandlerInst = new TYoutubeHandler();
    delete NavigationHandlerInst;
    NavigationHandlerInst = new TNavigationHandler();
}
void Tfrm_main::InitScreens() {
    fr_filesort->Init();
    MovieHandlerInst->Init();
    SerieHandlerInst->Init(this);
    ConnectSeriesRefresh(SerieHandlerInst);
    fr_movieLayout = new Tfr_movieLayout(this);  // takes its places in the dispatcher and the poll
    new Tfr_youtube(this);                       // fr_youtube, the Modern layout's YouTube page
    ConnectModernLayout(this);
    YoutubeHandlerInst->Init();
}
void Tfrm_main::CreateGamepad() {
    // Without a controller subsystem the component simply finds no pad.
    const auto backend = GamepadBackend();
    if (backend && !backend->Initialized()) backend->Initialize();
    delete PadJoystick.data();
    PadJoystick = new TJoystick(this);
    PadJoystick->Advanced = true;
    PadJoystick->SuppressScreenSaver = true;
    PadJoystick->RepeatButtonDelay = 10;
    PadJoystick->PollingInterval = 10;
    PadJoystick->OnButtonDown = [this](QObject* sender, quint32 buttons) { joystickButtonDown(sender, buttons); };
    PadJoystick->OnPOVChanged = [this](QObject* sender, double degrees) { joystickDPad(sender, degrees); };
    PadJoystick->SetActive(true);
}

void Tfrm_main::joystickButtonDown(QObject* Sender, quint32 Buttons) {
    Guarded("joystickButtonDown", [&] { GamepadButtonDown(Sender, Buttons); });
}

void Tfrm_main::joystickDPad(QObject* Sender, double Degrees) {
    Guarded("joystickDPad", [&] { GamepadDPad(Sender, Degrees); });
}

void Tfrm_main::CreateBrowsingLists() {
    img2.Size = QSize(ListIconSize, ListIconSize);
    img2.Pictures = QList<QPixmap>(ListPictureCount);
    for (const auto& [index, name] : ListPictures) {
        img2.Pictures[index] = QPixmap::fromImage(LoadResourcePicture(name, img2.Size));
    }

    fr_layoutClassic = new Tfr_layoutClassic(this);
    CreateModernFrames(this);

    folderList = new TKorluList(this);
    folderList->setObjectName("folderList");
    folderList->setGeometry(0, 0, 1920, 1080);
    folderList->setViewMode(QListView::IconMode);
    folderList->setFlow(QListView::LeftToRight);
    folderList->setWrapping(true);
    folderList->setMovement(QListView::Static);
    folderList->setResizeMode(QListView::Adjust);
    folderList->setIconSize(img2.Size);
    folderList->setGridSize(QSize(300, 220));
    folderList->setWordWrap(true);
    folderList->setFont(DesignFont("Tahoma", 29, true));
    folderList->TypeAhead = false;
    folderList->Images = &img2;
    folderList->hide();

    fileList = new TKorluList(this);
    fileList->setObjectName("fileList");
    fileList->setGeometry(0, 0, 1920, 1080);
    fileList->setIconSize(img2.Size);
    fileList->setUniformItemSizes(true);
    fileList->setFont(DesignFont("Tahoma", 48, true));
    fileList->Images = &img2;
    fileList->SetItemHeight(ListIconSize);
    fileList->hide();
    Playback.fileList = fileList;

    delete FolderManagerInst;
    FolderManagerInst = new TFolderManager();
    folderList->OnKeyDown = [](TKey& key, TShiftState shift) {
        Guarded("folderListKeyDown", [&] { FolderManagerInst->folderListKeyDown(key, shift); });
    };
    folderList->OnKeyUp = [](TKey& key, TShiftState shift) { FolderManagerInst->folderListKeyUp(key, shift); };
    folderList->OnDblClick = [] { Guarded("folderListDblClick", [] { FolderManagerInst->folderListDblClick(); }); };
    delete FileManagerInst;
    FileManagerInst = new TFileManager();
    fileList->OnKeyDown = [](TKey& key, TShiftState shift) {
        Guarded("fileListKeyDown", [&] { FileManagerInst->fileListKeyDown(key, shift); });
    };
    fileList->OnKeyUp = [](TKey& key, TShiftState shift) { FileManagerInst->fileListKeyUp(key, shift); };
    fileList->OnDblClick = [] { Guarded("fileListDblClick", [] { FileManagerInst->fileListDblClick(); }); };

    EnterLinks.FolderListVisible = [this] { return !folderList->isHidden(); };
    EnterLinks.FolderEnter = [] { FolderManagerInst->EnterFolder(); };
    EnterLinks.FolderLoad = [](const QString&) { FolderManagerInst->LoadFolder(); };
    EnterLinks.ClassicEnterFolder = [](bool alternate) {
        if (fr_layoutClassic) fr_layoutClassic->EnterFolder(alternate);
    };
    OptionsLinks.ClearClassicHomeList = [] {
        if (fr_layoutClassic) fr_layoutClassic->homeList->clear();
    };
    OptionsLinks.ClearFileList = [this] { fileList->clear(); };
    OptionsLinks.ClassicInit = [] {
        if (fr_layoutClassic) fr_layoutClassic->Init();
    };
    CollectionEditorLinks.DestroyNewest = [] {
        if (fr_layoutClassic) fr_layoutClassic->DestroyNewest();
    };
    CollectionEditorLinks.LoadNewest = [] {
        if (fr_layoutClassic && LayoutKind == TKorluLayout::Classic) fr_layoutClassic->LoadNewest();
    };
    LayoutKeyHandlers.ClassicHomeListKeyUp = [](TKey& key, TShiftState shift) {
        if (fr_layoutClassic) Guarded("homeListKeyUp", [&] { fr_layoutClassic->homeListKeyUp(key, shift); });
    };
    NavigationHandlerInst->ClassicHome = [](const QString& focusEntry) {
        if (!fr_layoutClassic) return;
        fr_layoutClassic->homeList->clear();
        fr_layoutClassic->Init();
        fr_layoutClassic->setFocusList(focusEntry);
    };
}

void Tfrm_main::ListKeyDown(TKey Key, TShiftState Shift, const std::function<void(bool alternate)>& enter) {
    if (Key == VK_F4 && Shift == TShiftState(ssAlt)) {
        Terminate();
    } else if (Key == VK_RETURN && !DispatcherTookEnter()) {
        enter(Shift == TShiftState(ssCtrl));
    }
}

void Tfrm_main::SetFileListFontPoints(int points) {
    QFont font = fileList->font();
    font.setPixelSize(PointsToPixels(points));
    fileList->setFont(font);
}

void Tfrm_main::LoadCollections() {
    auto* editor = qobject_cast<Tfr_optionsMovieCollections*>(fr_options->fr_optionsMovieCollections);
    if (myCon().Connected()) {
        if (editor) {
            editor->LoadCollections();
        } else {
            ::LoadCollections();
        }
    } else {
        CollectionList.clear();
        if (editor) editor->SyncCollectionRows();
    }
}
void Tfrm_main::CreateLayout() {
    if (LayoutKind == TKorluLayout::Classic) {
        fr_layoutClassic->Init();
    } else {
        CreateModernLayout();
    }
}
void Tfrm_main::CheckImages() {
    RemoveCacheLeftovers();
    MovieHandlerInst->CheckMovieImages();
}
bool Tfrm_main::CheckForUpdate() { return ::CheckForUpdate(); }
void Tfrm_main::LoadMediaInfo() { MediaInfoDLL_Load(); }  // logs a library that cannot be loaded
void Tfrm_main::EnablePlayerWebInterface() {
    if (auto* page = qobject_cast<Tfr_optionsOther*>(fr_options->fr_optionsOther)) page->SetMPCSettings(true);
}

bool Tfrm_main::ConnectDatabase() { return ::ConnectDatabase(); }

void Tfrm_main::RunMigrations() {
    MigrateYoutubeChannelsTable();
    MigrateSubtitlesColumn();
    MigratePlayColumns();
    MigrateCollectionTables();
}

// The row caches load here in this order: series, seasons, episodes, movies,
// played files; each loader advances the "Loading Database" bar.
void Tfrm_main::LoadDtos() { ReloadRowCaches(); }

void Tfrm_main::ReplaceDatabaseContent() {
    LoadCollections();
    fr_layoutClassic->DestroyNewest();
    if (Playback.HomeDestroy) Playback.HomeDestroy();
}

void Tfrm_main::LoadOptionsTVandMovie() {
    if (!myCon().Connected()) return;
    if (!GetOption("moviespath", "").isEmpty()) {
        if (auto* page = qobject_cast<Tfr_optionsMovie*>(fr_options->fr_optionsMovie)) {
            page->Reload();
        } else {
            MovieHandlerInst->ClearMovieList();
            ReloadMovieList();
        }
    }
    if (!GetOption("seriespath", "").isEmpty()) {
        if (auto* page = qobject_cast<Tfr_optionsTV*>(fr_options->fr_optionsTV)) {
            page->Reload();
        } else {
            SerieHandlerInst->ClearSeriesList();
            ReloadTVList();
        }
    }
}

void Tfrm_main::SetSearchModes() {
    const int movieMode = GetOptionInt("moviedefsearch", 0);
    const bool knownMode = movieMode >= 0 && movieMode <= int(TMovieSearchMode::SAtmos);
    MovieHandlerInst->SearchMode = knownMode ? TMovieSearchMode(movieMode) : TMovieSearchMode::All;
    if (frm_splash && !frm_splash->isHidden()) frm_splash->SetupProgress("Setting Movie Search", int(MovieHandlerInst->movieList.size()) - 1);
    if (MovieHandlerInst->SearchMode != TMovieSearchMode::All) {
        MovieHandlerInst->SearchMode = TMovieSearchMode(int(MovieHandlerInst->SearchMode) - 1);
        MovieHandlerInst->SwitchSearchMode();
    }
    // A value the pages never write (a hand-edited file) means the default mode.
    int tvMode = GetOptionInt("tvdefsearch", 0);
    if (tvMode < 0 || tvMode > int(TSerieSearchMode::Unplayed)) tvMode = 0;
    if (frm_splash && !frm_splash->isHidden()) {
        frm_splash->SetupProgress("Setting TV Search", static_cast<int>(SerieHandlerInst->seriesList.size()) - 1);
    }
    SerieHandlerInst->SearchMode = static_cast<TSerieSearchMode>(tvMode);
    if (tvMode != 0) {
        SerieHandlerInst->SearchMode = static_cast<TSerieSearchMode>(tvMode - 1);
        SerieHandlerInst->SwitchSearchMode();
    }
    NavigationHandlerInst->RemoveVisItems();
}
void Tfrm_main::RemoveNewest() {
    for (const TVisEpisodePtr& tile : SerieHandlerInst->newestEpisodes) {
        if (tile->Name) tile->Name->hide();
        if (tile->Banner) tile->Banner->hide();
    }
    for (const TMoviePtr& tile : MovieHandlerInst->movieNewestList) {
        if (tile->MovieLbl) tile->MovieLbl->hide();
        if (tile->img) tile->img->hide();
    }
}

void Tfrm_main::RecolourNewestLabels() {
    for (const TVisEpisodePtr& tile : SerieHandlerInst->newestEpisodes) SetFontColor(tile->Name, FontColor);
    for (const TMoviePtr& tile : MovieHandlerInst->movieNewestList) SetFontColor(tile->MovieLbl, FontColor);
}

void Tfrm_main::FormShow() {
    startUpRunning = true;
    RunStartUpSteps();
    if (frm_splash) frm_splash->hide();
    startUpRunning = false;
    HandleHeldInput();
}

void Tfrm_main::RunStartUpSteps() {
    IdHTTP().SetAllowCookies(true);
    if (frm_debug) frm_debug->Memo1->setPlainText(LogLines().join('\n'));
    StartUpStep("ApplyThemeToAll", [] { ApplyThemeToAll(); });
    if (frm_movieInfo) frm_movieInfo->hide();
    ListEntryTargets.clear();
    StartUpStep("CheckDatabase", [this] { CheckDatabase(); });
    StartUpStep("CreateGamepad", [this] { CreateGamepad(); });
    ResetPadLocks();
    BackPending = false;
    EnteredFolder = false;
    LastEnteredName.clear();

    SplashStep("Loading Collections");
    StartUpStep("LoadCollections", [this] { LoadCollections(); });
    SplashStep("Loading Options");
    StartUpStep("LoadOptionsTVandMovie", [this] { LoadOptionsTVandMovie(); });
    SplashStep("Creating Layout");
    StartUpStep("CreateLayout", [this] { CreateLayout(); });
    SplashStep("Checking images");
    StartUpStep("CheckImages", [this] { CheckImages(); });
    TimerClockTimer();
    SetCounters();
    StartUpStep("CheckForUpdate", [this] {
        if (CheckForUpdate()) lbl_update->show();
    });
    SplashStep("Setting Searches");
    StartUpStep("SetSearchModes", [this] { SetSearchModes(); });
    StartUpStep("LoadMediaInfo", [this] { LoadMediaInfo(); });
    if (GetOption("useresume", "0") == "1") {
        StartUpStep("SetMPCSettings", [this] { EnablePlayerWebInterface(); });
    }
    StartUpStep("FollowRunningPlayer", [this] { FollowRunningPlayer(); });
    SplashStep("Finished!");
    LoadGif->raise();
}

// Once the program is ending, start-up leaves out the steps still to come.
void Tfrm_main::SplashStep(const QString& text) {
    if (!frm_splash || terminating_) return;
    frm_splash->SetText(text);
    LetMessagesRun();
}

void Tfrm_main::StartUpStep(const char* where, const std::function<void()>& work) {
    if (!terminating_) Guarded(where, work);
}

void Tfrm_main::AfterStartUp(std::function<void()> action) {
    if (!HoldsInput()) {
        action();
    } else if (!terminating_) {
        heldInput_.push_back({nullptr, std::move(action)});
    }
}

bool Tfrm_main::HoldsInput() const { return startUpRunning || !heldInput_.empty(); }

// Keys and clicks while start-up runs: a key is held (Alt+F4 ends the
// program at once), a click on our windows is dropped, and a modal box keeps
// both. Returns whether the event stops here.
bool Tfrm_main::HoldDuringStartUp(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return !ForModalBox(receiver);
    default:
        return false;
    }
    if (ForModalBox(receiver)) return false;
    if (IsQuitKeyPress(event)) {
        Terminate();
        return true;
    }
    if (!terminating_) heldInput_.push_back({std::unique_ptr<QEvent>(static_cast<QKeyEvent*>(event)->clone()), {}});
    return true;
}

// Once start-up has ended, a key that comes while held input still waits for
// its turn takes its place behind it (Alt+F4 still ends the program at once).
// Returns whether the event stops here.
bool Tfrm_main::WaitsBehindHeldInput(QObject* receiver, QEvent* event) {
    if (heldInput_.empty() || event == heldKeyHandedOn_) return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    return HoldDuringStartUp(receiver, event);
}

// The keys and actions held during start-up go on their way in the order
// they came, one at a time, as keys typed one after another do: each is
// handled, and what it set going has run, before the next. The keys go to the
// main window, the window in front now.
void Tfrm_main::HandleHeldInput() { QueueNextHeldInput(); }

// The next held input comes behind the events that the one before posted.
void Tfrm_main::QueueNextHeldInput() {
    if (heldStepQueued_ || heldInput_.empty()) return;
    heldStepQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            heldStepQueued_ = false;
            HandNextHeldInput();
        },
        Qt::QueuedConnection);
}

void Tfrm_main::HandNextHeldInput() {
    // Called while the input before still lets messages run: that one queues
    // the next once it is done.
    if (handingOnHeld_ || heldInput_.empty()) return;
    THeldInput input = std::move(heldInput_.front());
    heldInput_.pop_front();
    const QPointer<Tfrm_main> self(this);
    handingOnHeld_ = true;
    if (input.Key) {
        heldKeyHandedOn_ = input.Key.get();
        QWindow* window = KeyWindowOf(this);
        QObject* target = window ? static_cast<QObject*>(window) : this;
        QCoreApplication::sendEvent(target, input.Key.get());
        if (!self) return;
        heldKeyHandedOn_ = nullptr;
    } else {
        Guarded("AfterStartUp", input.Action);
        if (!self) return;
    }
    handingOnHeld_ = false;
    QueueNextHeldInput();
}

void Tfrm_main::CheckDatabase() {
    const QString driver = GetOption("dbdriver", "0");
    if (driver == "sqlite" || driver == "mysql") {
        // A settings.ini that cannot be written (a read-only program folder)
        // must not keep the library from connecting: the new value holds for
        // this run and the rewrite is tried again at the next start.
        StoreOption("dbdriver", driver == "sqlite" ? "0" : "1");
    }
    // A value that is no number (a hand-edited file) means SQLite.
    DatabaseKind = GetOptionInt("dbdriver", 0) == 1 ? 1 : 0;
    Connected = ConnectDatabase();
    LetMessagesRun();
    if (Connected) {
        RunMigrations();
        if (frm_splash) frm_splash->SetupProgress("Loading Database", 6);
        LoadDtos();
    } else {
        // Nothing of a database connected before stays.
        ClearRowCaches();
        ShowNoDatabase();
    }
    LetMessagesRun();
}

void Tfrm_main::ShowNoDatabase() {
    if (!frm_splash || frm_splash->isHidden()) return;
    frm_splash->SetText("DB not found, check options.");
    WaitLettingMessagesRun(NoDatabaseMessageMs());
}

void Tfrm_main::LoadMain() {
    fr_layoutClassic->homeList->show();
    BackPending = false;
    LastEnteredName.clear();
    SelectionStack.clear();
    fr_layoutClassic->homeList->clear();
    ListEntryTargets.clear();
    fr_layoutClassic->DestroyNewest();
    // The series page's and the movie page's Reload.
    if (auto* page = qobject_cast<Tfr_optionsTV*>(fr_options->fr_optionsTV)) {
        page->Reload();
    } else {
        SerieHandlerInst->ClearSeriesList();
        ReloadTVList();
    }
    if (auto* page = qobject_cast<Tfr_optionsMovie*>(fr_options->fr_optionsMovie)) {
        page->Reload();
    } else {
        MovieHandlerInst->ClearMovieList();
        ReloadMovieList();
    }
    if (OptionsBrowser) OptionsBrowser->hide();
    fr_options->setFocus();
}

void Tfrm_main::ReloadMediaList() {
    RemoveNewest();
    fr_layoutClassic->homeList->clear();
    ListEntryTargets.clear();
    Tfr_options::LoadMediaLists();
    FolderManagerInst->SetFocusList();
}

void Tfrm_main::ReloadTVList() {
    Tfr_options::LoadMediaLists();
    SerieHandlerInst->ClearSeriesList();
    SerieHandlerInst->BuildSeriesList();
    SerieHandlerInst->BuildHomeLists();
    if (fr_options->fr_optionsTVIds) fr_options->fr_optionsTVIds->FillScrollBox();
}

void Tfrm_main::ReloadMovieList() {
    Tfr_options::LoadMediaLists();
    MovieHandlerInst->ClearMovieList();
    MovieHandlerInst->BuildMovieList();
    MovieHandlerInst->BuildHomeLists();
    if (fr_options->fr_optionsMovieIds) fr_options->fr_optionsMovieIds->FillScrollBox();
}

void Tfrm_main::ReturnHome() {
    LastEnteredName.clear();
    fr_layoutClassic->homeList->clear();
    fileList->clear();
    ListEntryTargets.clear();
    TwitchChannels.clear();
    ++twitchListing_;  // a listing still waiting for Twitch is no longer shown
    FolderManagerInst->SetFocusList();
    // The Classic home list is built again: an emptied, hidden home list
    // would leave the user on an empty screen.
    if (LayoutKind == TKorluLayout::Classic) {
        fileList->hide();
        fr_layoutClassic->Init();
    }
}

void Tfrm_main::SetCounters() {
    lbl_moviecount->setText(QString::number(MovieHandlerInst->movieList.size()));
    lbl_showcount->setText(QString::number(SerieHandlerInst->seriesList.size()));
}

void Tfrm_main::TimerClockTimer() { lbl_clock->setText(Now().toString("HH:mm")); }

void Tfrm_main::Terminate() {
    if (terminating_) return;
    terminating_ = true;
    // What was held for after start-up no longer comes.
    heldInput_.clear();
    for (const char* name : {"FAS_REGULAR", "FAS_SOLID"}) {
        const int id = IconFontHandles.value(name, -1);
        if (id >= 0) QFontDatabase::removeApplicationFont(id);
        IconFontHandles.insert(name, -1);
    }
    close();
    if (startUpRunning) {
        // The main loop has not begun, and quit() ends only a running one.
        // exit() ends the waits of start-up at once (a request whose host
        // does not answer among them); start-up leaves its remaining steps
        // and the program block reports that the program ends.
        QCoreApplication::exit(0);
    } else {
        QCoreApplication::quit();
    }
}

void Tfrm_main::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!terminating_) Terminate();
}

void Tfrm_main::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shown_ = true;
}

int Tfrm_main::GetScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->geometry().width() * screen->devicePixelRatio()) : 0;
}

int Tfrm_main::GetScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->geometry().height() * screen->devicePixelRatio()) : 0;
}

void Tfrm_main::ApplyTheme() {
    SetBackColor(this, BackColor);
    SetBackColor(fr_options, BackColor);
    for (QLabel* label : fr_options->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        SetFontColor(label, FontColor);
    }
    fr_options->SetOptionColor();
    fr_options->SetPagesOptionColor();
    for (QLabel* label : {lbl_show, lbl_showcount, lbl_movie, lbl_moviecount, lbl_clock, lbl_update}) {
        SetFontColor(label, FontColor);
    }
    SetBackColor(fr_layoutClassic, BackColor);
    for (TKorluList* list : {folderList, fr_layoutClassic->homeList, fileList}) {
        SetBackColor(list, BackColor);
        SetFontColor(list, FontColor);
        QPalette palette = list->palette();
        palette.setColor(QPalette::Highlight, ToQColor(SelBackColor));
        palette.setColor(QPalette::HighlightedText, ToQColor(SelFontColor));
        list->setPalette(palette);
    }
    if (fr_othersModern) fr_othersModern->SetTheme();
    // The category in use keeps its highlight (recolouring the frame above
    // took it away).
    HighlightOptionLabel(fr_options->CurrentCategoryLabel());
    if (fr_movieLayout) fr_movieLayout->SetTheme();
    fr_filesort->ApplyTheme();
}

bool RunProgramBlock() {
    InitKorlumaxResources();
    InstallFontSubstitutes();
    frm_splash = new Tfrm_splash();
    StageWindow(frm_splash);
    frm_splash->show();
    frm_splash->repaint();
    LetMessagesRun();
    QCoreApplication::setApplicationName("Korlumax");
    CreateProgramForms();
    if (!frm_main->Terminating()) {
        ShowWindowFullScreen(frm_main);
        // The splash shows start-up's steps over the main window until they are done.
        KeepSplashInFront();
        frm_main->FormShow();
    }
    startUpRunning = false;
    return !frm_main->Terminating();
}

void KeepSplashInFront() {
    if (!frm_splash || frm_splash->isHidden() || !frm_main) return;
    QWidget* splash = ShownWindow(frm_splash);
    QWidget* main = ShownWindow(frm_main);
    if (splash->testAttribute(Qt::WA_WState_Created) && main->testAttribute(Qt::WA_WState_Created)) {
        SetWindowOwner(TWindowHandle(splash->winId()), TWindowHandle(main->winId()));
    }
    RaiseWindow(frm_splash);
}

void CreateProgramForms() {
    // Start-up runs from here: the main window lets messages run while it is made.
    startUpRunning = true;
    frm_main = new Tfrm_main();
    frm_debug = new Tfrm_debug();
    prog = new Tprog();
    frm_movieInfo = new Tfrm_movieInfo();
    frm_confirm = new Tfrm_confirm();
    for (QWidget* window : std::initializer_list<QWidget*>{frm_main, frm_debug, prog, frm_movieInfo, frm_confirm}) {
        StageWindow(window);
    }
}

void DestroyProgramForms() {
    delete frm_confirm;
    frm_confirm = nullptr;
    delete frm_movieInfo;
    frm_movieInfo = nullptr;
    delete prog;
    prog = nullptr;
    delete frm_debug;
    frm_debug = nullptr;
    delete frm_main;
    frm_main = nullptr;
    delete frm_splash;
    frm_splash = nullptr;
}

// The key dispatcher.

bool Tfrm_main::eventFilter(QObject* watched, QEvent* event) {
    if (startUpRunning) return HoldDuringStartUp(watched, event);
    if (WaitsBehindHeldInput(watched, event)) return true;
    if (event->type() != QEvent::KeyPress) return false;
    if (IsKeyDeliveredBefore(watched, event)) return false;
    const TKeyPress press = KeyPressOf(*static_cast<QKeyEvent*>(event));
    // Alt and the keys pressed with it (without Ctrl) are system keys: they
    // reach no screen. Alt+F4 among them closes the program, as the system's
    // own close of the window would.
    const bool systemKey = (press.Key == VK_MENU || (press.Shift & ssAlt)) && !(press.Shift & ssCtrl);
    TKeyInFlight key{event, watched, MessageLoopDepth(), false};
    if (!systemKey) {
        key.DispatcherTookEnter = Dispatch(press.Key, press.Shift);
    } else if (press.Key == VK_F4 && press.Shift == TShiftState(ssAlt)) {
        Terminate();
    }
    // Keys that arrived while the screens let messages run were delivered in
    // between; this key still has its own way to go.
    DropFinishedKeys(key.Depth);
    keysInFlight_.push_back(key);
    return false;
}

// A key that arrived at the same or a deeper level than `depth` has gone its
// whole way once a key arrives there again.
void Tfrm_main::DropFinishedKeys(int depth) {
    while (!keysInFlight_.empty() && keysInFlight_.back().Depth >= depth) keysInFlight_.pop_back();
}

Tfrm_main::TKeyInFlight* Tfrm_main::KeyBeingDelivered() {
    DropFinishedKeys(MessageLoopDepth() + 1);
    return keysInFlight_.empty() ? nullptr : &keysInFlight_.back();
}

bool Tfrm_main::DispatcherTookEnter() {
    const TKeyInFlight* key = KeyBeingDelivered();
    return key && key->DispatcherTookEnter;
}

// A key event reaches the application filter first at its window, then at the
// focused widget, then again at each parent while it is not accepted. Only the
// first of these deliveries is a new key-down. Keys from the platform always
// start at the window, so a new key is never taken for one still bubbling.
bool Tfrm_main::IsKeyDeliveredBefore(QObject* receiver, const QEvent* event) {
    TKeyInFlight* key = KeyBeingDelivered();
    if (!key || key->Event != event) return false;
    bool repeated = false;
    if (key->ThroughStage) {
        // A stage hands the key on to the design window's controls itself,
        // and to each parent again while none takes it: it is the same key
        // until a window gets a key again.
        repeated = !receiver->isWindowType();
    } else if (!key->Receiver) {
        return false;
    } else if (const auto* previous = qobject_cast<const QWidget*>(key->Receiver.data())) {
        repeated = !previous->isWindow() && previous->parentWidget() == receiver;
    } else if (const auto* window = qobject_cast<const QWindow*>(key->Receiver.data())) {
        const auto* widget = qobject_cast<const QWidget*>(receiver);
        repeated = widget && widget->window()->windowHandle() == window;
    }
    if (repeated) {
        key->Receiver = receiver;
        if (IsStageStep(receiver)) key->ThroughStage = true;
    }
    return repeated;
}

TShiftState Tfrm_main::KeyDataToShiftState() { return QtModifiersToShift(QGuiApplication::queryKeyboardModifiers()); }

void Tfrm_main::ApplicationMessage(TKey Key, TShiftState Shift) {
    if (HoldsInput() && IsQuitKey(Key, Shift)) {
        Terminate();
        return;
    }
    AfterStartUp([this, Key, Shift] { Dispatch(Key, Shift); });
}

// Returns whether it acted on an Enter (Ctrl+Enter opening the current
// entry, Enter answering the confirm box), which the focused list then
// leaves alone.
bool Tfrm_main::Dispatch(TKey Key, TShiftState Shift) {
    // A key does not end the playback (its positions are still stored); the
    // player's poll waits its ticks again.
    Tracker.KeyPressed();
    bool tookEnter = false;
    TKey key = Key;
    Guarded("ApplicationMessage", [&] {
        // The first five screens may change the key; the handlers get a copy.
        for (const TKeyScreen* screen :
             {&OptionsScreen, &MovieInfoScreen, &LayoutModernScreen, &MovieLayoutScreen, &ConfirmScreen}) {
            if (!screen->IsVisible()) continue;
            // Enter that answers the confirm box (a notice over the Classic
            // lists among them) does not also open the list's entry.
            if (screen == &ConfirmScreen && key == VK_RETURN) tookEnter = true;
            if (screen->KeyDown) screen->KeyDown(key, Shift);
            return;
        }
        for (const TKeyScreen* screen : {&MovieScreen, &SerieScreen, &YoutubeScreen}) {
            if (!screen->IsVisible()) continue;
            TKey copy = key;
            if (screen->KeyDown) screen->KeyDown(copy, Shift);
            return;
        }
        if (NavigationHandlerInst && NavigationHandlerInst->Visible) {
            NavigationHandlerInst->KeyDown(key, Shift);
            return;
        }
        if (key == VK_RETURN && Shift == TShiftState(ssCtrl)) {
            tookEnter = true;
            EnterFolder(true);
        }
    });
    if (IsQuitKey(key, Shift)) Terminate();
    return tookEnter;
}

void Tfrm_main::EnterFolder(bool alternate) {
    if (EnterLinks.FolderListVisible && EnterLinks.FolderListVisible()) {
        if (EnterLinks.FolderEnter) EnterLinks.FolderEnter();
    } else if (LayoutKind == TKorluLayout::Classic) {
        if (EnterLinks.ClassicEnterFolder) EnterLinks.ClassicEnterFolder(alternate);
    } else if (EnterLinks.ModernEnterFolder) {
        EnterLinks.ModernEnterFolder(alternate);
    }
}

void Tfrm_main::LoadTvOrMovie(bool alternate) {
    if (SerieScreen.IsVisible() && EnterLinks.SerieEnter) EnterLinks.SerieEnter(alternate);
    const bool episodeChosen = EnterLinks.SerieEpisodeChosen && EnterLinks.SerieEpisodeChosen();
    if (!MovieScreen.IsVisible() && !episodeChosen) {
        EnteredFolder = true;
        BackPending = false;
        if (EnterLinks.FolderLoad) EnterLinks.FolderLoad(PlayFolder);
    }
    if (MovieScreen.IsVisible() && EnterLinks.SelectMovie) EnterLinks.SelectMovie();
}
