/*
 * Runs a hidden tray window that watches a game controller and turns two button releases into
 * starting the media centre or powering off the computer. A one-second timer drives DetectGamepad
 * until EnumGamepadCallback accepts a device; a device that can be acquired gets a TJoystick,
 * whose events come back to the window. A button-down stores the held set, and the following
 * button-up compares against it to find what was let go. Starting the media centre begins a chain
 * of short timed looks for its window, so the event loop is never blocked. Time, delays and
 * process queries go through the replaceable TraySystem, and timer and gamepad handlers run inside
 * Guarded, which turns exceptions into log lines.
 */
#include "tray/main.h"

#include "platform/AppFolder.h"
#include "platform/Launcher.h"
#include "platform/Processes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <bit>
#include <exception>

namespace tray {

Tfrm_main* frm_main = nullptr;

TTraySystem RealTraySystem() {
    TTraySystem system;
    system.TickCount = [] {
        // The static starts on the first call, so ticks count from there and not from program
        // start; use them for differences.
        static QElapsedTimer clock = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return clock.elapsed();
    };
    system.After = [](QObject* context, int milliseconds, std::function<void()> then) {
        QTimer::singleShot(milliseconds, context, std::move(then));
    };
    system.ProcessIdByName = [](const QString& exeName) { return FindProcessByExeName(exeName); };
    system.ProcessRunning = [](qint64 pid) { return IsProcessIdRunning(pid); };
    return system;
}

// Callers read the members at the moment of use, so a replaced function takes effect from the next
// call.
TTraySystem TraySystem = RealTraySystem();

namespace {
constexpr quint32 Button5Only = PadButtonBit(5);
constexpr quint32 Button6Only = PadButtonBit(6);
// Bits count from zero, so button 13 is bit 12. These are bit positions, to compare with a count
// of trailing zeros, unlike the masks above.
constexpr int StartButtonBit = 12;     // button 13
constexpr int PowerOffButtonBit = 13;  // button 14

// A gamepad drawn on a rounded blue square.
QPixmap DrawProgramIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below use a 64 by 64 grid. At size 16 the factor is 0.25, so the 60-unit square
    // becomes 15 pixels wide.
    painter.scale(size / 64.0, size / 64.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x5f, 0xbf));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    QPainterPath pad;
    pad.addRoundedRect(QRectF(8, 20, 48, 24), 12, 12);
    pad.addEllipse(QRectF(8, 26, 18, 24));
    pad.addEllipse(QRectF(38, 26, 18, 24));
    painter.setBrush(Qt::white);
    painter.drawPath(pad.simplified());

    const QColor marks(0x1f, 0x5f, 0xbf);
    painter.setBrush(marks);
    painter.drawRect(QRectF(15, 29, 10, 4));  // the direction cross
    painter.drawRect(QRectF(18, 26, 4, 10));
    painter.drawEllipse(QRectF(41, 25, 5, 5));  // two buttons
    painter.drawEllipse(QRectF(46, 31, 5, 5));
    return pixmap;
}
}  // namespace

QIcon TrayProgramIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128}) icon.addPixmap(DrawProgramIcon(size));
    return icon;
}

Tfrm_main::Tfrm_main() {
    setObjectName("frm_main");
    setWindowTitle("Korlumax Tray");
    setWindowIcon(TrayProgramIcon());
    resize(628, 442);
    QFont designFont("Segoe UI");
    designFont.setPixelSize(12);
    setFont(designFont);

    log = new QPlainTextEdit(this);
    log->setObjectName("log");
    log->setGeometry(4, 8, 620, 426);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    timerMini = new QTimer(this);
    timerMini->setInterval(100);
    // The log must already exist when a guarded handler runs, because Guarded reports failures
    // there.
    connect(timerMini, &QTimer::timeout, this, [this] { Guarded("timerMiniTimer", [this] { timerMiniTimer(); }); });

    TrayIcon = new QSystemTrayIcon(TrayProgramIcon(), this);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) Guarded("TrayIconClick", [this] { TrayIconClick(); });
    });
    // Without a notification area the program still watches the gamepad.
    if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon->setVisible(true);

    TimerGamepad = new QTimer(this);
    TimerGamepad->setInterval(1000);
    connect(TimerGamepad, &QTimer::timeout, this,
            [this] { Guarded("TimerGamepadTimer", [this] { TimerGamepadTimer(); }); });
    TimerGamepad->start();

    FormCreate();
}

Tfrm_main::~Tfrm_main() {
    // The global is cleared only when it points at this window, so destroying another instance
    // leaves it intact.
    if (frm_main == this) frm_main = nullptr;
}

void Tfrm_main::AddLog(const QString& line) { log->appendPlainText(line); }

// Runs the action synchronously, which is why callers may capture their arguments by reference.
// Exceptions end here as a log line prefixed with the handler's name, so they don't travel into
// Qt's event dispatch.
void Tfrm_main::Guarded(const char* where, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        AddLog(QString("%1: %2").arg(where, QString::fromLocal8Bit(error.what())));
    } catch (...) {
        AddLog(QString("%1: unknown error").arg(where));
    }
}

