#include "platform/WindowSearch.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <array>
#include <cstdlib>

// Xlib last: its macros (None, Bool, Status ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// A window can vanish between listing and reading it; Xlib's default handler
// would end the program on the BadWindow that follows.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

QMutex& XErrorHandlerMutex() {
    static QMutex mutex;
    return mutex;
}

// One connection for one search, with X errors ignored while it is open.
class TXConnection {
public:
    explicit TXConnection(const QByteArray& name) : lock_(&XErrorHandlerMutex()) {
        display_ = XOpenDisplay(name.constData());
        if (display_) previous_ = XSetErrorHandler(IgnoreXError);
    }
    ~TXConnection() {
        if (!display_) return;
        XCloseDisplay(display_);
        XSetErrorHandler(previous_);
    }
    TXConnection(const TXConnection&) = delete;
    TXConnection& operator=(const TXConnection&) = delete;
    Display* get() const { return display_; }

private:
    QMutexLocker<QMutex> lock_;
    Display* display_ = nullptr;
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
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && actualType == type && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        result.assign(items, items + count);
    }
    if (data) XFree(data);
    return result;
}

QString ReadUtf8Property(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString result;
    if (XGetWindowProperty(display, window, property, 0, 1 << 14, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && actualType == type && format == 8) {
        result = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
    }
    if (data) XFree(data);
    return result;
}

struct TAtoms {
    Atom ClientList, WmPid, WmState, NetWmName, Utf8String;
    explicit TAtoms(Display* d)
        : ClientList(XInternAtom(d, "_NET_CLIENT_LIST", False)),
          WmPid(XInternAtom(d, "_NET_WM_PID", False)),
          WmState(XInternAtom(d, "WM_STATE", False)),
          NetWmName(XInternAtom(d, "_NET_WM_NAME", False)),
          Utf8String(XInternAtom(d, "UTF8_STRING", False)) {}
};

QString WindowTitle(Display* display, Window window, const TAtoms& atoms) {
    QString title = ReadUtf8Property(display, window, atoms.NetWmName, atoms.Utf8String);
    if (!title.isEmpty()) return title;
    XTextProperty text{};
    if (XGetWMName(display, window, &text) && text.value) {
        const auto* bytes = reinterpret_cast<const char*>(text.value);
        title = text.encoding == XA_STRING ? QString::fromLatin1(bytes, int(text.nitems))
                                           : QString::fromUtf8(bytes, int(text.nitems));
    }
    if (text.value) XFree(text.value);
    return title;
}

bool HasClassHint(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return true;
}

// Without a window manager's client list: the root's children are the
// programs' own windows, or, under a window manager without that list, frames
// whose first child with a WM_CLASS is the program's window.
std::vector<Window> TopLevelChildren(Display* display, Window root) {
    std::vector<Window> result;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return result;
    for (unsigned int i = 0; i < count; ++i) {
        const Window child = children[i];
        if (HasClassHint(display, child)) {
            result.push_back(child);
            continue;
        }
        Window* inner = nullptr;
        unsigned int innerCount = 0;
        if (XQueryTree(display, child, &rootReturn, &parent, &inner, &innerCount)) {
            for (unsigned int j = 0; j < innerCount; ++j) {
                if (HasClassHint(display, inner[j])) {
                    result.push_back(inner[j]);
                    break;
                }
            }
        }
        if (inner) XFree(inner);
    }
    if (children) XFree(children);
    return result;
}

bool ReadWindow(Display* display, Window window, const TAtoms& atoms, TWindowInfo& info) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;  // gone meanwhile
    info.Handle = window;
    const auto pid = ReadCardinals(display, window, atoms.WmPid, XA_CARDINAL);
    info.ProcessId = pid.empty() ? 0 : qint64(pid.front());
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
        info.InstanceName = QString::fromLocal8Bit(hint.res_name);
        info.ClassName = QString::fromLocal8Bit(hint.res_class);
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    info.Title = WindowTitle(display, window, atoms);
    const auto state = ReadCardinals(display, window, atoms.WmState, atoms.WmState);
    const bool minimised = !state.empty() && state.front() == IconicState;
    info.Visible = attributes.map_state != IsUnmapped || minimised;
    Window owner = 0;
    info.Owned = XGetTransientForHint(display, window, &owner) && owner != 0;
    return true;
}

