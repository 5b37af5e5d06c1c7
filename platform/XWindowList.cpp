#include "platform/XWindowList.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

enum TAtom { ClientList, WmPid, WmState, NetWmName, Utf8String, NetActiveWindow, SupportingWmCheck, Supported, AtomCount };
constexpr std::array<const char*, AtomCount> AtomNames = {
    "_NET_CLIENT_LIST", "_NET_WM_PID",        "WM_STATE",                 "_NET_WM_NAME",
    "UTF8_STRING",      "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"};

constexpr uint32_t IconicState = 3;  // WM_STATE of a minimised window

struct TFree {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename TReply>
using TReplyPtr = std::unique_ptr<TReply, TFree>;

// The answer to one question; null when the server answered with an error (a
// window gone meanwhile) or not at all (a broken connection).
template <typename TCookie, typename TReply>
TReplyPtr<TReply> Answer(xcb_connection_t* connection, TCookie cookie,
                         TReply* (*takeReply)(xcb_connection_t*, TCookie, xcb_generic_error_t**)) {
    xcb_generic_error_t* error = nullptr;
    TReplyPtr<TReply> reply(takeReply(connection, cookie, &error));
    std::free(error);
    return reply;
}

using TPropertyReply = TReplyPtr<xcb_get_property_reply_t>;

xcb_get_property_cookie_t AskProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, uint32_t longs = 1 << 14) {
    return xcb_get_property(connection, 0, window, property, type, 0, longs);
}

TPropertyReply PropertyAnswer(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    return Answer(connection, cookie, xcb_get_property_reply);
}

// A property as 32-bit items; empty when the window has no such property of that type.
std::vector<uint32_t> Cardinals(const TPropertyReply& reply, xcb_atom_t type) {
    if (!reply || reply->type != type || reply->format != 32) return {};
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {items, items + xcb_get_property_value_length(reply.get()) / 4};
}

// A property as bytes, of `type` or of any type for XCB_GET_PROPERTY_TYPE_ANY.
QByteArray Bytes(const TPropertyReply& reply, xcb_atom_t type) {
    if (!reply || reply->format != 8 || (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type)) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            qsizetype(xcb_get_property_value_length(reply.get()))};
}

// WM_CLASS, which a program's own top-level window has and a window
// manager's frame has not.
xcb_get_property_cookie_t AskClass(xcb_connection_t* connection, xcb_window_t window, uint32_t longs = 64) {
    return AskProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, longs);
}

bool HasClass(const TPropertyReply& reply) {
    return reply && reply->type == XCB_ATOM_STRING && reply->format == 8;
}

std::vector<xcb_window_t> ChildrenIn(const TReplyPtr<xcb_query_tree_reply_t>& tree) {
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// The first of `windows` that names a class; 0 when none does.
xcb_window_t FirstWithClass(xcb_connection_t* connection, const std::vector<xcb_window_t>& windows) {
    std::vector<xcb_get_property_cookie_t> classes;
    for (const xcb_window_t window : windows) classes.push_back(AskClass(connection, window));
    xcb_window_t found = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (HasClass(PropertyAnswer(connection, classes[i])) && found == 0) found = windows[i];
    }
    return found;
}

// This thread's connection, to one server at a time, with what a read needs
// of that server.
struct TServerConnection {
    QByteArray Name;
    xcb_connection_t* Connection = nullptr;
    xcb_window_t Root = 0;
    std::array<xcb_atom_t, AtomCount> Atoms{};

    ~TServerConnection() { Close(); }
    void Close() {
        if (Connection) xcb_disconnect(Connection);
        Connection = nullptr;
    }
    bool Open(const QByteArray& name) {
        int screenNumber = 0;
        Connection = xcb_connect(name.constData(), &screenNumber);
        if (xcb_connection_has_error(Connection)) {
            Close();
            return false;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(Connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.rem == 0) {
            Close();
            return false;
        }
        Root = screens.data->root;
        std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
        for (size_t i = 0; i < AtomCount; ++i)
            cookies[i] = xcb_intern_atom(Connection, 0, uint16_t(std::strlen(AtomNames[i])), AtomNames[i]);
        for (size_t i = 0; i < AtomCount; ++i) {
            const auto atom = Answer(Connection, cookies[i], xcb_intern_atom_reply);
            Atoms[i] = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        if (xcb_connection_has_error(Connection)) {
            Close();
            return false;
        }
        Name = name;
        return true;
    }
    // Drops what the server sent unasked (such as a changed keyboard map);
    // reading it also notices a server that closed the connection.
    bool StillOpen() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) std::free(event);
        return !xcb_connection_has_error(Connection);
    }
};
thread_local TServerConnection threadConnection;