void Tfrm_main::FormCreate() {
    AppPath = PathJoin(QCoreApplication::applicationDirPath(), "/");
    setWindowState(Qt::WindowMinimized);
    hide();
    FirstShow = true;
    // The started media centre is brought forward as a user's own request to
    // the window manager, which needs no permission handed over beforehand.
}

void Tfrm_main::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore; those raised by the
    // program's own show() reach FormShow.
    if (!event->spontaneous()) Guarded("FormShow", [this] { FormShow(); });
}

// FirstShow makes this a one-time step: the first show starts the 100 ms timer that hides the
// window again, while later shows, such as those from the tray icon, leave it open.
void Tfrm_main::FormShow() {
    if (!FirstShow) return;
    FirstShow = false;
    timerMini->start();
}

void Tfrm_main::timerMiniTimer() {
    // The timer repeats by default. Without this stop it would hide the window again every 100 ms,
    // even after a click on the tray icon.
    timerMini->stop();
    hide();
}

void Tfrm_main::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The visibility test also skips state changes made while the window is hidden, like the
    // minimising in FormCreate.
    if (event->type() != QEvent::WindowStateChange || !isVisible()) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // The old state is checked so that only the step into minimised counts, not another state
    // change while already minimised.
    if (isMinimized() && !(change->oldState() & Qt::WindowMinimized)) {
        // Hidden once the state change has been dealt with.
        QMetaObject::invokeMethod(
            this, [this] { Guarded("WMSysCommand", [this] { WMSysCommand(SC_MINIMIZE); }); }, Qt::QueuedConnection);
    }
}

void Tfrm_main::WMSysCommand(int CmdType) {
    // The mask drops the four low bits: 0xF023 becomes 0xF020 and still hides the window.
    if ((CmdType & 0xFFF0) == SC_MINIMIZE) hide();
}

void Tfrm_main::TrayIconClick() {
    // Hiding doesn't clear the minimised state, so it is reset first; otherwise show() would bring
    // the window back minimised.
    setWindowState(Qt::WindowNoState);
    show();
    raise();
    activateWindow();
}

void Tfrm_main::TimerGamepadTimer() { DetectGamepad(); }

// Runs once per timer tick. The early returns leave TimerGamepad running, so a failed attempt is
// repeated, and logged again, a second later. An empty device list also just waits for the next
// tick.
void Tfrm_main::DetectGamepad() {
    DirectInputIntf = GamepadBackend();
    // A missing backend yields 0 here, so it passes the error-code test and is reported as
    // uninitialized by the next check.
    const int result = DirectInputIntf ? DirectInputIntf->Initialize() : 0;
    if (result != 0) {
        AddLog("Failed to initialize DirectInput. Error code: " + QString::number(result));
        return;
    }
    if (!DirectInputIntf || !DirectInputIntf->Initialized()) {
        AddLog("DirectInput is uninitialized.");
        return;
    }
    std::vector<int> deviceIndexes;
    if (!DirectInputIntf->EnumerateControllers(deviceIndexes)) {
        AddLog("Failed to enumerate devices.");
        return;
    }
    for (const int deviceIndex : deviceIndexes) {
        if (!EnumGamepadCallback(deviceIndex)) break;
    }
}

bool Tfrm_main::EnumGamepadCallback(int deviceIndex) {
    GamepadDevice = DirectInputIntf->CreateDevice(deviceIndex);
    if (!GamepadDevice) {
        AddLog("Failed to create DirectInput device for gamepad.");
        // Returning true moves on to the next device index, so one unusable device doesn't end the
        // search.
        return true;
    }
    if (!GamepadDevice->SetDataFormat()) {
        AddLog("Failed to set data format.");
        GamepadDevice.reset();
        return true;
    }
    CheckGamepadConnected();
    if (GamepadConnected) InitializeGamepad();
    TimerGamepad->stop();
    return false;
}

void Tfrm_main::CheckGamepadConnected() {
    // Acquiring the device is the test of whether it responds. On failure the pointer is dropped,
    // so after this call GamepadDevice is set exactly when GamepadConnected is true.
    if (GamepadDevice && GamepadDevice->Acquire()) {
        AddLog("Gamepad is actively connected and responding.");
        GamepadConnected = true;
    } else {
        AddLog("Gamepad is installed but not actively connected.");
        GamepadConnected = false;
        GamepadDevice.reset();
    }
}

void Tfrm_main::InitializeGamepad() {
    AddLog("Initializing Gamepad.");
    Joystick = new TJoystick(this);
    Joystick->Advanced = true;
    Joystick->SuppressScreenSaver = true;
    Joystick->RepeatButtonDelay = 10;
    Joystick->PollingInterval = 10;
    // The clock is looked up through TraySystem on each call instead of being copied, so the
    // joystick and the button lock share one time source even after a replacement.
    Joystick->TickCount = [] { return TraySystem.TickCount(); };
    Joystick->OnPOVChanged = [this](QObject* sender, double degrees) {
        Guarded("joystickDPad", [&] { joystickDPad(sender, degrees); });
    };
    Joystick->OnButtonUp = [this](QObject* sender, quint32 buttons) {
        Guarded("joystickButtonUp", [&] { joystickButtonUp(sender, buttons); });
    };
    Joystick->OnButtonDown = [this](QObject* sender, quint32 buttons) {
        Guarded("joystickButtonDown", [&] { joystickButtonDown(sender, buttons); });
    };
    // Activated after the settings and handlers are in place, so no event can arrive before there
    // is something to receive it.
    Joystick->SetActive(true);
    ButtonLock = false;
}

