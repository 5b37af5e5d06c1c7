// The tray companion: its window, the controller detection, and the gamepad
// buttons that start the media centre or power the computer off. Controllers,
// windows, programs, the clock and the waits are fakes that record what the
// tray does; nothing is started, nothing sleeps, nothing powers off.
#include "platform/Joystick.h"
#include "platform/Launcher.h"
#include "platform/WindowSearch.h"
#include "tests/GamepadFixtures.h"
#include "tests/X11Fixtures.h"
#include "tray/main.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <SDL2/SDL_joystick.h>
#include <algorithm>
#include <deque>
#include <csignal>
#include <gtest/gtest.h>

// Readable failure messages (found by argument-dependent look-up).
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {
using tray::Tfrm_main;

// Lets the tests write held sets by button number: Btn(13) is 4096 and Btn(14) is 8192, and sets
// are joined with |.
constexpr quint32 Btn(int number) { return PadButtonBit(number); }

// --- Fakes -------------------------------------------------------------------

// What the tray did, in order: waits, window look-ups, window commands,
// programs started and run.
using TJournal = std::vector<QString>;

// Stands in for the window system. The journal is borrowed by reference from the fixture, so the
// order of look-ups and window commands can be compared with the waits and starts written to the
// same list. TearDown takes the fake out before that list goes away.
class TFakeDesktop : public TWindowBackend {
public:
    explicit TFakeDesktop(TJournal& journal) : journal_(journal) {}
    // The media centre's window appears at this look-up (1 = the first); 0: never.
    int WindowAtLookUp = 1;
    // An arbitrary handle that shows up again in the expected journal lines, such as "topmost 4242
    // on".
    TWindowHandle MediaWindow = 4242;
    // Raised before it is compared, so the first look-up counts as 1. It runs on through a whole
    // test, over several starts.
    int LookUps = 0;

    // The tray's own window is in each list, so the search has to pick by title rather than take
    // the first window. With WindowAtLookUp = 3, looks 1 and 2 return the tray alone, and look 3
    // and later return both.
    std::vector<TWindowInfo> TopLevelWindows() override {
        ++LookUps;
        journal_.push_back("look");
        TWindowInfo tray;
        tray.Handle = 7;
        tray.Title = "Korlumax Tray";
        std::vector<TWindowInfo> windows{tray};
        // The test for > 0 is what makes 0 mean never: without it, any count would be >= 0 and the
        // window would be there from the first look.
        if (WindowAtLookUp > 0 && LookUps >= WindowAtLookUp) {
            TWindowInfo media;
            media.Handle = MediaWindow;
            media.Title = "frm_main";
            windows.push_back(media);
        }
        return windows;
    }
    void SetStayOnTop(TWindowHandle window, bool topmost) override {
        journal_.push_back(QString("topmost %1 %2").arg(window).arg(topmost ? "on" : "off"));
    }
    void Activate(TWindowHandle window) override { journal_.push_back(QString("foreground %1").arg(window)); }

private:
    TJournal& journal_;
};

// A tray window with every outside part faked.
class TrayTest : public ::testing::Test {
protected:
    // The form is made last, when all the fakes are in place, because it comes out of its
    // constructor with the detection timer already running. The lambdas read the fixture's fields
    // when they are called, so a test can still change launchSucceeds, tick or mediaCentrePid
    // after this.
    void SetUp() override {
        gamepads = std::make_shared<TFakeGamepads>();
        SetGamepadBackend(gamepads);
        desktop = std::make_shared<TFakeDesktop>(journal);
        SetWindowBackend(desktop);
        // Records the start and answers as launchSucceeds says. The process id 999 is the one the
        // tray later hands to ProcessRunning, which is why the tests expect it in checkedPids.
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            journal.push_back("start " + program + (arguments.isEmpty() ? "" : " " + arguments.join(' ')));
            TLaunchResult result;
            result.Started = launchSucceeds;
            result.ProcessId = launchSucceeds ? 999 : 0;
            if (!launchSucceeds) result.Error = "file not found";
            return result;
        });
        // Catches the power-off command. It is written to the journal and reported as successful
        // with 0.
        SetExecuteHook([this](const QString& program, const QStringList& arguments) {
            journal.push_back("run " + program + " " + arguments.join(' '));
            return 0;
        });
        tray::TraySystem.TickCount = [this] { return tick; };
        // Keeps the callback instead of starting a timer, so a test decides when time passes by
        // calling RunWaits. Callbacks still queued at the end of a test are dropped without being
        // run.
        tray::TraySystem.After = [this](QObject*, int ms, std::function<void()> then) {
            journal.push_back(QString("wait %1").arg(ms));
            waits.push_back(std::move(then));
        };
        tray::TraySystem.ProcessIdByName = [this](const QString& name) {
            askedProcesses << name;
            return mediaCentrePid;
        };
        // The pid is added before the comparison, so the list's size is the number of the current
        // check. With startedProgramEndsAtCheck = 2, the first check gives 1 < 2, still running,
        // and the second gives 2 < 2, ended.
        tray::TraySystem.ProcessRunning = [this](qint64 pid) {
            checkedPids << pid;
            return startedProgramEndsAtCheck == 0 || checkedPids.size() < startedProgramEndsAtCheck;
        };
        form = std::make_unique<Tfrm_main>();
    }

    // The form goes first, while the fakes it was built on are still installed. The hooks and
    // TraySystem must be replaced too, since their lambdas hold this fixture's address and would
    // dangle in the next test.
    void TearDown() override {
        form.reset();
        SetGamepadBackend(nullptr);
        SetWindowBackend(nullptr);
        SetLauncherHook({});
        SetExecuteHook({});
        tray::TraySystem = tray::RealTraySystem();
    }

    // Empty parts are skipped so that an empty log gives an empty list, not a list with one empty
    // string.
    QStringList Log() const { return form->log->toPlainText().split('\n', Qt::SkipEmptyParts); }

    // Attaches a working controller and lets the detection find it.
    std::shared_ptr<TFakePad> ConnectPad() {
        // Calls the timer's handler directly, so no event loop is needed. A successful detection
        // writes two log lines, and for that reason later tests compare Log().mid(2).
        auto pad = gamepads->AddPad();
        form->TimerGamepadTimer();
        // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_NE(form->Joystick, nullptr);
        return pad;
    }

    // The pad holds `held` from now on; one poll of the gamepad component.
    void Hold(const std::shared_ptr<TFakePad>& pad, quint32 held) {
        // Presses and releases come from the difference between two polls, so a release takes two
        // calls: one with the button in the set and one without it. ConnectPad must have
        // succeeded, as Joystick is used without a check.
        pad->Held = held;
        form->Joystick->Poll();
    }

    // Presses and lets go of one button, at the current tick.
    void Tap(const std::shared_ptr<TFakePad>& pad, int button) {
        // The clock stands still between press and release, so the held button has no time to
        // repeat. The tray acts on the second poll, the release.
        Hold(pad, Btn(button));
        Hold(pad, 0);
    }

    // Lets the waits that the tray asked for pass, in order, until it asks for none.
    void RunWaits() {
        // A callback may ask for another wait, so the loop tests the queue afresh each time. It
        // ends because the tray stops asking once the window is dealt with, the program has ended
        // or the limit is reached.
        while (!waits.empty()) {
            // Moved out and removed from the queue before it is called, since the call itself may
            // add to the queue.
            const std::function<void()> next = std::move(waits.front());
            waits.pop_front();
            next();
        }
    }

    // Picks the starts out of the journal, for tests that care how many there were and not what
    // happened in between.
    QStringList Started() const {
        QStringList started;
        for (const QString& entry : journal)
            if (entry.startsWith("start ")) started << entry;
        return started;
    }
    QStringList Ran() const {
        QStringList ran;
        for (const QString& entry : journal)
            if (entry.startsWith("run ")) ran << entry;
        return ran;
    }
    // The path the tray is expected to build from its AppPath, which is the folder of the running
    // test program.
    QString MediaCentreFile() const { return QCoreApplication::applicationDirPath() + "/Korlumax"; }

    std::shared_ptr<TFakeGamepads> gamepads;
    std::shared_ptr<TFakeDesktop> desktop;
    TJournal journal;
    bool launchSucceeds = true;
    // Milliseconds, as the faked TickCount returns them. Time moves just when a test adds to it,
    // which makes the edges of the button lock exact.
    qint64 tick = 100000;
    // What the faked process search returns: 0 means the media centre is not running, and any
    // other value makes the tray ignore buttons 13 and 14.
    qint64 mediaCentrePid = 0;
    QStringList askedProcesses;
    std::deque<std::function<void()>> waits;
    // The started program has ended at this check of it (1 = the first); 0: never.
    int startedProgramEndsAtCheck = 0;
    // One entry for each ProcessRunning call, so it serves both as a record and as the counter for
    // startedProgramEndsAtCheck.
    QList<qint64> checkedPids;
    std::unique_ptr<Tfrm_main> form;
};

