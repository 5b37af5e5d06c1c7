#pragma once
// Game controllers through SDL2's game-controller API: finding and opening an
// attached controller, and a polling component that reports buttons and the
// direction hat as events, the way the Windows joystick interfaces do.
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

// Button numbers. A set of held buttons is a 32-bit number in which button n
// is the bit 2^(n-1). Button n is the controller's SDL joystick button n-1,
// numbered as the pad's driver reports them:
//
//   SDL joystick button   0  1  2  3   4   5   6    7    8    9    10    11    12    13  ...  31
//   button number         1  2  3  4   5   6   7    8    9   10    11    12    13    14  ...  32
//   bit in the held set   1  2  4  8  16  32  64  128  256  512  1024  2048  4096  8192  ...  2^31
constexpr int MaxPadButtons = 32;
constexpr int PadButtonNumber(int sdlButton) { return sdlButton + 1; }
constexpr quint32 PadButtonBit(int buttonNumber) { return quint32(1) << (buttonNumber - 1); }

// The direction hat in degrees: 0 up, 90 right, 180 down, 270 left, the
// diagonals in between; a centred hat reports PovCentred.
constexpr double PovCentred = 655.35;
// The degrees of an SDL hat position (SDL_HAT_UP, SDL_HAT_RIGHTDOWN, ...).
double HatDegrees(quint8 sdlHat);

// One opened game controller.
class TGamepadDevice {
public:
    virtual ~TGamepadDevice() = default;
    // Whether the controller offers the joystick interface its buttons and hat
    // are read from.
    virtual bool SetDataFormat() = 0;
    // Whether the controller is attached and answering.
    virtual bool Acquire() = 0;
    // The held buttons (see the table above).
    virtual quint32 Buttons() = 0;
    // The first hat in degrees; PovCentred when centred or when there is none.
    virtual double PovDegrees() = 0;
};

// The controller subsystem. Tests replace it.
class TGamepadBackend {
public:
    virtual ~TGamepadBackend() = default;
    // Starts the subsystem: 0 when it runs, else a negative error code.
    virtual int Initialize() = 0;
    virtual bool Initialized() = 0;
    // Reads the controllers' current state and notices controllers plugged in
    // or out since the last call.
    virtual void Update() = 0;
    // The device indexes of the attached game controllers; false when they
    // cannot be listed.
    virtual bool EnumerateControllers(std::vector<int>& indexes) = 0;
    // Opens one; nullptr when it cannot be opened. The device is closed when
    // the last pointer to it goes.
    virtual std::shared_ptr<TGamepadDevice> CreateDevice(int index) = 0;
};

// SDL2's game controllers.
std::shared_ptr<TGamepadBackend> MakeSdlGamepadBackend();
// The backend in use: SDL2 unless a test replaced it.
std::shared_ptr<TGamepadBackend> GamepadBackend();
// Tests replace the backend; nullptr returns to SDL2.
void SetGamepadBackend(std::shared_ptr<TGamepadBackend> backend);

// A gamepad component: polls the first attached game controller from a timer
// of the user-interface thread and raises its events there.
//   OnButtonDown(Sender, Buttons): a button went down; Buttons is the set held now.
//     While buttons stay held it is raised again every RepeatButtonDelay ms.
//   OnButtonUp(Sender, Buttons): a button was released; Buttons is the set still held.
//   OnPOVChanged(Sender, Degrees): the hat moved (advanced mode only).
// A controller that goes away is looked for again at each poll, so the
// component reads whichever controller is attached first.
class TJoystick : public QObject {
    Q_OBJECT
public:
    explicit TJoystick(QObject* owner);
    ~TJoystick() override;

    // All 32 buttons and the hat; otherwise buttons 1 to 4 only.
    bool Advanced = false;
    // Keeps the screen saver away while the pad is used.
    bool SuppressScreenSaver = false;
    int RepeatButtonDelay = 350;  // ms; 0: no repeat
    int PollingInterval = 50;     // ms

    std::function<void(QObject* Sender, quint32 Buttons)> OnButtonDown;
    std::function<void(QObject* Sender, quint32 Buttons)> OnButtonUp;
    std::function<void(QObject* Sender, double Degrees)> OnPOVChanged;
    // Milliseconds from a fixed point; tests replace it.
    std::function<qint64()> TickCount;

    // Starts or stops the polling.
    void SetActive(bool active);
    bool Active() const;

    // One poll: reads the controller and raises the events.
    void Poll();

private:
    bool OpenController();
    void ButtonsChanged(quint32 now);
    void PovChanged(double degrees);

    QTimer* timer_;
    std::shared_ptr<TGamepadBackend> backend_;
    std::shared_ptr<TGamepadDevice> device_;
    quint32 held_ = 0;
    double pov_ = PovCentred;
    qint64 lastDownTick_ = 0;
};

// Tells the X server that the user is active, as a key press would
// (nothing without an X display).
void ResetScreenSaver();