class TX11WindowBackend : public TWindowBackend {
public:
    explicit TX11WindowBackend(const QString& displayName) : name_(displayName.toLocal8Bit()) {}

    std::vector<TWindowInfo> TopLevelWindows() override {
        std::vector<TWindowInfo> result;
        TXConnection connection(name_);
        Display* display = connection.get();
        if (!display) return result;
        const TAtoms atoms(display);
        const Window root = DefaultRootWindow(display);
        std::vector<Window> windows;
        const auto clients = ReadCardinals(display, root, atoms.ClientList, XA_WINDOW);
        if (!clients.empty()) {
            windows.assign(clients.begin(), clients.end());
        } else {
            windows = TopLevelChildren(display, root);
        }
        for (const Window window : windows) {
            TWindowInfo info;
            if (ReadWindow(display, window, atoms, info)) result.push_back(std::move(info));
        }
        return result;
    }

    void SetTopmost(TWindowHandle window, bool topmost) override {
        TXConnection connection(name_);
        Display* display = connection.get();
        if (!display || window == NoWindow) return;
        SendStateMessage(display, window, topmost);
        if (topmost) XRaiseWindow(display, window);
        XSync(display, False);
    }

    void SetForeground(TWindowHandle window) override {
        TXConnection connection(name_);
        Display* display = connection.get();
        if (!display || window == NoWindow) return;
        const Window root = DefaultRootWindow(display);
        const Atom activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        if (WindowManagerSupports(display, root, activeWindow)) {
            // Source 2: a request on the user's behalf, like a task bar's.
            SendRootMessage(display, window, activeWindow, {2, CurrentTime, 0, 0, 0});
        } else {
            XMapRaised(display, window);
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        }
        XSync(display, False);
    }

private:
    static void SendRootMessage(Display* display, Window window, Atom type, std::array<long, 5> data) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        for (std::size_t i = 0; i < data.size(); ++i) event.xclient.data.l[i] = data[i];
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }

    static void SendStateMessage(Display* display, Window window, bool add) {
        const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
        const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
        constexpr long remove = 0, addState = 1, userSource = 2;
        SendRootMessage(display, window, state, {add ? addState : remove, long(above), 0, userSource, 0});
    }

    static bool WindowManagerSupports(Display* display, Window root, Atom feature) {
        const auto supported = ReadCardinals(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM);
        return std::find(supported.begin(), supported.end(), feature) != supported.end();
    }

    QByteArray name_;
};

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

std::shared_ptr<TWindowBackend> WindowBackend() {
    if (ReplacedBackend()) return ReplacedBackend();
    return MakeX11WindowBackend(qEnvironmentVariable("DISPLAY"));
}

void SetWindowBackend(std::shared_ptr<TWindowBackend> backend) { ReplacedBackend() = std::move(backend); }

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

TWindowHandle FindWindowByTitle(const QString& title) {
    if (title.isEmpty()) return NoWindow;
    for (const TWindowInfo& window : WindowBackend()->TopLevelWindows()) {
        if (window.Title.compare(title, Qt::CaseInsensitive) == 0) return window.Handle;
    }
    return NoWindow;
}

void SetWindowTopmost(TWindowHandle window, bool topmost) {
    if (window != NoWindow) WindowBackend()->SetTopmost(window, topmost);
}

void SetForegroundWindow(TWindowHandle window) {
    if (window != NoWindow) WindowBackend()->SetForeground(window);
}