// --- The window ----------------------------------------------------------------

TEST_F(TrayTest, StartsHiddenWithItsDesignedParts) {
    EXPECT_EQ(form->windowTitle(), "Korlumax Tray");
    EXPECT_EQ(form->size(), QSize(628, 442));
    EXPECT_TRUE(form->isHidden());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_TRUE(form->FirstShow);
    EXPECT_EQ(form->log->size(), QSize(620, 426));
    EXPECT_EQ(form->log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(form->TrayIcon->icon().isNull());
    // This timer stays idle until the first show starts it; its timeout is what hides the window.
    EXPECT_FALSE(form->timerMini->isActive());
    EXPECT_EQ(form->timerMini->interval(), 100);
    EXPECT_TRUE(form->TimerGamepad->isActive());
    EXPECT_EQ(form->TimerGamepad->interval(), 1000);
    EXPECT_EQ(form->AppPath, QCoreApplication::applicationDirPath() + "/");
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(TrayTest, HidesRightAfterItsFirstShowAndStaysWhenShownFromTheTray) {
    form->show();  // as the program block does
    EXPECT_FALSE(form->FirstShow);
    EXPECT_TRUE(form->timerMini->isActive());
    // Runs the event loop until timerMini has fired. The long limit is there for slow machines;
    // the wait ends as soon as the window is hidden.
    QTRY_VERIFY_WITH_TIMEOUT(form->isHidden(), 60000);
    EXPECT_FALSE(form->timerMini->isActive());

    form->TrayIconClick();
    EXPECT_FALSE(form->isHidden());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_FALSE(form->timerMini->isActive());  // the first show only
    // Longer than timerMini's interval of 100 ms, so a timer wrongly started by the second show
    // would have hidden the window by now.
    QTest::qWait(150);
    EXPECT_FALSE(form->isHidden());
}

TEST_F(TrayTest, MinimisingHidesTheWindowAndTheTrayIconBringsItBackWithItsLog) {
    // A failing detection is an easy way to get one line into the log, which must still be there
    // after the window was hidden and brought back.
    gamepads->InitResult = -1;
    form->TimerGamepadTimer();
    form->TrayIconClick();
    ASSERT_FALSE(form->isHidden());

    form->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY_WITH_TIMEOUT(form->isHidden(), 60000);

    form->TrayIconClick();
    EXPECT_FALSE(form->isHidden());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(Log(), QStringList{"Failed to initialize DirectInput. Error code: -1"});
}

TEST_F(TrayTest, OnlyTheMinimiseCommandHides) {
    // The form starts hidden, so it has to be shown before a command can be seen to hide it or to
    // leave it alone.
    form->TrayIconClick();
    form->WMSysCommand(0xF030);  // maximise
    form->WMSysCommand(0xF060);  // close
    EXPECT_FALSE(form->isHidden());
    form->WMSysCommand(tray::SC_MINIMIZE | 0x2);  // the low bits carry detail only
    EXPECT_TRUE(form->isHidden());
}

TEST_F(TrayTest, TheTrayIconIsClickedWithOneClick) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // The icon still exists; the program runs without a notification area.
        EXPECT_FALSE(form->TrayIcon->isVisible());
    }
    // The signal is emitted by hand, so the test works without a notification area. Context is the
    // request for a context menu and must not show the window; Trigger is the plain click.
    emit form->TrayIcon->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(form->isHidden());
    emit form->TrayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(form->isHidden());
}

