#pragma once
// Top-level windows of the desktop: which program owns a window, its class and
// title, whether it shows. Read from the X server through the window manager's
// client list; without an X display there are no windows.
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

// A top-level window; 0 is no window.
using TWindowHandle = quint64;
constexpr TWindowHandle NoWindow = 0;

struct TWindowInfo {
    TWindowHandle Handle = NoWindow;
    qint64 ProcessId = 0;  // the owning process as the window states it; 0 when it does not
    QString ClassName;     // WM_CLASS: the class ("Firefox-esr")
    QString InstanceName;  // WM_CLASS: the instance ("Navigator")
    QString Title;
    bool Visible = false;  // shown, or minimised by the window manager
    bool Owned = false;    // transient for another window, like a dialog of its main window
};

// Where the windows come from.
class TWindowBackend {
public:
    virtual ~TWindowBackend() = default;
    // Every top-level window, in the window manager's order.
    virtual std::vector<TWindowInfo> TopLevelWindows() = 0;
    // Keeps the window above all others (true) or lets it go back among them.
    virtual void SetTopmost(TWindowHandle window, bool topmost) {}
    // Makes the window the active one, in front of the others.
    virtual void SetForeground(TWindowHandle window) {}
};

// The X server named by `displayName` (such as ":0"). Each call connects
// afresh, so a server that goes away or comes later is handled; no server
// gives no windows. Without _NET_CLIENT_LIST (no window manager runs) the
// root's top-level children are read instead.
std::shared_ptr<TWindowBackend> MakeX11WindowBackend(const QString& displayName);
// No windows at all.
std::shared_ptr<TWindowBackend> MakeNullWindowBackend();

// The backend in use: X11 on $DISPLAY, or the null backend when it is not set.
std::shared_ptr<TWindowBackend> WindowBackend();
// Tests replace the backend; nullptr returns to the default.
void SetWindowBackend(std::shared_ptr<TWindowBackend> backend);

// The first visible top-level window of process `pid` that no other window
// owns; NoWindow for pid 0 or when none qualifies.
TWindowHandle FindMainWindowOfProcess(qint64 pid);
// The first top-level window whose WM_CLASS class or instance is `className`
// (case ignored), shown or not.
TWindowHandle FindWindowByClassName(const QString& className);
// The first top-level window with this title (case ignored), shown or not.
TWindowHandle FindWindowByTitle(const QString& title);

// Asks the window manager to keep the window above all others, or to stop
// doing so; without a window manager the window is raised. NoWindow: nothing.
void SetWindowTopmost(TWindowHandle window, bool topmost);
// Asks the window manager to activate the window as a direct user action
// would (so focus-stealing prevention lets it through); without a window
// manager the window is raised and given the input focus. NoWindow: nothing.
void SetForegroundWindow(TWindowHandle window);