void Tfrm_main::joystickButtonDown(QObject*, quint32 Buttons) { LastButtons = Buttons; }

void Tfrm_main::joystickDPad(QObject*, double) {}

void Tfrm_main::joystickButtonUp(QObject*, quint32 Buttons) {
    const qint64 now = TraySystem.TickCount();
    // The lock runs from the last accepted release, and ignored ones don't extend it. After a
    // release at tick 1000, one at 1250 is still dropped and one at 1251 counts.
    if (ButtonLock && now - ButtonLockTick > ButtonLockMs) ButtonLock = false;
    // Buttons 5 and 6 only qualify other buttons.
    if (Buttons == Button5Only || Buttons == Button6Only || ButtonLock) return;
    ButtonLockTick = now;
    ButtonLock = true;

    // With the media centre running neither action is taken, so button 14 can't power off the
    // computer from under it. The lock has already been set by then.
    if (FindProcessIdByName(MediaCentreExeName) != 0) return;

    // Buttons is what is still held, so this leaves the bits that were down and no longer are.
    // Held 0x1000 and now 0 gives 0x1000, whose 12 trailing zeros select the start. If buttons 13
    // and 14 go together, 0x3000 also gives 12, so the start wins.
    const quint32 released = LastButtons & ~Buttons;
    if (released == 0) return;
    switch (std::countr_zero(released)) {
    case StartButtonBit: StartMediaCentre(); break;
    case PowerOffButtonBit: PowerOffComputer(); break;
    default: break;
    }
}

void Tfrm_main::StartMediaCentre() {
    AddLog("btn13");
    const QString program = PathJoin(AppPath, MediaCentreProgram);
    const TLaunchResult started = LaunchProgram(program, {});
    if (!started.Started) {
        AddLog("Could not start " + program + ": " + started.Error);
        return;
    }
    // The new number makes older chains obsolete: after a second start the counter is 2, and a
    // pending look carrying 1 returns without doing anything.
    const int wait = ++MediaCentreWaits;
    const qint64 pid = started.ProcessId;
    TraySystem.After(this, MediaCentreFirstLookMs, [this, pid, wait] {
        Guarded("StartMediaCentre", [&] { LookForMediaCentreWindow(pid, wait, 0); });
    });
}

// The wait for the started media centre's window, one look at a time: the
// tray's own loop runs in between. It ends when the window shows, when the
// started process has ended, when the limit is reached, or when a newer start
// waits instead.
void Tfrm_main::LookForMediaCentreWindow(qint64 pid, int wait, int waited) {
    if (wait != MediaCentreWaits) return;
    // The window is looked for before the process is checked, so a window that is there gets used
    // even if the started process has already ended.
    const TWindowHandle window = FindWindowByTitle(MediaCentreCaption);
    if (window != NoWindow) {
        AddLog("Found korlumax, setting active!");
        BringToFront(window);
        return;
    }
    if (!TraySystem.ProcessRunning(pid)) {
        AddLog(QString("%1 ended before its window \"%2\" showed.").arg(MediaCentreProgram, MediaCentreCaption));
        return;
    }
    // The count begins at 0 on the first look and grows by the nominal 100 ms, leaving out the
    // initial 500 ms. The last look has waited at 60000, at least 60.5 seconds after the start.
    if (waited >= MediaCentreWindowWaitMs) {
        AddLog(QString("No window \"%1\" after %2 seconds, not waiting any longer.")
                   .arg(MediaCentreCaption)
                   .arg(MediaCentreWindowWaitMs / 1000));
        return;
    }
    TraySystem.After(this, MediaCentreLookMs, [this, pid, wait, waited] {
        Guarded("StartMediaCentre", [&] { LookForMediaCentreWindow(pid, wait, waited + MediaCentreLookMs); });
    });
}

// Above everything for a moment, so the activation cannot leave it behind.
void Tfrm_main::BringToFront(TWindowHandle window) {
    SetWindowStayOnTop(window, true);
    // The window is made topmost at once, activated after 100 ms and released from topmost after
    // another 100 ms. Both steps depend on this form still existing.
    TraySystem.After(this, 100, [this, window] {
        SetForegroundWindow(window);
        TraySystem.After(this, 100, [window] { SetWindowStayOnTop(window, false); });
    });
}

// Turns the computer off at once.
void Tfrm_main::PowerOffComputer() { ExecuteProgram("systemctl", {"poweroff"}); }

qint64 Tfrm_main::FindProcessIdByName(const QString& name) { return TraySystem.ProcessIdByName(name); }

}  // namespace tray
