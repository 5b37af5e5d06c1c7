#pragma once
// Letting window messages run during long work, and the exception boundary of
// every event entry point.
#include "shell/Errors.h"
#include "shell/Logging.h"

#include <exception>
#include <utility>

// Runs pending events (keys, timers, paints). Keys and timers can arrive here:
// no caller may hold a raw pointer to a model object across it.
void LetMessagesRun();

// Waits `ms` milliseconds while events run (nothing for 0 or less).
void WaitLettingMessagesRun(int ms);

// Runs an event handler; whatever it throws is logged as one line and dropped,
// so the program carries on.
template <typename Fn>
void Guarded(const char* where, Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (const std::exception& e) {
        logging(QString("Error in %1: %2").arg(QString::fromLatin1(where), ExceptionMessage(e)));
    } catch (...) {
        logging(QString("Error in %1").arg(QString::fromLatin1(where)));
    }
}
