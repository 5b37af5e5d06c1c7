#pragma once
// The player's top-level window, of class "MediaPlayerClassicW" so that the
// media centre and the pad find it as they find MPC-HC's. It takes the
// player's own keys and the command messages sent to it (see
// platform/PlayerCommand.h) and hands both on as MPC-HC command ids; closing
// it (its close keys, the window manager's close) is the exit command.
#include <QAbstractNativeEventFilter>
#include <QWindow>
#include <functional>

class TPlayerWindow : public QWindow, public QAbstractNativeEventFilter {
public:
    using TCommandSink = std::function<void(int commandId)>;
    explicit TPlayerWindow(TCommandSink command);
    ~TPlayerWindow() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TCommandSink command_;
    quint32 commandAtom_ = 0;
};
