#include "platform/Processes.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {
QString WithoutExe(const QString& name) {
    return name.endsWith(".exe", Qt::CaseInsensitive) ? name.chopped(4) : name;
}

// Two names that already lost their ".exe". Names of different lengths never
// agree, whatever their case: most names are told apart without comparing.
bool SameStrippedName(const QString& a, const QString& b) {
    return !a.isEmpty() && a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file name after the last "/" or "\" (Wine keeps Windows paths in argv[0]).
QString BaseName(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(slash + 1);
}

// "<pid>/<file>", relative to the tree's root.
struct TEntryPath {
    TEntryPath(qint64 pid, const char* file) { std::snprintf(text, sizeof text, "%lld/%s", pid, file); }
    char text[64];
};

// Up to `size` bytes of a file of a process's directory; how many were read.
ssize_t ReadEntryFile(int rootFd, qint64 pid, const char* file, char* buffer, size_t size) {
    const int fd = openat(rootFd, TEntryPath(pid, file).text, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = read(fd, buffer, size);
    close(fd);
    return std::max<ssize_t>(n, 0);
}

// The target of an executable link (without the " (deleted)" of a program
// file replaced while it runs); empty when it cannot be read.
QString ExecutableLink(int dirFd, const char* link) {
    char target[4096];
    const ssize_t n = readlinkat(dirFd, link, target, sizeof target - 1);
    if (n <= 0) return {};
    QString path = QFile::decodeName(QByteArray(target, n));
    if (path.endsWith(" (deleted)")) path.chop(10);
    return path;
}

QString ExecutableFileName(int rootFd, qint64 pid) { return BaseName(ExecutableLink(rootFd, TEntryPath(pid, "exe").text)); }

QString ProcessName(int rootFd, qint64 pid) {
    char name[64];
    const ssize_t n = ReadEntryFile(rootFd, pid, "comm", name, sizeof name);
    return QString::fromUtf8(name, n).trimmed();
}

// argv[0]: the command line up to its first NUL, read no further than that
// (the whole line when it has none within 4096 bytes).
QString StartedAsName(int rootFd, qint64 pid) {
    const int fd = openat(rootFd, TEntryPath(pid, "cmdline").text, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char line[4096];
    size_t length = 0;
    const char* end = nullptr;
    while (!end && length < sizeof line) {
        const ssize_t n = read(fd, line + length, std::min<size_t>(256, sizeof line - length));
        if (n <= 0) break;
        end = static_cast<const char*>(memchr(line + length, 0, size_t(n)));
        length += size_t(n);
    }
    close(fd);
    return BaseName(QFile::decodeName(QByteArray(line, end ? end - line : qsizetype(length))));
}

// Whether the text of a process's stat file says that it has exited (a
// zombie, whose parent has yet to collect it), or that there is none.
bool StatSaysExited(const char* stat, ssize_t size) {
    const QByteArray text = QByteArray::fromRawData(stat, size);
    const qsizetype close = text.lastIndexOf(')');  // the process name may hold blanks and brackets
    return close < 0 || close + 2 >= text.size() || text[close + 2] == 'Z' || text[close + 2] == 'X';
}

TProcessSearchHook& SearchHook() {
    static TProcessSearchHook hook;
    return hook;
}

// The process directories of the tree, by process id: each with the inode of
// its directory.
std::vector<std::pair<qint64, quint64>> ListProcesses(int rootFd) {
    std::vector<std::pair<qint64, quint64>> listed;
    if (lseek(rootFd, 0, SEEK_SET) != 0) return listed;
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t n = getdents64(rootFd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            qint64 pid = 0;
            const char* c = entry->d_name;
            for (; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
            if (*c == 0 && pid > 0) listed.emplace_back(pid, quint64(entry->d_ino));
        }
    }
    std::sort(listed.begin(), listed.end());
    return listed;
}
}  // namespace

bool SameExecutableName(const QString& a, const QString& b) { return SameStrippedName(WithoutExe(a), WithoutExe(b)); }

QString ProcessExecutable(qint64 pid) {
    if (pid <= 0) return {};
    return ExecutableLink(AT_FDCWD, ("/proc/" + QByteArray::number(pid) + "/exe").constData());
}

void SetProcessSearchHook(TProcessSearchHook hook) { SearchHook() = std::move(hook); }

qint64 FindProcessByExeName(const QString& exeName) {
    if (SearchHook()) return SearchHook()(exeName);
    if (WithoutExe(exeName).isEmpty()) return 0;
    TProcessTable processes;
    processes.Refresh();
    return processes.Find(exeName);
}

TProcessTable::TProcessTable(const QString& procRoot) : root_(procRoot) {}

TProcessTable::~TProcessTable() {
    if (rootFd_ >= 0) close(rootFd_);
}

void TProcessTable::Refresh() {
    namesRead_ = 0;
    if (SearchHook()) return;
    if (rootFd_ < 0) rootFd_ = open(QFile::encodeName(root_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd_ < 0) {
        processes_.clear();
        return;
    }
    ++refreshes_;
    std::vector<TProcess> known = std::move(processes_);
    processes_.clear();
    auto old = known.begin();
    for (const auto& [pid, entry] : ListProcesses(rootFd_)) {
        while (old != known.end() && old->Pid < pid) ++old;
        const bool seenBefore = old != known.end() && old->Pid == pid && old->Entry == entry;
        TProcess process;
        if (seenBefore) {
            process = std::move(*old);
        } else {
            process.Pid = pid;
            process.Entry = entry;
        }
        // The second sighting, and each process's turn once every RereadRefreshes.
        const bool due = process.Reads < 2 || quint64(pid) % RereadRefreshes == refreshes_ % RereadRefreshes;
        if (due) ReadNames(process);
        processes_.push_back(std::move(process));
    }
}

void TProcessTable::ReadNames(TProcess& process) {
    process.Names[0] = WithoutExe(ExecutableFileName(rootFd_, process.Pid));
    process.Names[1] = WithoutExe(ProcessName(rootFd_, process.Pid));
    process.Names[2] = WithoutExe(StartedAsName(rootFd_, process.Pid));
    ++process.Reads;
    ++namesRead_;
}

qint64 TProcessTable::Find(const QString& exeName) const {
    if (SearchHook()) return SearchHook()(exeName);
    const QString wanted = WithoutExe(exeName);
    if (wanted.isEmpty()) return 0;
    for (const TProcess& process : processes_) {
        const bool named = std::any_of(std::begin(process.Names), std::end(process.Names),
                                       [&wanted](const QString& name) { return SameStrippedName(name, wanted); });
        if (named && !HasExited(process.Pid)) return process.Pid;
    }
    return 0;
}

bool TProcessTable::HasExited(qint64 pid) const {
    char stat[4096];
    return StatSaysExited(stat, ReadEntryFile(rootFd_, pid, "stat", stat, sizeof stat));
}

bool IsProcessIdRunning(qint64 pid) {
    if (pid <= 0) return false;
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return false;
    char stat[4096];
    const ssize_t n = ReadEntryFile(proc, pid, "stat", stat, sizeof stat);
    close(proc);
    return !StatSaysExited(stat, n);
}
