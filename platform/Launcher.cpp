#include "platform/Launcher.h"

#include "platform/Processes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// --- Watched programs ----------------------------------------------------------
//
// A watcher thread per program waits for its end and hands it to the
// user-interface thread through one receiver object. The receiver lives with
// the application; once it is gone, ends are dropped.
namespace {

std::mutex& ReceiverLock() {
    static std::mutex lock;
    return lock;
}

QObject*& Receiver() {
    static QObject* receiver = nullptr;
    return receiver;
}

// Made on the user-interface thread by the first watched launch.
void MakeEndReceiver() {
    std::lock_guard lock(ReceiverLock());
    if (Receiver() || !QCoreApplication::instance()) return;
    auto* receiver = new QObject(QCoreApplication::instance());
    // Emitted first thing in the receiver's destruction: no end is posted to it after.
    QObject::connect(receiver, &QObject::destroyed, [] {
        std::lock_guard lock(ReceiverLock());
        Receiver() = nullptr;
    });
    Receiver() = receiver;
}

void PostEnd(const TProgramEnded& ended, const TProgramEnd& end) {
    std::lock_guard lock(ReceiverLock());
    if (!Receiver() || !ended) return;
    QMetaObject::invokeMethod(Receiver(), [ended, end] { ended(end); }, Qt::QueuedConnection);
}

// The end of the program's error output (what a program says last is why it ended).
QByteArray ReadTail(int fd) {
    constexpr qint64 TailBytes = 16 * 1024;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {};
    const qint64 start = std::max<qint64>(0, qint64(info.st_size) - TailBytes);
    QByteArray tail(qsizetype(info.st_size - start), '\0');
    const ssize_t got = ::pread(fd, tail.data(), size_t(tail.size()), off_t(start));
    tail.resize(got > 0 ? qsizetype(got) : 0);
    return tail;
}

bool IsCrash(int signal) {
    return signal == SIGSEGV || signal == SIGABRT || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

TProgramEnd EndOf(int status, const QByteArray& errors) {
    TProgramEnd end;
    if (WIFEXITED(status)) {
        end.Failed = WEXITSTATUS(status) != 0;
        end.Reason = QString("exit code %1").arg(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        end.Failed = IsCrash(WTERMSIG(status));
        end.Reason = QString("it stopped abnormally (%1)").arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    }
    const QString said = LastLine(errors);
    if (end.Failed && !said.isEmpty()) end.Reason = said;
    return end;
}

// The watched programs that have not ended, by process id, each with its
// process handle (a pidfd), or NoHandle for a child: until its watcher reaps
// it, a child's process id cannot belong to another process. Another
// program's parent may reap it at any time, and its id may then be given to
// a new process; its handle names it alone.
constexpr int NoHandle = -1;

std::mutex& WatchedLock() {
    static std::mutex lock;
    return lock;
}

std::map<pid_t, int>& Watched() {
    static std::map<pid_t, int> watched;
    return watched;
}

// Called through syscall(): the C library's wrappers are not declared for
// C++ in every version.
int OpenProcessHandle(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

bool SignalProcessHandle(int handle, int signal) {
    return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
}

// Whether the process of a pidfd has ended (reaped or not).
bool HasEnded(int handle) {
    pollfd ready{handle, POLLIN, 0};
    int result = 0;
    while ((result = ::poll(&ready, 1, 0)) < 0 && errno == EINTR) {
    }
    return result != 0;
}

void WatchProgram(pid_t pid, int errors, TProgramEnded ended) {
    {
        std::lock_guard lock(WatchedLock());
        Watched()[pid] = NoHandle;
    }
    std::thread([pid, errors, ended = std::move(ended)] {
        // Waits for the end without reaping, so that no signal of
        // EndWatchedProgram can reach another process that got the id.
        siginfo_t info {};
        while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard lock(WatchedLock());
            Watched().erase(pid);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const TProgramEnd end = EndOf(status, ReadTail(errors));
        ::close(errors);
        PostEnd(ended, end);
    }).detach();
}

QString ErrnoName(int error) {
    switch (error) {
        case ENOENT: return "ENOENT";
        case EACCES: return "EACCES";
        default: return "ENOEXEC";
    }
}

// The program as a child in a session of its own: input from /dev/null,
// error output into `errors`, the signals as a new program has them.
int Spawn(const QString& program, const QStringList& arguments, const QString& folder, int errors, pid_t& pid) {
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments) words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray where = QFile::encodeName(folder);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    if (!where.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, where.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    const int error = program.contains('/')
                          ? posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ)
                          : posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}
}  // namespace

void SetLauncherHook(TLauncherHook hook) { Hook() = std::move(hook); }

bool IsWatchedProgramRunning(qint64 pid) {
    std::lock_guard lock(WatchedLock());
    return pid > 0 && Watched().count(pid_t(pid)) > 0;
}

bool EndWatchedProgram(qint64 pid, bool force) {
    std::lock_guard lock(WatchedLock());
    const auto watched = Watched().find(pid_t(pid));
    if (pid <= 0 || watched == Watched().end()) return false;
    const int signal = force ? SIGKILL : SIGTERM;
    if (watched->second != NoHandle) return SignalProcessHandle(watched->second, signal);
    return ::kill(pid_t(pid), signal) == 0;
}

bool WatchRunningProgram(qint64 pid, const QString& executableName, TProgramEnded ended) {
    if (pid <= 0) return false;
    const int handle = OpenProcessHandle(pid_t(pid));
    if (handle < 0) return false;
    // Read once the handle is held: while its process has not ended, the id
    // names that process and no other.
    const bool named = SameExecutableName(QFileInfo(ProcessExecutable(pid)).fileName(), executableName);
    {
        std::lock_guard lock(WatchedLock());
        if (!named || HasEnded(handle) || !Watched().emplace(pid_t(pid), handle).second) {
            ::close(handle);
            return false;
        }
    }
    MakeEndReceiver();
    std::thread([pid, handle, ended = std::move(ended)] {
        pollfd ready{handle, POLLIN, 0};
        while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard lock(WatchedLock());
            // Its id may be a new child's by now.
            const auto watched = Watched().find(pid_t(pid));
            if (watched != Watched().end() && watched->second == handle) Watched().erase(watched);
            ::close(handle);
        }
        PostEnd(ended, TProgramEnd{});
    }).detach();
    return true;
}

TLaunchResult LaunchWatched(const QString& program, const QStringList& arguments, TProgramEnded ended) {
    if (Hook()) return Hook()(program, arguments);
    TLaunchResult result = CheckStartable(program);
    if (!result.Error.isEmpty()) return result;
    MakeEndReceiver();
    // A file without a name: nothing to clean up, whenever either side ends.
    const int errors = ::memfd_create("korlumax-player-errors", MFD_CLOEXEC);
    if (errors < 0) {
        result.Error = QString::fromLocal8Bit(std::strerror(errno));
        result.ErrorCode = "ENOEXEC";
        return result;
    }
    const QString folder = program.contains('/') ? QFileInfo(program).absolutePath() : QString();
    pid_t pid = 0;
    const int error = Spawn(program, arguments, folder, errors, pid);
    if (error != 0) {
        ::close(errors);
        result.Error = QString::fromLocal8Bit(std::strerror(error));
        result.ErrorCode = ErrnoName(error);
        return result;
    }
    result.Started = true;
    result.ProcessId = pid;
    WatchProgram(pid, errors, std::move(ended));
    return result;
}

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
