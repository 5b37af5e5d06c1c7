// The gamepad mapping: the held sets of both kinds of pad turned into key
// presses, keys for the dispatcher and the layouts, commands to MPC-HC's web
// interface, browser keys and close requests, refresh-rate changes and
// quitting; the debounce and the direction latch; the platform pieces behind
// them (XTest key presses, window close requests, xrandr) on real X servers;
// and the main window's gamepad component.
#include "screens/AppTheme.h"
#include "screens/Debug.h"
#include "app/GamePad.h"
#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "core/Logging.h"
#include "platform/Display.h"
#include "platform/Joystick.h"
#include "platform/KeyInput.h"
#include "platform/Launcher.h"
#include "platform/PlayerControl.h"
#include "platform/Processes.h"
#include "platform/WindowSearch.h"
#include "tests/Fixtures.h"
#include "tests/GamepadFixtures.h"
#include "tests/X11Fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

// Xlib last: its macros would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// Readable failure messages (found by argument-dependent look-up).
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using TJournal = std::vector<QString>;

// Gives the short name the expected lines use. Letters pass through as themselves because their
// key codes equal their character codes, and a key without a name here comes out as its decimal
// code, '7' as "55" for instance. An unforeseen key therefore still shows up in a failure message
// instead of vanishing.
QString KeyName(TKey key) {
    switch (key) {
    case VK_RETURN: return "Enter";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PageUp";
    case VK_NEXT: return "PageDown";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_F4: return "F4";
    default: break;
    }
    if (key >= 'A' && key <= 'Z') return QString(QChar(key));
    return QString::number(key);
}

// Appends the modifiers in a fixed order, Ctrl, Alt, Shift, whatever order the caller combined
// them in, so one combination has exactly one spelling. F4 with ssAlt becomes "F4+Alt". Expected
// strings have to follow this order.
QString KeyWithShift(TKey key, TShiftState shift) {
    QString text = KeyName(key);
    if (shift & ssCtrl) text += "+Ctrl";
    if (shift & ssAlt) text += "+Alt";
    if (shift & ssShift) text += "+Shift";
    return text;
}

// Synthesised keys as "press X" (a key-down followed by its key-up), else
// "down X" and "up X".
class TKeyRecorder : public TKeyInputBackend {
public:
    explicit TKeyRecorder(TJournal& journal) : journal_(journal) {}
    // Folds a key-up into the line before it only when that line is the key-down of the same key.
    // "down Enter" followed by the release of Enter becomes "press Enter". A release that comes
    // after something else stays a separate "up X" line, so interleaved or unreleased keys make a
    // test fail rather than look like clean presses.
    void SendKey(quint16 key, bool down) override {
        const QString name = KeyName(key);
        // The emptiness check has to come first, since back() on an empty vector is undefined.
        if (!down && !journal_.empty() && journal_.back() == "down " + name) {
            journal_.back() = "press " + name;
            return;
        }
        journal_.push_back((down ? "down " : "up ") + name);
    }

private:
    // A reference to the fixture's journal, so keys land in the same sequence as the lines of the
    // other recorders. The journal must outlive this backend; the fixtures take the backend out
    // again in TearDown.
    TJournal& journal_;
};

// Made-up window handles. Tests compare them with PadTargetWindow, and the browser's handle also
// appears in the expected text "close 202".
constexpr TWindowHandle MpcWindow = 101;
constexpr TWindowHandle OwnPlayerWindow = 102;
constexpr TWindowHandle BrowserWindow = 202;
// Ties the two halves of the fake browser together: the process search hook returns this id for
// "chrome", and the browser's window carries the same id in its ProcessId.
constexpr qint64 BrowserPid = 4711;

// A desktop where MPC-HC (under Wine, which names its window after the
// executable), korlumax-player and a web browser (Chrome) run or not; close
// requests and commands to korlumax-player's window ("player 889") are recorded.
class TFakeDesktop : public TWindowBackend {
public:
    explicit TFakeDesktop(TJournal& journal) : journal_(journal) {}
    // The flags are read afresh on each call, so a test can start or stop a program between two
    // pad events without installing a new backend.
    bool MpcRunning = false;
    bool OwnPlayerRunning = false;
    bool BrowserRunning = false;
    bool CommandsFail = false;

    // Builds the list anew from the flags. The two players carry no process id and can be
    // recognised by their class and instance names alone, while the browser's entry carries the id
    // that the process search reports.
    std::vector<TWindowInfo> TopLevelWindows() override {
        std::vector<TWindowInfo> windows;
        if (MpcRunning) {
            TWindowInfo mpc;
            mpc.Handle = MpcWindow;
            mpc.ClassName = "mpc-hc64.exe";
            mpc.InstanceName = "mpc-hc64.exe";
            mpc.Visible = true;
            windows.push_back(mpc);
        }
        if (OwnPlayerRunning) {
            TWindowInfo player;
            player.Handle = OwnPlayerWindow;
            player.ClassName = "MediaPlayerClassicW";
            player.InstanceName = "korlumax-player";
            player.Visible = true;
            windows.push_back(player);
        }
        if (BrowserRunning) {
            TWindowInfo browser;
            browser.Handle = BrowserWindow;
            browser.ProcessId = BrowserPid;
            browser.ClassName = "Google-chrome";
            browser.Visible = true;
            windows.push_back(browser);
        }
        return windows;
    }
    void Close(TWindowHandle window) override { journal_.push_back(QString("close %1").arg(window)); }
    bool SendPlayerCommand(TWindowHandle window, int commandId) override {
        // A refused command returns before anything is recorded, so the journal has no "player"
        // line for it and the test sees just the logged error.
        if (CommandsFail) return false;
        journal_.push_back(QString("player %1").arg(commandId));
        return true;
    }

private:
    TJournal& journal_;
};

// Two outputs show a picture, and the one that is not primary is listed first. Code that took the
// first connected output would pick HDMI-2, so the expected "--output HDMI-1" proves that the word
// "primary" decides.
const char* const XrandrQuery =
    "Screen 0: minimum 320 x 200, current 3200 x 1080, maximum 16384 x 16384\n"
    "DP-1 disconnected (normal left inverted right x axis y axis)\n"
    "HDMI-2 connected 1280x720+1920+0 (normal left inverted right x axis y axis) 300mm x 200mm\n"
    "   1280x720      60.00*+\n"
    "HDMI-1 connected primary 1920x1080+0+0 (normal left inverted right x axis y axis) 600mm x 340mm\n"
    "   1920x1080     60.00*+  50.00    30.00    25.00    24.00    23.98\n";

