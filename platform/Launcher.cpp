#include "platform/Launcher.h"

#include <QCoreApplication>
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

// Why `program` cannot start (an empty Error when it can): no name, no such
// file, not executable, or a bare name that the search path does not find.
TLaunchResult CheckStartable(const QString& program) {
    TLaunchResult result;
    if (program.isEmpty()) {
        result.Error = "no program given";
        result.ErrorCode = "EINVAL";
        return result;
    }
    const QFileInfo info(program);
    if (program.contains('/') && (!info.exists() || !info.isExecutable() || info.isDir())) {
        result.Error = info.exists() ? "not executable" : "file not found";
        result.ErrorCode = info.exists() ? "EACCES" : "ENOENT";
    } else if (!program.contains('/') && QStandardPaths::findExecutable(program).isEmpty()) {
        result.Error = "file not found";
        result.ErrorCode = "ENOENT";
    }
    return result;
}

// The last line that is not empty.
QString LastLine(const QByteArray& text) {
    const QStringList lines = QString::fromLocal8Bit(text).split('\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->trimmed().isEmpty()) return line->trimmed();
    }
    return QString();
}
}  // namespace

void SetLauncherHook(TLauncherHook hook) { Hook() = std::move(hook); }

TLaunchResult LaunchProgram(const QString& program, const QStringList& arguments,
                            const QString& workingFolder) {
    if (Hook()) return Hook()(program, arguments);
    TLaunchResult result = CheckStartable(program);
    if (!result.Error.isEmpty()) return result;
    const QFileInfo info(program);
    const bool hasPath = program.contains('/');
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

TLaunchResult LaunchInBackground(const QString& program, const QStringList& arguments,
                                 const std::function<void(const QString&)>& failed,
                                 const std::function<void(const QByteArray&)>& finished) {
    if (Hook()) return Hook()(program, arguments);
    TLaunchResult result = CheckStartable(program);
    if (!result.Error.isEmpty()) {
        if (failed) failed(result.Error);
        return result;
    }
    // Owned by the application until it ends: the program's exit then ends it too.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    if (!finished) process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        result.Error = process->errorString();
        result.ErrorCode = "ENOEXEC";
        delete process;
        if (failed) failed(result.Error);
        return result;
    }
    result.Started = true;
    result.ProcessId = process->processId();
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed, finished](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0) {
                             if (finished) finished(process->readAllStandardOutput());
                             return;
                         }
                         QString reason = LastLine(process->readAllStandardError());
                         if (reason.isEmpty()) {
                             reason = status == QProcess::NormalExit ? QString("exit code %1").arg(exitCode)
                                                                     : QString("it stopped abnormally");
                         }
                         if (failed) failed(reason);
                     });
    return result;
}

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
