/*
 * Sends synthetic key events to an X display, starting from Windows virtual-key codes.
 * SynthesiseKey fetches the current backend and passes the key on; the XTest backend turns the
 * code into a keysym, and that into a keycode of the server's keyboard map. Unless a backend was
 * set, each call makes a new one from DISPLAY. Press and release are separate calls, and no record
 * of held keys is kept, so the caller must pair them.
 */
#include "platform/KeyInput.h"

#include <QByteArray>

// Xlib last: its macros (None, Bool, Status ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

unsigned long VirtualKeyToKeysym(quint16 virtualKey) {
    // Letters map to the lower-case keysyms: 'C' is 67 and gives XK_a + 2, which is XK_c. A
    // capital needs Shift sent as a key of its own.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
    if (virtualKey >= 112 && virtualKey <= 123) return XK_F1 + (virtualKey - 112);  // F1 to F12
    switch (virtualKey) {
    case 8: return XK_BackSpace;
    case 9: return XK_Tab;
    case 13: return XK_Return;
    case 16: return XK_Shift_L;
    case 17: return XK_Control_L;
    case 18: return XK_Alt_L;
    case 19: return XK_Pause;
    case 27: return XK_Escape;
    case 32: return XK_space;
    case 33: return XK_Prior;
    case 34: return XK_Next;
    case 35: return XK_End;
    case 36: return XK_Home;
    case 37: return XK_Left;
    case 38: return XK_Up;
    case 39: return XK_Right;
    case 40: return XK_Down;
    case 45: return XK_Insert;
    case 46: return XK_Delete;
    // 0 is no keysym (NoSymbol) and tells SendKey to send nothing.
    default: return 0;
    }
}

namespace {
// Xlib's default handler ends the program on a protocol error; with this one a failed key event is
// merely lost.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class TXTestKeyInputBackend : public TKeyInputBackend {
public:
    explicit TXTestKeyInputBackend(const QString& displayName) : name_(displayName.toLocal8Bit()) {}

    void SendKey(quint16 virtualKey, bool down) override {
        const KeySym keysym = VirtualKeyToKeysym(virtualKey);
        if (keysym == 0) return;
        Display* display = XOpenDisplay(name_.constData());
        if (!display) return;
        const XErrorHandler previous = XSetErrorHandler(IgnoreXError);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        const KeyCode keycode = XKeysymToKeycode(display, keysym);
        // A keycode of 0 means that no key of the current keyboard map produces the keysym.
        if (keycode != 0 && XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
            XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
            // Handled by the server before the connection goes, so that a
            // key-up sent on the next connection never overtakes its key-down.
            XSync(display, False);
        }
        XCloseDisplay(display);
        // The handler is shared by the whole process, so the previous one is put back, and only
        // after the close, which can still deliver errors of this connection.
        XSetErrorHandler(previous);
    }

private:
    QByteArray name_;
};

class TNullKeyInputBackend : public TKeyInputBackend {
public:
    void SendKey(quint16, bool) override {}
};

std::shared_ptr<TKeyInputBackend>& ReplacedBackend() {
    static std::shared_ptr<TKeyInputBackend> backend;
    return backend;
}
}  // namespace

std::shared_ptr<TKeyInputBackend> MakeXTestKeyInputBackend(const QString& displayName) {
    // Without a display name the caller gets a backend that does nothing, not a null pointer, so
    // SynthesiseKey can call it unchecked.
    if (displayName.isEmpty()) return MakeNullKeyInputBackend();
    return std::make_shared<TXTestKeyInputBackend>(displayName);
}

std::shared_ptr<TKeyInputBackend> MakeNullKeyInputBackend() { return std::make_shared<TNullKeyInputBackend>(); }

std::shared_ptr<TKeyInputBackend> KeyInputBackend() {
    if (ReplacedBackend()) return ReplacedBackend();
    return MakeXTestKeyInputBackend(qEnvironmentVariable("DISPLAY"));
}

// Passing nullptr returns to the choice made from DISPLAY.
void SetKeyInputBackend(std::shared_ptr<TKeyInputBackend> backend) { ReplacedBackend() = std::move(backend); }

void SynthesiseKey(quint16 virtualKey, bool down) { KeyInputBackend()->SendKey(virtualKey, down); }