// The main window with its dispatcher screens, layouts, lists, the debug
// window, MPC-HC's web interface and the desktop all standing by. Every event
// is reported as lines, in this order: what reached the keyboard, the
// dispatcher, the layouts, windows and programs ("press Enter", "app P+Ctrl",
// "classic U+Ctrl", "close 202", "run xrandr --query", "launch xrandr ..."),
// the commands MPC-HC's web interface got ("mpc 905"), memo texts ("memo
// btn4"), log lines ("log ...") and "terminate".
class GamepadTest : public ::testing::Test {
protected:
    // Builds the whole surroundings for one test. The services are written first, so that the web
    // interface address leads to the fake server, then the windows are made, then each hook to the
    // outside is replaced by a recorder. Derived fixtures call this before they change anything,
    // because it creates the desktop and resets the shared state.
    void SetUp() override {
        home.WriteServices({{"player_status", server.BaseUrl()}});
        server.Route("/command.html", TFakeReply{200, "<html></html>", "text/html"});
        LayoutKind = TKorluLayout::Classic;
        frm_main = new Tfrm_main();
        // Stopped so that the window's own timer cannot fire in the middle of a test and add to
        // what is recorded.
        frm_main->TimerActive->stop();
        frm_debug = new Tfrm_debug();
        frm_main->show();

        desktop = std::make_shared<TFakeDesktop>(journal);
        SetWindowBackend(desktop);
        SetKeyInputBackend(std::make_shared<TKeyRecorder>(journal));
        // Answers only for "chrome", and only while the fake browser runs; 0 stands for no such
        // process. Both this hook and the window list look at BrowserRunning, so they cannot
        // contradict each other.
        SetProcessSearchHook([this](const QString& exe) -> qint64 {
            return desktop->BrowserRunning && SameExecutableName(exe, "chrome") ? BrowserPid : 0;
        });
        // Records the command line and reports success with an invented process id. Nothing is
        // started, so a refresh-rate test leaves the real display alone.
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            journal.push_back("launch " + (QStringList{program} + arguments).join(' '));
            TLaunchResult result;
            result.Started = true;
            result.ProcessId = 99;
            return result;
        });
        // Hands back the fixture's queryOutput and queryExitCode as they are at the time of the
        // call. A test changes these two fields to play a failing xrandr or another set of
        // outputs.
        SetExecuteOutputHook([this](const QString& program, const QStringList& arguments, QByteArray& output) {
            journal.push_back("run " + (QStringList{program} + arguments).join(' '));
            output = queryOutput;
            return queryExitCode;
        });
        // Time comes from the fixture's counter, so the debounce can be tested to the millisecond
        // without waiting.
        SetPadTickSource([this] { return clock; });
        // The mapping keeps its state in globals that outlive the fixture. Without this reset a
        // key recorded by an earlier test would already enable the direction hat for a player or
        // browser, and a lock left behind would swallow the first event.
        LastPadKey = 0;
        PadTargetWindow = NoWindow;
        PadButtonTick = 0;
        ResetPadLocks();

        // Makes the movie screen count as visible, so that keys given to the dispatcher arrive at
        // its handler and are written down as "app ...".
        frm_main->MovieScreen.Visible = [] { return true; };
        frm_main->MovieScreen.KeyDown = [this](TKey& key, TShiftState shift) {
            journal.push_back("app " + KeyWithShift(key, shift));
        };
        frm_main->LayoutKeyHandlers.ClassicHomeListKeyUp = [this](TKey& key, TShiftState shift) {
            journal.push_back("classic " + KeyWithShift(key, shift));
        };
        frm_main->LayoutKeyHandlers.ModernLayoutKeyDown = [this](TKey& key, TShiftState shift) {
            journal.push_back("modern " + KeyWithShift(key, shift));
        };
        // The main window is the parent and deletes the list; the fixture only keeps a pointer to
        // show and hide it.
        fileList = new QListWidget(frm_main);
        fileList->hide();
        frm_main->Playback.fileList = fileList;
        frm_main->EnterLinks.FolderListVisible = [this] { return folderListVisible; };
        Controller("xinput");
        // Taken last, so that whatever was logged while the windows were built is not reported as
        // the result of the first event.
        logStart = LogLines().size();
    }

    // The hooks and backends go first, because they refer to this fixture's journal, clock and
    // flags, and nothing may call them once the fixture is gone. The globals changed by single
    // tests are then put back, so that the order in which tests run does not matter.
    void TearDown() override {
        SetWindowBackend(nullptr);
        SetKeyInputBackend(nullptr);
        SetProcessSearchHook({});
        SetLauncherHook({});
        SetExecuteOutputHook({});
        SetPadTickSource({});
        delete frm_debug;
        delete frm_main;
        LayoutKind = TKorluLayout::Classic;
        FolderEditing = false;
        InCategory = false;
        LastPadKey = 0;
        ResetPadLocks();
    }

    // Writes the option that the mapping reads to choose between its "direct" and "xinput" tables.
    // The same held set can mean different things: 18 is Page Down on a direct pad and End on an
    // xinput one.
    static void Controller(const char* type) { Tfr_options::setOption("controller", type); }

    // One button event, `afterMs` after the one before.
    QStringList Pad(quint32 held, int afterMs = 300) {
        // The clock moves before the event is sent. The default of 300 ms lies beyond the 250 ms
        // lock, so consecutive calls are all accepted unless a test asks for a shorter gap.
        clock += afterMs;
        frm_main->joystickButtonDown(nullptr, held);
        return Collect();
    }
    // Leaves the clock where it is. The hat is governed by its latch and not by elapsed time, so a
    // test has to send PovCentred, or another releasing value, between two presses.
    QStringList Hat(double degrees) {
        frm_main->joystickDPad(nullptr, degrees);
        return Collect();
    }

    // Gathers what is new since the last call and moves every mark forward, so each event is
    // judged by its own effects. Lines are grouped by source and not by time: an "mpc" line comes
    // before a "log" line even if the program logged first. A test that wants to inspect the raw
    // requests must not call this before, as it clears them.
    QStringList Collect() {
        QStringList lines(journal.begin(), journal.end());
        journal.clear();
        for (const TRecordedRequest& request : server.Requests()) lines << "mpc " + request.Params.value("wm_command");
        server.ClearRequests();
        const QStringList logged = LogLines().mid(logStart);
        logStart = LogLines().size();
        // Empty parts are dropped, so an empty memo counts as no lines and memoStart stays a plain
        // index of text lines.
        const QStringList memo = frm_debug->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
        for (const QString& line : memo.mid(memoStart)) {
            // A text that is in the memo and in the log is reported once, as a "log" line. Without
            // this filter a logged message that also shows in the debug window would appear twice.
            if (!logged.contains(line)) lines << "memo " + line;
        }
        memoStart = memo.size();
        for (const QString& line : logged) lines << "log " + line;
        // Quitting is recognised by the main window being hidden. The flag makes the line appear
        // once, since the window stays hidden for later events.
        if (!terminated && frm_main->isHidden()) {
            terminated = true;
            lines << "terminate";
        }
        return lines;
    }

    // The expected mode switch at the screen's size.
    static QString ModeSwitch(int rate) {
        // The size comes from the main window, as it depends on the display the tests run on. With
        // a screen of 1920 by 1080, a rate of 60 gives "launch xrandr --output HDMI-1 --mode
        // 1920x1080 --rate 60". HDMI-1 is the primary output of XrandrQuery.
        return QString("launch xrandr --output HDMI-1 --mode %1x%2 --rate %3")
            .arg(Tfrm_main::GetScreenWidth())
            .arg(Tfrm_main::GetScreenHeight())
            .arg(rate);
    }

    TempAppFolder home;
    FakeWebServer server;
    TJournal journal;
    std::shared_ptr<TFakeDesktop> desktop;
    QListWidget* fileList = nullptr;
    bool folderListVisible = false;
    // Milliseconds as the mapping sees them. Pad() moves this value; the hat does not.
    qint64 clock = 100000;
    QByteArray queryOutput = XrandrQuery;
    int queryExitCode = 0;
    // logStart and memoStart count the lines already reported; Collect() returns what lies behind
    // them. They work only as long as log and memo are appended to and not cleared during a test.
    qsizetype logStart = 0;
    qsizetype memoStart = 0;
    bool terminated = false;
};

// --- Our own screens: the combinations and single presses ----------------------

struct PadEvent {
    // A bit set in which button n is bit n-1, so its value is 2 to the power n-1. 24 is 8 + 16,
    // buttons 4 and 5; 1040 is 1024 + 16, buttons 11 and 5.
    quint32 Held;
    // Time since the event before. The default is longer than the debounce, so a case names it
    // only when the timing is what it tests.
    int AfterMs = 300;
};

// One row of the button tables: the events are sent in turn and the lines of all of them together
// must equal Expected. An empty Expected is a real check too, namely that nothing at all was
// pressed, sent, logged or closed.
struct ButtonCase {
    const char* Name;
    const char* Controller;
    std::vector<PadEvent> Events;
    QStringList Expected;  // "%60" stands for the mode switch to 60 Hz
};
// GoogleTest finds this overload and prints the case's name in place of the raw bytes of the
// struct.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.Name; }

class ButtonTable : public GamepadTest, public ::testing::WithParamInterface<ButtonCase> {};

// Joins the lines of all events before comparing, so a case states how many times something
// happens but not which event caused it. "press Enter" once after two events means that one of
// them was dropped.
TEST_P(ButtonTable, HeldSetsOnOurScreens) {
    const ButtonCase& c = GetParam();
    Controller(c.Controller);
    QStringList seen;
    for (const PadEvent& event : c.Events) seen << Pad(event.Held, event.AfterMs);
    QStringList expected;
    for (const QString& line : c.Expected) {
        // The marker is filled in here and not in the table, because the tables are built before
        // any test runs while the screen size is read during the test. "%25" loses its first
        // character, the rest becomes the number 25, and ModeSwitch writes the full command line.
        expected << (line.startsWith('%') ? ModeSwitch(line.mid(1).toInt()) : line);
    }
    EXPECT_EQ(seen, expected);
}

// The lines of one successful rate change, in Collect()'s order: query, mode switch, then the log
// line. Any further line, such as an error, makes the comparison fail.
const QStringList Rate60{"run xrandr --query", "%60", "log setting 60hz"};
const QStringList Rate25{"run xrandr --query", "%25", "log setting 25hz"};
const QStringList Rate30{"run xrandr --query", "%30", "log setting 30hz"};
const QStringList Rate24{"run xrandr --query", "%24", "log setting 24hz"};

