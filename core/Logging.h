#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The one logging routine. Appends the line to the debug window (once it
// exists), to LogLines and to log.txt in the program folder. Callable from any
// thread: lines from worker threads reach the debug window through the event
// loop. Never throws. The run's first failure to write log.txt (a full disk)
// is told once, as a line of its own in LogLines and the debug window and on
// stderr; later lines are still tried.
void logging(const QString& line);

// Logs "Cannot write <file>: <reason>" the first time the run meets that
// reason: a full disk fails every picture of a refresh, and one line says it.
void LogWriteFailure(const QString& file, const QString& reason);

// How many of the run's lines are kept in memory (LogLines, the debug
// window): past it the oldest go first, so that nothing that logs over and
// over grows the program's memory. log.txt keeps every line of the run.
inline constexpr qsizetype LogLinesKept = 10000;

// The last LogLinesKept lines logged in this run, in order (a copy, safe from
// any thread).
QStringList LogLines();

// Where the debug window receives lines; set by the debug window, cleared
// when it goes. Called on the user-interface thread only.
void SetLogSink(std::function<void(const QString&)> sink);

// Starts a new run's log: the next line replaces log.txt. Used at start-up and
// by tests that change the program folder.
void ResetLog();

// Removes secrets (API keys, tokens, passwords) from a text that is about to be
// logged or shown: every URL and error text passes through here.
QString RedactSecrets(const QString& text);
