#pragma once
// Starts external programs with an argument list, never through a shell
// command line.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct TLaunchResult {
    bool Started = false;
    qint64 ProcessId = 0;
    QString Error;      // why it did not start
    QString ErrorCode;  // the same as an errno name: "EINVAL" no program given, "ENOENT" not
                        // found, "EACCES" not executable, "ENOEXEC" the system could not run it
};

// Starts `program` detached with `arguments` (working folder: the program's own
// folder unless given).
TLaunchResult LaunchProgram(const QString& program, const QStringList& arguments,
                            const QString& workingFolder = QString());

// Starts `program` with `arguments` without waiting for it. When it cannot
// start, or ends with an error, `failed` gets one line: the reason, or the
// last line of its error output (on the user-interface thread, once the
// program has ended). What it prints on its standard output goes to
// `finished` once it has ended well, or is dropped when none is given.
TLaunchResult LaunchInBackground(const QString& program, const QStringList& arguments,
                                 const std::function<void(const QString&)>& failed,
                                 const std::function<void(const QByteArray&)>& finished = {});

// How a program started by LaunchWatched ended.
struct TProgramEnd {
    // It ended with a code other than 0, or crashed. A program stopped by a
    // signal from outside (the user, the session's end) has not failed.
    bool Failed = false;
    // Why: the last line of its error output, else its exit code or the crash.
    QString Reason;
};
using TProgramEnded = std::function<void(const TProgramEnd& end)>;

// Starts `program` with `arguments` (input from /dev/null, output as ours,
// working folder the program's own, a session of its own) and watches it:
// when it ends, `ended` runs on the user-interface thread with what its
// error output said last. It goes on when this program ends. The launcher
// hook of the tests stands in for it too (no end is reported then).
TLaunchResult LaunchWatched(const QString& program, const QStringList& arguments, TProgramEnded ended);

// Watches a program that runs but was not started by LaunchWatched (such as
// a player left by an earlier run of this program): process `pid`, whose
// executable is named `executableName`. From then on it counts as a watched
// program, and `ended` runs on the user-interface thread once it ends (never
// as a failure: how it ended is told to its parent only). False when no
// such process runs, or it is watched already.
bool WatchRunningProgram(qint64 pid, const QString& executableName, TProgramEnded ended);

// Whether `pid` is a watched program (started by LaunchWatched, or given to
// WatchRunningProgram) that has not ended.
bool IsWatchedProgramRunning(qint64 pid);
// Asks a watched program that still runs to end (SIGTERM), or ends it by
// force (SIGKILL); false for any other process, one that got the id of a
// watched program that has ended included. Its end is reported as usual,
// not as a failure.
bool EndWatchedProgram(qint64 pid, bool force);

// Opens a URL or file with the desktop's default handler (xdg-open).
TLaunchResult OpenWithDesktop(const QString& target);

// Tests replace the launcher to record what would start; an empty function
// restores the real one.
using TLauncherHook = std::function<TLaunchResult(const QString& program, const QStringList& arguments)>;
void SetLauncherHook(TLauncherHook hook);

// Runs `program` with `arguments` and waits until it ends: its exit code, or
// -1 when it did not start or did not end normally.
int ExecuteProgram(const QString& program, const QStringList& arguments);

// Tests replace it to record what would run; an empty function restores the
// real one.
using TExecuteHook = std::function<int(const QString& program, const QStringList& arguments)>;
void SetExecuteHook(TExecuteHook hook);

// Runs `program` with `arguments` like ExecuteProgram and keeps what it writes
// to its standard output in `output`; a program still running after
// `timeoutMs` (-1: no limit) is killed and gives -1.
int ExecuteProgramOutput(const QString& program, const QStringList& arguments, QByteArray& output,
                         int timeoutMs = -1);

// Tests replace it to stand for a program and what it prints; an empty
// function restores the real one. While only the hook of ExecuteProgram is
// set, that one answers here too (with no output), and this one answers
// ExecuteProgram while it alone is set.
using TExecuteOutputHook =
    std::function<int(const QString& program, const QStringList& arguments, QByteArray& output)>;
void SetExecuteOutputHook(TExecuteOutputHook hook);