// Some rows fix more than a single button. 137 is 128 + 8 + 1 and fits both 60 Hz (8 and 4) and 25
// Hz (8 and 1), and 60 Hz must win. In Direct5Then2 the second event comes after 10 ms and still
// acts, so button 5 alone may not start the lock. In the row on dropped events the presses fall at
// 0, 200 and 260 ms: the second is dropped, and the third passes because it is counted from the
// first, 260 being more than 250.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonTable,
    ::testing::Values(
        // Button 5 with another button.
        ButtonCase{"Direct5And4PageUp", "direct", {{24}}, {"press PageUp"}},
        ButtonCase{"XInput5And4PageUp", "xinput", {{24}}, {"press PageUp"}},
        ButtonCase{"Direct5And2PageDown", "direct", {{18}}, {"press PageDown"}},
        ButtonCase{"XInput5And1PageDown", "xinput", {{17}}, {"press PageDown"}},
        ButtonCase{"Direct5And1Home", "direct", {{17}}, {"press Home"}},
        ButtonCase{"XInput5And3Home", "xinput", {{20}}, {"press Home"}},
        ButtonCase{"Direct5And3End", "direct", {{20}}, {"press End"}},
        ButtonCase{"XInput5And2End", "xinput", {{18}}, {"press End"}},
        ButtonCase{"Direct5And11Quits", "direct", {{1040}}, {"app F4+Alt", "terminate"}},
        ButtonCase{"XInput5And9Quits", "xinput", {{272}}, {"app F4+Alt", "terminate"}},
        ButtonCase{"Direct5And12CtrlD", "direct", {{2064}}, {"app D+Ctrl"}},
        ButtonCase{"XInput5And10CtrlD", "xinput", {{528}}, {"app D+Ctrl"}},
        ButtonCase{"XInputQuitSetOfDirectDoesNothing", "xinput", {{1040}}, {}},
        ButtonCase{"Direct5Then2GivesOnePageDown", "direct", {{16}, {18, 10}}, {"press PageDown"}},
        ButtonCase{"Button5AloneDoesNothing", "direct", {{16}, {16}}, {}},
        ButtonCase{"Button6AloneDoesNothing", "xinput", {{32}, {32}}, {}},
        // Button 6 with another button.
        ButtonCase{"Direct6And4LibraryRefresh", "direct", {{40}}, {"classic U+Ctrl"}},
        ButtonCase{"XInput6And4LibraryRefresh", "xinput", {{40}}, {"classic U+Ctrl"}},
        ButtonCase{"Direct6And2CtrlP", "direct", {{34}}, {"app P+Ctrl"}},
        ButtonCase{"XInput6And1CtrlP", "xinput", {{33}}, {"app P+Ctrl"}},
        ButtonCase{"Direct6And3F", "direct", {{36}}, {"app F"}},
        ButtonCase{"XInput6And2F", "xinput", {{34}}, {"app F"}},
        ButtonCase{"Direct6And1CtrlM", "direct", {{33}}, {"app M+Ctrl"}},
        ButtonCase{"XInput6And3CtrlM", "xinput", {{36}}, {"app M+Ctrl"}},
        // Button 7 with another button.
        ButtonCase{"Direct7And2CtrlP", "direct", {{66}}, {"app P+Ctrl"}},
        ButtonCase{"XInput7And1CtrlP", "xinput", {{65}}, {"app P+Ctrl"}},
        ButtonCase{"Direct7And1Nothing", "direct", {{65}}, {}},
        // Button 8 with another button: the refresh rate.
        ButtonCase{"Direct8And4Is60Hz", "direct", {{136}}, Rate60},
        ButtonCase{"XInput8And4Is60Hz", "xinput", {{136}}, Rate60},
        ButtonCase{"XInput60HzComesFirst", "xinput", {{137}}, Rate60},
        ButtonCase{"Direct8And2Is25Hz", "direct", {{130}}, Rate25},
        ButtonCase{"XInput8And1Is25Hz", "xinput", {{129}}, Rate25},
        ButtonCase{"Direct8And3Is30Hz", "direct", {{132}}, Rate30},
        ButtonCase{"XInput8And2Is30Hz", "xinput", {{130}}, Rate30},
        ButtonCase{"Direct8And1Is24Hz", "direct", {{129}}, Rate24},
        ButtonCase{"XInput8And3Is24Hz", "xinput", {{132}}, Rate24},
        ButtonCase{"Button8AloneDoesNothing", "xinput", {{128}}, {}},
        // Single presses.
        ButtonCase{"XInput1Enter", "xinput", {{1}}, {"press Enter"}},
        ButtonCase{"Direct2Enter", "direct", {{2}}, {"press Enter"}},
        ButtonCase{"XInput2Back", "xinput", {{2}}, {"press B"}},
        ButtonCase{"Direct3Back", "direct", {{4}}, {"press B"}},
        ButtonCase{"Direct1Nothing", "direct", {{1}}, {}},
        ButtonCase{"XInput3Nothing", "xinput", {{4}}, {}},
        ButtonCase{"Button4ToMemo", "direct", {{8}}, {"memo btn4"}},
        ButtonCase{"Button9ToMemo", "xinput", {{256}}, {"memo btn9"}},
        ButtonCase{"Button12ToMemo", "direct", {{2048}}, {"memo btn12"}},
        ButtonCase{"DirectButton11Quits", "direct", {{1024}}, {"terminate"}},
        ButtonCase{"XInputButton11Quits", "xinput", {{1024}}, {"terminate"}},
        ButtonCase{"DirectButton14HomeWithFileListHidden", "direct", {{8192}}, {"app H"}},
        ButtonCase{"XInputButton14Nothing", "xinput", {{8192}}, {}},
        ButtonCase{"DirectButton10OptionsNeedsAList", "direct", {{512}}, {}},
        ButtonCase{"TwoButtonsNoTableKnows", "xinput", {{3}}, {}},
        // The debounce: 250 ms from the last accepted event.
        ButtonCase{"TwoPressesWithin250msGiveOneEnter", "xinput", {{1}, {1, 100}}, {"press Enter"}},
        ButtonCase{"ExactlyAfter250msStillLocked", "xinput", {{1}, {1, 250}}, {"press Enter"}},
        ButtonCase{"After251msAgain", "xinput", {{1}, {1, 251}}, {"press Enter", "press Enter"}},
        ButtonCase{"DroppedEventsDoNotExtendTheLock", "xinput", {{1}, {1, 200}, {1, 60}},
                   {"press Enter", "press Enter"}},
        ButtonCase{"LockHoldsAcrossOtherButtons", "direct", {{2}, {4, 100}}, {"press Enter"}}),
    CaseName());

// LastPadKey matters beyond this test: with a player or a browser as target the hat stays without
// effect while it is 0. So it must be clear which presses set it. Page Up and Enter are sent
// straight to the keyboard and leave it alone; keys handed to the dispatcher or a layout are
// stored without their modifiers, Ctrl+P as 'P'.
TEST_F(GamepadTest, RecordedKeysAreTheOnesHandedOnByTheTables) {
    Controller("direct");
    Pad(24);  // Page Up is not recorded
    EXPECT_EQ(LastPadKey, 0);
    Pad(34);
    EXPECT_EQ(LastPadKey, 'P');
    Pad(40);
    EXPECT_EQ(LastPadKey, 'U');
    Pad(2);  // Enter is a press of its own, not recorded
    EXPECT_EQ(LastPadKey, 'U');
    Pad(8192);
    EXPECT_EQ(LastPadKey, 'H');
}

// Home and Options of a Direct Input pad depend on the Classic folder and file lists.
TEST_F(GamepadTest, HomeAndOptionsFollowTheFolderAndFileLists) {
    Controller("direct");
    fileList->show();
    EXPECT_EQ(Pad(8192), QStringList{});  // browsing files: no Home
    EXPECT_EQ(Pad(512), QStringList{"classic O+Ctrl"});
    EXPECT_EQ(LastPadKey, 'O');
    folderListVisible = true;
    EXPECT_EQ(Pad(8192), QStringList{"app H"});
    EXPECT_EQ(LastPadKey, 'H');
    fileList->hide();
    EXPECT_EQ(Pad(512), QStringList{"classic O+Ctrl"});
    folderListVisible = false;
    EXPECT_EQ(Pad(512), QStringList{});  // the home list itself
    EXPECT_EQ(Pad(8192), QStringList{"app H"});
}

// Sends one combination, 40 for buttons 6 and 4, through three states: the Modern handler set,
// only the dispatcher's Modern slot set, and a Classic layout with no handler. In the last state
// the event must neither crash on the empty handler nor fall through to another layout.
TEST_F(GamepadTest, LayoutKeysGoToTheLayoutInUse) {
    LayoutKind = TKorluLayout::Modern;
    EXPECT_EQ(Pad(40), QStringList{"modern U+Ctrl"});
    // Until the Modern layout names its handler, the dispatcher's Modern slot
    // (the same routine) takes the key.
    frm_main->LayoutKeyHandlers.ModernLayoutKeyDown = nullptr;
    frm_main->LayoutModernScreen.KeyDown = [this](TKey& key, TShiftState shift) {
        journal.push_back("slot " + KeyWithShift(key, shift));
    };
    EXPECT_EQ(Pad(40), QStringList{"slot U+Ctrl"});
    // A layout that is not there yet takes nothing.
    LayoutKind = TKorluLayout::Classic;
    frm_main->LayoutKeyHandlers.ClassicHomeListKeyUp = nullptr;
    EXPECT_EQ(Pad(40), QStringList{});
}

// --- Who gets the buttons ----------------------------------------------------------

