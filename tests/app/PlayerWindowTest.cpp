// Bringing windows to the front on a real X server: directly when no window
// manager runs, and through EWMH requests to one that does (a small manager
// of the test's own that records what it is asked). Each test has an X server
// of its own, so the focus changes of one test never meet another's.
#include "app/Main.h"
#include "screens/Confirm.h"
#include "platform/WindowSearch.h"
#include "tests/Fixtures.h"
#include "tests/X11Fixtures.h"

#include <QStringList>
#include <utility>
#include <gtest/gtest.h>

// Xlib last: its macros would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
std::vector<unsigned long> AtomsOf(Display* display, Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> atoms;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        atoms.assign(items, items + count);
    }
    if (data) XFree(data);
    return atoms;
}

bool HasState(Display* display, Window window, const char* state) {
    const auto atoms = AtomsOf(display, window, "_NET_WM_STATE");
    return std::find(atoms.begin(), atoms.end(), XInternAtom(display, state, False)) != atoms.end();
}

// The top-most child of the root.
Window TopWindow(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    const Window top = count ? children[count - 1] : 0;
    if (children) XFree(children);
    return top;
}

// A window manager that only answers EWMH requests: it announces them, keeps
// _NET_ACTIVE_WINDOW as it is asked to, and records every request.
class TRecordingWindowManager {
public:
    explicit TRecordingWindowManager(const QString& display) : connection_(display) {}

    bool Start(const std::vector<Window>& clients, Window active) {
        Display* d = connection_.get();
        if (!d) return false;
        root_ = DefaultRootWindow(d);
        check_ = XCreateSimpleWindow(d, root_, 0, 0, 1, 1, 0, 0, 0);
        SetWindows(root_, "_NET_SUPPORTING_WM_CHECK", {check_});
        SetWindows(check_, "_NET_SUPPORTING_WM_CHECK", {check_});
        const Atom supported[] = {Named("_NET_ACTIVE_WINDOW"), Named("_NET_WM_STATE"), Named("_NET_WM_STATE_ABOVE"),
                                  Named("_NET_CLIENT_LIST")};
        XChangeProperty(d, root_, Named("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported), 4);
        SetWindows(root_, "_NET_CLIENT_LIST", clients);
        SetWindows(root_, "_NET_ACTIVE_WINDOW", {active});
        XSelectInput(d, root_, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(d, False);
        return true;
    }

    // The requests that arrived since the last call.
    QStringList Requests() {
        Display* d = connection_.get();
        XSync(d, False);
        QStringList requests;
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type != ClientMessage) continue;
            const XClientMessageEvent& m = event.xclient;
            if (m.message_type == Named("_NET_ACTIVE_WINDOW")) {
                requests << QString("activate %1 source %2").arg(m.window).arg(m.data.l[0]);
                SetWindows(root_, "_NET_ACTIVE_WINDOW", {m.window});
            } else if (m.message_type == Named("_NET_WM_STATE")) {
                char* name = XGetAtomName(d, ::Atom(m.data.l[1]));
                requests << QString("%1 %2 %3 source %4")
                                .arg(m.data.l[0] == 1 ? "add" : m.data.l[0] == 0 ? "remove" : "toggle")
                                .arg(QString::fromLatin1(name))
                                .arg(m.window)
                                .arg(m.data.l[3]);
                XFree(name);
            }
        }
        return requests;
    }

    // The manager ends: its check window goes, its announcements stay behind.
    void End() {
        XDestroyWindow(connection_.get(), check_);
        XSync(connection_.get(), False);
    }

private:
    Atom Named(const char* name) const { return XInternAtom(connection_.get(), name, False); }
    void SetWindows(Window on, const char* property, const std::vector<Window>& windows) {
        XChangeProperty(connection_.get(), on, Named(property), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(windows.data()), int(windows.size()));
        XSync(connection_.get(), False);
    }

    TDisplay connection_;
    Window root_ = 0;
    Window check_ = 0;
};

class PlayerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DISPLAY();
        if (!server.Start()) SKIP_OUTSIDE_CI("cannot start an X server of the test's own");
        SetWindowBackend(MakeX11WindowBackend(server.Display()));
    }
    void TearDown() override { SetWindowBackend(nullptr); }
    TPrivateXServer server;
};

