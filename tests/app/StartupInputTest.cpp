// Input while start-up runs: quitting ends the program at once, also while
// start-up waits for a web host; other keys wait until start-up has ended.
#include "app/GamePad.h"
#include "app/Main.h"
#include "core/Logging.h"
#include "library/Database.h"
#include "platform/KeyInput.h"
#include "platform/WindowSearch.h"
#include "screens/SplashScreen.h"
#include "tests/ClassicFixtures.h"
#include "tests/FakeTmdb.h"
#include "tests/Fixtures.h"
#include "tests/MuteHost.h"
#include "tests/X11Fixtures.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>

namespace {

// A program ended during start-up leaves the event loops it cut short; the
// event loop that a real program would never reach runs once, so that later
// tests of this process wait and request as usual again.
void FinishTheQuit() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// --- Quitting during start-up ------------------------------------------------------------

// The ways the user ends the program: Alt+F4 from the keyboard, the window's
// close (a window manager's Alt+F4 or close button), and the gamepad's quit
// combination, which hands Alt+F4 to the dispatcher.
enum class TQuitRoute { AltF4Key, WindowClosed, PadAltF4 };
struct QuitCase {
    const char* Name;
    TQuitRoute Route;
};
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.Name; }

void Quit(TQuitRoute route) {
    if (!frm_main) return;
    switch (route) {
    case TQuitRoute::AltF4Key:
        QTest::keyClick(frm_main->windowHandle(), Qt::Key_F4, Qt::AltModifier);
        break;
    case TQuitRoute::WindowClosed:
        frm_main->close();
        break;
    case TQuitRoute::PadAltF4:
        frm_main->ApplicationMessage(VK_F4, ssAlt);
        break;
    }
}

class QuitDuringStartUp : public ::testing::TestWithParam<QuitCase> {
protected:
    void TearDown() override {
        DestroyProgramForms();
        myCon().Close();  // the program block connected to the folder's library
        FinishTheQuit();
    }
    TempAppFolder home;
};

// Start-up waits for the update host, which takes the connection and never
// answers; the user quits meanwhile. The wait ends at once (not by the host's
// silence: no failed update check is logged), the steps still to come are
// left out, and the program block reports that there is no loop to run.
TEST_P(QuitDuringStartUp, EndsTheWaitAndStartUp) {
    qputenv("KORLUMAX_NODB_MESSAGE_MS", "0");
    TMuteHost host;
    const TQuitRoute route = GetParam().Route;
    // The user quits while start-up waits for the host's answer.
    host.OnConnection = [route] { QMetaObject::invokeMethod(qApp, [route] { Quit(route); }, Qt::QueuedConnection); };
    home.WriteServices({{"update_host", host.BaseUrl()}});
    const bool goesOn = RunProgramBlock();
    EXPECT_FALSE(goesOn);
    EXPECT_EQ(host.Connections(), 1);
    EXPECT_TRUE(frm_main->Terminating());
    EXPECT_TRUE(frm_main->isHidden());
    EXPECT_TRUE(frm_splash->isHidden());
    EXPECT_EQ(frm_splash->lbl_splash->text(), "Checking images") << "the steps after the update check are left out";
    EXPECT_TRUE(LogLines().filter("Error checking for update").isEmpty()) << LogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, QuitDuringStartUp,
                         ::testing::Values(QuitCase{"AltF4Key", TQuitRoute::AltF4Key},
                                           QuitCase{"WindowClosed", TQuitRoute::WindowClosed},
                                           QuitCase{"PadAltF4", TQuitRoute::PadAltF4}),
                         CaseName());

// The program itself, under an X server of the test's own: start-up waits
// for an update host that never answers, the user quits, and the process
// ends (before the host's silence would have ended the wait).
enum class TXQuit { AltF4Keys, CloseRequest };
struct ProcessQuitCase {
    const char* Name;
    TXQuit How;
};
void PrintTo(const ProcessQuitCase& c, std::ostream* os) { *os << c.Name; }
class QuitTheProgramDuringStartUp : public ::testing::TestWithParam<ProcessQuitCase> {
protected:
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
    QProcess program;
};

// The main window of the program's process on `display`, once it shows.
TWindowHandle WaitForMainWindow(TWindowBackend& windows, qint64 pid, QProcess& program) {
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        for (const TWindowInfo& window : windows.TopLevelWindows()) {
            if (window.ProcessId == pid && window.Title == "frm_main" && window.Visible) return window.Handle;
        }
        program.waitForFinished(100);
    }
    return NoWindow;
}

