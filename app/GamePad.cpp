/*
 * Turns gamepad events into commands, key presses and handler calls. GamepadButtonDown and
 * GamepadDPad are the entry points: each looks first for an MPC-HC window, then for a browser
 * window, and only without either serves our own screens. A button event must pass the debounce
 * lock, and the set of held buttons then picks one map. The direction hat has its own lock, so one
 * push gives one action. The maps share LastPadKey and PadTargetWindow; the entry routines must
 * set PadTargetWindow before an MPC-HC or browser map runs, because SendMpcCommand and
 * AskWindowToClose read it.
 */
#include "app/GamePad.h"

#include "screens/AppTheme.h"
#include "screens/Debug.h"
#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "core/Services.h"
#include "library/AppTypes.h"
#include "platform/Display.h"
#include "platform/Joystick.h"
#include "platform/KeyInput.h"
#include "platform/PlayerControl.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>

TKey LastPadKey = 0;
TWindowHandle PadTargetWindow = NoWindow;
// Means something only while PadButtonLock is set; the starting 0 is not read as a time.
qint64 PadButtonTick = 0;
bool PadButtonLock = false;
bool PadPovLock = false;

namespace {
// A static inside the function exists from the first call on, whatever order the program's globals
// are built in. The reference lets SetPadTickSource replace it.
std::function<qint64()>& TickSource() {
    static std::function<qint64()> source;
    return source;
}

// The held set of one row of a table, by the kind of pad.
struct TPadSets {
    // The order matters: the maps write their pairs as {Direct, XInput}. In {18, 17}, 18 is
    // buttons 2 and 5 on a Direct pad and 17 is buttons 1 and 5 on an X-Input pad.
    quint32 Direct;
    quint32 XInput;
    quint32 For(TControllerType controller) const {
        return controller == TControllerType::Direct ? Direct : XInput;
    }
};

// The whole set must match, so one extra button defeats a combination: 24 is buttons 4 and 5, but
// 25, with button 1 held too, is not equal to it.
bool Held(quint32 held, TPadSets sets, TControllerType controller) { return held == sets.For(controller); }

// The arrow key of a hat direction; 0 for the centre and the diagonals.
TKey ArrowOf(double degrees) {
    if (degrees == 0) return VK_UP;
    if (degrees == 90) return VK_RIGHT;
    if (degrees == 180) return VK_DOWN;
    if (degrees == 270) return VK_LEFT;
    return 0;
}

bool OptionsScreenVisible() { return frm_main && frm_main->OptionsScreen.IsVisible(); }
// A missing window or list counts as hidden, so callers need no null check of their own.
bool FileListHidden() {
    return !frm_main || !frm_main->Playback.fileList || frm_main->Playback.fileList->isHidden();
}
bool FolderListVisible() {
    return frm_main && frm_main->EnterLinks.FolderListVisible && frm_main->EnterLinks.FolderListVisible();
}

void Terminate() {
    if (frm_main) frm_main->Terminate();
}

// A key recorded in LastPadKey and handed to the dispatcher.
void PostRecordedKey(TKey key, TShiftState shift) {
    LastPadKey = key;
    PostAppKey(key, shift);
}

// The keys of the options screen: each recorded, with no modifier.
void OptionKey(TKey key) {
    // The three routines here use frm_main unchecked. They are reached through OptionsButtonDown,
    // which runs only after OptionsScreenVisible has found the window.
    LastPadKey = key;
    frm_main->fr_options->OptionKeyUp(key, {});
}
void BrowserKey(TKey key) {
    LastPadKey = key;
    frm_main->fr_options->BrowserKeyDown(key, {});
}
void PageKey(TKey key) {
    LastPadKey = key;
    frm_main->fr_options->MediaKeyDown(key);
}
}  // namespace

TControllerType ReadControllerType() {
    // Read again for each accepted button event, so a changed option applies from the next press.
    return GetOption("controller", "xinput") == "direct" ? TControllerType::Direct : TControllerType::XInput;
}

void ResetPadLocks() {
    PadButtonLock = false;
    PadPovLock = false;
}