TEST_F(GamepadTest, TargetsInOrderPlayerBrowserOptionsThenOurScreens) {
    // Both programs and the options screen are up at once and are then taken away one at a time,
    // so each step shows who is next in line. The same button 1 becomes a player command, Space,
    // the options screen's Enter and finally a pressed Enter.
    InCategory = true;  // the options screen hands Enter to its page
    frm_main->fr_options->show();
    desktop->MpcRunning = true;
    desktop->BrowserRunning = true;

    EXPECT_EQ(Pad(1), QStringList{"mpc 889"});  // xinput button 1
    EXPECT_EQ(PadTargetWindow, MpcWindow);
    desktop->MpcRunning = false;
    EXPECT_EQ(Pad(1), QStringList{"press Space"});
    EXPECT_EQ(PadTargetWindow, BrowserWindow);
    desktop->BrowserRunning = false;
    // The options screen (its Media page standing by) takes Enter as a key of its own.
    EXPECT_EQ(Pad(1), QStringList{});
    // The expected lines are empty because no recording page is installed here. The recorded key
    // is the evidence that the options screen's table took the press; on the plain screens Enter
    // would have shown as "press Enter" and left LastPadKey unchanged.
    EXPECT_EQ(LastPadKey, VK_RETURN);
    // With no program as target, the handle must go back to NoWindow and not keep the browser's
    // from the event before.
    EXPECT_EQ(PadTargetWindow, NoWindow);
    frm_main->fr_options->hide();
    EXPECT_EQ(Pad(17), QStringList{"press PageDown"});  // the combinations
    EXPECT_EQ(Pad(1), QStringList{"press Enter"});      // the single presses
}

// --- MPC-HC ---------------------------------------------------------------------------

class MpcTable : public GamepadTest, public ::testing::WithParamInterface<ButtonCase> {
protected:
    void SetUp() override {
        // The base must run first, because it creates the desktop whose flag is set next.
        GamepadTest::SetUp();
        desktop->MpcRunning = true;
    }
};

// Compares with Expected as it stands, without the "%" markers of ButtonTable, since no row here
// expects a mode switch.
TEST_P(MpcTable, CommandIdsThroughTheWebInterface) {
    const ButtonCase& c = GetParam();
    Controller(c.Controller);
    QStringList seen;
    for (const PadEvent& event : c.Events) seen << Pad(event.Held, event.AfterMs);
    EXPECT_EQ(seen, c.Expected);
}

// Under Wine the ids go to MPC-HC's web interface.
const std::vector<ButtonCase> MpcCases{
    ButtonCase{"DirectStats", "direct", {{18}}, {"mpc 32784", "log Sending stats command"}},
    ButtonCase{"XInputStats", "xinput", {{17}}, {"mpc 32784", "log Sending stats command"}},
    ButtonCase{"Direct905", "direct", {{40}}, {"mpc 905"}},
    ButtonCase{"XInput905", "xinput", {{40}}, {"mpc 905"}},
    ButtonCase{"Direct906", "direct", {{34}}, {"mpc 906"}},
    ButtonCase{"XInput906", "xinput", {{33}}, {"mpc 906"}},
    ButtonCase{"Direct953", "direct", {{1}}, {"mpc 953"}},
    ButtonCase{"XInput953", "xinput", {{4}}, {"mpc 953"}},
    ButtonCase{"Direct889", "direct", {{2}}, {"mpc 889"}},
    ButtonCase{"XInput889", "xinput", {{1}}, {"mpc 889"}},
    ButtonCase{"Direct952", "direct", {{4}}, {"mpc 952"}},
    ButtonCase{"XInput952", "xinput", {{2}}, {"mpc 952"}},
    ButtonCase{"Direct816", "direct", {{1024}}, {"mpc 816"}},
    ButtonCase{"XInput816", "xinput", {{256}}, {"mpc 816"}},
    ButtonCase{"DirectButton9Nothing", "direct", {{256}}, {}},
    ButtonCase{"Button4ToMemo", "direct", {{8}}, {"memo btn4"}},
    ButtonCase{"XInputButton11ToMemoNotQuit", "xinput", {{1024}}, {"memo btn11"}},
    ButtonCase{"XInputButton12ToMemo", "xinput", {{2048}}, {"memo btn12"}},
    ButtonCase{"NoRefreshRateWhilePlaying", "xinput", {{136}}, {}},
    ButtonCase{"Debounced", "xinput", {{1}, {1, 50}}, {"mpc 889"}}};

// The rows also pin what a running player must suppress. 136, which sets 60 Hz on our own screens,
// gives nothing, and button 11 of an xinput pad goes to the memo although it quits elsewhere. The
// same list is used again for korlumax-player, so a row added to it has to hold for both players.
INSTANTIATE_TEST_SUITE_P(Table, MpcTable, ::testing::ValuesIn(MpcCases), CaseName());

// korlumax-player takes the same ids at its window, with resume off (no web
// interface to reach).
class OwnPlayerTable : public GamepadTest, public ::testing::WithParamInterface<ButtonCase> {
protected:
    void SetUp() override {
        GamepadTest::SetUp();
        // Must follow the base's SetUp, which points the service at the fake server. Nothing
        // answers at the new address, so a command sent to the web interface by mistake would show
        // as a logged error instead of passing unnoticed.
        home.WriteServices({{"player_status", "http://127.0.0.1:1"}});
        desktop->OwnPlayerRunning = true;
    }
};

TEST_P(OwnPlayerTable, CommandIdsAsClientMessagesToItsWindow) {
    const ButtonCase& c = GetParam();
    Controller(c.Controller);
    QStringList seen;
    for (const PadEvent& event : c.Events) seen << Pad(event.Held, event.AfterMs);
    QStringList expected;
    // Only a prefix at the start of a line is swapped: "mpc 889" becomes "player 889", while memo
    // and log lines stay as they are. The loop takes each line by value because replace() changes
    // the string it is called on.
    for (QString line : c.Expected) expected << line.replace(QRegularExpression("^mpc "), "player ");
    EXPECT_EQ(seen, expected);
    // Holds for rows without a command too: the player is the target even when the button means
    // nothing to it.
    EXPECT_EQ(PadTargetWindow, OwnPlayerWindow);
}

INSTANTIATE_TEST_SUITE_P(Table, OwnPlayerTable, ::testing::ValuesIn(MpcCases), CaseName());