// --- Controller detection ------------------------------------------------------

struct DetectionCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* label;
    // Run after SetUp and before the one detection pass, so it changes the fake controllers of a
    // form that already exists.
    std::function<void(TFakeGamepads&)> arrange;
    // The whole log expected after the pass, in order; an empty list means the pass must say
    // nothing.
    QStringList log;
    bool detectionGoesOn;  // the timer still runs
    bool padComponent;     // the gamepad component was made
};

// Makes GoogleTest name a failing case by its label instead of dumping the bytes of the struct.
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.label; }

class TrayDetection : public TrayTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(TrayDetection, LogsAndDecidesWhetherToTryAgain) {
    GetParam().arrange(*gamepads);
    form->TimerGamepadTimer();
    EXPECT_EQ(Log(), GetParam().log);
    EXPECT_EQ(form->TimerGamepad->isActive(), GetParam().detectionGoesOn);
    EXPECT_EQ(form->Joystick != nullptr, GetParam().padComponent);
    EXPECT_EQ(form->GamepadConnected, GetParam().padComponent);
    // Only a connected controller stays open.
    int open = 0;
    // Summed over all pads, so that a skipped controller left open would show as well. In
    // BadControllersAreSkipped the two bad pads must add 0 and the third accounts for the 2.
    for (const auto& pad : gamepads->Pads) open += pad->OpenDevices;
    EXPECT_EQ(open, GetParam().padComponent ? 2 : 0);  // the detected device and the component's own
}

