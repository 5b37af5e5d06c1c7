#include "platform/Launcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
TLauncherHook& Hook() {
    static TLauncherHook hook;
    return hook;
}

TExecuteHook& ExecuteHook() {
    static TExecuteHook hook;
    return hook;
}

TExecuteOutputHook& OutputHook() {
    static TExecuteOutputHook hook;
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

void SetExecuteHook(TExecuteHook hook) { ExecuteHook() = std::move(hook); }

int ExecuteProgram(const QString& program, const QStringList& arguments) {
    if (ExecuteHook()) return ExecuteHook()(program, arguments);
    if (OutputHook()) {
        QByteArray ignored;
        return OutputHook()(program, arguments, ignored);
    }
    if (program.isEmpty()) return -1;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted() || !process.waitForFinished(-1)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void SetExecuteOutputHook(TExecuteOutputHook hook) { OutputHook() = std::move(hook); }

int ExecuteProgramOutput(const QString& program, const QStringList& arguments, QByteArray& output, int timeoutMs) {
    output.clear();
    if (OutputHook()) return OutputHook()(program, arguments, output);
    if (ExecuteHook()) return ExecuteHook()(program, arguments);
    if (program.isEmpty()) return -1;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted()) return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
