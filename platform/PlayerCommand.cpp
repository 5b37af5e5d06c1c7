#include "platform/PlayerCommand.h"

#include <QByteArray>

// Xlib last: its macros (None, Bool, Status ...) would break the headers above.
#include <X11/Xlib.h>

namespace {
// A window that is gone by now gives a BadWindow error, which Xlib's default
// handler would answer by ending the program; it is noted instead. Xlib calls
// the handler on the thread that waits for the server's answer.
thread_local bool CommandRefused = false;
int NoteXError(Display*, XErrorEvent*) {
    CommandRefused = true;
    return 0;
}
}  // namespace

bool SendPlayerCommand(const QString& displayName, TWindowHandle window, int commandId) {
    if (window == NoWindow) return false;
    const QByteArray name = displayName.toLocal8Bit();
    Display* display = XOpenDisplay(name.constData());
    if (!display) return false;
    CommandRefused = false;
    const XErrorHandler previous = XSetErrorHandler(NoteXError);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, PlayerCommandAtomName, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = commandId;
    // No event mask: the message goes to the program that made the window.
    const Status sent = XSendEvent(display, Window(window), False, NoEventMask, &event);
    XSync(display, False);  // the server's answer, an error included, is in
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return sent != 0 && !CommandRefused;
}

