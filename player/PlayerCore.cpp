/*
 * Runs one mpv instance and keeps a status copy of what it reports. mpv's wakeup is turned into a
 * queued call on the object's own thread, where the waiting events are drained and written into
 * the status under a lock. Commands travel the other way: ids are translated and sent to mpv
 * without waiting, and their effect shows in the status once mpv reports it. The stopped state is
 * the exception, as it is kept here and laid over mpv's pause state. Every way to the end goes
 * through one function that signals only once.
 */
#include "player/PlayerCore.h"

#include "player/PlayerCommands.h"

#include <QFileInfo>
#include <QMetaObject>
#include <mpv/client.h>

namespace {
// Passed to mpv with each observed property and handed back in reply_userdata, which is how
// HandleEvent tells the changes apart.
enum TObserved : uint64_t { TimePos = 1, Duration, Pause, Volume, Mute, Speed, FileSize };

// The format chosen here fixes the type HandleEvent must read: double, int for a flag, int64_t for
// the size. Change both together.
void ObserveProperties(mpv_handle* mpv) {
    mpv_observe_property(mpv, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, Pause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, Volume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, Mute, "mute", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, Speed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, FileSize, "file-size", MPV_FORMAT_INT64);
}

// Rounds to the nearest millisecond: 1.2346 s becomes 1235.1 after the half is added, and is cut
// to 1235.
qint64 Milliseconds(double seconds) { return qint64(seconds * 1000 + 0.5); }

bool SetOption(mpv_handle* mpv, const QString& name, const QString& value, QString& error) {
    const int result = mpv_set_option_string(mpv, name.toUtf8().constData(), value.toUtf8().constData());
    if (result >= 0) return true;
    error = QStringLiteral("mpv refuses the option %1=%2: %3").arg(name, value, mpv_error_string(result));
    return false;
}

// mpv may call this from any of its threads and allows no mpv call inside it, so it only queues
// HandleEvents, found by its slot name, on the thread of the core.
void WakeUp(void* context) {
    QMetaObject::invokeMethod(static_cast<TPlayerCore*>(context), "HandleEvents", Qt::QueuedConnection);
}
}  // namespace

TPlayerCore::TPlayerCore(QObject* parent) : QObject(parent) {}

TPlayerCore::~TPlayerCore() { Shutdown(); }

// Clearing the pointer makes a second call do nothing, as when the destructor follows an explicit
// Shutdown, and stops a HandleEvents still queued from touching the ended mpv.
void TPlayerCore::Shutdown() {
    if (!mpv_) return;
    mpv_terminate_destroy(mpv_);
    mpv_ = nullptr;
}

// The order matters: options such as the window id are set before mpv_initialize, and the file is
// loaded only after the properties are observed and the wakeup is in place. After a failure mpv_
// may still be set; Shutdown or the destructor frees it.
bool TPlayerCore::Start(const TPlayerArguments& arguments, quint64 windowId, const QString& extraOptions,
                        QString& error) {
    mpv_ = mpv_create();
    if (!mpv_) {
        error = "mpv cannot be started";
        return false;
    }
    file_ = QFileInfo(arguments.File).absoluteFilePath();
    {
        std::lock_guard lock(statusLock_);
        status_.FilePath = file_;
    }
    // Keys are the window's; the volume stays in MPC-HC's range of 0 to 100.
    // Only video outputs that draw into the window: without a usable GPU
    // (Xvfb, many small PCs) mpv would fall back to one that opens a window
    // of its own. The GPU output may use a software renderer; plain X11
    // drawing is the last resort. A machine without a sound device plays
    // without sound.
    QList<QPair<QString, QString>> options{{"wid", QString::number(windowId)},
                                           {"vo", "gpu,x11"},
                                           {"gpu-sw", "yes"},
                                           {"audio-fallback-to-null", "yes"},
                                           {"input-vo-keyboard", "no"},
                                           {"input-default-bindings", "no"},
                                           {"osc", "no"},
                                           {"volume-max", "100"},
                                           {"keep-open", "no"}};
    // mpv takes seconds: 90500 ms is passed as "90.500".
    if (arguments.StartMs) options.append({"start", QString::number(*arguments.StartMs / 1000.0, 'f', 3)});
    // These come last, so they override the defaults above. Only the first "=" splits: "a=b=c"
    // sets a to "b=c". Without one, left(-1) gives the whole word as the name and the value is
    // "yes".
    for (const QString& option : extraOptions.split(' ', Qt::SkipEmptyParts)) {
        const qsizetype equals = option.indexOf('=');
        options.append({option.left(equals), equals < 0 ? QString("yes") : option.mid(equals + 1)});
    }
    for (const auto& [name, value] : options) {
        if (!SetOption(mpv_, name, value, error)) return false;
    }
    if (const int result = mpv_initialize(mpv_); result < 0) {
        error = QStringLiteral("mpv cannot be started: %1").arg(mpv_error_string(result));
        return false;
    }
    ObserveProperties(mpv_);
    mpv_set_wakeup_callback(mpv_, WakeUp, this);
    const QByteArray path = file_.toUtf8();
    const char* command[] = {"loadfile", path.constData(), nullptr};
    // A failure here only means the command was not accepted. A file that cannot be opened shows
    // later, as an end-of-file event.
    if (const int result = mpv_command_async(mpv_, 0, command); result < 0) {
        error = QStringLiteral("mpv cannot open the file: %1").arg(mpv_error_string(result));
        return false;
    }
    return true;
}