TEST_P(QuitTheProgramDuringStartUp, TheProcessEnds) {
    TPrivateXServer xserver;
    if (!xserver.Start()) SKIP_OUTSIDE_CI("Xvfb cannot be started");
    TempAppFolder home;
    TMuteHost host;
    home.WriteServices({{"update_host", host.BaseUrl()}});
    ASSERT_NO_FATAL_FAILURE(StartProgramOnDisplay(program, xserver.Display(), home.Path()));

    const QDeadlineTimer deadline(60000);
    while (host.Connections() == 0 && !deadline.hasExpired() && !program.waitForFinished(100)) {
    }
    ASSERT_EQ(host.Connections(), 1) << "start-up asks the update host";
    const auto windows = MakeX11WindowBackend(xserver.Display());
    const TWindowHandle window = WaitForMainWindow(*windows, program.processId(), program);
    ASSERT_NE(window, NoWindow);
    if (GetParam().How == TXQuit::AltF4Keys) {
        // Without a window manager the keys reach the program itself.
        windows->Activate(window);
        const auto keys = MakeXTestKeyInputBackend(xserver.Display());
        keys->SendKey(VK_MENU, true);
        keys->SendKey(VK_F4, true);
        keys->SendKey(VK_F4, false);
        keys->SendKey(VK_MENU, false);
    } else {
        windows->Close(window);
    }
    ASSERT_TRUE(program.waitForFinished(30000)) << "the process still runs";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(host.Connections(), 1);
    EXPECT_FALSE(home.ReadFile("log.txt").contains("Error checking for update"))
        << "the wait ended by the quit, not by the host's silence";
}

INSTANTIATE_TEST_SUITE_P(Table, QuitTheProgramDuringStartUp,
                         ::testing::Values(ProcessQuitCase{"AltF4Keys", TXQuit::AltF4Keys},
                                           ProcessQuitCase{"CloseRequest", TXQuit::CloseRequest}),
                         CaseName());

// --- Keys during start-up ----------------------------------------------------------------

// The update host's answer "no update", given once `press` has run on the
// user-interface thread, which waits for this answer: the user presses keys
// while start-up waits.
TFakeReply AnswerAfter(std::function<void()> press) {
    auto pressed = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        qApp,
        [press = std::move(press), pressed] {
            press();
            *pressed = true;
        },
        Qt::QueuedConnection);
    const QDeadlineTimer deadline(60000);
    while (!*pressed && !deadline.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return TFakeReply{200, R"({"status":"ok","message":"0"})"};
}

// The library refresh pressed while start-up waits for the update host: from
// the keyboard (Ctrl+U on the Classic home list) or the gamepad (its refresh
// combination, handed to the layout's key handler).
enum class TRefreshRoute { Keyboard, PadCombination };
struct RefreshCase {
    const char* Name;
    TRefreshRoute Route;
};
void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.Name; }

class KeysDuringStartUp : public ::testing::TestWithParam<RefreshCase>, public ClassicProgram {
protected:
    void TearDown() override { StopProgram(); }
    TempAppFolder home;
};

void PressRefresh(TRefreshRoute route) {
    if (route == TRefreshRoute::Keyboard) {
        QTest::keyClick(frm_main->windowHandle(), Qt::Key_U, Qt::ControlModifier);
    } else {
        HandleButton6Combo(nullptr, 40, TControllerType::XInput);
    }
}

