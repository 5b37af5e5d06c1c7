/*
 * Polls a game controller through SDL and turns changes of its state into button and hat events.
 * TJoystick sees SDL only through the backend and device interfaces, so another backend can take
 * its place. SetActive picks the backend and starts the timer; each tick runs Poll, which updates
 * the backend, makes sure a device is attached and compares the new state with held_ and pov_. The
 * backend has to be initialized separately: TJoystick only checks for it and finds no controller
 * until then.
 */
#include "platform/Joystick.h"

#include <QElapsedTimer>
#include <QTimer>
#include <SDL2/SDL.h>
#include <algorithm>

// Xlib last: its macros (None, Bool, Status ...) would break the headers above.
#include <X11/Xlib.h>

double HatDegrees(quint8 sdlHat) {
    switch (sdlHat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 45;
    case SDL_HAT_RIGHT: return 90;
    case SDL_HAT_RIGHTDOWN: return 135;
    case SDL_HAT_DOWN: return 180;
    case SDL_HAT_LEFTDOWN: return 225;
    case SDL_HAT_LEFT: return 270;
    case SDL_HAT_LEFTUP: return 315;
    // Includes SDL_HAT_CENTERED.
    default: return PovCentred;
    }
}

namespace {
// Owns the controller handle and closes it on destruction, so copying is ruled out: a copy would
// close it a second time. joystick_ belongs to the controller and is not closed by itself. Until
// SetDataFormat succeeds, no buttons are reported and the hat reads as centred.
class TSdlGamepadDevice : public TGamepadDevice {
public:
    explicit TSdlGamepadDevice(SDL_GameController* controller) : controller_(controller) {}
    ~TSdlGamepadDevice() override { SDL_GameControllerClose(controller_); }
    TSdlGamepadDevice(const TSdlGamepadDevice&) = delete;
    TSdlGamepadDevice& operator=(const TSdlGamepadDevice&) = delete;

    bool SetDataFormat() override {
        joystick_ = SDL_GameControllerGetJoystick(controller_);
        return joystick_ != nullptr;
    }

    bool Acquire() override { return SDL_GameControllerGetAttached(controller_) == SDL_TRUE; }

    quint32 Buttons() override {
        if (!joystick_) return 0;
        quint32 held = 0;
        // The held set has 32 bits, so further buttons are left out; a shift by 32 or more would
        // be undefined.
        const int count = std::min(SDL_JoystickNumButtons(joystick_), MaxPadButtons);
        for (int button = 0; button < count; ++button) {
            // SDL button 3 becomes button number 4, whose bit is 8.
            if (SDL_JoystickGetButton(joystick_, button)) held |= PadButtonBit(PadButtonNumber(button));
        }
        return held;
    }

    double PovDegrees() override {
        if (!joystick_ || SDL_JoystickNumHats(joystick_) < 1) return PovCentred;
        return HatDegrees(SDL_JoystickGetHat(joystick_, 0));
    }

private:
    SDL_GameController* controller_;
    SDL_Joystick* joystick_ = nullptr;
};

class TSdlGamepadBackend : public TGamepadBackend {
public:
    int Initialize() override {
        // SDL counts the starts of a subsystem, so a repeated call returns early instead of
        // raising that count.
        if (Initialized()) return 0;
        // SDL would otherwise take over SIGINT and SIGTERM from the program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The program has no SDL window, so it never has SDL's focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // The hints come before this call so that they hold from the moment the subsystem starts.
        const int result = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (result == 0) {
            // State is polled; queued events would only pile up unread.
            SDL_GameControllerEventState(SDL_IGNORE);
            SDL_JoystickEventState(SDL_IGNORE);
        }
        return result;
    }

    bool Initialized() override { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }

    void Update() override {
        if (Initialized()) SDL_JoystickUpdate();
    }

    bool EnumerateControllers(std::vector<int>& indexes) override {
        indexes.clear();
        if (!Initialized()) return false;
        SDL_JoystickUpdate();  // notices controllers plugged in since the last look
        const int count = SDL_NumJoysticks();
        if (count < 0) return false;
        for (int index = 0; index < count; ++index) {
            // These are SDL joystick indexes, which count plain joysticks too, so the list can
            // have gaps such as 0, 2.
            if (SDL_IsGameController(index)) indexes.push_back(index);
        }
        return true;
    }

    std::shared_ptr<TGamepadDevice> CreateDevice(int index) override {
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        if (!controller) return nullptr;
        return std::make_shared<TSdlGamepadDevice>(controller);
    }
};

std::shared_ptr<TGamepadBackend>& ReplacedBackend() {
    static std::shared_ptr<TGamepadBackend> backend;
    return backend;
}

// Counts from the first call, not from program start or a calendar time, so changes of the system
// clock do not disturb the repeat delay.
qint64 MonotonicMilliseconds() {
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}
}  // namespace