// The two flags give three outcomes: try again later (true, false), connected and finished (false,
// true), and given up without a component (false, false), which is the last case alone.
INSTANTIATE_TEST_SUITE_P(
    Tray, TrayDetection,
    ::testing::Values(
        DetectionCase{"SubsystemFails", [](TFakeGamepads& g) { g.InitResult = -1; },
                      {"Failed to initialize DirectInput. Error code: -1"}, true, false},
        DetectionCase{"SubsystemAbsent", [](TFakeGamepads& g) { g.StaysUninitialized = true; },
                      {"DirectInput is uninitialized."}, true, false},
        DetectionCase{"EnumerationFails", [](TFakeGamepads& g) { g.EnumerationFails = true; },
                      {"Failed to enumerate devices."}, true, false},
        DetectionCase{"NoController", [](TFakeGamepads&) {}, {}, true, false},
        DetectionCase{"ControllerCannotBeOpened", [](TFakeGamepads& g) { g.AddPad()->Opens = false; },
                      {"Failed to create DirectInput device for gamepad."}, true, false},
        DetectionCase{"ControllerWithoutJoystickInterface",
                      [](TFakeGamepads& g) { g.AddPad()->HasDataFormat = false; },
                      {"Failed to set data format."}, true, false},
        DetectionCase{"BadControllersAreSkipped",
                      [](TFakeGamepads& g) {
                          // The order of the pads sets the order of the log lines: the first fails
                          // to open, the second fails on its data format, and the third connects.
                          g.AddPad()->Opens = false;
                          g.AddPad()->HasDataFormat = false;
                          g.AddPad();
                      },
                      {"Failed to create DirectInput device for gamepad.", "Failed to set data format.",
                       "Gamepad is actively connected and responding.", "Initializing Gamepad."},
                      false, true},
        DetectionCase{"Connected", [](TFakeGamepads& g) { g.AddPad(); },
                      {"Gamepad is actively connected and responding.", "Initializing Gamepad."}, false, true},
        // Installed but not answering ends the detection for the run.
        DetectionCase{"InstalledButNotConnected",
                      [](TFakeGamepads& g) {
                          // The detached pad comes first. The second would work, but the expected
                          // log has no line for it: the detection stops at the first one.
                          g.AddPad()->Attached = false;
                          g.AddPad();
                      },
                      {"Gamepad is installed but not actively connected."}, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TrayTest, DetectionIsTriedAgainUntilAControllerComes) {
    // Three passes and three log lines: the failure, then nothing from the pass that finds no
    // controller, then the two lines of the connection.
    gamepads->InitResult = -1;
    form->TimerGamepadTimer();
    gamepads->InitResult = 0;
    form->TimerGamepadTimer();
    EXPECT_TRUE(form->TimerGamepad->isActive());
    gamepads->AddPad();
    form->TimerGamepadTimer();
    EXPECT_FALSE(form->TimerGamepad->isActive());
    EXPECT_EQ(Log(), (QStringList{"Failed to initialize DirectInput. Error code: -1",
                                  "Gamepad is actively connected and responding.", "Initializing Gamepad."}));
}

TEST_F(TrayTest, TheGamepadTimerRunsTheDetection) {
    gamepads->AddPad();
    // Changing the interval of a running timer restarts it with the new one, so the form's own
    // connection to the detection is what gets tested.
    form->TimerGamepad->setInterval(1);  // the same timer, without a second's wait
    QTRY_VERIFY_WITH_TIMEOUT(form->Joystick != nullptr, 60000);
    EXPECT_FALSE(form->TimerGamepad->isActive());
}

TEST_F(TrayTest, TheGamepadComponentPollsEveryTenMilliseconds) {
    ConnectPad();
    ASSERT_NE(form->Joystick, nullptr);
    EXPECT_TRUE(form->Joystick->Active());
    EXPECT_TRUE(form->Joystick->Advanced);
    EXPECT_TRUE(form->Joystick->SuppressScreenSaver);
    EXPECT_EQ(form->Joystick->RepeatButtonDelay, 10);
    EXPECT_EQ(form->Joystick->PollingInterval, 10);
    // As a child of the form, the component is deleted along with it.
    EXPECT_EQ(form->Joystick->parent(), form.get());
    EXPECT_FALSE(form->ButtonLock);
}

// --- Buttons -------------------------------------------------------------------

TEST_F(TrayTest, Button13StartsTheMediaCentreAndBringsItsWindowForward) {
    auto pad = ConnectPad();
    // The first two looks find the tray alone, so the retry path is covered too.
    desktop->WindowAtLookUp = 3;
    Tap(pad, 13);
    // The tray is back at its own loop at once; the looks come later.
    EXPECT_EQ(journal, (TJournal{"start " + MediaCentreFile(), "wait 500"}));
    RunWaits();

    EXPECT_EQ(askedProcesses, QStringList{"Korlumax.exe"});
    // After 500 ms the looks follow 100 ms apart. Each look without the window is followed by a
    // check of pid 999, so three looks make two checks. Once found, the window is put on top,
    // brought to the foreground and taken off the top again, with 100 ms between the steps.
    EXPECT_EQ(journal, (TJournal{"start " + MediaCentreFile(), "wait 500", "look", "wait 100", "look", "wait 100",
                                 "look", "topmost 4242 on", "wait 100", "foreground 4242", "wait 100",
                                 "topmost 4242 off"}));
    EXPECT_EQ(checkedPids, (QList<qint64>{999, 999}));  // still running at the looks that found nothing
    EXPECT_EQ(Log().mid(2), (QStringList{"btn13", "Found korlumax, setting active!"}));
    EXPECT_TRUE(Ran().isEmpty());
}

TEST_F(TrayTest, ButtonsDoNothingWhileTheMediaCentreRuns) {
    auto pad = ConnectPad();
    mediaCentrePid = 4321;
    Tap(pad, 13);
    // Past the button lock, so the second release really reaches the process search. The two names
    // in askedProcesses prove it.
    tick += 1000;
    Tap(pad, 14);
    EXPECT_EQ(askedProcesses, (QStringList{"Korlumax.exe", "Korlumax.exe"}));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(Log().size(), 2);  // the detection's lines only
}

TEST_F(TrayTest, Button14PowersTheComputerOff) {
    auto pad = ConnectPad();
    Tap(pad, 14);
    EXPECT_EQ(journal, TJournal{"run systemctl poweroff"});
    // Still the two lines of the detection: powering off writes nothing to the log.
    EXPECT_EQ(Log().size(), 2);
}

TEST_F(TrayTest, OtherButtonsDoNothing) {
    auto pad = ConnectPad();
    for (const int button : {1, 2, 4, 7, 8, 10, 12, 15, 16, 32}) {
        // Moves past the lock before each tap, so that no button can seem to do nothing just
        // because the one before it had locked.
        tick += 1000;
        Tap(pad, button);
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(TrayTest, ReleasesWithin250MillisecondsCountOnce) {
    // The releases fall at 100000, 100200, 100250 and 100251. The first is accepted, the next two
    // lie within 250 ms of it, and the last is 251 ms away and accepted. Refused releases do not
    // extend the lock, or the last one, 1 ms after a refused one, would be refused as well.
    auto pad = ConnectPad();
    Tap(pad, 13);
    tick += 200;
    Tap(pad, 13);
    tick += 50;  // 250 after the first: still locked
    Tap(pad, 13);
    EXPECT_EQ(Started().size(), 1);
    tick += 1;  // 251 after the last accepted release
    Tap(pad, 13);
    EXPECT_EQ(Started().size(), 2);
}

TEST_F(TrayTest, AReleaseWhileTheMediaCentreRunsStillLocks) {
    auto pad = ConnectPad();
    mediaCentrePid = 4321;
    Tap(pad, 14);  // locks, then finds the media centre running
    mediaCentrePid = 0;
    // The media centre is gone by now, so the lock set at 100000 is the one thing that stops this
    // release at 100100. The next, at 100300, gets through.
    tick += 100;
    Tap(pad, 14);
    EXPECT_TRUE(Ran().isEmpty());
    tick += 200;
    Tap(pad, 14);
    EXPECT_EQ(Ran().size(), 1);
}

TEST_F(TrayTest, TheLowestReleasedButtonCounts) {
    auto pad = ConnectPad();
    // Both buttons leave the held set in a single poll, so the tray gets one release for the two
    // and has to choose. Button 13 wins: a start and no power-off.
    Hold(pad, Btn(13) | Btn(14));
    Hold(pad, 0);
    EXPECT_EQ(Started().size(), 1);
    EXPECT_TRUE(Ran().isEmpty());
}

TEST_F(TrayTest, AReleaseWithoutAPressDoesNothing) {
    ConnectPad();
    // Calls the handler directly with an empty held set, as no press came before it. No button can
    // be worked out, yet the release still sets the lock.
    form->joystickButtonUp(form->Joystick, 0);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(form->ButtonLock);
}

// Buttons 5 and 6 only qualify others: a release that leaves exactly one of
// them held is ignored, any other held set is not.
struct HeldCase {
    const char* label;
    // Stays down from before the press of button 13 until after its release.
    int heldButton;
    bool starts;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.label; }

class TrayHeldButton : public TrayTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(TrayHeldButton, Releasing13WhileAnotherIsHeld) {
    auto pad = ConnectPad();
    // Three polls: the other button goes down, 13 joins it, then 13 alone is let go. The release
    // is therefore reported with the other button still in the held set.
    Hold(pad, Btn(GetParam().heldButton));
    Hold(pad, Btn(GetParam().heldButton) | Btn(13));
    Hold(pad, Btn(GetParam().heldButton));
    EXPECT_EQ(Started().size(), GetParam().starts ? 1 : 0);
    // An ignored release does not set the lock either, so the check of buttons 5 and 6 comes
    // before the locking.
    EXPECT_EQ(form->ButtonLock, GetParam().starts);
}

INSTANTIATE_TEST_SUITE_P(Tray, TrayHeldButton,
                         ::testing::Values(HeldCase{"Button5", 5, false}, HeldCase{"Button6", 6, false},
                                           HeldCase{"Button7", 7, true}, HeldCase{"Button1", 1, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TrayTest, Button5And6HeldTogetherDoNotHide13) {
    auto pad = ConnectPad();
    // The set left after the release is 16 | 32 = 48, which equals neither 16 nor 32. Testing
    // single bits instead of the whole set would wrongly ignore this release.
    Hold(pad, Btn(5) | Btn(6));
    Hold(pad, Btn(5) | Btn(6) | Btn(13));
    Hold(pad, Btn(5) | Btn(6));
    EXPECT_EQ(Started().size(), 1);
}

TEST_F(TrayTest, AMediaCentreThatCannotStartIsNotWaitedFor) {
    auto pad = ConnectPad();
    launchSucceeds = false;
    Tap(pad, 13);
    // No "wait 500" follows the start: a failed launch must not queue a look for the window.
    EXPECT_EQ(journal, TJournal{"start " + MediaCentreFile()});
    EXPECT_EQ(Log().mid(2), (QStringList{"btn13", "Could not start " + MediaCentreFile() + ": file not found"}));
}

TEST_F(TrayTest, TheWaitForTheWindowEnds) {
    auto pad = ConnectPad();
    desktop->WindowAtLookUp = 0;
    Tap(pad, 13);
    RunWaits();
    // One look comes after each wait of 100 ms, plus the first one after the 500 ms. A limit of
    // 60000 thus gives 600 short waits and 601 looks.
    const int looksAfterTheFirst = tray::MediaCentreWindowWaitMs / 100;
    EXPECT_EQ(desktop->LookUps, looksAfterTheFirst + 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "wait 100"), looksAfterTheFirst);
    EXPECT_EQ(journal.back(), "look");  // never topmost, never foreground
    EXPECT_EQ(Log().mid(2), (QStringList{"btn13", "No window \"frm_main\" after 60 seconds, not waiting any longer."}));

    // The tray goes on working.
    desktop->WindowAtLookUp = desktop->LookUps + 1;
    journal.clear();
    // Past the lock of the first release, so the second start is judged on whether the ended wait
    // left the tray ready.
    tick += 1000;
    Tap(pad, 13);
    RunWaits();
    EXPECT_EQ(journal.back(), "topmost 4242 off");
}

// The started program ends before its window shows: the look that finds it
// ended is the last.
TEST_F(TrayTest, TheWaitEndsWithTheStartedProgram) {
    auto pad = ConnectPad();
    desktop->WindowAtLookUp = 0;
    // The first look finds no window and the program still running, so another wait is queued.
    // After the second look the program has ended, and no further wait may follow.
    startedProgramEndsAtCheck = 2;
    Tap(pad, 13);
    RunWaits();
    EXPECT_EQ(journal, (TJournal{"start " + MediaCentreFile(), "wait 500", "look", "wait 100", "look"}));
    EXPECT_EQ(checkedPids, (QList<qint64>{999, 999}));
    EXPECT_EQ(Log().mid(2), (QStringList{"btn13", "Korlumax ended before its window \"frm_main\" showed."}));
}

// A second start while the tray still waits for the first one's window: only
// the newer wait goes on.
TEST_F(TrayTest, ANewStartTakesOverTheWait) {
    auto pad = ConnectPad();
    desktop->WindowAtLookUp = 2;
    Tap(pad, 13);
    tick += 1000;
    Tap(pad, 13);
    // Two waits of 500 ms are queued by now, one for each start. Both callbacks run, but the
    // journal shows a single chain of looks, so one of them must return without looking or queuing
    // anything.
    RunWaits();
    EXPECT_EQ(journal, (TJournal{"start " + MediaCentreFile(), "wait 500", "start " + MediaCentreFile(), "wait 500",
                                 "look", "wait 100", "look", "topmost 4242 on", "wait 100", "foreground 4242", "wait 100",
                                 "topmost 4242 off"}));
}

// --- A real start ---------------------------------------------------------------

// The tray starts a stand-in for the media centre from its folder and waits
// for real, the gamepad and the clock of the button lock still faked.
struct StandInCase {
    const char* Name;
    bool ShowsWindow;  // shows the window "frm_main" and stays; else ends at once
    QString LastLine;  // the tray's log line that ends the wait
};
void PrintTo(const StandInCase& c, std::ostream* os) { *os << c.Name; }

class TrayStartsAStandIn : public TrayTest, public ::testing::WithParamInterface<StandInCase> {
protected:
    // Builds on the fakes of the base class and then puts the real waits and process checks back.
    // The faked process search stays, so a media centre running on the machine cannot block the
    // buttons. The execute hook stays as well, so no power-off command can be run.
    void SetUp() override {
        TrayTest::SetUp();
        tray::TTraySystem system = tray::RealTraySystem();
        // Taken over from the fakes before TraySystem is overwritten in the last step; after that
        // they would be lost.
        system.TickCount = tray::TraySystem.TickCount;
        system.ProcessIdByName = tray::TraySystem.ProcessIdByName;
        tray::TraySystem = system;
        // An empty hook takes out the recording one, so the launcher starts the script for real.
        SetLauncherHook({});
    }
    void TearDown() override {
        if (standInPid > 0) ::kill(pid_t(standInPid), SIGTERM);
        TrayTest::TearDown();
    }
    // The stand-in, as the program that the tray starts from its folder.
    void WriteStandIn(const QString& body) {
        // The trailing slash is needed, because AppPath is kept with one, as the window test above
        // checks.
        form->AppPath = folder.path() + "/";
        QFile script(folder.filePath(tray::MediaCentreProgram));
        // A failed ASSERT leaves this helper but not the test that called it, which is why the
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        // Closed before the start: this writes out the buffered text, and Linux refuses to execute
        // a file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir folder;
    TPrivateXServer xserver;
    qint64 standInPid = 0;
};

TEST_P(TrayStartsAStandIn, TheTrayAnswersWhileItWaitsAndTheWaitEndsAsSoonAsItCan) {
    const QString endLine = GetParam().LastLine;
    if (GetParam().ShowsWindow) {
        if (!xserver.Start()) SKIP_OUTSIDE_CI("cannot start an X server of the test's own");
        // Replaces the fake desktop, so the tray now searches the windows on the private X server.
        SetWindowBackend(MakeX11WindowBackend(xserver.Display()));
        const QString window = QCoreApplication::applicationDirPath() + "/korlumax_test_window";
        // exec replaces the shell with the window program, so the pid the tray started is the one
        // that owns the window, and SIGTERM from TearDown reaches it directly.
        ASSERT_NO_FATAL_FAILURE(WriteStandIn(QString("DISPLAY='%1' exec '%2' --title frm_main --stay >/dev/null")
                                                 .arg(xserver.Display(), window)));
    } else {
        // With no window ever listed by the fake desktop, the end of the script is the one thing
        // that can end the wait before its limit.
        desktop->WindowAtLookUp = 0;
        ASSERT_NO_FATAL_FAILURE(WriteStandIn("exit 0"));
    }
    auto pad = ConnectPad();
    Tap(pad, 13);
    // The tray is back at its own loop while the wait goes on.
    EXPECT_EQ(Log().mid(2), QStringList{"btn13"});
    // The window must show while the wait is still pending; a handler that blocked would not have
    // let the test get this far.
    form->TrayIconClick();
    EXPECT_FALSE(form->isHidden());

    // Well before the limit of the wait.
    QTRY_VERIFY_WITH_TIMEOUT(Log().contains(endLine), tray::MediaCentreWindowWaitMs / 2);
    EXPECT_EQ(Log().mid(2), (QStringList{"btn13", endLine}));
    if (GetParam().ShowsWindow) {
        const TWindowHandle window = FindWindowByTitle(tray::MediaCentreCaption);
        ASSERT_NE(window, NoWindow);
        // The handle alone does not tell the process, so the list is searched for the entry with
        // the same handle and its ProcessId is kept for TearDown.
        for (const TWindowInfo& info : WindowBackend()->TopLevelWindows()) {
            if (info.Handle == window) standInPid = info.ProcessId;
        }
        // Polled, because the tray brings the window forward in later steps with waits between
        // them.
        QTRY_COMPARE_WITH_TIMEOUT(GetForegroundWindow(), window, 30000);
    } else {
        // Free for the next start.
        tick += 1000;
        Tap(pad, 13);
        // A second copy of the line shows that the new start was accepted and that its own wait
        // came to an end too.
        QTRY_COMPARE_WITH_TIMEOUT(Log().count(endLine), 2, tray::MediaCentreWindowWaitMs / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tray, TrayStartsAStandIn,
    ::testing::Values(StandInCase{"EndsAtOnce", false, "Korlumax ended before its window \"frm_main\" showed."},
                      StandInCase{"ShowsItsWindow", true, "Found korlumax, setting active!"}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- The media centre's process ---------------------------------------------------

// Found by its executable name, whatever the case, through the real process list.
TEST(TrayProcess, TheMediaCentreIsFoundWhateverTheCaseOfItsName) {
    QTemporaryDir folder;
    // Up to 1048575, written as five hexadecimal digits with leading zeros, so that another
    // process of the same name is very unlikely.
    const QString name = QString("KorluTray%1").arg(QRandomGenerator::global()->bounded(1u << 20), 5, 16, QChar('0'));
    // The file's name is all upper case, while the searches below use mixed and lower case, so an
    // exact comparison would miss both.
    const QString copy = folder.filePath(name.toUpper());
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/korlumax_test_window", copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess program;
    program.start(copy, {"--no-window"});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Waits for the program's first output, so the search runs against a process that is really
    // up.
    ASSERT_TRUE(program.waitForReadyRead(10000));

    // The search is given a name ending in ".exe" although the running file has none, so that
    // ending must not count in the comparison.
    EXPECT_EQ(Tfrm_main::FindProcessIdByName(name + ".exe"), program.processId());
    EXPECT_EQ(Tfrm_main::FindProcessIdByName(name.toLower() + ".exe"), program.processId());
    // One letter more must find nothing: the whole name has to match, not just its beginning.
    EXPECT_EQ(Tfrm_main::FindProcessIdByName(name + "x.exe"), 0);

    // The end of its input is the program's sign to finish; after that the search must return 0
    // again.
    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(Tfrm_main::FindProcessIdByName(name + ".exe"), 0);
}

// --- The gamepad component ------------------------------------------------------

class JoystickTest : public ::testing::Test {
protected:
    // No tray is involved here, so the fixture does what the detection would do: it initializes
    // the backend and adds the pad before the component is made.
    void SetUp() override {
        gamepads = std::make_shared<TFakeGamepads>();
        gamepads->Initialize();
        pad = gamepads->AddPad();
        SetGamepadBackend(gamepads);
        joystick = std::make_unique<TJoystick>(nullptr);
        joystick->Advanced = true;
        // With 0 a held button does not repeat, so each change gives one event; the repeat test
        // sets its own delay before activating.
        joystick->RepeatButtonDelay = 0;
        joystick->TickCount = [this] { return tick; };
        // The three handlers write to one list, so the tests can check the order between presses,
        // releases and hat changes too.
        joystick->OnButtonDown = [this](QObject*, quint32 held) { events << QString("down %1").arg(held); };
        joystick->OnButtonUp = [this](QObject*, quint32 held) { events << QString("up %1").arg(held); };
        joystick->OnPOVChanged = [this](QObject*, double degrees) { events << QString("pov %1").arg(degrees); };
    }
    void TearDown() override {
        // The component goes before the backend is taken away, in the same order as in the tray's
        // fixture.
        joystick.reset();
        SetGamepadBackend(nullptr);
    }
    void Poll(quint32 held) {
        pad->Held = held;
        joystick->Poll();
    }

    std::shared_ptr<TFakeGamepads> gamepads;
    std::shared_ptr<TFakePad> pad;
    std::unique_ptr<TJoystick> joystick;
    qint64 tick = 0;
    QStringList events;
};

TEST_F(JoystickTest, ReportsPressesWithTheSetHeldAndReleasesWithTheSetStillHeld) {
    joystick->SetActive(true);
    Poll(1);
    Poll(1);  // no change, no event
    Poll(1 | 4096);
    Poll(4096);
    Poll(8192);  // one let go and another pressed in the same poll: the release first
    Poll(0);
    // The number is the whole held set after the change, not the button that changed: pressing
    // 4096 while 1 is held gives "down 4097", and letting go of 1 gives "up 4096".
    EXPECT_EQ(events, (QStringList{"down 1", "down 4097", "up 4096", "up 8192", "down 8192", "up 0"}));
}

TEST_F(JoystickTest, HeldButtonsRepeatAfterTheRepeatDelay) {
    // The press is at 0. At 9 the delay has not passed, at 10 it has, and at 20 it has passed
    // again since the last report. That makes three "down 2" in all.
    joystick->RepeatButtonDelay = 10;
    joystick->SetActive(true);
    Poll(2);
    tick += 9;
    Poll(2);
    tick += 1;
    Poll(2);
    tick += 10;
    Poll(2);
    Poll(0);
    tick += 100;
    Poll(0);  // nothing held, nothing repeats
    EXPECT_EQ(events, (QStringList{"down 2", "down 2", "down 2", "up 0"}));
}

TEST_F(JoystickTest, TheHatReportsEachChangeOnce) {
    joystick->SetActive(true);
    pad->Pov = 90;
    joystick->Poll();
    // The same position polled twice must give one event.
    joystick->Poll();
    pad->Pov = PovCentred;
    joystick->Poll();
    EXPECT_EQ(events, (QStringList{"pov 90", "pov 655.35"}));
}

TEST_F(JoystickTest, WithoutAdvancedModeOnlyFourButtonsAndNoHat) {
    joystick->Advanced = false;
    joystick->SetActive(true);
    pad->Pov = 180;
    // Without advanced mode just the four lowest bits count, so 4096 | 8 is seen as 8. The next
    // poll holds 4096 alone, which is seen as nothing held and gives "up 0". The hat at 180 stays
    // unreported.
    Poll(4096 | 8);
    Poll(4096);
    EXPECT_EQ(events, (QStringList{"down 8", "up 0"}));
}

TEST_F(JoystickTest, AControllerThatGoesAwayReleasesNothingAndIsFoundAgain) {
    joystick->SetActive(true);
    Poll(4096);
    // The poll without a controller gives no "up", so a lost connection cannot start anything. The
    // held set is forgotten, though: after the return the same 4096 counts as a new press.
    pad->Attached = false;
    Poll(0);
    EXPECT_EQ(events, QStringList{"down 4096"});
    pad->Attached = true;
    Poll(4096);
    Poll(0);
    EXPECT_EQ(events, (QStringList{"down 4096", "down 4096", "up 0"}));
    joystick->SetActive(false);
    EXPECT_FALSE(joystick->Active());
}

TEST(JoystickNumbering, ButtonNIsSdlButtonNMinusOne) {
    // Goes from SDL's index to the button number and on to the mask: index 4 is button 5, whose
    // bit is 1 << 4 = 16.
    EXPECT_EQ(PadButtonBit(PadButtonNumber(0)), 1u);
    EXPECT_EQ(PadButtonBit(PadButtonNumber(4)), 16u);
    EXPECT_EQ(PadButtonBit(PadButtonNumber(12)), 4096u);  // button 13 starts the media centre
    EXPECT_EQ(PadButtonBit(PadButtonNumber(13)), 8192u);  // button 14 powers off
    // The last button that fits into the 32 bits of a held set.
    EXPECT_EQ(PadButtonBit(PadButtonNumber(31)), 0x80000000u);
}

TEST(JoystickNumbering, HatPositionsInDegrees) {
    // Degrees run clockwise from up, 45 for each step; the centred hat has its own value outside
    // the circle.
    const std::vector<std::pair<quint8, double>> table{
        {SDL_HAT_UP, 0},          {SDL_HAT_RIGHTUP, 45},  {SDL_HAT_RIGHT, 90},  {SDL_HAT_RIGHTDOWN, 135},
        {SDL_HAT_DOWN, 180},      {SDL_HAT_LEFTDOWN, 225}, {SDL_HAT_LEFT, 270}, {SDL_HAT_LEFTUP, 315},
        {SDL_HAT_CENTERED, PovCentred}};
    // The hat is printed as an int because a quint8 would come out as a character.
    for (const auto& [hat, degrees] : table) EXPECT_EQ(HatDegrees(hat), degrees) << int(hat);
}

// SDL2 itself: it starts without a controller attached and leaves the
// program's termination signals alone.
TEST(JoystickSdl, StartsAndLeavesSignalsToTheProgram) {
    // With a null new action, sigaction just reads the current handler and changes nothing.
    const auto handler = [](int signal) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        return action.sa_handler;
    };
    // Read before the backend is made, because SDL can install its own handlers for these two
    // signals when it starts.
    const auto termBefore = handler(SIGTERM), intBefore = handler(SIGINT);
    const auto sdl = MakeSdlGamepadBackend();
    ASSERT_EQ(sdl->Initialize(), 0);
    EXPECT_TRUE(sdl->Initialized());
    EXPECT_EQ(sdl->Initialize(), 0);  // once is enough
    // Starts with a value that is no valid index, to show that the old contents are dropped and
    // not added to.
    std::vector<int> indexes{-1};
    // Succeeds with no controller attached as well: an empty list is not a failure.
    EXPECT_TRUE(sdl->EnumerateControllers(indexes));
    EXPECT_EQ(std::count(indexes.begin(), indexes.end(), -1), 0);
    sdl->Update();
    EXPECT_EQ(handler(SIGTERM), termBefore);
    EXPECT_EQ(handler(SIGINT), intBefore);
}
}  // namespace