// The refresh does not run inside start-up (no TMDB request until start-up
// has finished); it runs once start-up has ended.
TEST_P(KeysDuringStartUp, TheRefreshWaitsForTheEndOfStartUp) {
    FakeTmdb tmdb;
    TFakeMovie heat{.Id = 949, .Title = "Heat", .ReleaseDate = "1995-12-15"};
    tmdb.Add(heat);
    ClassicTree tree(home.Path() + "media");
    tree.File("Films/Heat.1995.720p.mkv");
    home.WriteServices({{"tmdb_api", tmdb.server.BaseUrl()},
                        {"tmdb_images", tmdb.server.BaseUrl() + "/img"},
                        {"tmdb_key", FakeTmdb::ApiKey},
                        {"update_host", tmdb.server.BaseUrl()}});
    home.WriteSettings({{"mediaFolders", tree.Root + ";"}, {"moviespath", tree.Path("Films") + ";"}});
    const TRefreshRoute route = GetParam().Route;
    tmdb.server.Route("/update",
                      [route](const TRecordedRequest&) { return AnswerAfter([route] { PressRefresh(route); }); });
    int searchesAtTheEnd = -1;
    SplashCreated = [&] {
        QObject::connect(frm_splash, &Tfrm_splash::StepShown, [&](const QString& text) {
            if (text == "Finished!") searchesAtTheEnd = int(tmdb.Searches().size());
        });
    };
    StartProgram();
    ASSERT_EQ(tmdb.server.RequestCount("/update"), 1);
    EXPECT_EQ(searchesAtTheEnd, 0) << "no refresh inside start-up";
    const QDeadlineTimer deadline(60000);
    while (tmdb.Searches().isEmpty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(tmdb.Searches(), QStringList{"Heat|1995"}) << "the refresh ran once start-up had ended";
}

INSTANTIATE_TEST_SUITE_P(Table, KeysDuringStartUp,
                         ::testing::Values(RefreshCase{"Keyboard", TRefreshRoute::Keyboard},
                                           RefreshCase{"PadCombination", TRefreshRoute::PadCombination}),
                         CaseName());


// --- Keys held during start-up, handled in order, once each ----------------------------

// Keys pressed while start-up waits for the update host end as they would if
// they were typed one by one after start-up: each key is handled, with the
// screen it opens, before the next. The home list: "Options", "Movies" (the
// movie folder Films), "Kids" (Cartoons holding Old, and Puppets), "Series"
// (the series folder TV).
struct HeldKeysCase {
    const char* Name;
    std::vector<Qt::Key> Keys;
    // Typed once start-up has ended, while held keys still wait.
    std::vector<Qt::Key> KeysAfter;
    // What shows once they are handled: the folder list's entries over the
    // home screen, or none (the home list in front); the current entry of the
    // list in front.
    QStringList Folders;
    QString Current;
};
void PrintTo(const HeldKeysCase& c, std::ostream* os) { *os << c.Name; }

// The program over that tree, started while `keys` are pressed during the
// update check.
class ProgramWithHeldKeys : public ClassicProgram {
protected:
    void StartWithKeysDuringTheUpdateCheck(const std::vector<Qt::Key>& keys) {
        ClassicTree tree(home.Path() + "media");
        for (const char* file : {"Films/Alien.1979.mkv", "Films/Heat.1995.mkv", "Films/Ran.1985.mkv",
                                 "TV/Andor/Season 01/Andor.S01E01.mkv"}) {
            tree.File(file);
        }
        for (const char* folder : {"Kids/Cartoons/Old", "Kids/Puppets"}) tree.Folder(folder);
        home.WriteServices({{"tmdb_api", tmdb.server.BaseUrl()}, {"update_host", tmdb.server.BaseUrl()}});
        home.WriteSettings({{"mediaFolders", tree.Root + ";"},
                            {"moviespath", tree.Path("Films") + ";"},
                            {"seriespath", tree.Path("TV") + ";"}});
        // Through the platform's input to the window in front.
        tmdb.server.Route("/update", [keys](const TRecordedRequest&) {
            return AnswerAfter([keys] {
                for (const Qt::Key key : keys) QTest::keyClick(frm_main->windowHandle(), key);
            });
        });
        StartProgram();
        ASSERT_EQ(tmdb.server.RequestCount("/update"), 1);
    }
    TempAppFolder home;
    FakeTmdb tmdb;
};

class HeldKeys : public ::testing::TestWithParam<HeldKeysCase>, public ProgramWithHeldKeys {
protected:
    void TearDown() override { StopProgram(); }
};

TEST_P(HeldKeys, AreHandledAsIfTypedAfterStartUp) {
    ASSERT_NO_FATAL_FAILURE(StartWithKeysDuringTheUpdateCheck(GetParam().Keys));
    if (!GetParam().KeysAfter.empty()) {
        ASSERT_TRUE(frm_main->HoldsInput());
        for (const Qt::Key key : GetParam().KeysAfter) QTest::keyClick(frm_main->windowHandle(), key);
    }

    QTRY_VERIFY_WITH_TIMEOUT(!frm_main->HoldsInput(), 60000);
    QApplication::processEvents();
    const bool homeInFront = GetParam().Folders.isEmpty();
    EXPECT_FALSE(fr_layoutClassic->isHidden());
    EXPECT_FALSE(NavigationHandlerInst->Visible);
    EXPECT_TRUE(frm_main->fileList->isHidden());
    EXPECT_EQ(frm_main->folderList->isHidden(), homeInFront);
    if (!homeInFront) EXPECT_EQ(Folders(), GetParam().Folders);
    EXPECT_EQ(Current(homeInFront ? homeList() : frm_main->folderList), GetParam().Current);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldKeys,
    ::testing::Values(
        // One step to the right, not two.
        HeldKeysCase{"Arrow", {Qt::Key_Right}, {}, {}, "Movies"},
        // Kids opens once: a second Enter would take its ".." back home.
        HeldKeysCase{"Enter", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}, {}, {"..", "Cartoons", "Puppets"}, ".."},
        // Into the movie grid and home again: the arrows after H move on the
        // home list that H brought back.
        HeldKeysCase{"HomeFromTheGrid",
                     {Qt::Key_Right, Qt::Key_Return, Qt::Key_H, Qt::Key_Right, Qt::Key_Right},
                     {},
                     {},
                     "Series"},
        // A key typed while held keys still wait comes after them.
        HeldKeysCase{"TypedMeanwhile", {Qt::Key_Right, Qt::Key_Return, Qt::Key_H}, {Qt::Key_Right}, {}, "Kids"}),
    CaseName());

// Alt+F4 does not wait behind held keys: the program ends at once and the
// keys still held are dropped.
class QuitWhileHeldKeysWait : public ::testing::Test, public ProgramWithHeldKeys {
protected:
    void TearDown() override {
        StopProgram();
        FinishTheQuit();
    }
};

TEST_F(QuitWhileHeldKeysWait, EndsTheProgramAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartWithKeysDuringTheUpdateCheck({Qt::Key_Right, Qt::Key_Return, Qt::Key_H}));
    ASSERT_TRUE(frm_main->HoldsInput());
    QTest::keyClick(frm_main->windowHandle(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(frm_main->Terminating());
    QTRY_VERIFY_WITH_TIMEOUT(!frm_main->HoldsInput(), 60000);
    EXPECT_FALSE(NavigationHandlerInst->Visible) << "the held Enter did not open the grid after the quit";
}

}  // namespace