std::shared_ptr<TGamepadBackend> MakeSdlGamepadBackend() {
    static const std::shared_ptr<TGamepadBackend> sdl = std::make_shared<TSdlGamepadBackend>();
    return sdl;
}

std::shared_ptr<TGamepadBackend> GamepadBackend() {
    if (ReplacedBackend()) return ReplacedBackend();
    return MakeSdlGamepadBackend();
}

// A TJoystick that is already active keeps its old backend until SetActive(true) is called again.
void SetGamepadBackend(std::shared_ptr<TGamepadBackend> backend) { ReplacedBackend() = std::move(backend); }

TJoystick::TJoystick(QObject* owner) : QObject(owner), TickCount(MonotonicMilliseconds), timer_(new QTimer(this)) {
    connect(timer_, &QTimer::timeout, this, &TJoystick::Poll);
}

TJoystick::~TJoystick() = default;

void TJoystick::SetActive(bool active) {
    if (!active) {
        // Stopping leaves the device open and the held set as it was; both are renewed at the next
        // start.
        timer_->stop();
        return;
    }
    backend_ = GamepadBackend();
    // Starting from an empty set means that a button already held down is reported as pressed at
    // the first poll.
    held_ = 0;
    pov_ = PovCentred;
    OpenController();
    // At least 1 ms, because a QTimer with interval 0 fires on every pass of the event loop.
    timer_->start(std::max(PollingInterval, 1));
}

bool TJoystick::Active() const { return timer_->isActive(); }

bool TJoystick::OpenController() {
    // The old device is let go before the search, so that its controller can be closed before one
    // is opened again.
    device_.reset();
    if (!backend_ || !backend_->Initialized()) return false;
    std::vector<int> indexes;
    if (!backend_->EnumerateControllers(indexes)) return false;
    for (const int index : indexes) {
        auto device = backend_->CreateDevice(index);
        // SetDataFormat must come first, as it fetches the joystick that buttons and hat are read
        // from. A device that fails either test is released at the end of this pass.
        if (device && device->SetDataFormat() && device->Acquire()) {
            device_ = std::move(device);
            return true;
        }
    }
    return false;
}

void TJoystick::Poll() {
    if (!backend_) return;
    backend_->Update();
    if (!device_ || !device_->Acquire()) {
        // A controller that went away releases nothing: its buttons are
        // forgotten, not reported as let go.
        held_ = 0;
        pov_ = PovCentred;
        // When a controller is found, the same poll goes on to read it, and buttons held on it
        // count as new presses.
        if (!OpenController()) return;
    }
    quint32 buttons = device_->Buttons();
    // Keeps the bits 1, 2, 4 and 8, which are buttons 1 to 4.
    if (!Advanced) buttons &= 0xF;
    ButtonsChanged(buttons);
    if (Advanced) PovChanged(device_->PovDegrees());
}

void TJoystick::ButtonsChanged(quint32 now) {
    // With held_ 0011 and now 0110 in binary, released is 0001 and pressed is 0100.
    const quint32 released = held_ & ~now;
    const quint32 pressed = now & ~held_;
    // Stored before the events are raised, so a listener that calls Poll again is compared with
    // the new state.
    held_ = now;
    if ((released || pressed) && SuppressScreenSaver) ResetScreenSaver();
    // A release reported before a press of the same poll: a listener that
    // remembers the held set from the last button-down can still tell which
    // button was let go.
    if (released && OnButtonUp) OnButtonUp(this, now);
    const qint64 tick = TickCount();
    // A repeat needs a button still held and no new press. The delay runs from the last
    // button-down event, be it a press or a repeat; letting go of one of several buttons does not
    // restart it. At 350 ms, an event at tick 1000 is repeated by the first poll at 1350 or later.
    const bool repeat = !pressed && now != 0 && RepeatButtonDelay > 0 && tick - lastDownTick_ >= RepeatButtonDelay;
    if (pressed || repeat) {
        lastDownTick_ = tick;
        if (OnButtonDown) OnButtonDown(this, now);
    }
}

void TJoystick::PovChanged(double degrees) {
    // Exact comparison works because HatDegrees returns fixed constants, not computed values.
    if (degrees == pov_) return;
    pov_ = degrees;
    if (SuppressScreenSaver) ResetScreenSaver();
    if (OnPOVChanged) OnPOVChanged(this, degrees);
}

void ResetScreenSaver() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XResetScreenSaver(display);
    // Closing the connection also sends the buffered request, so no separate flush is needed.
    XCloseDisplay(display);
}
