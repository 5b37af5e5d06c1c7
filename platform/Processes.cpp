#include "platform/Processes.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
QString WithoutExe(const QString& name) {
    return name.endsWith(".exe", Qt::CaseInsensitive) ? name.chopped(4) : name;
}

// The file name after the last "/" or "\" (Wine keeps Windows paths in argv[0]).
QString BaseName(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(slash + 1);
}

QByteArray ReadSmallFile(const QByteArray& path) {
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

QString ExecutablePath(const QByteArray& procDir) {
    char target[4096];
    const ssize_t n = readlink((procDir + "/exe").constData(), target, sizeof target - 1);
    if (n <= 0) return {};
    QString path = QFile::decodeName(QByteArray(target, n));
    if (path.endsWith(" (deleted)")) path.chop(10);
    return path;
}

QString ExecutableFileName(const QByteArray& procDir) { return BaseName(ExecutablePath(procDir)); }

QString ProcessName(const QByteArray& procDir) {
    return QString::fromUtf8(ReadSmallFile(procDir + "/comm")).trimmed();
}

QString StartedAsName(const QByteArray& procDir) {
    const QByteArray cmdline = ReadSmallFile(procDir + "/cmdline");
    const qsizetype end = cmdline.indexOf('\0');
    return BaseName(QFile::decodeName(end < 0 ? cmdline : cmdline.left(end)));
}

// A zombie has exited; only its parent has yet to collect it.
bool HasExited(const QByteArray& procDir) {
    const QByteArray stat = ReadSmallFile(procDir + "/stat");
    const qsizetype close = stat.lastIndexOf(')');  // the process name may hold blanks and brackets
    return close < 0 || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

TProcessSearchHook& SearchHook() {
    static TProcessSearchHook hook;
    return hook;
}

bool ProcessIsNamed(const QByteArray& procDir, const QString& wanted) {
    return SameExecutableName(ExecutableFileName(procDir), wanted) ||
           SameExecutableName(ProcessName(procDir), wanted) ||
           SameExecutableName(StartedAsName(procDir), wanted);
}
}  // namespace

bool SameExecutableName(const QString& a, const QString& b) {
    const QString left = WithoutExe(a);
    const QString right = WithoutExe(b);
    return !left.isEmpty() && left.compare(right, Qt::CaseInsensitive) == 0;
}

QString ProcessExecutable(qint64 pid) {
    return pid > 0 ? ExecutablePath("/proc/" + QByteArray::number(pid)) : QString();
}

void SetProcessSearchHook(TProcessSearchHook hook) { SearchHook() = std::move(hook); }

qint64 FindProcessByExeName(const QString& exeName) {
    if (SearchHook()) return SearchHook()(exeName);
    if (WithoutExe(exeName).isEmpty()) return 0;
    std::vector<qint64> pids;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
        if (!proc) return 0;
        while (const dirent* entry = readdir(proc.get())) {
            char* end = nullptr;
            const qint64 pid = std::strtoll(entry->d_name, &end, 10);
            if (pid > 0 && *end == 0) pids.push_back(pid);
        }
    }
    std::sort(pids.begin(), pids.end());
    for (const qint64 pid : pids) {
        const QByteArray procDir = "/proc/" + QByteArray::number(pid);
        if (ProcessIsNamed(procDir, exeName) && !HasExited(procDir)) return pid;
    }
    return 0;
}