TEST_F(GamepadTest, MpcCommandIsAFormPostToTheCommandPage) {
    desktop->MpcRunning = true;
    // Calls the handler directly, since Pad() would collect and clear the requests before they can
    // be examined here.
    frm_main->joystickButtonDown(nullptr, 40);
    const auto requests = server.Requests();
    // A fatal check, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Path, "/command.html");
    EXPECT_EQ(requests[0].Body, "wm_command=905");
    EXPECT_EQ(requests[0].Headers.value("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(GamepadTest, APlayerWithoutTheWebInterfaceLogsOncePerEvent) {
    desktop->MpcRunning = true;
    server.Route("/command.html", TFakeReply{404, "not found", "text/plain"});
    // The 404 reply comes from a server that did receive the request, so the command line is there
    // along with the error. In the next step nothing listens, and the error stands alone.
    EXPECT_EQ(Pad(1), (QStringList{"mpc 889", "log Error sending command to MPC-HC!"}));
    // Nothing listens at all.
    home.WriteServices({{"player_status", "http://127.0.0.1:1"}});
    EXPECT_EQ(Pad(40), QStringList{"log Error sending command to MPC-HC!"});
    // Gives the hat a recorded key; without one it would send no command and so nothing could
    // fail.
    LastPadKey = VK_UP;
    EXPECT_EQ(Hat(90), QStringList{"log Error sending command to MPC-HC!"});
}

TEST_F(GamepadTest, PlayerHatWaitsForARecordedKeyThenSendsCommands) {
    desktop->MpcRunning = true;
    EXPECT_EQ(Hat(90), QStringList{});
    // The latch is set even though no command went out. The hat therefore has to be released
    // before the next direction can count, which the following line does.
    EXPECT_TRUE(PadPovLock);  // latched all the same
    EXPECT_EQ(Hat(PovCentred), QStringList{});
    // A key recorded on our own screens, before the player started.
    desktop->MpcRunning = false;
    // Presses Up on our own screens, which records VK_UP. The key survives the change of target,
    // so the hat works as soon as the player is back.
    EXPECT_EQ(Hat(0), QStringList{"press Up"});
    EXPECT_EQ(Hat(PovCentred), QStringList{});
    desktop->MpcRunning = true;
    const std::pair<double, const char*> commands[] = {{90, "mpc 900"}, {270, "mpc 899"}, {0, "mpc 954"}, {180, "mpc 955"}};
    for (const auto& [degrees, command] : commands) {
        EXPECT_EQ(Hat(degrees), QStringList{command}) << degrees;
        // Repeating the same direction without centring must not send the command again, although
        // the pad reports a held hat more than once.
        EXPECT_EQ(Hat(degrees), QStringList{}) << "latched";
        EXPECT_EQ(Hat(PovCentred), QStringList{});
    }
    EXPECT_EQ(Hat(45), QStringList{});
    // 45 degrees is none of the four directions, so it sends nothing and leaves the latch open. A
    // true direction could follow at once.
    EXPECT_FALSE(PadPovLock);  // a diagonal does not act
    EXPECT_EQ(PadTargetWindow, MpcWindow);
}

TEST_F(GamepadTest, OwnPlayerHatSendsCommandsToItsWindowAndAFailureIsLogged) {
    home.WriteServices({{"player_status", "http://127.0.0.1:1"}});
    desktop->OwnPlayerRunning = true;
    LastPadKey = VK_UP;
    EXPECT_EQ(Hat(90), QStringList{"player 900"});
    EXPECT_EQ(Hat(PovCentred), QStringList{});
    EXPECT_EQ(Hat(270), QStringList{"player 899"});
    desktop->CommandsFail = true;
    // The hat was left at 270 and is still latched, yet the button gets through: the two guards
    // are independent. The refused command leaves no "player" line, just the error.
    EXPECT_EQ(Pad(1), QStringList{"log Error sending command to MPC-HC!"});
}

// --- Web browsers ------------------------------------------------------------------

class BrowserTable : public GamepadTest, public ::testing::WithParamInterface<ButtonCase> {
protected:
    void SetUp() override {
        GamepadTest::SetUp();
        // Only the browser runs, so a button without a meaning for it must do nothing rather than
        // fall through to our own screens.
        desktop->BrowserRunning = true;
    }
};

TEST_P(BrowserTable, KeysAndCloseRequests) {
    const ButtonCase& c = GetParam();
    Controller(c.Controller);
    QStringList seen;
    for (const PadEvent& event : c.Events) seen << Pad(event.Held, event.AfterMs);
    EXPECT_EQ(seen, c.Expected);
}

// Contrasts with the tables for our own screens: 1024 closes the browser's window on a direct pad
// and does nothing on an xinput one, but quits the program on both when no browser runs. The last
// row sends 24 and 40, which would be Page Up and a library refresh there.
INSTANTIATE_TEST_SUITE_P(Table, BrowserTable,
                         ::testing::Values(ButtonCase{"Direct1C", "direct", {{1}}, {"press C"}},
                                           ButtonCase{"XInput3C", "xinput", {{4}}, {"press C"}},
                                           ButtonCase{"Direct2Space", "direct", {{2}}, {"press Space"}},
                                           ButtonCase{"XInput1Space", "xinput", {{1}}, {"press Space"}},
                                           ButtonCase{"Direct3Nothing", "direct", {{4}}, {}},
                                           ButtonCase{"XInput2Nothing", "xinput", {{2}}, {}},
                                           ButtonCase{"Button4F", "xinput", {{8}}, {"press F"}},
                                           ButtonCase{"DirectButton11Closes", "direct", {{1024}}, {"close 202"}},
                                           ButtonCase{"XInputButton9Closes", "xinput", {{256}}, {"close 202"}},
                                           ButtonCase{"XInputButton11DoesNotQuit", "xinput", {{1024}}, {}},
                                           ButtonCase{"CombinationsDoNotReachOurScreens", "direct", {{24}, {40}}, {}}),
                         CaseName());

TEST_F(GamepadTest, BrowserHatGivesArrowsOnceAKeyIsRecorded) {
    desktop->BrowserRunning = true;
    EXPECT_EQ(Hat(270), QStringList{});
    EXPECT_EQ(Hat(PovCentred), QStringList{});
    // Any key other than 0 will do. 'P' is no arrow, so the check at the end can tell whether one
    // of the four arrows has replaced it.
    LastPadKey = 'P';
    const std::pair<double, const char*> arrows[] = {{270, "press Left"}, {90, "press Right"}, {0, "press Up"}, {180, "press Down"}};
    for (const auto& [degrees, arrow] : arrows) {
        EXPECT_EQ(Hat(degrees), QStringList{arrow});
        EXPECT_EQ(Hat(PovCentred), QStringList{});
    }
    EXPECT_EQ(LastPadKey, 'P');  // the browser's arrows are not recorded
}

// --- The direction hat on our own screens -------------------------------------------

TEST_F(GamepadTest, HatGivesOneArrowPerPressAndRecordsIt) {
    // Each round is press, repeat, release. The repeat shows that a held hat gives no second
    // arrow, and the release gets the latch ready for the next direction.
    const std::pair<double, TKey> arrows[] = {{0, VK_UP}, {90, VK_RIGHT}, {180, VK_DOWN}, {270, VK_LEFT}};
    for (const auto& [degrees, arrow] : arrows) {
        EXPECT_EQ(Hat(degrees), QStringList{"press " + KeyName(arrow)});
        EXPECT_EQ(LastPadKey, arrow);
        EXPECT_EQ(Hat(degrees), QStringList{});
        EXPECT_EQ(Hat(PovCentred), QStringList{});
    }
}

// Traces one latch through eight readings. Up acts and latches; 90, 135 and 90 again are
// swallowed; 315 exceeds 270 and opens the latch without acting, so the next 90 gives Right. After
// centring, 45 neither acts nor latches, and 180 acts at once.
TEST_F(GamepadTest, HatLatchHoldsUntilTheHatLeavesTheFourDirections) {
    EXPECT_EQ(Hat(0), QStringList{"press Up"});
    EXPECT_EQ(Hat(90), QStringList{});   // not back in the centre
    EXPECT_EQ(Hat(135), QStringList{});  // a diagonal below 270 keeps the latch
    EXPECT_EQ(Hat(90), QStringList{});
    EXPECT_EQ(Hat(315), QStringList{});  // any value above 270 lets it go
    EXPECT_EQ(Hat(90), QStringList{"press Right"});
    EXPECT_EQ(Hat(PovCentred), QStringList{});
    EXPECT_EQ(Hat(45), QStringList{});  // a diagonal alone never acts nor latches
    EXPECT_FALSE(PadPovLock);
    EXPECT_EQ(Hat(180), QStringList{"press Down"});
}

// --- The options screen ------------------------------------------------------------

// A page of the options screen that records the keys and browser entries it gets.
class RecordingPage : public TOptionPage {
public:
    RecordingPage(const QString& name, QWidget* parent, TJournal& journal) : TOptionPage(parent), journal_(journal) {
        setObjectName(name);
        hide();
    }
    void CreateFrame() override { show(); }
    void Activate() override {}
    void MediaKeyDown(TKey Key) override { journal_.push_back("page " + KeyName(Key)); }
    void SetOptionColor() override {}
    void BrowserAddItem() override {
        // Writes down the entry that is current at the moment of the call, so the tests can see
        // that it is still selected when the page is asked to add it. With no browser or no
        // current entry the name is empty, which shows as "page adds " and not as a crash.
        journal_.push_back("page adds " + (OptionsBrowser && OptionsBrowser->currentItem()
                                               ? OptionsBrowser->currentItem()->text()
                                               : QString()));
    }

private:
    TJournal& journal_;
};

// One press with the three states that steer it: browser shown, folder list being edited, and
// focus inside a page. The press is a single event, so there is no time to give.
struct OptionsCase {
    const char* Name;
    const char* Controller;
    quint32 Held;
    bool Browser;   // the browser shows (else it is there, hidden)
    bool Editing;   // a folder list is being edited
    bool InPage;    // InCategory: keys go to the page
    QStringList Expected;  // besides the lines of GamepadTest: "browser lists X", "browser hides",
                           // "options close", "last X" (LastPadKey afterwards)
};
void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.Name; }

class OptionsTable : public GamepadTest, public ::testing::WithParamInterface<OptionsCase> {
protected:
    void SetUp() override {
        GamepadTest::SetUp();
        // Replaces the options screen that the main window made, so that its five pages can be
        // recorders. The old one is deleted before the pointer is overwritten; the new one is a
        // child of the main window and goes with it.
        delete frm_main->fr_options;
        options = new Tfr_options(frm_main);
        frm_main->fr_options = options;
        TOptionPage** pageSlots[] = {&options->fr_optionsMedia, &options->fr_optionsTV, &options->fr_optionsMovie,
                                 &options->fr_optionsGamepad, &options->fr_optionsOther};
        const char* names[] = {"fr_optionsMedia", "fr_optionsTV", "fr_optionsMovie", "fr_optionsGamepad",
                               "fr_optionsOther"};
        // The pages are put into their slots before CreateOptions runs, and they belong to the
        // options screen as children.
        for (int i = 0; i < 5; ++i) *pageSlots[i] = new RecordingPage(names[i], options, journal);
        options->CreateOptions();
        CurrentCategory = 0;
        options->show();
        // Two folders, so that "Films" has to be found in the listing and opening it is a visible
        // change of path. A failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(QDir(folders.path()).mkpath("Films"));
        ASSERT_TRUE(QDir(folders.path()).mkpath("Shows"));
    }
    void TearDown() override {
        // A global that would otherwise keep the path of a temporary folder which is removed
        // together with this fixture.
        BrowserPath.clear();
        GamepadTest::TearDown();
    }

    // The browser as the Media page leaves it: on the folder "Films" of a
    // listing, shown or hidden.
    void MakeBrowser(bool visible) {
        options->CreateBrowser(1072, 70, 480, options->fr_optionsMedia);
        options->FillBrowser(folders.path());
        // Searches for the row by its text, since the listing's order and any further entries are
        // not this test's concern.
        for (int row = 0; row < OptionsBrowser->count(); ++row) {
            if (OptionsBrowser->item(row)->text() == "Films") OptionsBrowser->setCurrentRow(row);
        }
        // Comes last, so that the hidden browser has the same contents and current entry as the
        // shown one. A press that does nothing is then explained by its being hidden and not by
        // its being empty.
        OptionsBrowser->setHidden(!visible);
    }

    Tfr_options* options = nullptr;
    QTemporaryDir folders;
};

TEST_P(OptionsTable, KeysOfTheOptionsScreen) {
    const OptionsCase& c = GetParam();
    Controller(c.Controller);
    MakeBrowser(c.Browser);
    FolderEditing = c.Editing;
    InCategory = c.InPage;
    // The path before the press. FillBrowser has already set one, so only a difference tells that
    // a folder was opened.
    const QString path = BrowserPath;
    // What the press recorded comes first and the changes of state follow in a fixed order: list,
    // hide, close, last key. Expected has to keep to that order.
    QStringList seen = Pad(c.Held);
    if (BrowserPath != path) seen << "browser lists " + QFileInfo(BrowserPath).fileName();
    // Reported only where the browser was visible to begin with; otherwise each row with a hidden
    // browser would claim to have hidden it.
    if (c.Browser && !options->BrowserVisible()) seen << "browser hides";
    if (options->isHidden()) seen << "options close";
    // GamepadTest::SetUp sets LastPadKey to 0, so a value here was recorded by this very press.
    if (LastPadKey != 0) seen << "last " + KeyName(LastPadKey);
    EXPECT_EQ(seen, c.Expected);
}

// The rows show which state wins. Back hides a visible browser first, even while editing inside a
// page; without it the page gets 'B' when a list is edited or the focus is in the page, and
// otherwise the screen closes. Enter is ignored while editing unless the browser is visible. In
// the category column 'D' is recorded but reaches no page, hence "last D" alone. 18 is 'A' on a
// direct pad and 'D' on an xinput one.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionsTable,
    ::testing::Values(
        // 'A' adds the browser's entry.
        OptionsCase{"XInputAddInBrowser", "xinput", 17, true, false, true, {"page adds Films", "browser hides", "last A"}},
        OptionsCase{"DirectAddInBrowser", "direct", 18, true, false, true, {"page adds Films", "browser hides", "last A"}},
        OptionsCase{"XInputAddWithoutBrowserDoesNothing", "xinput", 17, false, false, true, {}},
        OptionsCase{"DirectAddWithoutBrowserDoesNothing", "direct", 18, false, false, true, {}},
        // 'D' to the page while a folder list is edited, else to the screen.
        OptionsCase{"DirectDWhileEditing", "direct", 20, false, true, false, {"page D", "last D"}},
        OptionsCase{"XInputDWhileEditing", "xinput", 18, false, true, false, {"page D", "last D"}},
        OptionsCase{"XInputDToTheScreenWhichHandsItToThePage", "xinput", 18, false, false, true, {"page D", "last D"}},
        OptionsCase{"XInputDInTheCategoryColumn", "xinput", 18, false, false, false, {"last D"}},
        OptionsCase{"Button4E", "direct", 8, false, false, true, {"page E", "last E"}},
        OptionsCase{"XInputButton11Quits", "xinput", 1024, false, false, true, {"terminate"}},
        OptionsCase{"DirectButton11Quits", "direct", 1024, false, true, true, {"terminate"}},
        // Enter.
        OptionsCase{"XInputEnterOpensBrowserFolder", "xinput", 1, true, false, true, {"browser lists Films", "last Enter"}},
        OptionsCase{"DirectEnterOpensBrowserFolder", "direct", 2, true, true, true, {"browser lists Films", "last Enter"}},
        OptionsCase{"XInputEnterToThePage", "xinput", 1, false, false, true, {"page Enter", "last Enter"}},
        OptionsCase{"EnterWhileEditingDoesNothing", "xinput", 1, false, true, true, {}},
        // Back, Home and Options step back.
        OptionsCase{"XInputBackHidesBrowser", "xinput", 2, true, true, true, {"browser hides", "last B"}},
        OptionsCase{"DirectBackWhileEditing", "direct", 4, false, true, false, {"page B", "last B"}},
        OptionsCase{"XInputHomeClosesOptions", "xinput", 64, false, false, false, {"options close", "last B"}},
        OptionsCase{"XInputOptionsClosesOptions", "xinput", 128, false, false, false, {"options close", "last B"}},
        OptionsCase{"DirectHomeWhileEditing", "direct", 8192, false, true, false, {"page B", "last B"}},
        OptionsCase{"DirectOptionsClosesOptions", "direct", 512, false, false, false, {"options close", "last B"}},
        OptionsCase{"DirectOptionsInPage", "direct", 512, false, false, true, {"page B", "last B"}},
        // Nothing else.
        OptionsCase{"XInput3Nothing", "xinput", 4, false, false, true, {}},
        OptionsCase{"Direct1Nothing", "direct", 1, false, false, true, {}},
        OptionsCase{"CombinationsDoNotApply", "xinput", 24, false, false, true, {}},
        OptionsCase{"RefreshRateDoesNotApply", "xinput", 136, false, false, true, {}}),
    CaseName());

