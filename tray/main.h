#pragma once
// The tray companion's window. It lives in the notification area, waits for a
// game controller and, while the media centre is not running, starts it
// (button 13) or powers the computer off (button 14). Its log memo shows what
// happened; the window stays hidden until the tray icon is clicked.
#include "platform/Joystick.h"
#include "platform/WindowSearch.h"

#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QSystemTrayIcon;
class QTimer;

namespace tray {

// The media centre as the tray knows it: its executable (the Windows name,
// compared the way executable names are), the file started from the tray's
// own folder, and its main window's caption.
inline const QString MediaCentreExeName = "Korlumax.exe";
inline const QString MediaCentreProgram = "Korlumax";
inline const QString MediaCentreCaption = "frm_main";
// How long the tray waits for the started media centre's window: a first
// look after MediaCentreFirstLookMs, then one every MediaCentreLookMs.
constexpr int MediaCentreWindowWaitMs = 60000;
constexpr int MediaCentreFirstLookMs = 500;
constexpr int MediaCentreLookMs = 100;
// Releases closer together than this count once.
constexpr int ButtonLockMs = 250;

// The window command that minimises (its four low bits carry other detail).
constexpr int SC_MINIMIZE = 0xF020;

// The clock, the waits and the process list of the tray; tests replace them.
struct TTraySystem {
    std::function<qint64()> TickCount;  // milliseconds from a fixed point
    // Runs `then` once `milliseconds` have passed, while the tray goes on
    // answering; nothing runs once `context` has gone.
    std::function<void(QObject* context, int milliseconds, std::function<void()> then)> After;
    std::function<qint64(const QString& exeName)> ProcessIdByName;  // 0: not running
    std::function<bool(qint64 pid)> ProcessRunning;                 // the process has not ended
};
TTraySystem RealTraySystem();
extern TTraySystem TraySystem;

// The program's icon, in the notification area and on the window.
QIcon TrayProgramIcon();

class Tfrm_main : public QWidget {
    Q_OBJECT
public:
    Tfrm_main();  // creates the components and runs FormCreate
    ~Tfrm_main() override;

    // Window events.
    void FormCreate();
    void FormShow();
    void WMSysCommand(int CmdType);
    void TrayIconClick();
    void timerMiniTimer();
    void TimerGamepadTimer();

    // Controller detection.
    void DetectGamepad();
    bool EnumGamepadCallback(int deviceIndex);  // false stops the enumeration
    void CheckGamepadConnected();
    void InitializeGamepad();

    // Gamepad events.
    void joystickButtonDown(QObject* Sender, quint32 Buttons);
    void joystickButtonUp(QObject* Sender, quint32 Buttons);
    void joystickDPad(QObject* Sender, double Degrees);

    // The id of a running process with this executable name (case ignored),
    // 0 when there is none.
    static qint64 FindProcessIdByName(const QString& name);

    // Designed components.
    QPlainTextEdit* log;
    QTimer* timerMini;
    QSystemTrayIcon* TrayIcon;
    QTimer* TimerGamepad;

    // State of the run.
    QString AppPath;               // the tray's own folder, with a trailing "/"
    TJoystick* Joystick = nullptr;  // the gamepad component, owned by the window
    bool FirstShow = false;
    quint32 LastButtons = 0;       // the held set of the last button-down
    bool ButtonLock = false;
    qint64 ButtonLockTick = 0;
    std::shared_ptr<TGamepadBackend> DirectInputIntf;  // the controller subsystem
    std::shared_ptr<TGamepadDevice> GamepadDevice;     // the detected controller
    bool GamepadConnected = false;
    int MediaCentreWaits = 0;  // counts the waits for the media centre's window; a new one ends the one before

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AddLog(const QString& line);
    void Guarded(const char* where, const std::function<void()>& action);
    void StartMediaCentre();
    void LookForMediaCentreWindow(qint64 pid, int wait, int waited);
    void BringToFront(TWindowHandle window);
    void PowerOffComputer();
};

extern Tfrm_main* frm_main;

}  // namespace tray
