// Finding running programs and their windows. The programs are copies of a
// small stand-in (korlumax_test_window) started under known names; the X11
// tests use the X server of scripts/test ($KORLUMAX_TEST_DISPLAY) and, where
// they must act as the window manager, an X server of their own.
#include "core/Logging.h"
#include "library/AppTypes.h"
#include "platform/PlayerCommand.h"
#include "platform/PlayerControl.h"
#include "platform/Processes.h"
#include "platform/WindowSearch.h"
#include "tests/X11Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

// Xlib last: its macros (None, Bool, Status ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
// Restores the default window backend after each test.
class WindowSearchTest : public ::testing::Test {
protected:
    void TearDown() override { SetWindowBackend(nullptr); }
};

// --- Executable names --------------------------------------------------------

struct NameCase {
    const char* label;
    QString a, b;
    bool same;
};

class ExecutableNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExecutableNames, CompareWithoutExeAndCase) {
    EXPECT_EQ(SameExecutableName(GetParam().a, GetParam().b), GetParam().same);
    EXPECT_EQ(SameExecutableName(GetParam().b, GetParam().a), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Processes, ExecutableNames,
    ::testing::Values(NameCase{"WindowsAgainstLinux", "mpc-hc.exe", "mpc-hc", true},
                      NameCase{"CaseIgnored", "Korlumax.exe", "korlumax", true},
                      NameCase{"UpperExe", "FIREFOX.EXE", "firefox", true},
                      NameCase{"BothWithExe", "mpc-hc.exe", "MPC-HC.exe", true},
                      NameCase{"BothPlain", "chrome", "chrome", true},
                      NameCase{"OtherProgram", "firefox.exe", "firefox-esr", false},
                      NameCase{"Prefix", "mpc-hc.exe", "mpc", false},
                      NameCase{"ExeOnlyOnce", "mpc-hc.exe.exe", "mpc-hc", false},
                      NameCase{"ExeInsideTheName", "my.exe.player", "my.player", false},
                      NameCase{"Empty", "", "", false},
                      NameCase{"OnlyExe", ".exe", "", false}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Processes ---------------------------------------------------------------

TEST(Processes, FindAChildStartedUnderAKnownName) {
    const QString name = UniqueProgramName();
    TTestProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start({"--no-window"}, name));

    EXPECT_TRUE(IsProcessRunning(name + ".exe"));
    EXPECT_TRUE(IsProcessRunning(name.toUpper() + ".EXE"));
    EXPECT_TRUE(IsProcessRunning(name));
    EXPECT_EQ(GetProcessIdByName(name + ".exe"), program.Pid());
    EXPECT_FALSE(IsProcessRunning(name.chopped(1) + ".exe"));
    EXPECT_FALSE(IsProcessRunning(name + "x.exe"));

    program.Stop();
    EXPECT_FALSE(IsProcessRunning(name + ".exe"));
    EXPECT_EQ(GetProcessIdByName(name + ".exe"), 0);
}

TEST(Processes, FirstOfSeveralByProcessId) {
    const QString name = UniqueProgramName();
    TTestProgram first, second;
    ASSERT_NO_FATAL_FAILURE(first.Start({"--no-window"}, name));
    ASSERT_NO_FATAL_FAILURE(second.Start({"--no-window"}, name));
    EXPECT_EQ(GetProcessIdByName(name), std::min(first.Pid(), second.Pid()));
}

TEST(Processes, ThisTestProgramIsFound) {
    const qint64 found = GetProcessIdByName("korlumax_tests.exe");
    EXPECT_NE(found, 0);
    EXPECT_LE(found, getpid());  // this one, or another run that started earlier
}

TEST(Processes, NamesThatNothingHas) {
    EXPECT_FALSE(IsProcessRunning("no-such-program-7f3a.exe"));
    EXPECT_EQ(GetProcessIdByName("no-such-program-7f3a"), 0);
    EXPECT_FALSE(IsProcessRunning(""));
    EXPECT_FALSE(IsProcessRunning(".exe"));
}

// --- Choosing the main window --------------------------------------------------

class TFakeWindows : public TWindowBackend {
public:
    explicit TFakeWindows(std::vector<TWindowInfo> windows) : windows_(std::move(windows)) {}
    std::vector<TWindowInfo> TopLevelWindows() override { return windows_; }

private:
    std::vector<TWindowInfo> windows_;
};

TWindowInfo Win(TWindowHandle handle, qint64 pid, bool visible, bool owned, const QString& cls = "App",
                const QString& title = "A window") {
    TWindowInfo info;
    info.Handle = handle;
    info.ProcessId = pid;
    info.Visible = visible;
    info.Owned = owned;
    info.ClassName = cls;
    info.InstanceName = cls.toLower() + "-instance";
    info.Title = title;
    return info;
}

TEST_F(WindowSearchTest, MainWindowIsTheFirstVisibleOwnerlessWindowOfTheProcess) {
    SetWindowBackend(std::make_shared<TFakeWindows>(std::vector<TWindowInfo>{
        Win(10, 5, false, false), Win(11, 5, true, true), Win(12, 6, true, false), Win(13, 5, true, false),
        Win(14, 5, true, false), Win(15, 0, true, false)}));
    EXPECT_EQ(FindProcessWindow(5), 13u);
    EXPECT_EQ(FindProcessWindow(6), 12u);
    EXPECT_EQ(FindProcessWindow(7), NoWindow);
    EXPECT_EQ(FindProcessWindow(0), NoWindow);  // windows that name no process never count
}

TEST_F(WindowSearchTest, ClassAndTitleLookUpsIgnoreCaseAndVisibility) {
    SetWindowBackend(std::make_shared<TFakeWindows>(std::vector<TWindowInfo>{
        Win(20, 1, false, false, "MediaPlayerClassicW", "Player"), Win(21, 2, true, false, "Other", "frm_main")}));
    EXPECT_EQ(FindWindowByClassName("mediaplayerclassicw"), 20u);
    EXPECT_EQ(FindWindowByClassName("other-instance"), 21u);
    EXPECT_EQ(FindWindowByClassName("Missing"), NoWindow);
    EXPECT_EQ(FindWindowByClassName(""), NoWindow);
    EXPECT_EQ(FindWindowByTitle("FRM_MAIN"), 21u);
    EXPECT_EQ(FindWindowByTitle("frm_mai"), NoWindow);
    EXPECT_EQ(FindWindowByTitle(""), NoWindow);
}

// The player's window class where it runs natively; under Wine the class
// carries the executable's name instead, and only its shown main window counts.
TEST_F(WindowSearchTest, PlayerWindowByClassOrByWineExecutableName) {
    struct Case {
        const char* name;
        std::vector<TWindowInfo> windows;
        TWindowHandle expected;
    };
    const std::vector<Case> cases = {
        {"native class wins, even hidden and listed later",
         {Win(30, 1, true, false, "mpc-hc64.exe"), Win(31, 2, false, false, "MediaPlayerClassicW")}, 31},
        {"wine class of the 64-bit player", {Win(32, 1, true, false, "Other"), Win(33, 3, true, false, "mpc-hc64.exe")}, 33},
        {"wine class without extension, other case", {Win(34, 3, true, false, "MPC-HC")}, 34},
        {"a dialog of the player is not its main window", {Win(35, 3, true, true, "mpc-hc.exe")}, NoWindow},
        {"a hidden player window is not taken", {Win(36, 3, false, false, "mpc-hc.exe")}, NoWindow},
        {"another program", {Win(37, 3, true, false, "mpc-be64.exe")}, NoWindow},
        {"no windows", {}, NoWindow},
    };
    for (const Case& c : cases) {
        SetWindowBackend(std::make_shared<TFakeWindows>(c.windows));
        EXPECT_EQ(FindMpcWindow(), c.expected) << c.name;
    }
}

TEST_F(WindowSearchTest, NoDisplayMeansNoWindows) {
    EXPECT_TRUE(MakeNullWindowBackend()->TopLevelWindows().empty());
    EXPECT_TRUE(MakeX11WindowBackend("")->TopLevelWindows().empty());
    EXPECT_TRUE(MakeX11WindowBackend(":31999")->TopLevelWindows().empty());  // no server there

    const QByteArray oldDisplay = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    EXPECT_TRUE(WindowBackend()->TopLevelWindows().empty());
    EXPECT_EQ(FindProcessWindow(getpid()), NoWindow);
    EXPECT_EQ(FindBrowserWindow(), NoWindow);
    if (!oldDisplay.isNull()) qputenv("DISPLAY", oldDisplay);
}

// --- X11 ---------------------------------------------------------------------

// Without a window manager (Xvfb alone) the root's children are read.
TEST_F(WindowSearchTest, FindsTheWindowOfAProcessWithoutAWindowManager) {
    REQUIRE_TEST_DISPLAY();
    SetWindowBackend(MakeX11WindowBackend(TestDisplay()));
    const QString name = UniqueProgramName();
    const QString title = name + " main window";
    TTestProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start({"--decoys", "--title", title, "--class", name + "Class"}, name, TestDisplay()));
    ASSERT_NE(program.Window(), NoWindow);

    EXPECT_EQ(FindProcessWindow(program.Pid()), program.Window());
    EXPECT_EQ(FindWindowByExeName(name + ".exe"), program.Window());
    EXPECT_EQ(FindWindowByTitle(title.toUpper()), program.Window());

    const TWindowHandle byClass = FindWindowByClassName(name + "class");
    ASSERT_NE(byClass, NoWindow);
    bool classWindowIsTheProgramsOwn = false;
    for (const TWindowInfo& window : WindowBackend()->TopLevelWindows()) {
        if (window.Handle == byClass) classWindowIsTheProgramsOwn = window.ProcessId == program.Pid();
        if (window.Handle == program.Window()) {
            EXPECT_EQ(window.ClassName, name + "Class");
            EXPECT_EQ(window.InstanceName, "korlutest");
            EXPECT_EQ(window.Title, title);
            EXPECT_TRUE(window.Visible);
            EXPECT_FALSE(window.Owned);
        }
    }
    EXPECT_TRUE(classWindowIsTheProgramsOwn);

    program.Stop();
    EXPECT_EQ(FindProcessWindow(program.Pid()), NoWindow);
    EXPECT_EQ(FindWindowByTitle(title), NoWindow);
}

// A command to the player's window counts as sent only while the window is
// there; one to a window that has gone fails (the X server refuses it).
TEST_F(WindowSearchTest, PlayerCommandToAWindowThatHasGoneFails) {
    REQUIRE_TEST_DISPLAY();
    SetWindowBackend(MakeX11WindowBackend(TestDisplay()));
    TTestProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start({"--class", "MediaPlayerClassicW"}, UniqueProgramName(), TestDisplay()));
    const TWindowHandle window = program.Window();
    ASSERT_NE(window, NoWindow);
    EXPECT_TRUE(SendCommandToPlayer(window, 889));
    EXPECT_TRUE(SendPlayerCommand(TestDisplay(), window, 889));