// --- The refresh rate -------------------------------------------------------------

TEST_F(GamepadTest, RefreshRateFailuresAreLogged) {
    // Two ways to fail: a query that ends with an error, and one that succeeds but lists no
    // connected output. In neither case may a mode switch be launched, so no "launch" line is
    // expected between the query and the log.
    queryExitCode = 1;  // xrandr could not ask the X server
    EXPECT_EQ(Pad(136), (QStringList{"run xrandr --query", "log setting 60hz",
                                     "log Could not set the display to 60 Hz with xrandr"}));
    queryExitCode = 0;
    queryOutput = "Screen 0: minimum 320 x 200, current 1920 x 1080, maximum 16384 x 16384\n"
                  "HDMI-1 disconnected (normal left inverted right x axis y axis)\n";
    // 129 is 128 + 1, buttons 8 and 1 of an xinput pad, so the message has to name 25 Hz: the rate
    // in it follows the request and is not fixed.
    EXPECT_EQ(Pad(129), (QStringList{"run xrandr --query", "log setting 25hz",
                                     "log Could not set the display to 25 Hz with xrandr"}));
}

struct OutputCase {
    const char* Name;
    const char* Query;
    const char* Output;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.Name; }

// Needs no fixture, because PrimaryOutputOf works on text alone and runs no program.
class PrimaryOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(PrimaryOutput, ReadFromTheQuery) {
    EXPECT_EQ(PrimaryOutputOf(GetParam().Query), GetParam().Output);
}

// The rows give the order of preference: the primary output, then the first with a size and
// position, then one that is merely connected, then an empty string. In the second row eDP-1 is
// connected but has no geometry, so DP-2 wins although it is listed later. The Xvfb row has an
// output called "screen" below the heading "Screen 0", and the heading must not be taken for an
// output.
INSTANTIATE_TEST_SUITE_P(
    Table, PrimaryOutput,
    ::testing::Values(
        OutputCase{"ThePrimaryOne", XrandrQuery, "HDMI-1"},
        OutputCase{"FirstShowingAPictureWithoutPrimary",
                   "Screen 0: minimum 8 x 8, current 1920 x 1080, maximum 32767 x 32767\n"
                   "eDP-1 connected (normal left inverted right x axis y axis)\n"
                   "   1920x1080     60.00 +\n"
                   "DP-2 connected 1920x1080+0+0 (normal left inverted right x axis y axis) 527mm x 296mm\n"
                   "   1920x1080     60.00*+\n",
                   "DP-2"},
        OutputCase{"XvfbScreen",
                   "Screen 0: minimum 1 x 1, current 1920 x 1080, maximum 1920 x 1080\n"
                   "screen connected 1920x1080+0+0 0mm x 0mm\n"
                   "   1920x1080      0.00*\n",
                   "screen"},
        OutputCase{"ConnectedButDark",
                   "Screen 0: minimum 8 x 8, current 1920 x 1080, maximum 32767 x 32767\n"
                   "VGA-1 disconnected (normal left inverted right x axis y axis)\n"
                   "HDMI-3 connected (normal left inverted right x axis y axis)\n",
                   "HDMI-3"},
        OutputCase{"NothingConnected",
                   "Screen 0: minimum 8 x 8, current 1920 x 1080, maximum 32767 x 32767\n"
                   "HDMI-1 disconnected (normal left inverted right x axis y axis)\n",
                   ""},
        OutputCase{"EmptyText", "", ""}),
    CaseName());

