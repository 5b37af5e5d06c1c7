#pragma once
// Running processes, read from /proc. Programs are named the Windows way
// ("mpc-hc.exe", "Korlumax.exe"); a Linux process matches when its executable
// has that name with ".exe" dropped, without regard to case.
#include <QString>
#include <QtGlobal>
#include <functional>

// Whether two executable names name the same program: a trailing ".exe" on
// either side is dropped and case is ignored ("mpc-hc.exe" and "MPC-HC" agree).
bool SameExecutableName(const QString& a, const QString& b);

// The id of the first running process (in process-id order) whose executable
// is `exeName`, 0 when none runs or /proc cannot be read. A process matches by
// the file name of its executable, its process name, or the file name of the
// program it was started as (a Windows program under Wine keeps its own name
// there). Exited processes that were not yet reaped do not count.
qint64 FindProcessByExeName(const QString& exeName);

// The path of the executable of process `pid` (without the " (deleted)" of
// a program file replaced while it runs); empty when it cannot be read.
QString ProcessExecutable(qint64 pid);

// Tests replace the process search to stand for programs that run or not; an
// empty function restores the search of /proc.
using TProcessSearchHook = std::function<qint64(const QString& exeName)>;
void SetProcessSearchHook(TProcessSearchHook hook);