    program.Stop();
    QElapsedTimer clock;
    clock.start();
    while (FindProcessWindow(program.Pid()) != NoWindow && clock.elapsed() < 60000) QThread::msleep(20);
    EXPECT_FALSE(SendCommandToPlayer(window, 889));
    EXPECT_FALSE(SendPlayerCommand(TestDisplay(), window, 889));
    EXPECT_FALSE(SendCommandToPlayer(NoWindow, 889));
}

TEST_F(WindowSearchTest, ProcessWithoutWindowHasNone) {
    REQUIRE_TEST_DISPLAY();
    SetWindowBackend(MakeX11WindowBackend(TestDisplay()));
    const QString name = UniqueProgramName();
    TTestProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start({"--no-window"}, name));
    EXPECT_NE(GetProcessIdByName(name), 0);
    EXPECT_EQ(FindWindowByExeName(name), NoWindow);
    EXPECT_EQ(FindWindowByExeName(UniqueProgramName()), NoWindow);  // not running at all
}

// With a window manager's client list only the windows it lists count.
TEST_F(WindowSearchTest, UsesTheWindowManagersClientList) {
    REQUIRE_TEST_DISPLAY();
    TPrivateXServer server;
    if (!server.Start()) SKIP_OUTSIDE_CI("cannot start an X server of the test's own");
    SetWindowBackend(MakeX11WindowBackend(server.Display()));
    TTestProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start({"--decoys", "--client-list"}, QString(), server.Display()));

    const auto windows = WindowBackend()->TopLevelWindows();
    ASSERT_EQ(windows.size(), 3u);  // the never-mapped window, the dialog, the main window
    EXPECT_FALSE(windows[0].Visible);
    EXPECT_TRUE(windows[1].Owned);
    EXPECT_EQ(windows[2].Handle, program.Window());
    for (const auto& window : windows) EXPECT_EQ(window.ProcessId, program.Pid());

    EXPECT_EQ(FindProcessWindow(program.Pid()), program.Window());
}