TEST(ProgramOutput, IsReadAndAHungProgramIsStopped) {
    QByteArray output;
    // A program's own exit code is passed through, even when it is not 0, and its output is still
    // delivered.
    EXPECT_EQ(ExecuteProgramOutput("sh", {"-c", "printf 'a b\\n'; exit 3"}, output), 3);
    EXPECT_EQ(output, "a b\n");
    QElapsedTimer timer;
    timer.start();
    // The limit of 200 ms ends a program that would run for 30 seconds. The bound of 10 seconds
    // below is loose enough for a slow machine and still proves that the program was not waited
    // for.
    EXPECT_EQ(ExecuteProgramOutput("sleep", {"30"}, output, 200), -1);
    EXPECT_LT(timer.elapsed(), 10000);
    // An empty program name gives the same -1 as a stopped program, so callers cannot tell the two
    // apart by the code.
    EXPECT_EQ(ExecuteProgramOutput("", {}, output), -1);
}

// --- Real X servers -----------------------------------------------------------------

// The events of the given kinds that reached the connection: read
// until `expected` are there (a generous bound only ends a stuck run), then
// once more after a round trip to the server, which brings any others the
// program sent (it syncs after sending): a test sees those it did not expect.
std::vector<XEvent> EventsOf(Display* display, const std::vector<int>& types, size_t expected) {
    std::vector<XEvent> events;
    const auto take = [&] {
        // The round trip makes sure that what the server has already sent for this connection is
        // in the queue before it is counted. The False argument keeps the queued events; True
        // would throw them away.
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // Events of other kinds are taken off the queue and dropped. A later call on the same
            // connection cannot get them back, so a test has to name every kind it cares about at
            // once.
            if (std::find(types.begin(), types.end(), event.type) != types.end()) events.push_back(event);
        }
    };
    QElapsedTimer timer;
    timer.start();
    // With `expected` at 0 the loop is skipped and the single take() below does the looking, which
    // is how a test asks for proof that nothing came.
    while (events.size() < expected && timer.elapsed() < 60000) {
        take();
        if (events.size() < expected) QThread::msleep(5);
    }
    take();
    return events;
}

class RealXServer : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DISPLAY();
        // The private server keeps the test away from the desktop of whoever runs it, where a real
        // key press or close request would land in other programs.
        if (!server.Start()) SKIP_OUTSIDE_CI("cannot start an X server of the test's own");
        x = std::make_unique<TDisplay>(server.Display());
        ASSERT_TRUE(x->get());
        Tfr_options::LoadOptions();  // a fresh store: an X-Input pad
    }
    void TearDown() override {
        // The connection is closed here, while the server member is still alive; the server itself
        // ends later, when the fixture is destroyed.
        x.reset();
        SetWindowBackend(nullptr);
        SetKeyInputBackend(nullptr);
        SetProcessSearchHook({});
        SetPadTickSource({});
    }
    Window MakeWindow(long eventMask) {
        Display* d = x->get();
        const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(d, window, eventMask);
        XMapWindow(d, window);
        // Waits until the server has dealt with the window. The backends are given the display's
        // name and not this connection, so without the round trip they could look for a window
        // that does not exist yet.
        XSync(d, False);
        return window;
    }

    TempAppFolder home;
    TPrivateXServer server;
    std::unique_ptr<TDisplay> x;
};

// Button 1 of an X-Input pad on our own screens is a real Enter: through XTest
// it reaches the window that has the focus.
TEST_F(RealXServer, PadButtonIsARealKeyPressForTheFocusedWindow) {
    Display* d = x->get();
    const Window window = MakeWindow(KeyPressMask | KeyReleaseMask);
    // X refuses the focus to a window that is not viewable. MakeWindow has already mapped it and
    // waited, and no window manager on this server delays the mapping.
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XSync(d, False);
    SetKeyInputBackend(MakeXTestKeyInputBackend(server.Display()));
    SetWindowBackend(MakeX11WindowBackend(server.Display()));  // neither MPC-HC nor a browser there
    // Keeps browsers that happen to run on the test machine from becoming the target of the
    // button.
    SetProcessSearchHook([](const QString&) -> qint64 { return 0; });
    qint64 clock = 0;
    SetPadTickSource([&clock] { return clock; });
    // The lock and latch are globals; a test that ran before may have left them set, and the press
    // below would then be dropped.
    ResetPadLocks();

    GamepadButtonDown(nullptr, 1);
    clock += 300;
    PressKey('B');
    // Two keys, each with a press and a release, make four events. Both kinds are asked for in one
    // call, as the order between them is part of the check.
    const auto events = EventsOf(d, {KeyPress, KeyRelease}, 4);
    QStringList seen;
    // Copies the event because XLookupKeysym wants a pointer it may write through.
    for (XEvent event : events) {
        // Index 0 is the symbol without Shift, so the key 'B' reads back as "b". This also shows
        // that the letter was sent without a modifier.
        const KeySym keysym = XLookupKeysym(&event.xkey, 0);
        seen << QString("%1 %2 %3")
                    .arg(event.type == KeyPress ? "down" : "up")
                    .arg(QString::fromLatin1(XKeysymToString(keysym)))
                    .arg(event.xkey.window == window ? "window" : "elsewhere");
    }
    EXPECT_EQ(seen, (QStringList{"down Return window", "up Return window", "down b window", "up b window"}));
}

TEST(KeyInput, WithoutAnXServerNothingIsSent) {
    // These two calls have nothing to compare. The test holds when they return without a crash or
    // an endless wait, for an empty display name as well as for one that cannot be opened.
    MakeXTestKeyInputBackend(QString())->SendKey(VK_RETURN, true);
    MakeXTestKeyInputBackend(":9999")->SendKey(VK_RETURN, true);  // a server that is not there
    EXPECT_EQ(VirtualKeyToKeysym(VK_PRIOR), unsigned(XK_Prior));
    // Letters map to the lower-case symbol, the one a key gives without Shift.
    EXPECT_EQ(VirtualKeyToKeysym('C'), unsigned(XK_c));
    EXPECT_EQ(VirtualKeyToKeysym('7'), unsigned(XK_7));
    EXPECT_EQ(VirtualKeyToKeysym(VK_F4), unsigned(XK_F4));
    // A key without a counterpart yields 0, which is NoSymbol in X and names no key.
    EXPECT_EQ(VirtualKeyToKeysym(VK_VOLUME_UP), 0u);
}

// Every key the pad presses reaches the X server as the key it names.
struct KeysymCase {
    const char* Name;
    TKey Key;
    unsigned long Keysym;
};
void PrintTo(const KeysymCase& c, std::ostream* os) { *os << c.Name; }
class PadKeysyms : public ::testing::TestWithParam<KeysymCase> {};

TEST_P(PadKeysyms, KeyBecomesItsKeysym) { EXPECT_EQ(VirtualKeyToKeysym(GetParam().Key), GetParam().Keysym); }

INSTANTIATE_TEST_SUITE_P(
    Table, PadKeysyms,
    ::testing::Values(KeysymCase{"Enter", VK_RETURN, XK_Return}, KeysymCase{"Space", VK_SPACE, XK_space},
                      KeysymCase{"PageUp", VK_PRIOR, XK_Prior}, KeysymCase{"PageDown", VK_NEXT, XK_Next},
                      KeysymCase{"Home", VK_HOME, XK_Home}, KeysymCase{"End", VK_END, XK_End},
                      KeysymCase{"Left", VK_LEFT, XK_Left}, KeysymCase{"Up", VK_UP, XK_Up},
                      KeysymCase{"Right", VK_RIGHT, XK_Right}, KeysymCase{"Down", VK_DOWN, XK_Down},
                      KeysymCase{"B", 'B', XK_b}, KeysymCase{"C", 'C', XK_c}, KeysymCase{"F", 'F', XK_f}),
    CaseName());

// Without a window manager the browser's window is asked itself, and only
// when it takes WM_DELETE_WINDOW; nothing is ever killed.
TEST_F(RealXServer, CloseRequestWithoutWindowManagerIsWmDeleteWindow) {
    Display* d = x->get();
    // NoEventMask is enough to receive the request: X delivers an event sent with an empty mask to
    // the client that created the window, and that is this connection.
    const Window polite = MakeWindow(NoEventMask);
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    // Announces that this window understands the close message. The second window is left without
    // the announcement, and that is the one difference between them.
    XSetWMProtocols(d, polite, &deleteWindow, 1);
    const Window plain = MakeWindow(NoEventMask);
    XSync(d, False);
    SetWindowBackend(MakeX11WindowBackend(server.Display()));

    AskWindowToClose(polite);
    AskWindowToClose(plain);
    AskWindowToClose(NoWindow);
    // Waits for one message and then looks once more, so a message to the plain window would raise
    // the count to two and fail the check below.
    const auto messages = EventsOf(d, {ClientMessage}, 1);
    ASSERT_EQ(messages.size(), 1u);
    const XClientMessageEvent& m = messages[0].xclient;
    EXPECT_EQ(m.window, polite);
    EXPECT_EQ(m.message_type, XInternAtom(d, "WM_PROTOCOLS", False));
    // WM_PROTOCOLS is the envelope; which protocol is meant stands in the first data field.
    EXPECT_EQ(Atom(m.data.l[0]), deleteWindow);
    XWindowAttributes attributes;
    EXPECT_TRUE(XGetWindowAttributes(d, plain, &attributes));  // still there
}