TEST_F(PlayerWindow, WithoutWindowManagerTheWindowIsRaisedAndFocused) {
    TTestProgram first, second;
    ASSERT_NO_FATAL_FAILURE(first.Start({"--title", "first"}, QString(), server.Display()));
    ASSERT_NO_FATAL_FAILURE(second.Start({"--title", "second"}, QString(), server.Display()));
    TDisplay x(server.Display());
    ASSERT_TRUE(x.get());

    EXPECT_EQ(GetForegroundWindow(), NoWindow);  // nothing has the focus yet
    SetForegroundWindow(first.Window());
    EXPECT_EQ(GetForegroundWindow(), first.Window());
    EXPECT_EQ(TopWindow(x.get()), first.Window());
    SetForegroundWindow(second.Window());
    EXPECT_EQ(GetForegroundWindow(), second.Window());
    EXPECT_EQ(TopWindow(x.get()), second.Window());

    // Stay-on-top is written into the window's own state, next to what it holds.
    const Atom fullscreen = XInternAtom(x.get(), "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(x.get(), first.Window(), XInternAtom(x.get(), "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&fullscreen), 1);
    XSync(x.get(), False);
    SetWindowStayOnTop(first.Window(), true);
    EXPECT_TRUE(HasState(x.get(), first.Window(), "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(HasState(x.get(), first.Window(), "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(TopWindow(x.get()), first.Window());
    SetWindowStayOnTop(first.Window(), true);  // once only
    EXPECT_EQ(AtomsOf(x.get(), first.Window(), "_NET_WM_STATE").size(), 2u);
    SetWindowStayOnTop(first.Window(), false);
    EXPECT_FALSE(HasState(x.get(), first.Window(), "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(HasState(x.get(), first.Window(), "_NET_WM_STATE_FULLSCREEN"));

    // A window that went away is no failure.
    const TWindowHandle gone = first.Window();
    first.Stop();
    SetForegroundWindow(gone);
    SetWindowStayOnTop(gone, true);
    EXPECT_EQ(GetForegroundWindow(), second.Window());
}

// The focus keeper on a desktop with a window manager: the player's window is
// asked forward; once the player is gone, the main window comes back with the
// stay-on-top trick; a manager that has ended is not asked any more.
TEST_F(PlayerWindow, FocusKeeperAsksTheWindowManager) {
    TempAppFolder home;
    Tfrm_main main;
    main.TimerActive->stop();
    TTestProgram ownWindow, player;
    ASSERT_NO_FATAL_FAILURE(ownWindow.Start({"--title", "frm_main", "--class", "Korlumax"}, UniqueProgramName(),
                                            server.Display()));
    ASSERT_NO_FATAL_FAILURE(player.Start({"--title", "Alien (1979).mkv", "--class", "MediaPlayerClassicW"},
                                         UniqueProgramName(), server.Display()));
    TRecordingWindowManager manager(server.Display());
    ASSERT_TRUE(manager.Start({ownWindow.Window(), player.Window()}, ownWindow.Window()));

    main.TimerActiveTimer();
    EXPECT_EQ(manager.Requests(), QStringList{QString("activate %1 source 2").arg(player.Window())});
    EXPECT_EQ(GetForegroundWindow(), player.Window());
    main.TimerActiveTimer();
    EXPECT_TRUE(manager.Requests().isEmpty());

    player.Stop();
    main.TimerActiveTimer();
    const QString own = QString::number(ownWindow.Window());
    EXPECT_EQ(manager.Requests(), QStringList({"add _NET_WM_STATE_ABOVE " + own + " source 2",
                                               "activate " + own + " source 2",
                                               "remove _NET_WM_STATE_ABOVE " + own + " source 2"}));
    main.TimerActiveTimer();
    EXPECT_TRUE(manager.Requests().isEmpty());

    manager.End();
    TDisplay x(server.Display());
    XSetInputFocus(x.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(x.get(), False);
    main.TimerActiveTimer();
    EXPECT_TRUE(manager.Requests().isEmpty());
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.get(), &focus, &revert);
    EXPECT_EQ(focus, ownWindow.Window());
}

// The "Cannot play" notice shown over the Classic pop-up: the focus keeper's
// next tick leaves it on top of the pop-up and the main window, without a
// window manager (the X server's own stacking) and with one (asked forward).
TEST_F(PlayerWindow, TheNoticeStaysAboveEveryWindowOfOurs) {
    TempAppFolder home;
    Tfrm_main main;
    main.TimerActive->stop();
    main.Playback.MovieInfoVisible = [] { return true; };
    TTestProgram ownWindow, popup, notice;
    ASSERT_NO_FATAL_FAILURE(ownWindow.Start({"--title", "frm_main", "--class", "Korlumax"}, UniqueProgramName(),
                                            server.Display()));
    ASSERT_NO_FATAL_FAILURE(popup.Start({"--title", "MovieInfo", "--class", "Korlumax"}, UniqueProgramName(),
                                        server.Display()));
    ASSERT_NO_FATAL_FAILURE(notice.Start({"--title", "Confirm", "--class", "Korlumax"}, UniqueProgramName(),
                                         server.Display()));
    TDisplay x(server.Display());
    ASSERT_TRUE(x.get());
    ASSERT_EQ(TopWindow(x.get()), notice.Window());
    // The notice as the launch shows it: on top, the keys left with the main window.
    Tfrm_confirm box;
    Tfrm_confirm* const saved = std::exchange(frm_confirm, &box);
    box.ShowNotice("Cannot play", "Alien.mkv");
    XSetInputFocus(x.get(), Window(ownWindow.Window()), RevertToPointerRoot, CurrentTime);
    XSync(x.get(), False);

    main.TimerActiveTimer();
    EXPECT_EQ(TopWindow(x.get()), notice.Window());
    main.TimerActiveTimer();
    EXPECT_EQ(TopWindow(x.get()), notice.Window());

    TRecordingWindowManager manager(server.Display());
    ASSERT_TRUE(manager.Start({ownWindow.Window(), popup.Window(), notice.Window()}, popup.Window()));
    main.TimerActiveTimer();
    const QString own = QString::number(ownWindow.Window());
    EXPECT_EQ(manager.Requests(), QStringList({"add _NET_WM_STATE_ABOVE " + own + " source 2",
                                               QString("activate %1 source 2").arg(notice.Window()),
                                               "remove _NET_WM_STATE_ABOVE " + own + " source 2"}));
    frm_confirm = saved;
}
}  // namespace