// --- Browsers -----------------------------------------------------------------

TEST_F(WindowSearchTest, BrowsersAreTriedInOrderFirefoxFirst) {
    REQUIRE_TEST_DISPLAY();
    for (const char* browser : {"firefox", "firefox-esr", "chrome", "google-chrome", "chromium", "msedge",
                                "microsoft-edge", "brave", "brave-browser", "opera"}) {
        if (IsProcessRunning(browser)) SKIP_OUTSIDE_CI(std::string("a real browser runs: ") + browser);
    }
    SetWindowBackend(MakeX11WindowBackend(TestDisplay()));
    const auto firefoxLines = [] { return LogLines().count("Found firefox browser"); };

    {  // Chrome and Firefox both run: Firefox wins and is logged.
        TTestProgram chrome, firefox;
        ASSERT_NO_FATAL_FAILURE(chrome.Start({}, "chrome", TestDisplay()));
        ASSERT_NO_FATAL_FAILURE(firefox.Start({}, "firefox", TestDisplay()));
        const qsizetype before = firefoxLines();
        EXPECT_EQ(FindBrowserWindow(), firefox.Window());
        EXPECT_EQ(firefoxLines(), before + 1);
    }
    {  // Chrome alone: its window, nothing logged.
        TTestProgram chrome;
        ASSERT_NO_FATAL_FAILURE(chrome.Start({}, "chrome", TestDisplay()));
        const qsizetype before = firefoxLines();
        EXPECT_EQ(FindBrowserWindow(), chrome.Window());
        EXPECT_EQ(firefoxLines(), before);
    }
    {  // Debian's Firefox counts as Firefox.
        TTestProgram opera, firefox;
        ASSERT_NO_FATAL_FAILURE(opera.Start({}, "opera", TestDisplay()));
        ASSERT_NO_FATAL_FAILURE(firefox.Start({}, "firefox-esr", TestDisplay()));
        const qsizetype before = firefoxLines();
        EXPECT_EQ(FindBrowserWindow(), firefox.Window());
        EXPECT_EQ(firefoxLines(), before + 1);
    }
    {  // Only the first running browser is tried, even when it has no window.
        TTestProgram firefox, chrome;
        ASSERT_NO_FATAL_FAILURE(firefox.Start({"--no-window"}, "firefox"));
        ASSERT_NO_FATAL_FAILURE(chrome.Start({}, "chrome", TestDisplay()));
        EXPECT_EQ(FindBrowserWindow(), NoWindow);
    }
    EXPECT_EQ(FindBrowserWindow(), NoWindow);  // none runs
}

