#pragma once
// Letting window messages run during long work, and the exception boundary of
// every event entry point.
#include "core/Errors.h"
#include "core/Logging.h"

#include <QString>
#include <exception>
#include <functional>
#include <utility>

// Runs pending events (keys, timers, paints). Keys and timers can arrive here:
// no caller may hold a raw pointer to a model object across it.
void LetMessagesRun();

// Holds a busy flag for a scope, also when the work fails, and gives back the
// value it found (work nested in the same work leaves it set).
class TBusyScope {
public:
    explicit TBusyScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~TBusyScope() { flag_ = was_; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    bool& flag_;
    bool was_;
};

// How deeply event handling is nested now: each LetMessagesRun and each
// running event loop adds one.
int MessageLoopDepth();

// Waits `ms` milliseconds while events run (nothing for 0 or less).
void WaitLettingMessagesRun(int ms);

// A plain message box with the text and an OK button; returns when the user
// has closed it.
void ShowMessage(const QString& text);

// Tests replace the box (a modal box would wait for a user for ever); an
// empty function restores the real one.
using TMessageBoxHook = std::function<void(const QString& text)>;
void SetMessageBoxHook(TMessageBoxHook hook);

// Runs an event handler; whatever it throws is logged as one line and dropped,
// so the program carries on. Work cut short because the program is closing
// ends silently.
template <typename Fn>
void Guarded(const char* where, Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (const TProgramClosing&) {
    } catch (const std::exception& e) {
        logging(QString("Error in %1: %2").arg(QString::fromLatin1(where), ExceptionMessage(e)));
    } catch (...) {
        logging(QString("Error in %1").arg(QString::fromLatin1(where)));
    }
}
