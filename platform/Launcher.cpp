#include "platform/Launcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
TLauncherHook& Hook() {
    static TLauncherHook hook;
    return hook;
}
}  // namespace

void SetLauncherHook(TLauncherHook hook) { Hook() = std::move(hook); }

TLaunchResult LaunchProgram(const QString& program, const QStringList& arguments,
                            const QString& workingFolder) {
    if (Hook()) return Hook()(program, arguments);
    TLaunchResult result;
    if (program.isEmpty()) {
        result.Error = "no program given";
        result.ErrorCode = "EINVAL";
        return result;
    }
    const QFileInfo info(program);
    const bool hasPath = program.contains('/');
    if (hasPath && (!info.exists() || !info.isExecutable() || info.isDir())) {
        result.Error = info.exists() ? "not executable" : "file not found";
        result.ErrorCode = info.exists() ? "EACCES" : "ENOENT";
        return result;
    }
    if (!hasPath && QStandardPaths::findExecutable(program).isEmpty()) {
        result.Error = "file not found";
        result.ErrorCode = "ENOENT";
        return result;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(!workingFolder.isEmpty() ? workingFolder
                                : hasPath                ? info.absolutePath()
                                                         : QString());
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    result.Started = process.startDetached(&pid);
    result.ProcessId = pid;
    if (!result.Started) {
        result.Error = process.errorString();
        result.ErrorCode = "ENOEXEC";
    }
    return result;
}

TLaunchResult OpenWithDesktop(const QString& target) { return LaunchProgram("xdg-open", {target}); }