// --- Bringing a window forward ---------------------------------------------------

// The test's own connection to a private X server.
class TXClient {
public:
    explicit TXClient(const QString& display) : display_(XOpenDisplay(display.toLocal8Bit().constData())) {}
    ~TXClient() {
        if (display_) XCloseDisplay(display_);
    }
    TXClient(const TXClient&) = delete;
    TXClient& operator=(const TXClient&) = delete;
    ::Display* get() const { return display_; }
    Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

    // The root's children from the bottom of the stack to the top.
    std::vector<Window> Stack() const {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> stack;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
            stack.assign(children, children + count);
        if (children) XFree(children);
        return stack;
    }
    Window Focus() const {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus;
    }
    // The next client message sent to the root, waiting up to a minute (only
    // a stuck run takes that long).
    bool NextClientMessage(XClientMessageEvent& message) const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == ClientMessage) {
                    message = event.xclient;
                    return true;
                }
            }
            QThread::msleep(10);
        }
        return false;
    }

private:
    ::Display* display_;
};

TEST_F(WindowSearchTest, WithoutAWindowManagerTheWindowIsRaisedAndFocused) {
    REQUIRE_TEST_DISPLAY();
    TPrivateXServer server;
    if (!server.Start()) SKIP_OUTSIDE_CI("cannot start an X server of the test's own");
    SetWindowBackend(MakeX11WindowBackend(server.Display()));
    TTestProgram below, above;
    ASSERT_NO_FATAL_FAILURE(below.Start({}, QString(), server.Display()));
    ASSERT_NO_FATAL_FAILURE(above.Start({}, QString(), server.Display()));
    TXClient x(server.Display());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_EQ(x.Stack().back(), above.Window());

    SetForegroundWindow(below.Window());
    EXPECT_EQ(x.Stack().back(), below.Window());
    EXPECT_EQ(x.Focus(), below.Window());

    SetWindowStayOnTop(above.Window(), true);
    EXPECT_EQ(x.Stack().back(), above.Window());
    EXPECT_EQ(x.Focus(), below.Window());  // raised, not focused

    SetWindowStayOnTop(NoWindow, true);  // nothing to do
    SetForegroundWindow(NoWindow);
    EXPECT_EQ(x.Focus(), below.Window());
}