TPlayerStatus TPlayerCore::Status() const {
    std::lock_guard lock(statusLock_);
    return status_;
}

bool TPlayerCore::Execute(int commandId) {
    const std::optional<TPlayerCommand> command = PlayerCommandFor(commandId);
    if (!command || !mpv_) return false;
    if (command->Exit) {
        // Execute may run on another thread, while Finish belongs to the core's own; queueing also
        // lets the caller return before the end is signalled.
        QMetaObject::invokeMethod(this, [this] { Finish(0, QString()); }, Qt::QueuedConnection);
        return true;
    }
    if (command->Stopped) {
        std::lock_guard lock(statusLock_);
        // Set before mpv gets the commands, so that the pause change that follows a stop is
        // reported as stopped, not paused. After play the state reads paused until mpv reports the
        // change.
        stopped_ = *command->Stopped;
        UpdatePlayState();
    }
    for (const std::vector<std::string>& mpvCommand : command->MpvCommands) {
        std::vector<const char*> args;
        for (const std::string& arg : mpvCommand) args.push_back(arg.c_str());
        // mpv finds the end of the arguments by the null pointer.
        args.push_back(nullptr);
        mpv_command_async(mpv_, 0, args.data());
    }
    return true;
}

// Until the first playback restart the state stays at its initial "no file". Stopped is tested
// before paused because a stopped player is paused as well.
void TPlayerCore::UpdatePlayState() {
    if (!started_) return;
    status_.State = stopped_ ? TPlayState::Stopped : paused_ ? TPlayState::Paused : TPlayState::Playing;
}

void TPlayerCore::HandleEvents() {
    // One wakeup can stand for several events, so the queue is emptied; the timeout of 0 keeps the
    // thread from waiting. Each event is handled before the next mpv_wait_event, which makes the
    // old one invalid.
    while (mpv_ && !finished_) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        HandleEvent(*event);
    }
}

void TPlayerCore::HandleEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_FILE_LOADED:
            loaded_ = true;
            break;
        case MPV_EVENT_PLAYBACK_RESTART: {
            // Only now is the start position reached: a caller reading the
            // page while the file opens must not take 0 for where it stands.
            double position = 0;
            // Asked before the lock is taken: this call waits for mpv, and threads reading the
            // status should not wait with it.
            const bool known = mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0;
            std::lock_guard lock(statusLock_);
            if (known) status_.PositionMs = Milliseconds(position);
            started_ = true;
            UpdatePlayState();
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            // The property has no value at the moment, so there is no data to read and the last
            // known value stays.
            if (property->format == MPV_FORMAT_NONE) break;
            std::lock_guard lock(statusLock_);
            switch (event.reply_userdata) {
                case TimePos: status_.PositionMs = Milliseconds(*static_cast<double*>(property->data)); break;
                case Duration: status_.DurationMs = Milliseconds(*static_cast<double*>(property->data)); break;
                case Pause:
                    paused_ = *static_cast<int*>(property->data) != 0;
                    UpdatePlayState();
                    break;
                case Volume: status_.Volume = int(*static_cast<double*>(property->data) + 0.5); break;
                case Mute: status_.Muted = *static_cast<int*>(property->data) != 0; break;
                case Speed: status_.PlaybackRate = *static_cast<double*>(property->data); break;
                case FileSize: status_.FileSize = *static_cast<int64_t*>(property->data); break;
            }
            break;
        }
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            // The entry was replaced by what it refers to, and playing goes on with that.
            if (end->reason == MPV_END_FILE_REASON_REDIRECT) break;
            {
                // The lock is released before Finish: a handler of the signal that asks for
                // Status() would otherwise block on the same mutex.
                std::lock_guard lock(statusLock_);
                status_.State = TPlayState::Stopped;
            }
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                Finish(3, QStringLiteral("cannot play %1: %2").arg(file_, mpv_error_string(end->error)));
            else if (!loaded_)
                Finish(3, QStringLiteral("cannot play %1: no audio or video in it").arg(file_));
            else
                Finish(0, QString());
            break;
        }
        case MPV_EVENT_SHUTDOWN:
            Finish(0, QString());
            break;
        default:
            break;
    }
}

void TPlayerCore::Finish(int exitCode, const QString& message) {
    // The first reason wins. An exit command followed by mpv's own end events still gives one
    // signal and one exit code.
    if (finished_) return;
    finished_ = true;
    emit Finished(exitCode, message);
}
