#pragma once
// One mpv instance playing one file into a window. Its events are handled on
// the thread that owns the object (the user-interface thread); the status and
// the commands can be used from any thread and never make mpv wait.
#include "player/PlayerArguments.h"
#include "player/StatusPage.h"

#include <QObject>
#include <QString>
#include <mutex>

struct mpv_handle;
struct mpv_event;

class TPlayerCore : public QObject {
    Q_OBJECT
public:
    explicit TPlayerCore(QObject* parent = nullptr);
    ~TPlayerCore() override;

    // Starts playing into the window `windowId`. `extraOptions` are mpv
    // options as "name=value" separated by blanks. False with `error` when
    // mpv cannot start or refuses an option.
    bool Start(const TPlayerArguments& arguments, quint64 windowId, const QString& extraOptions, QString& error);

    // Ends mpv; its picture leaves the window. Nothing may use the core
    // from other threads any more.
    void Shutdown();

    TPlayerStatus Status() const;
    // Carries out a command by its MPC-HC id; false (nothing done) for an id
    // the player does not carry out, and once mpv has ended.
    bool Execute(int commandId);

signals:
    // Playing is over: the file ended (`exitCode` 0), the exit command came
    // (0), or the file could not be played (non-zero, with a message).
    void Finished(int exitCode, const QString& message);

private slots:
    void HandleEvents();

private:
    void HandleEvent(const mpv_event& event);
    void Finish(int exitCode, const QString& message);
    // The state the page reports once playing has started; under statusLock_.
    void UpdatePlayState();

    mpv_handle* mpv_ = nullptr;
    QString file_;
    mutable std::mutex statusLock_;
    TPlayerStatus status_;
    bool loaded_ = false;  // the file is open and playing or paused
    bool started_ = false;  // the first frame after the start position is due
    bool paused_ = false;
    bool stopped_ = false;  // the stop command came and no play or pause since
    bool finished_ = false;
};