int OpenFiles() { return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()); }

// The sockets this process holds open, by inode: a connection made afresh
// has another one.
QStringList OpenSockets() {
    QStringList sockets;
    const QDir descriptors("/proc/self/fd");
    for (const QFileInfo& file : descriptors.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        if (file.symLinkTarget().contains("socket:")) sockets << file.symLinkTarget();
    }
    sockets.sort();
    return sockets;
}

// The one-second tick makes several searches and may make requests: reads
// share one connection that stays open from read to read, a session's
// searches share one window list until a request of the session, and its
// requests share one connection that closes with the session.
TEST_F(WindowSearchTest, SearchesAndRequestsShareConnections) {
    REQUIRE_TEST_DISPLAY();
    TPrivateXServer server;
    if (!server.Start()) SKIP_OUTSIDE_CI("cannot start an X server of the test's own");
    SetWindowBackend(MakeX11WindowBackend(server.Display()));
    TTestProgram first, second, third;
    ASSERT_NO_FATAL_FAILURE(first.Start({}, QString(), server.Display()));
    ASSERT_NO_FATAL_FAILURE(second.Start({}, QString(), server.Display()));
    const QStringList socketsBefore = OpenSockets();
    EXPECT_EQ(FindMainWindowOfProcess(first.Pid()), first.Window());
    const int reading = OpenFiles();
    const QStringList readingSockets = OpenSockets();
    EXPECT_EQ(readingSockets.size(), socketsBefore.size() + 1) << "the reads' connection stays open";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FindMainWindowOfProcess(second.Pid()), second.Window());
        GetForegroundWindow();
    }
    EXPECT_EQ(OpenSockets(), readingSockets) << "reads reuse one connection";
    {
        const TWindowSearchSession session;
        EXPECT_EQ(FindMainWindowOfProcess(first.Pid()), first.Window());
        ASSERT_NO_FATAL_FAILURE(third.Start({}, QString(), server.Display()));
        const int withThird = OpenFiles();
        {
            const TWindowSearchSession nested;
            EXPECT_EQ(FindMainWindowOfProcess(third.Pid()), NoWindow) << "the session's list, read before";
        }
        SetForegroundWindow(first.Window());
        EXPECT_EQ(GetForegroundWindow(), first.Window());
        EXPECT_EQ(FindMainWindowOfProcess(third.Pid()), third.Window()) << "listed afresh after a request";
        SetForegroundWindow(third.Window());
        EXPECT_EQ(GetForegroundWindow(), third.Window());
        EXPECT_EQ(OpenFiles(), withThird + 1) << "one connection for the session's requests";
    }
    EXPECT_EQ(FindMainWindowOfProcess(second.Pid()), second.Window());
    third.Stop();
    EXPECT_EQ(OpenFiles(), reading) << "the requests' connection closes with the session";
}