// The thread's connection to server `name`; made afresh when there is none
// yet, when it went to another server or when its server went away. Null
// when the server cannot be reached.
const TServerConnection* ConnectionTo(const QByteArray& name) {
    TServerConnection& server = threadConnection;
    if (server.Connection && server.Name == name && server.StillOpen()) return &server;
    server.Close();
    return server.Open(name) ? &server : nullptr;
}

// Runs `read` on the thread's connection to `name`; a read cut short by
// the server going away gives nothing.
template <typename TResult, typename TRead>
TResult ReadFromServer(const QByteArray& name, TRead read) {
    const TServerConnection* server = ConnectionTo(name);
    if (!server) return TResult{};
    TResult result = read(*server);
    return xcb_connection_has_error(server->Connection) ? TResult{} : result;
}

// Without a window manager's client list: the root's children are the
// programs' own windows, or, under a window manager without that list, frames
// whose first child with a WM_CLASS is the program's window.
std::vector<xcb_window_t> TopLevelChildren(xcb_connection_t* connection, xcb_window_t root) {
    const std::vector<xcb_window_t> children =
        ChildrenIn(Answer(connection, xcb_query_tree(connection, root), xcb_query_tree_reply));
    std::vector<xcb_get_property_cookie_t> classes;
    for (const xcb_window_t child : children) classes.push_back(AskClass(connection, child));
    std::vector<bool> named;
    std::vector<xcb_query_tree_cookie_t> frames;
    for (size_t i = 0; i < children.size(); ++i) {
        named.push_back(HasClass(PropertyAnswer(connection, classes[i])));
        frames.push_back(named.back() ? xcb_query_tree_cookie_t{0} : xcb_query_tree(connection, children[i]));
    }
    std::vector<std::vector<xcb_window_t>> inside(children.size());
    std::vector<std::vector<xcb_get_property_cookie_t>> insideClasses(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        if (named[i]) continue;
        inside[i] = ChildrenIn(Answer(connection, frames[i], xcb_query_tree_reply));
        for (const xcb_window_t window : inside[i]) insideClasses[i].push_back(AskClass(connection, window));
    }
    std::vector<xcb_window_t> result;
    for (size_t i = 0; i < children.size(); ++i) {
        if (named[i]) {
            result.push_back(children[i]);
            continue;
        }
        bool found = false;
        for (size_t j = 0; j < inside[i].size(); ++j) {
            if (HasClass(PropertyAnswer(connection, insideClasses[i][j])) && !found) {
                result.push_back(inside[i][j]);
                found = true;
            }
        }
    }
    return result;
}

// What a window search knows of a window, asked of the server all at once.
struct TWindowQuestions {
    xcb_get_window_attributes_cookie_t Attributes;
    xcb_get_property_cookie_t Pid, Class, NetName, Name, State, TransientFor;
};

TWindowQuestions AskAboutWindow(const TServerConnection& server, xcb_window_t window) {
    xcb_connection_t* connection = server.Connection;
    const auto& atoms = server.Atoms;
    return {xcb_get_window_attributes(connection, window),
            AskProperty(connection, window, atoms[WmPid], XCB_ATOM_CARDINAL, 1),
            AskClass(connection, window, 1 << 10),
            AskProperty(connection, window, atoms[NetWmName], atoms[Utf8String]),
            AskProperty(connection, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY),
            AskProperty(connection, window, atoms[WmState], atoms[WmState], 2),
            AskProperty(connection, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1)};
}

