#pragma once
// Top-level windows of the desktop: which program owns a window, its class and
// title, whether it shows, which one is active, and bringing one to the front.
// Read from the X server through the window manager's client list; without an
// X display there are no windows.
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
    // The window that has the keyboard now; NoWindow when none or unknown.
    virtual TWindowHandle ActiveWindow() { return NoWindow; }
    // Makes the window the active one, on top of the others.
    virtual void Activate(TWindowHandle window) {}
    // Keeps the window above all others, or lets it go back among them.
    virtual void SetStayOnTop(TWindowHandle window, bool onTop) {}
    // Asks the window to close, as its own close button would; the program
    // may still refuse. Never ends the program by force.
    virtual void Close(TWindowHandle window) {}
    // Makes `window` a window owned by `owner` (its transient window), which
    // window managers keep above its owner.
    virtual void SetOwner(TWindowHandle window, TWindowHandle owner) {}
    // Sends one of the player's command ids to korlumax-player's window as a
    // client message (platform/PlayerCommand.h); false when it was not sent.
    virtual bool SendPlayerCommand(TWindowHandle window, int commandId) { return false; }
};

// The X server named by `displayName` (such as ":0"). Windows are read
// through a connection that each thread keeps open (platform/XWindowList.h);
// a server that goes away or comes later is handled, and no server gives no
// windows. Without _NET_CLIENT_LIST (no window manager runs) the root's
// top-level children are read instead. Requests connect for each call, or
// once per session (TWindowSearchSession).
// Activating and stay-on-top go through the window manager (EWMH
// _NET_ACTIVE_WINDOW and _NET_WM_STATE_ABOVE requests) when it supports them;
// without one the window is raised and given the input focus directly, and its
// _NET_WM_STATE property is written by hand.
// Closing goes through the window manager (EWMH _NET_CLOSE_WINDOW) when it
// supports it; otherwise the window gets WM_DELETE_WINDOW itself when it
// takes that protocol, and nothing when it does not. Player commands go to
// the same server.
std::shared_ptr<TWindowBackend> MakeX11WindowBackend(const QString& displayName);
// No windows at all.
std::shared_ptr<TWindowBackend> MakeNullWindowBackend();

// The backend in use: X11 on $DISPLAY, or the null backend when it is not set.
std::shared_ptr<TWindowBackend> WindowBackend();
// Tests replace the backend; nullptr returns to the default.
void SetWindowBackend(std::shared_ptr<TWindowBackend> backend);

// While one lives, the X11 backend's searches on this thread share one
// window list, read at the first search and again after each request, and
// its requests share one connection per X server instead of connecting for
// each (the main window's one-second tick makes several). Sessions may nest.
class TWindowSearchSession {
public:
    TWindowSearchSession();
    ~TWindowSearchSession();
    TWindowSearchSession(const TWindowSearchSession&) = delete;
    TWindowSearchSession& operator=(const TWindowSearchSession&) = delete;
};

// The first visible top-level window of process `pid` that no other window
// owns; NoWindow for pid 0 or when none qualifies.
TWindowHandle FindMainWindowOfProcess(qint64 pid);
// The first top-level window whose WM_CLASS class or instance is `className`
// (case ignored), shown or not.
TWindowHandle FindWindowByClassName(const QString& className);
// The player's main window: the window class "MediaPlayerClassicW", or, where
// the player runs under Wine (which names a window's class after its
// executable), a shown main window of "mpc-hc.exe" or "mpc-hc64.exe".
TWindowHandle FindMpcWindow();

// The top-level window with this title (case ignored): the first shown one,
// else the first one.
TWindowHandle FindWindowByTitle(const QString& title);

// The active window of the backend in use.
TWindowHandle GetForegroundWindow();
// Makes a window the active one (nothing for NoWindow).
void SetForegroundWindow(TWindowHandle window);
// Sets or clears a window's stay-on-top state (nothing for NoWindow).
void SetWindowStayOnTop(TWindowHandle window, bool onTop);
// Asks a window to close (nothing for NoWindow).
void AskWindowToClose(TWindowHandle window);

// Keeps `window` above `owner` as its owned window, also when the owner fills
// the screen (window managers stack an owned window above its owner).
void SetWindowOwner(TWindowHandle window, TWindowHandle owner);
