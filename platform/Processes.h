#pragma once
// Running processes, read from /proc. Programs are named the Windows way
// ("mpc-hc.exe", "Korlumax.exe"); a Linux process matches when its executable
// has that name with ".exe" dropped, without regard to case.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

// Whether two executable names name the same program: a trailing ".exe" on
// either side is dropped and case is ignored ("mpc-hc.exe" and "MPC-HC" agree).
bool SameExecutableName(const QString& a, const QString& b);

// The id of the first running process (in process-id order) whose executable
// is `exeName`, 0 when none runs or /proc cannot be read. A process matches by
// the file name of its executable, its process name, or the file name of the
// program it was started as (a Windows program under Wine keeps its own name
// there). Exited processes that were not yet reaped do not count.
qint64 FindProcessByExeName(const QString& exeName);

// Whether process `pid` still runs: it exists and has not exited.
bool IsProcessIdRunning(qint64 pid);

// The processes of a proc tree, for callers that look for programs again and
// again (every second): each Refresh lists the tree once, and the names of a
// process are read when it first shows, once more at the next Refresh (a
// program that has just been forked takes its own names when it starts its
// program), and again, a share of the processes at each Refresh, at least
// every RereadRefreshes refreshes. In between, a process is known by its id
// and its entry in the tree, which a new process with the same id does not
// share. Find answers as FindProcessByExeName does. For one thread.
class TProcessTable {
public:
    static constexpr int RereadRefreshes = 60;

    explicit TProcessTable(const QString& procRoot = "/proc");
    ~TProcessTable();
    TProcessTable(const TProcessTable&) = delete;
    TProcessTable& operator=(const TProcessTable&) = delete;

    void Refresh();
    // The first process (in process-id order) named `exeName` that has not
    // exited, 0 when none.
    qint64 Find(const QString& exeName) const;

    // The processes listed by the last Refresh, and of how many it read the names.
    int Count() const { return int(processes_.size()); }
    int NamesRead() const { return namesRead_; }

private:
    struct TProcess {
        qint64 Pid = 0;
        quint64 Entry = 0;  // the inode of its directory in the tree
        int Reads = 0;
        // The file name of its executable, its process name and the file name
        // of the program it was started as, each without a trailing ".exe".
        QString Names[3];
    };
    void ReadNames(TProcess& process);
    bool HasExited(qint64 pid) const;

    QString root_;
    int rootFd_ = -1;                  // the tree's root, open from the first Refresh on
    std::vector<TProcess> processes_;  // by process id
    quint64 refreshes_ = 0;
    int namesRead_ = 0;
};

// The path of the executable of process `pid` (without the " (deleted)" of
// a program file replaced while it runs); empty when it cannot be read.
QString ProcessExecutable(qint64 pid);

// Tests replace the process search to stand for programs that run or not; an
// empty function restores the search of /proc.
using TProcessSearchHook = std::function<qint64(const QString& exeName)>;
void SetProcessSearchHook(TProcessSearchHook hook);
