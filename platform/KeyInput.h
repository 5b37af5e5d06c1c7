#pragma once
// Synthesised keyboard input: key-downs and key-ups that the X server hands to
// the window that has the keyboard focus, exactly as if they were typed
// (through the XTest extension). Keys are named by Windows virtual-key codes,
// the vocabulary the screens speak; without an X display nothing is sent.
#include <QString>
#include <QtGlobal>
#include <memory>

// Where synthesised keys go.
class TKeyInputBackend {
public:
    virtual ~TKeyInputBackend() = default;
    // One key-down (down) or key-up of a virtual key.
    virtual void SendKey(quint16 virtualKey, bool down) = 0;
};

// The X server named by `displayName`; a key that the server's keyboard map
// lacks, or a server without XTest, sends nothing. Each key connects afresh.
std::shared_ptr<TKeyInputBackend> MakeXTestKeyInputBackend(const QString& displayName);
// Sends nothing.
std::shared_ptr<TKeyInputBackend> MakeNullKeyInputBackend();

// The backend in use: XTest on $DISPLAY, or the null backend when it is not set.
std::shared_ptr<TKeyInputBackend> KeyInputBackend();
// Tests replace the backend; nullptr returns to the default.
void SetKeyInputBackend(std::shared_ptr<TKeyInputBackend> backend);

// The X keysym of a virtual key (letters as their lower-case keysym, which
// names the key); 0 for keys without one here.
unsigned long VirtualKeyToKeysym(quint16 virtualKey);

// One synthesised key-down or key-up through the backend in use.
void SynthesiseKey(quint16 virtualKey, bool down);
