/*
 * Finds windows on an X server by process, class or title, and asks them to activate, stay on top,
 * take an owner or close. The free functions at the end fetch a backend from WindowBackend() and
 * either search its list of top-level windows or pass a request on to it. Requests about a window
 * go through a TXConnection, which holds a process-wide mutex and swallows X errors until it is
 * destroyed. While a TWindowSearchSession lives, searches on its thread share open connections and
 * the last window list, and a request made through the backend drops that list so the next search
 * reads afresh.
 */
#include "platform/WindowSearch.h"

#include "platform/PlayerCommand.h"
#include "platform/Processes.h"
#include "platform/XWindowList.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <cstdlib>
#include <initializer_list>
#include <vector>

// Xlib last: its macros (None, Bool, Status ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <map>

namespace {
// A window can vanish between listing and reading it; Xlib's default handler
// would end the program on the BadWindow that follows.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Xlib has a single error handler for the whole process, so the time between installing
// IgnoreXError and putting the old handler back must belong to one thread. If two overlapped, the
// second would save IgnoreXError as the previous handler and could leave it installed for good.
QMutex& XErrorHandlerMutex() {
    static QMutex mutex;
    return mutex;
}

// The connections of this thread's window search session, by server name.
struct TSessionConnections {
    // Sessions nest: each one adds 1, and what they share is released when the count returns to 0.
    // With an inner session inside an outer one, the count goes 1, 2, 1, 0, and the connections
    // survive the inner one's end.
    int Depth = 0;
    std::vector<std::pair<QByteArray, Display*>> Open;
    // The top-level windows as listed last in the session, until a request
    // of the session changes them.
    std::map<QByteArray, std::vector<TWindowInfo>> Windows;
};
// Being per thread, this needs no lock of its own, but a session must end on the thread that began
// it, and searches on other threads do not see it.
thread_local TSessionConnections sessionConnections;

// Null means that nothing has been listed yet, while a pointer to an empty list is an answer in
// itself. The pointer holds until the list is forgotten or the session ends, so callers copy from
// it at once.
const std::vector<TWindowInfo>* SessionWindows(const QByteArray& name) {
    if (sessionConnections.Depth == 0) return nullptr;
    const auto found = sessionConnections.Windows.find(name);
    return found == sessionConnections.Windows.end() ? nullptr : &found->second;
}

void RememberSessionWindows(const QByteArray& name, const std::vector<TWindowInfo>& windows) {
    if (sessionConnections.Depth > 0) sessionConnections.Windows[name] = windows;
}

void ForgetSessionWindows(const QByteArray& name) { sessionConnections.Windows.erase(name); }

// The session's connection to server `name`, made at its first use; null
// outside a session.
Display* SessionDisplay(const QByteArray& name) {
    if (sessionConnections.Depth == 0) return nullptr;
    for (const auto& [server, display] : sessionConnections.Open) {
        if (server == name) return display;
    }
    // A failed connection is not remembered, so the next search of the session tries again.
    Display* display = XOpenDisplay(name.constData());
    if (display) sessionConnections.Open.emplace_back(name, display);
    return display;
}

// One connection for one search (the session's, in one), with X errors
// ignored while it is in use.
class TXConnection {
public:
    // The lock is taken before the body runs, so the handler saved in previous_ is not another
    // search's IgnoreXError. The mutex is not recursive: making a second TXConnection on a thread
    // that still has one would block forever.
    explicit TXConnection(const QByteArray& name) : lock_(&XErrorHandlerMutex()) {
        display_ = SessionDisplay(name);
        // Outside a session, or when the session's connection could not be opened, this object
        // opens its own and must close it. A session's connection stays open for the next search.
        ownDisplay_ = !display_;
        if (ownDisplay_) display_ = XOpenDisplay(name.constData());
        if (display_) previous_ = XSetErrorHandler(IgnoreXError);
    }
    ~TXConnection() {
        // Without a display no handler was installed, so there is none to restore. The mutex is
        // released either way, after this body, when lock_ is destroyed.
        if (!display_) return;
        // The errors of this search arrive while they are ignored.
        if (ownDisplay_) {
            XCloseDisplay(display_);
        } else {
            // X errors come back asynchronously. XSync waits until the server has handled
            // everything sent, so a late BadWindow cannot reach the restored handler;
            // XCloseDisplay does the same for an own connection.
            XSync(display_, False);
        }
        XSetErrorHandler(previous_);
    }
    TXConnection(const TXConnection&) = delete;
    TXConnection& operator=(const TXConnection&) = delete;
    Display* get() const { return display_; }

private:
    QMutexLocker<QMutex> lock_;
    Display* display_ = nullptr;
    bool ownDisplay_ = true;
    XErrorHandler previous_ = nullptr;
};

// A window property as 32-bit items (longs on the client side); empty when the
// window has no such property of that type.
std::vector<unsigned long> ReadCardinals(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> result;
    // Reads from the start of the property at most 1 << 16 = 65536 items of 32 bits; anything
    // beyond that is left out. Xlib hands format 32 data over as longs, so on a 64-bit system 3
    // items take 24 bytes, not 12, and must be read as unsigned long.
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && actualType == type && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        result.assign(items, items + count);
    }
    // Stands outside the check above because a property of another type or format can still come
    // with memory to free.
    if (data) XFree(data);
    return result;
}

