// A stand-in for a running program, started by the process and window search
// tests. It opens one top-level window on $DISPLAY with a WM_CLASS, a title
// and _NET_WM_PID, prints "ready <window id>" and stays until its standard
// input closes.
//
//   --no-window       open no window (for the process tests; needs no X server)
//   --stay            stay, whatever the standard input, until ended by a
//                     signal or by the end of its X server
//   --title T         the window's title
//   --class C         the WM_CLASS class (instance "korlutest")
//   --decoys          first open windows of the same process that must not
//                     count as its main window: one never mapped, one
//                     transient for another window
//   --client-list     act as the window manager: publish the decoys and the
//                     window in the root's _NET_CLIENT_LIST, and open one more
//                     mapped window before them that the list leaves out
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
std::vector<Window> created;

Window MakeWindow(Display* display, const std::string& title, const std::string& className, bool map) {
    const Window root = DefaultRootWindow(display);
    const Window window = XCreateSimpleWindow(display, root, 10, 10, 200, 100, 0, 0, 0);
    XStoreName(display, window, title.c_str());
    XClassHint hint;
    std::string instance = "korlutest";
    hint.res_name = instance.data();
    std::string cls = className;
    hint.res_class = cls.data();
    XSetClassHint(display, window, &hint);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (map) XMapWindow(display, window);
    created.push_back(window);
    return window;
}
}  // namespace

int main(int argc, char** argv) {
    bool noWindow = false, decoys = false, clientList = false, stay = false;
    std::string title = "korlumax test window", className = "KorluTest";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-window") noWindow = true;
        else if (arg == "--decoys") decoys = true;
        else if (arg == "--client-list") clientList = true;
        else if (arg == "--stay") stay = true;
        else if (arg == "--title" && i + 1 < argc) title = argv[++i];
        else if (arg == "--class" && i + 1 < argc) className = argv[++i];
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }

    Display* display = nullptr;
    Window main = 0;
    if (!noWindow) {
        display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "no X display\n");
            return 3;
        }
        std::vector<Window> listed;
        if (clientList) MakeWindow(display, title + " (unlisted)", className, true);
        if (decoys) {
            listed.push_back(MakeWindow(display, title + " (unmapped)", className, false));
            const Window leader = MakeWindow(display, title + " (leader)", className, false);
            const Window dialog = MakeWindow(display, title + " (dialog)", className, false);
            XSetTransientForHint(display, dialog, leader);
            XMapWindow(display, dialog);
            listed.push_back(dialog);
        }
        main = MakeWindow(display, title, className, true);
        listed.push_back(main);
        if (clientList) {
            XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False),
                            XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(listed.data()),
                            static_cast<int>(listed.size()));
        }
        XSync(display, False);
    }

    std::printf("ready %lu\n", static_cast<unsigned long>(main));
    std::fflush(stdout);
    if (stay) {
        XEvent event;
        if (display) {
            for (;;) XNextEvent(display, &event);  // Xlib ends the process when the server goes
        }
        for (;;) pause();
    }
    char buffer[256];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    // Gone from the server before this process is: a test that waited for it
    // finds no window left behind.
    if (display) {
        for (const Window window : created) XDestroyWindow(display, window);
        XSync(display, False);
        XCloseDisplay(display);
    }
    return 0;
}