// The X server goes away while the program runs and another one comes on the
// same display: the searches find nothing meanwhile, then the new server's
// windows, and the program lives on.
TEST_F(WindowSearchTest, AServerThatGoesAwayAndComesBack) {
    REQUIRE_TEST_DISPLAY();
    // A display number of this test's own, far above those that other tests'
    // servers take (the lowest free ones), so that it is still free when the
    // second server comes.
    std::unique_ptr<TPrivateXServer> server;
    QString display;
    for (int attempt = 0; attempt < 20 && display.isEmpty(); ++attempt) {
        server = std::make_unique<TPrivateXServer>();
        const QString wanted = QString(":%1").arg(5000 + (getpid() * 20 + attempt) % 30000);
        if (server->Start(QSize(640, 480), wanted)) display = wanted;
    }
    if (display.isEmpty()) SKIP_OUTSIDE_CI("cannot start an X server of the test's own");
    SetWindowBackend(MakeX11WindowBackend(display));
    TTestProgram before, after;
    ASSERT_NO_FATAL_FAILURE(before.Start({}, QString(), display));
    EXPECT_EQ(FindMainWindowOfProcess(before.Pid()), before.Window());
    before.Stop();
    server.reset();

    EXPECT_TRUE(WindowBackend()->TopLevelWindows().empty());
    EXPECT_EQ(GetForegroundWindow(), NoWindow);

    server = std::make_unique<TPrivateXServer>();
    ASSERT_TRUE(server->Start(QSize(640, 480), display));
    ASSERT_NO_FATAL_FAILURE(after.Start({}, QString(), display));
    SetForegroundWindow(after.Window());
    EXPECT_EQ(FindMainWindowOfProcess(after.Pid()), after.Window());
    EXPECT_EQ(GetForegroundWindow(), after.Window());
}

TEST_F(WindowSearchTest, AWindowManagerIsAskedAsOnTheUsersBehalf) {
    REQUIRE_TEST_DISPLAY();
    TPrivateXServer server;
    if (!server.Start()) SKIP_OUTSIDE_CI("cannot start an X server of the test's own");
    SetWindowBackend(MakeX11WindowBackend(server.Display()));
    TTestProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start({}, QString(), server.Display()));

    // The test acts as the window manager: it announces what it supports and
    // receives the requests sent to the root.
    TXClient wm(server.Display());
    ASSERT_NE(wm.get(), nullptr);
    const Window root = DefaultRootWindow(wm.get());
    const Atom activeWindow = wm.Intern("_NET_ACTIVE_WINDOW"), state = wm.Intern("_NET_WM_STATE"),
               above = wm.Intern("_NET_WM_STATE_ABOVE");
    const unsigned long supported[] = {activeWindow, state, above};
    XChangeProperty(wm.get(), root, wm.Intern("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 3);
    // A running manager names itself through its check window.
    const unsigned long check = XCreateSimpleWindow(wm.get(), root, 0, 0, 1, 1, 0, 0, 0);
    for (const Window holder : {root, Window(check)}) {
        XChangeProperty(wm.get(), holder, wm.Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    }
    XSelectInput(wm.get(), root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(wm.get(), False);
    const Window focusBefore = wm.Focus();

    XClientMessageEvent message{};
    SetWindowStayOnTop(program.Window(), true);
    ASSERT_TRUE(wm.NextClientMessage(message));
    EXPECT_EQ(message.message_type, state);
    EXPECT_EQ(message.window, program.Window());
    EXPECT_EQ(message.data.l[0], 1);  // add
    EXPECT_EQ(Atom(message.data.l[1]), above);
    EXPECT_EQ(message.data.l[3], 2);  // on the user's behalf

    SetForegroundWindow(program.Window());
    ASSERT_TRUE(wm.NextClientMessage(message));
    EXPECT_EQ(message.message_type, activeWindow);
    EXPECT_EQ(message.window, program.Window());
    EXPECT_EQ(message.data.l[0], 2);
    EXPECT_EQ(wm.Focus(), focusBefore);  // the window manager decides

    SetWindowStayOnTop(program.Window(), false);
    ASSERT_TRUE(wm.NextClientMessage(message));
    EXPECT_EQ(message.message_type, state);
    EXPECT_EQ(message.data.l[0], 0);  // remove
    EXPECT_EQ(Atom(message.data.l[1]), above);
}
}  // namespace