Atom AtomNamed(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Whether a window manager runs that takes EWMH requests of this kind: its
// check window still exists and names itself, and it lists the request.
bool WindowManagerSupports(Display* display, Window root, Atom request) {
    const Atom check = AtomNamed(display, "_NET_SUPPORTING_WM_CHECK");
    const auto rootCheck = ReadCardinals(display, root, check, XA_WINDOW);
    if (rootCheck.empty() || rootCheck.front() == 0) return false;
    // The root's property outlives the manager that wrote it. If the check window is gone, this
    // read fails with an ignored X error and gives an empty list, so callers need a live
    // TXConnection around this function.
    const auto selfCheck = ReadCardinals(display, Window(rootCheck.front()), check, XA_WINDOW);
    if (selfCheck.empty() || selfCheck.front() != rootCheck.front()) return false;  // left by a manager that ended
    for (const unsigned long atom : ReadCardinals(display, root, AtomNamed(display, "_NET_SUPPORTED"), XA_ATOM)) {
        if (atom == request) return true;
    }
    return false;
}

// An EWMH request about `window`, sent to the window manager through the root.
void SendWindowManagerRequest(Display* display, Window root, Window window, Atom type,
                              std::initializer_list<long> data) {
    // Zeroed first, so items that the caller does not give are sent as 0. The message has room for
    // five longs, which is the most that data may hold.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    int i = 0;
    for (const long value : data) event.xclient.data.l[i++] = value;
    // The event names the window concerned but is sent to the root, with the masks a window
    // manager selects there; that is how it reaches the manager instead of the window's own
    // program.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The request's source: 2 is a request on the user's behalf (a pager or a
// remote control), which window managers honour without focus-stealing checks.
constexpr long UserRequest = 2;

// The ICCCM close request, sent to the window itself; only to a window that
// lists WM_DELETE_WINDOW among its WM_PROTOCOLS (any other would not know it).
void SendDeleteWindow(Display* display, Window window) {
    const Atom protocols = AtomNamed(display, "WM_PROTOCOLS");
    const Atom deleteWindow = AtomNamed(display, "WM_DELETE_WINDOW");
    Atom* listed = nullptr;
    int count = 0;
    bool takesDelete = false;
    if (XGetWMProtocols(display, window, &listed, &count)) {
        for (int i = 0; i < count; ++i) takesDelete = takesDelete || listed[i] == deleteWindow;
    }
    if (listed) XFree(listed);
    if (!takesDelete) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, window, False, NoEventMask, &event);
}

// Holds just the server's name; connections and lists that outlast a call live in
// sessionConnections under that name. Backends can therefore be made anew for each call and still
// share a session. The requests forget the session's list first, since they may change what it
// says.
class TX11WindowBackend : public TWindowBackend {
public:
    explicit TX11WindowBackend(const QString& displayName) : name_(displayName.toLocal8Bit()) {}

    TWindowHandle ActiveWindow() override { return ReadActiveWindow(name_); }

    bool SendPlayerCommand(TWindowHandle window, int commandId) override {
        ForgetSessionWindows(name_);
        // The leading "::" picks the free function; without it the name would mean this method.
        return ::SendPlayerCommand(QString::fromLocal8Bit(name_), window, commandId);
    }

    void Activate(TWindowHandle window) override {
        ForgetSessionWindows(name_);
        TXConnection connection(name_);
        Display* display = connection.get();
        if (!display) return;
        const Window root = DefaultRootWindow(display);
        const Atom active = AtomNamed(display, "_NET_ACTIVE_WINDOW");
        if (WindowManagerSupports(display, root, active)) {
            // The items are the source, the time and the requester's own active window, where 0
            // stands for none.
            SendWindowManagerRequest(display, root, Window(window), active, {UserRequest, CurrentTime, 0});
        } else {
            XRaiseWindow(display, Window(window));
            XWindowAttributes attributes;
            // Only a shown window can take the focus.
            if (XGetWindowAttributes(display, Window(window), &attributes) && attributes.map_state == IsViewable)
                XSetInputFocus(display, Window(window), RevertToParent, CurrentTime);
        }
        XSync(display, False);
    }

    void SetStayOnTop(TWindowHandle window, bool onTop) override {
        ForgetSessionWindows(name_);
        TXConnection connection(name_);
        Display* display = connection.get();
        if (!display) return;
        const Window root = DefaultRootWindow(display);
        const Atom state = AtomNamed(display, "_NET_WM_STATE");
        const Atom above = AtomNamed(display, "_NET_WM_STATE_ABOVE");
        if (WindowManagerSupports(display, root, state)) {
            // The first item is the action, 1 to add the state and 0 to remove it. The third is a
            // second state to change, 0 for none, and the source comes fourth, unlike in the other
            // requests.
            SendWindowManagerRequest(display, root, Window(window), state,
                                     {onTop ? 1 : 0, long(above), 0, UserRequest});
        } else {
            // No manager to ask: the window's own state says it, as a manager would write it.
            auto atoms = ReadCardinals(display, Window(window), state, XA_ATOM);
            // Removing the atom before adding it keeps it from being listed twice when the window
            // is already on top. The window's other states are written back as they were read.
            std::erase(atoms, above);
            if (onTop) atoms.push_back(above);
            XChangeProperty(display, Window(window), state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
            if (onTop) XRaiseWindow(display, Window(window));
        }
        XSync(display, False);
    }

    void SetOwner(TWindowHandle window, TWindowHandle owner) override {
        ForgetSessionWindows(name_);
        TXConnection connection(name_);
        Display* display = connection.get();
        if (!display) return;
        XSetTransientForHint(display, Window(window), Window(owner));
        XSync(display, False);
    }

    void Close(TWindowHandle window) override {
        ForgetSessionWindows(name_);
        TXConnection connection(name_);
        Display* display = connection.get();
        if (!display) return;
        const Window root = DefaultRootWindow(display);
        const Atom closeRequest = AtomNamed(display, "_NET_CLOSE_WINDOW");
        if (WindowManagerSupports(display, root, closeRequest)) {
            // Here the time comes first and the source second, the reverse of the activation
            // request.
            SendWindowManagerRequest(display, root, Window(window), closeRequest, {CurrentTime, UserRequest});
        } else {
            SendDeleteWindow(display, Window(window));
        }
        XSync(display, False);
    }

    std::vector<TWindowInfo> TopLevelWindows() override {
        if (const std::vector<TWindowInfo>* listed = SessionWindows(name_)) return *listed;
        std::vector<TWindowInfo> result = ReadTopLevelWindows(name_);
        RememberSessionWindows(name_, result);
        return result;
    }

private:
    QByteArray name_;
};

// Stands in when there is no display: with an empty list, the searches below end in NoWindow.
class TNullWindowBackend : public TWindowBackend {
public:
    std::vector<TWindowInfo> TopLevelWindows() override { return {}; }
};

std::shared_ptr<TWindowBackend>& ReplacedBackend() {
    static std::shared_ptr<TWindowBackend> backend;
    return backend;
}
}  // namespace

std::shared_ptr<TWindowBackend> MakeX11WindowBackend(const QString& displayName) {
    if (displayName.isEmpty()) return MakeNullWindowBackend();
    return std::make_shared<TX11WindowBackend>(displayName);
}

std::shared_ptr<TWindowBackend> MakeNullWindowBackend() { return std::make_shared<TNullWindowBackend>(); }

// A replaced backend wins; otherwise DISPLAY is read again and a new backend made at each call.
// Setting a null backend therefore brings back the one for DISPLAY.
std::shared_ptr<TWindowBackend> WindowBackend() {
    if (ReplacedBackend()) return ReplacedBackend();
    return MakeX11WindowBackend(qEnvironmentVariable("DISPLAY"));
}

void SetWindowBackend(std::shared_ptr<TWindowBackend> backend) { ReplacedBackend() = std::move(backend); }

TWindowSearchSession::TWindowSearchSession() { ++sessionConnections.Depth; }

TWindowSearchSession::~TWindowSearchSession() {
    if (--sessionConnections.Depth > 0) return;
    // Keeps the closing from overlapping another thread's search, which may have the process's
    // error handler swapped at that moment.
    const QMutexLocker lock(&XErrorHandlerMutex());
    for (const auto& [server, display] : sessionConnections.Open) XCloseDisplay(display);
    sessionConnections.Open.clear();
    sessionConnections.Windows.clear();
}

// FindProcessByExeName answers 0 when no such program runs, so that result can be passed straight
// in and gives NoWindow. Hidden and owned windows, such as dialogs, are passed over, and the first
// match in the list's order wins.
TWindowHandle FindMainWindowOfProcess(qint64 pid) {
    if (pid == 0) return NoWindow;
    for (const TWindowInfo& window : WindowBackend()->TopLevelWindows()) {
        if (window.ProcessId == pid && window.Visible && !window.Owned) return window.Handle;
    }
    return NoWindow;
}

TWindowHandle FindWindowByClassName(const QString& className) {
    if (className.isEmpty()) return NoWindow;
    for (const TWindowInfo& window : WindowBackend()->TopLevelWindows()) {
        if (window.ClassName.compare(className, Qt::CaseInsensitive) == 0 ||
            window.InstanceName.compare(className, Qt::CaseInsensitive) == 0)
            return window.Handle;
    }
    return NoWindow;
}

// Two passes over one list, so both judge the same windows. The player's own window class wins
// wherever it stands, even on a hidden window; program names are tried after that, on visible
// windows without an owner.
TWindowHandle FindMpcWindow() {
    const std::vector<TWindowInfo> windows = WindowBackend()->TopLevelWindows();
    for (const TWindowInfo& window : windows) {
        if (window.ClassName.compare(PlayerWindowClass, Qt::CaseInsensitive) == 0) return window.Handle;
    }
    for (const TWindowInfo& window : windows) {
        if (!window.Visible || window.Owned) continue;
        // SameExecutableName drops ".exe" and ignores case, so a class of "MPC-HC" matches the
        // first name. "mpc-hc64" is a different name and needs its own entry.
        for (const char* exe : {"mpc-hc.exe", "mpc-hc64.exe"}) {
            if (SameExecutableName(exe, window.ClassName) || SameExecutableName(exe, window.InstanceName))
                return window.Handle;
        }
    }
    return NoWindow;
}

// The whole title must agree, apart from case. A visible window wins over a hidden one listed
// earlier: with hidden A, hidden B and visible C the answer is C, and without C it is A.
TWindowHandle FindWindowByTitle(const QString& title) {
    if (title.isEmpty()) return NoWindow;
    TWindowHandle hidden = NoWindow;
    for (const TWindowInfo& window : WindowBackend()->TopLevelWindows()) {
        if (window.Title.compare(title, Qt::CaseInsensitive) != 0) continue;
        if (window.Visible) return window.Handle;
        if (hidden == NoWindow) hidden = window.Handle;
    }
    return hidden;
}

TWindowHandle GetForegroundWindow() { return WindowBackend()->ActiveWindow(); }

void SetForegroundWindow(TWindowHandle window) {
    if (window != NoWindow) WindowBackend()->Activate(window);
}

void SetWindowStayOnTop(TWindowHandle window, bool onTop) {
    if (window != NoWindow) WindowBackend()->SetStayOnTop(window, onTop);
}

void AskWindowToClose(TWindowHandle window) {
    if (window != NoWindow) WindowBackend()->Close(window);
}

// Both handles must be real, so passing NoWindow as the owner leaves the present owner in place
// instead of clearing it.
void SetWindowOwner(TWindowHandle window, TWindowHandle owner) {
    if (window != NoWindow && owner != NoWindow) WindowBackend()->SetOwner(window, owner);
}
