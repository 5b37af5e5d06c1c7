/*
 * Feeds keys, window closing and X11 client messages into one command sink as command ids; the
 * window itself carries nothing out. Messages are caught by an event filter on the whole
 * application, so they are matched by atom, format and window before use.
 */
#include "player/PlayerWindow.h"

#include "platform/PlayerCommand.h"
#include "player/PlayerCommands.h"

#include <QGuiApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <xcb/xcb.h>

namespace {
// Waits for the X server's answer. The 0 has the atom created if it does not exist yet; the reply
// is allocated by xcb and must be freed here.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}
}  // namespace

TPlayerWindow::TPlayerWindow(TCommandSink command) : command_(std::move(command)) {
    // Without an X11 connection the atom stays 0, which is XCB_ATOM_NONE, and the filter passes
    // everything on.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        commandAtom_ = InternAtom(x11->connection(), PlayerCommandAtomName);
    qGuiApp->installNativeEventFilter(this);
}

TPlayerWindow::~TPlayerWindow() { qGuiApp->removeNativeEventFilter(this); }

bool TPlayerWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || commandAtom_ == XCB_ATOM_NONE) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is masked off: 0xa1 becomes 0x21, a
    // client message.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->type != commandAtom_ || client->format != 32 || client->window != winId()) return false;
    command_(int(client->data.data32[0]));
    return true;
}

// The window stays until mpv, which draws into it, has stopped: closing it is
// the exit command, and the player ends mpv before the window.
void TPlayerWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    command_(PlayerCommandId::Exit);
}

void TPlayerWindow::keyPressEvent(QKeyEvent* event) {
    using namespace PlayerCommandId;
    switch (event->key()) {
        case Qt::Key_Space: command_(PlayPause); break;
        case Qt::Key_Left: command_(JumpBackwardSmall); break;
        case Qt::Key_Right: command_(JumpForwardSmall); break;
        case Qt::Key_Up: command_(VolumeUp); break;
        case Qt::Key_Down: command_(VolumeDown); break;
        case Qt::Key_Escape: command_(Exit); break;
        case Qt::Key_F4:
            // F4 without Alt does nothing, yet is still accepted below.
            if (event->modifiers() & Qt::AltModifier) command_(Exit);
            break;
        default: QWindow::keyPressEvent(event); return;
    }
    event->accept();
}
