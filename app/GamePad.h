#pragma once
// The gamepad mapping. The main window's gamepad component reports the set of
// held buttons (button n is the bit 2^(n-1)) and the direction hat in degrees;
// these routines turn them into actions for whatever has to receive them:
// commands to a running MPC-HC, keys to a running web browser, keys to the
// options screen, or keys to our own screens, plus display refresh-rate
// changes and quitting.
//
// Keys leave here on three roads: real key presses (PressKey, through the X
// server to the window that has the focus: they reach the dispatcher and the
// focused control), key-downs handed straight to the dispatcher (PostAppKey:
// the dispatcher's screens only), and direct calls of the layouts' key
// handlers (SendLayoutKey).
//
// Two kinds of pad number their buttons differently; the option "controller"
// ("xinput", the default, or "direct") says which one is used.
#include "core/Keys.h"
#include "platform/WindowSearch.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class QObject;

enum class TControllerType { XInput, Direct };
// The option "controller": "direct" is a Direct Input pad, anything else X-Input.
TControllerType ReadControllerType();

// A button event within this time of the last accepted one is dropped.
constexpr qint64 PadDebounceMs = 250;
// How long one command to MPC-HC's web interface may take (the user-interface
// thread waits for it).
constexpr int MpcCommandTimeoutMs = 500;

// State of the mapping for the run.
extern TKey LastPadKey;               // the last key recorded by the maps; 0 until then
extern TWindowHandle PadTargetWindow;  // the MPC-HC or browser window found by the last event
extern qint64 PadButtonTick;           // when the last button event was accepted
extern bool PadButtonLock;             // set by an accepted button event (debounce)
extern bool PadPovLock;                // set by an acted-on direction until the hat is centred
// Clears both locks (start-up).
void ResetPadLocks();

// The clock of the debounce in milliseconds; tests replace it (an empty
// function returns to the real one).
qint64 PadTickCount();
void SetPadTickSource(std::function<qint64()> source);

// The two events of the gamepad component.
void GamepadButtonDown(QObject* Sender, quint32 held);
void GamepadDPad(QObject* Sender, double degrees);

// The maps.
void HandleButton5Combo(QObject* Sender, quint32 held, TControllerType controller);
void HandleButton6Combo(QObject* Sender, quint32 held, TControllerType controller);
void HandleButton7Combo(QObject* Sender, quint32 held, TControllerType controller);
void HandleRefreshRateCombo(QObject* Sender, quint32 held, TControllerType controller);
void HandleSingleButton(QObject* Sender, quint32 held, TControllerType controller);
void OptionsButtonDown(QObject* Sender, quint32 held, TControllerType controller);
void MpcButtonDown(QObject* Sender, quint32 held, TControllerType controller);
void MpcDPad(QObject* Sender, double degrees);
void BrowserButtonDown(QObject* Sender, quint32 held, TControllerType controller);
void BrowserDPad(QObject* Sender, double degrees);

// Ways a key or command leaves.
// One real key press: key-down, then key-up, to the window that has the focus.
void PressKey(TKey key);
void SendKeyDown(TKey key);
void SendKeyUp(TKey key);
// A key-down handed straight to the key dispatcher with its own shift state.
void PostAppKey(TKey key, TShiftState shift);
// The key handler of the layout in use (Classic: the home list's key-up;
// Modern: the menu's key routing).
void SendLayoutKey(TKey& key, TShiftState shift);
// One of MPC-HC's command ids for the player window of the event
// (PadTargetWindow): korlumax-player's window takes it as a client message;
// MPC-HC under Wine through its web interface (the page "/command.html" of
// the service "player_status" takes the ids MPC-HC's window takes as
// WM_COMMAND). A failure is logged.
void SendMpcCommand(int commandId);
// Switches the display to the given refresh rate at the screen's size.
void SetRefreshRate(int rate);
// A text for the debug window's memo only (not the log).
void WriteDebugMemo(const QString& text);