QString TitleFrom(const TPropertyReply& netName, const TPropertyReply& name, xcb_atom_t utf8String) {
    const QString title = QString::fromUtf8(Bytes(netName, utf8String));
    if (!title.isEmpty()) return title;
    const QByteArray bytes = Bytes(name, XCB_GET_PROPERTY_TYPE_ANY);
    return name && name->type == XCB_ATOM_STRING ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

// Fills `info` from the answers; false for a window that is gone.
bool TakeAnswers(const TServerConnection& server, xcb_window_t window, const TWindowQuestions& questions,
                 TWindowInfo& info) {
    xcb_connection_t* connection = server.Connection;
    // Every answer is taken, also those about a window gone meanwhile.
    const auto attributes = Answer(connection, questions.Attributes, xcb_get_window_attributes_reply);
    const auto pid = Cardinals(PropertyAnswer(connection, questions.Pid), XCB_ATOM_CARDINAL);
    const auto windowClass = PropertyAnswer(connection, questions.Class);
    const auto netName = PropertyAnswer(connection, questions.NetName);
    const auto name = PropertyAnswer(connection, questions.Name);
    const auto state = Cardinals(PropertyAnswer(connection, questions.State), server.Atoms[WmState]);
    const auto owner = Cardinals(PropertyAnswer(connection, questions.TransientFor), XCB_ATOM_WINDOW);
    if (!attributes) return false;
    info.Handle = window;
    info.ProcessId = pid.empty() ? 0 : qint64(pid.front());
    if (HasClass(windowClass)) {
        // "instance\0class\0"
        const QByteArray names = Bytes(windowClass, XCB_ATOM_STRING);
        const qsizetype end = names.indexOf('\0');
        info.InstanceName = QString::fromLocal8Bit(names.left(end));
        if (end >= 0) info.ClassName = QString::fromLocal8Bit(names.mid(end + 1).split('\0').front());
    }
    info.Title = TitleFrom(netName, name, server.Atoms[Utf8String]);
    const bool minimised = !state.empty() && state.front() == IconicState;
    info.Visible = attributes->map_state != XCB_MAP_STATE_UNMAPPED || minimised;
    info.Owned = !owner.empty() && owner.front() != 0;
    return true;
}

std::vector<TWindowInfo> WindowsOf(const TServerConnection& server) {
    xcb_connection_t* connection = server.Connection;
    const auto clients = Cardinals(
        PropertyAnswer(connection, AskProperty(connection, server.Root, server.Atoms[ClientList], XCB_ATOM_WINDOW,
                                               1 << 16)),
        XCB_ATOM_WINDOW);
    const std::vector<xcb_window_t> windows =
        clients.empty() ? TopLevelChildren(connection, server.Root)
                        : std::vector<xcb_window_t>(clients.begin(), clients.end());
    std::vector<TWindowQuestions> questions;
    for (const xcb_window_t window : windows) questions.push_back(AskAboutWindow(server, window));
    std::vector<TWindowInfo> result;
    for (size_t i = 0; i < windows.size(); ++i) {
        TWindowInfo info;
        if (TakeAnswers(server, windows[i], questions[i], info)) result.push_back(std::move(info));
    }
    return result;
}

// The top-level window that holds `window`: the child of the root, or under a
// window manager without a client list, the program's window inside its frame.
xcb_window_t TopLevelOf(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
    xcb_window_t current = window;
    for (;;) {
        const auto tree = Answer(connection, xcb_query_tree(connection, current), xcb_query_tree_reply);
        if (!tree) return 0;
        if (tree->parent == root || tree->parent == 0) break;
        current = tree->parent;
    }
    if (HasClass(PropertyAnswer(connection, AskClass(connection, current)))) return current;
    const xcb_window_t client = FirstWithClass(
        connection, ChildrenIn(Answer(connection, xcb_query_tree(connection, current), xcb_query_tree_reply)));
    return client != 0 ? client : current;
}

TWindowHandle ActiveWindowOf(const TServerConnection& server) {
    xcb_connection_t* connection = server.Connection;
    const auto& atoms = server.Atoms;
    const auto askCheck = AskProperty(connection, server.Root, atoms[SupportingWmCheck], XCB_ATOM_WINDOW, 1);
    const auto askSupported = AskProperty(connection, server.Root, atoms[Supported], XCB_ATOM_ATOM, 1 << 16);
    const auto askActive = AskProperty(connection, server.Root, atoms[NetActiveWindow], XCB_ATOM_WINDOW, 1);
    const auto askFocus = xcb_get_input_focus(connection);
    const auto check = Cardinals(PropertyAnswer(connection, askCheck), XCB_ATOM_WINDOW);
    const auto supported = Cardinals(PropertyAnswer(connection, askSupported), XCB_ATOM_ATOM);
    const auto active = Cardinals(PropertyAnswer(connection, askActive), XCB_ATOM_WINDOW);
    const auto focus = Answer(connection, askFocus, xcb_get_input_focus_reply);

    // A running manager that keeps the active window names itself through
    // its check window; one that ended may have left the root's properties.
    if (!check.empty() && check.front() != 0 &&
        std::find(supported.begin(), supported.end(), atoms[NetActiveWindow]) != supported.end()) {
        const auto self = Cardinals(
            PropertyAnswer(connection, AskProperty(connection, check.front(), atoms[SupportingWmCheck],
                                                   XCB_ATOM_WINDOW, 1)),
            XCB_ATOM_WINDOW);
        if (!self.empty() && self.front() == check.front()) return active.empty() ? NoWindow : active.front();
    }
    const xcb_window_t focused = focus ? focus->focus : xcb_window_t(XCB_NONE);
    if (focused == XCB_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT || focused == server.Root) return NoWindow;
    return TopLevelOf(connection, server.Root, focused);
}

}  // namespace

std::vector<TWindowInfo> ReadTopLevelWindows(const QByteArray& displayName) {
    return ReadFromServer<std::vector<TWindowInfo>>(displayName, WindowsOf);
}

TWindowHandle ReadActiveWindow(const QByteArray& displayName) {
    return ReadFromServer<TWindowHandle>(displayName, ActiveWindowOf);
}
