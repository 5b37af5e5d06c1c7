#pragma once
// Starts external programs with an argument list, never through a shell
// command line.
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

// Opens a URL or file with the desktop's default handler (xdg-open).
TLaunchResult OpenWithDesktop(const QString& target);

// Tests replace the launcher to record what would start; an empty function
// restores the real one.
using TLauncherHook = std::function<TLaunchResult(const QString& program, const QStringList& arguments)>;
void SetLauncherHook(TLauncherHook hook);