// A window manager that supports _NET_CLOSE_WINDOW is asked on the user's behalf.
TEST_F(RealXServer, CloseRequestGoesToTheWindowManager) {
    Display* d = x->get();
    const Window root = DefaultRootWindow(d);
    const Window browser = MakeWindow(NoEventMask);
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, browser, &deleteWindow, 1);
    // Plays the part of a window manager. By the EWMH convention both the root window and a small
    // helper window carry the same property pointing at the helper, which is how a program tells a
    // running manager from a leftover entry. Both properties are needed for the check to succeed.
    const Window check = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom checkAtom = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(d, root, checkAtom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    XChangeProperty(d, check, checkAtom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    const Atom closeWindow = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    // The list of supported features holds this one entry, so the close request has to be chosen
    // because it is announced here. The browser window takes WM_DELETE_WINDOW as well, and the
    // direct way must still not be used.
    XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&closeWindow), 1);
    // Requests to a window manager are sent to the root window, and selecting these masks there is
    // what brings them to this connection. X lets one client at a time select the redirect mask,
    // which is possible because the private server has no other manager.
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);

    // The pad's close button while the browser runs.
    SetWindowBackend(MakeX11WindowBackend(server.Display()));
    SetProcessSearchHook([](const QString& exe) -> qint64 { return SameExecutableName(exe, "brave") ? 4242 : 0; });
    // Must be an unsigned long, because Xlib reads properties of format 32 as an array of long,
    // whatever the size of long on the machine. An int would be read past its end where long is
    // wider. The value equals the id returned by the process search, which links the window to the
    // browser.
    const unsigned long pid = 4242;
    XChangeProperty(d, browser, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // The client list is normally kept by the window manager. The test has to write it itself, so
    // that the browser's window is listed among the top-level ones.
    XChangeProperty(d, root, XInternAtom(d, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&browser), 1);
    XSync(d, False);
    // Time may stand still here, as a single press is sent and the locks have just been cleared.
    SetPadTickSource([] { return qint64(0); });
    ResetPadLocks();
    GamepadButtonDown(nullptr, 256);  // X-Input button 9
    EXPECT_EQ(PadTargetWindow, browser);

    const auto messages = EventsOf(d, {ClientMessage}, 1);
    ASSERT_EQ(messages.size(), 1u);
    const XClientMessageEvent& m = messages[0].xclient;
    EXPECT_EQ(m.message_type, closeWindow);
    // The message arrives through the root window but names the browser as its subject, so the
    // manager knows which window to close.
    EXPECT_EQ(m.window, browser);
    EXPECT_EQ(m.data.l[1], 2);  // on the user's behalf
}

// korlumax-player's window (class "MediaPlayerClassicW") gets the pad's
// command ids as client messages of its own type; a window of MPC-HC under
// Wine (named after its executable) gets none, its ids go to the web interface.
TEST_F(RealXServer, PadCommandIsAClientMessageToOurPlayersWindow) {
    Display* d = x->get();
    const Window wine = MakeWindow(NoEventMask);
    // The fields are the instance name and then the class name. The casts are needed because the
    // struct has plain char pointers; XSetClassHint only reads them.
    XClassHint wineClass{const_cast<char*>("mpc-hc64.exe"), const_cast<char*>("mpc-hc64.exe")};
    XSetClassHint(d, wine, &wineClass);
    XSync(d, False);
    SetWindowBackend(MakeX11WindowBackend(server.Display()));
    home.WriteServices({{"player_status", "http://127.0.0.1:1"}});  // no web interface answers
    qint64 clock = 0;
    SetPadTickSource([&clock] { return clock; });
    ResetPadLocks();
    GamepadButtonDown(nullptr, 1);  // X-Input button 1: play/pause
    // The Wine window is the target although it cannot take client messages. Being the target and
    // the way a command travels are decided separately, and TakesPlayerCommands settles the
    // second.
    EXPECT_EQ(PadTargetWindow, wine);
    EXPECT_FALSE(TakesPlayerCommands(wine));
    EXPECT_TRUE(EventsOf(d, {ClientMessage}, 0).empty());

    // The Wine window stays up, so from here on both players are present and the press has to
    // reach korlumax-player's window.
    const Window player = MakeWindow(NoEventMask);
    XClassHint playerClass{const_cast<char*>("korlumax-player"), const_cast<char*>("MediaPlayerClassicW")};
    XSetClassHint(d, player, &playerClass);
    XSync(d, False);
    // Steps past the 250 ms lock that the first press has started.
    clock += 300;
    GamepadButtonDown(nullptr, 1);
    // The hat needs a recorded key before it sends anything to a player; play/pause does not
    // record one.
    LastPadKey = VK_UP;
    GamepadDPad(nullptr, 90);  // right: jump forward
    EXPECT_EQ(PadTargetWindow, player);
    const auto messages = EventsOf(d, {ClientMessage}, 2);
    ASSERT_EQ(messages.size(), 2u);
    // In the order sent: the button's command first, then the hat's.
    const long ids[] = {889, 900};
    for (size_t i = 0; i < messages.size(); ++i) {
        const XClientMessageEvent& m = messages[i].xclient;
        EXPECT_EQ(m.window, player);
        EXPECT_EQ(m.message_type, XInternAtom(d, "KORLUMAX_PLAYER_COMMAND", False));
        // Format 32 makes data.l the valid view of the message, which the next check relies on.
        EXPECT_EQ(m.format, 32);
        EXPECT_EQ(m.data.l[0], ids[i]);
    }
}

// --- The main window's gamepad component ----------------------------------------------

class GamepadComponent : public ::testing::Test {
protected:
    void TearDown() override {
        // The window goes first and takes the pad component it owns with it. Only then are the
        // backends swapped, so the component does not lose its gamepad backend while it still
        // exists.
        delete frm_main;
        SetGamepadBackend(nullptr);
        SetKeyInputBackend(nullptr);
        SetWindowBackend(nullptr);
        SetProcessSearchHook({});
        SetPadTickSource({});
    }
    // Does what starting the program does, with recorded keys and no other windows. A test that
    // wants a fake pad must install its gamepad backend before calling this, because the component
    // is made and activated in here.
    void Start() {
        SetKeyInputBackend(std::make_shared<TKeyRecorder>(journal));
        SetWindowBackend(MakeNullWindowBackend());
        SetProcessSearchHook([](const QString&) -> qint64 { return 0; });
        SetPadTickSource([this] { return clock; });
        frm_main = new Tfrm_main();
        frm_main->TimerActive->stop();
        // Both guards are set on purpose before FormShow, so that the test can see start-up clear
        // them. Were they left clear, the later checks would prove nothing.
        PadButtonLock = true;
        PadPovLock = true;
        frm_main->FormShow();
    }
    TempAppFolder home;
    TJournal journal;
    qint64 clock = 0;
};

TEST_F(GamepadComponent, StartUpMakesThePadWhoseEventsReachTheMapping) {
    // The fake pad is attached before start-up, and the test keeps a handle to it in order to
    // change its state between polls.
    auto gamepads = std::make_shared<TFakeGamepads>();
    auto pad = gamepads->AddPad();
    SetGamepadBackend(gamepads);
    Start();
    ASSERT_TRUE(PadJoystick);
    EXPECT_EQ(PadJoystick->parent(), frm_main);
    EXPECT_TRUE(PadJoystick->Advanced);
    EXPECT_TRUE(PadJoystick->SuppressScreenSaver);
    EXPECT_EQ(PadJoystick->RepeatButtonDelay, 10);
    EXPECT_EQ(PadJoystick->PollingInterval, 10);
    EXPECT_TRUE(PadJoystick->Active());
    EXPECT_FALSE(PadButtonLock);
    EXPECT_FALSE(PadPovLock);

    // The component learns of changes by polling, so each new state needs its own Poll(). The
    // release in between produces no line of its own, as the expected journal shows.
    pad->Held = PadButtonBit(1);  // X-Input Enter
    PadJoystick->Poll();
    pad->Held = 0;
    PadJoystick->Poll();
    // The clock has not moved since the button press, yet the hat acts: the debounce applies to
    // buttons and not to the hat.
    pad->Pov = 90;
    PadJoystick->Poll();
    EXPECT_EQ(QStringList(journal.begin(), journal.end()), (QStringList{"press Enter", "press Right"}));

    delete frm_main;
    // Deleting the parent also clears the global pointer, so later code can test it and does not
    // meet a dangling one.
    EXPECT_FALSE(PadJoystick);  // owned by the main window
}

TEST_F(GamepadComponent, WithoutAPadNothingHappens) {
    // The locks, the clock and the key recorder are as in the test above, but no gamepad backend
    // is installed.
    Start();  // the real controller subsystem: no pad is attached to the test machine
    ASSERT_TRUE(PadJoystick);
    // Active means that the component is polling, not that a pad was found. Three polls without a
    // pad must neither fail nor produce a key.
    EXPECT_TRUE(PadJoystick->Active());
    for (int i = 0; i < 3; ++i) PadJoystick->Poll();
    EXPECT_TRUE(journal.empty());
}

}  // namespace