qint64 PadTickCount() {
    if (TickSource()) return TickSource()();
    // Starts at the first call, so its readings count from about zero. The debounce uses only the
    // difference between two of them.
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

void SetPadTickSource(std::function<qint64()> source) { TickSource() = std::move(source); }

// --- Entry routines ------------------------------------------------------------

void GamepadButtonDown(QObject* Sender, quint32 held) {
    // The lock ends only when more than 250 ms have passed: after a press accepted at 1000, one at
    // 1250 is dropped and one at 1251 is taken. Dropped events leave PadButtonTick alone, so they
    // do not lengthen the wait.
    if (PadButtonLock && PadTickCount() - PadButtonTick > PadDebounceMs) PadButtonLock = false;
    // Buttons 5 and 6 act only together with another button.
    if (held == PadButtonBit(5) || held == PadButtonBit(6) || PadButtonLock) return;
    PadButtonTick = PadTickCount();
    // Set before any map is chosen, so a press that no map knows also starts the debounce. Button
    // 5 or 6 alone has already returned, which lets the second button of its combination follow at
    // once.
    PadButtonLock = true;
    const TControllerType controller = ReadControllerType();

    PadTargetWindow = FindMpcWindow();
    if (PadTargetWindow != NoWindow) {
        MpcButtonDown(Sender, held, controller);
        return;
    }
    PadTargetWindow = FindBrowserWindow();
    if (PadTargetWindow != NoWindow) {
        BrowserButtonDown(Sender, held, controller);
        return;
    }
    // The first matching branch wins. With buttons 4, 5 and 6 held (56) the button 5 map is called
    // and, comparing whole sets, finds nothing.
    if (OptionsScreenVisible()) {
        OptionsButtonDown(Sender, held, controller);
    } else if (held & PadButtonBit(5)) {
        HandleButton5Combo(Sender, held, controller);
    } else if (held & PadButtonBit(6)) {
        HandleButton6Combo(Sender, held, controller);
    } else if (held & PadButtonBit(7)) {
        HandleButton7Combo(Sender, held, controller);
    } else if (held & PadButtonBit(8)) {
        HandleRefreshRateCombo(Sender, held, controller);
    } else {
        HandleSingleButton(Sender, held, controller);
    }
}

void GamepadDPad(QObject* Sender, double degrees) {
    // The four arrow readings are at most 270, so rolling the hat from 0 to 90 sends no second
    // arrow. The reading that releases the lock is used up here and moves nothing.
    if (PadPovLock) {
        if (degrees > 270) PadPovLock = false;
        return;
    }
    PadTargetWindow = FindMpcWindow();
    if (PadTargetWindow != NoWindow) {
        MpcDPad(Sender, degrees);
        return;
    }
    PadTargetWindow = FindBrowserWindow();
    if (PadTargetWindow != NoWindow) {
        BrowserDPad(Sender, degrees);
        return;
    }
    const TKey arrow = ArrowOf(degrees);
    if (arrow == 0) return;
    // Locked only for a real arrow; a reading without one returns above and leaves the next
    // direction free. The options screen needs no branch here, since the pressed key reaches it
    // through the dispatcher.
    PadPovLock = true;
    LastPadKey = arrow;
    PressKey(arrow);
}

// --- Our own screens -----------------------------------------------------------

void HandleButton5Combo(QObject*, quint32 held, TControllerType controller) {
    if (Held(held, {24, 24}, controller)) {
        PressKey(VK_PRIOR);
    } else if (Held(held, {18, 17}, controller)) {
        PressKey(VK_NEXT);
    } else if (Held(held, {17, 20}, controller)) {
        PressKey(VK_HOME);
    } else if (Held(held, {20, 18}, controller)) {
        PressKey(VK_END);
    } else if (Held(held, {1040, 272}, controller)) {
        PostRecordedKey(VK_F4, ssAlt);  // quits through the dispatcher
    } else if (Held(held, {2064, 528}, controller)) {
        PostRecordedKey('D', ssCtrl);
    }
}

void HandleButton6Combo(QObject*, quint32 held, TControllerType controller) {
    if (Held(held, {40, 40}, controller)) {
        // SendLayoutKey takes its key by reference, so it needs a variable and not a literal.
        TKey key = 'U';
        LastPadKey = key;
        SendLayoutKey(key, ssCtrl);  // the library refresh
    } else if (Held(held, {34, 33}, controller)) {
        PostRecordedKey('P', ssCtrl);
    } else if (Held(held, {36, 34}, controller)) {
        PostRecordedKey('F', {});
    } else if (Held(held, {33, 36}, controller)) {
        PostRecordedKey('M', ssCtrl);
    }
}

void HandleButton7Combo(QObject*, quint32 held, TControllerType controller) {
    if (Held(held, {66, 65}, controller)) PostRecordedKey('P', ssCtrl);
}

void HandleRefreshRateCombo(QObject*, quint32 held, TControllerType controller) {
    const bool direct = controller == TControllerType::Direct;
    int rate = 0;
    // Single bits are tested here, not the whole set, so further buttons do no harm and the first
    // match wins: with 8 and 2 both held the rate is 60. On a Direct pad 130 (buttons 8 and 2)
    // gives 25; on an X-Input pad 129 does.
    if (held & 8) {
        rate = 60;
    } else if (held & (direct ? 2 : 1)) {
        rate = 25;
    } else if (held & (direct ? 4 : 2)) {
        rate = 30;
    } else if (held & (direct ? 1 : 4)) {
        rate = 24;
    }
    // No rate button was held with button 8, so the display stays as it is.
    if (rate == 0) return;
    logging(QString("setting %1hz").arg(rate));
    SetRefreshRate(rate);
}

void HandleSingleButton(QObject*, quint32 held, TControllerType controller) {
    const bool direct = controller == TControllerType::Direct;
    if (held == (direct ? 2u : 1u)) {
        PressKey(VK_RETURN);
    } else if (held == (direct ? 4u : 2u)) {
        PressKey('B');
    } else if (held == 8) {
        WriteDebugMemo("btn4");
    } else if (held == 256) {
        WriteDebugMemo("btn9");
    } else if (direct && held == 512) {
        // Needs one of the two lists on show; a missing file list counts as hidden and does not
        // qualify.
        if (FolderListVisible() || !FileListHidden()) {
            TKey key = 'O';
            LastPadKey = key;
            SendLayoutKey(key, ssCtrl);
        }
    } else if (held == 1024) {
        Terminate();
    } else if (held == 2048) {
        WriteDebugMemo("btn12");
    } else if (direct && held == 8192) {
        // Blocked only while the file list shows without the folder list.
        if (FileListHidden() || FolderListVisible()) PostRecordedKey('H', {});
    }
}

// --- The options screen ----------------------------------------------------------

void OptionsButtonDown(QObject*, quint32 held, TControllerType controller) {
    const bool direct = controller == TControllerType::Direct;
    Tfr_options* options = frm_main->fr_options;
    // Read once, so a single press has one receiver: the browser if it shows, else the page while
    // FolderEditing is set, else the options screen.
    const bool browser = options->BrowserVisible();
    // 'A' takes the browser's selected entry, so only while the browser shows.
    if (browser && Held(held, {18, 17}, controller)) {
        BrowserKey('A');
    } else if (Held(held, {20, 18}, controller)) {
        if (FolderEditing) {
            PageKey('D');
        } else {
            OptionKey('D');
        }
    } else if (held == 8) {
        OptionKey('E');
    } else if (held == 1024) {
        Terminate();
    } else if (held == (direct ? 2u : 1u)) {  // Enter
        if (browser) {
            BrowserKey(VK_RETURN);
        } else if (!FolderEditing) {
            OptionKey(VK_RETURN);
        }
    } else if (held == (direct ? 4u : 2u) || held == (direct ? 8192u : 64u) || held == (direct ? 512u : 128u)) {
        // Back, Home and Options all step back.
        if (browser) {
            BrowserKey('B');
        } else if (FolderEditing) {
            PageKey('B');
        } else {
            OptionKey('B');
        }
    }
}

// --- MPC-HC and web browsers ----------------------------------------------------

void MpcButtonDown(QObject*, quint32 held, TControllerType controller) {
    struct TCommand {
        int Id;
        TPadSets Sets;
    };
    // Each row is a command id with its {Direct, XInput} sets. No set occurs twice for the same
    // kind of pad, so the order of the rows does not matter; a new row must keep that.
    static const TCommand commands[] = {
        {32784, {18, 17}}, {905, {40, 40}}, {906, {34, 33}}, {953, {1, 4}},
        {889, {2, 1}},     {952, {4, 2}},   {816, {1024, 256}},
    };
    for (const TCommand& command : commands) {
        if (!Held(held, command.Sets, controller)) continue;
        if (command.Id == 32784) logging("Sending stats command");
        SendMpcCommand(command.Id);
        return;
    }
    // On a Direct pad 1024 has already matched a row of the table, so only an X-Input pad gets to
    // its memo text.
    const bool xinput = controller == TControllerType::XInput;
    if (held == 8) {
        WriteDebugMemo("btn4");
    } else if (xinput && held == 1024) {
        WriteDebugMemo("btn11");
    } else if (xinput && held == 2048) {
        WriteDebugMemo("btn12");
    }
}

void MpcDPad(QObject*, double degrees) {
    const TKey arrow = ArrowOf(degrees);
    if (arrow == 0) return;
    // Locked before LastPadKey is tested, so a push made before any key was recorded is spent
    // without a command. The arrow itself is not recorded here.
    PadPovLock = true;
    if (LastPadKey == 0) return;
    switch (arrow) {
    case VK_LEFT: SendMpcCommand(899); break;
    case VK_RIGHT: SendMpcCommand(900); break;
    case VK_UP: SendMpcCommand(954); break;
    case VK_DOWN: SendMpcCommand(955); break;
    default: break;
    }
}

void BrowserButtonDown(QObject*, quint32 held, TControllerType controller) {
    if (Held(held, {1, 4}, controller)) {
        // PressKey sends to the window with the focus, not to PadTargetWindow; the browser window
        // found only decides that this map applies.
        PressKey('C');
    } else if (Held(held, {2, 1}, controller)) {
        PressKey(VK_SPACE);
    } else if (Held(held, {4, 2}, controller)) {
        // nothing
    } else if (held == 8) {
        PressKey('F');
    } else if (Held(held, {1024, 256}, controller)) {
        // Here the found window itself is addressed, so PadTargetWindow must still be the one from
        // this event.
        AskWindowToClose(PadTargetWindow);
    }
}

void BrowserDPad(QObject*, double degrees) {
    const TKey arrow = ArrowOf(degrees);
    if (arrow == 0) return;
    PadPovLock = true;
    if (LastPadKey != 0) PressKey(arrow);
}

// --- Ways out ---------------------------------------------------------------------

void SendKeyDown(TKey key) { SynthesiseKey(key, true); }
void SendKeyUp(TKey key) { SynthesiseKey(key, false); }

void PressKey(TKey key) {
    SendKeyDown(key);
    SendKeyUp(key);
}

void PostAppKey(TKey key, TShiftState shift) {
    // Outside start-up, with no held input waiting, the key is dispatched before this returns.
    // Otherwise it joins the held input, except Alt+F4, which ends the program at once.
    if (frm_main) frm_main->ApplicationMessage(key, shift);
}

void SendLayoutKey(TKey& key, TShiftState shift) {
    if (!frm_main) return;
    // Like every key, it waits while start-up runs.
    frm_main->AfterStartUp([key, shift]() mutable {
        // Tested again because the window may have gone by the time a held action runs.
        if (!frm_main) return;
        const TLayoutKeyHandlers& handlers = frm_main->LayoutKeyHandlers;
        // A Classic layout without a handler drops the key; it does not fall through to the Modern
        // ones.
        if (LayoutKind == TKorluLayout::Classic) {
            if (handlers.ClassicHomeListKeyUp) handlers.ClassicHomeListKeyUp(key, shift);
        } else if (handlers.ModernLayoutKeyDown) {
            handlers.ModernLayoutKeyDown(key, shift);
        } else if (frm_main->LayoutModernScreen.KeyDown) {
            frm_main->LayoutModernScreen.KeyDown(key, shift);
        }
    });
}

void SendMpcCommand(int commandId) {
    // korlumax-player takes the command at its window, with its web interface on or off.
    if (TakesPlayerCommands(PadTargetWindow)) {
        // Returns after a failure too, so the web interface is not tried as a second way.
        if (!SendCommandToPlayer(PadTargetWindow, commandId)) logging("Error sending command to MPC-HC!");
        return;
    }
    THttpRequest request;
    request.ConnectTimeoutMs = MpcCommandTimeoutMs;
    request.TimeoutMs = MpcCommandTimeoutMs;
    try {
        // The id goes out as a form field: 905 is posted as "wm_command=905". An exception from
        // the request ends in the log, so a player that does not answer cannot break off the
        // button event.
        IdHTTP().Post(ServiceSetting("player_status") + "/command.html",
                      "wm_command=" + QByteArray::number(commandId), request);
    } catch (const std::exception&) {
        logging("Error sending command to MPC-HC!");
    }
}

void SetRefreshRate(int rate) {
    // The size is in physical pixels: the main window multiplies Qt's scaled size by the pixel
    // ratio, so 960 at a ratio of 2 gives 1920. Qt's own figure would name a different mode on a
    // scaled display.
    if (!SetDisplayMode(Tfrm_main::GetScreenWidth(), Tfrm_main::GetScreenHeight(), rate)) {
        logging(QString("Could not set the display to %1 Hz with xrandr").arg(rate));
    }
}

void WriteDebugMemo(const QString& text) {
    if (frm_debug) frm_debug->Memo1->appendPlainText(text);
}
