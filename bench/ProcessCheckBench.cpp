// The main window's one-second tick (TimerActiveTimer) and its browser check
// (FindBrowserWindow) with about 400 processes running. Target: the tick
// under 1 ms. Counters "processes" and "us_per_call".
//
// The processes that the machine lacks are started as children that sleep
// ("sleep 3600") and are ended when the benchmark ends. Real processes rather
// than a prepared tree of files: what costs is the kernel's work of listing
// /proc and of reading a process's executable, name and command line, which
// plain files would not show.
//
// For comparison the same run times one walk of /proc per browser name
// (FindProcessByExeName for each name the browser check knows), which is what
// a tick cost before the check kept its process table from tick to tick.
// The tick runs on the platform of the run (offscreen unless QT_QPA_PLATFORM
// says otherwise); its window searches go to the X server of $DISPLAY, none
// when it is not set. With QT_QPA_PLATFORM=xcb the main window shows on that
// server first, as when the program runs, so that the searches find it.
#include "app/Main.h"
#include "library/AppTypes.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int WantedProcesses = 400;

int CountProcesses() {
    int count = 0;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9') ++count;
        }
        closedir(proc);
    }
    return count;
}

// Sleeping children up to WantedProcesses processes on the machine, for the
// life of the object.
class TSleepers {
public:
    TSleepers() {
        char sleep[] = "sleep";
        char seconds[] = "3600";
        char* argv[] = {sleep, seconds, nullptr};
        for (int missing = WantedProcesses - CountProcesses(); missing > 0; --missing) {
            pid_t pid = 0;
            if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) break;
            pids_.push_back(pid);
        }
    }
    ~TSleepers() {
        for (const pid_t pid : pids_) kill(pid, SIGKILL);
        for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

// Times `call` per iteration after one call that is not timed.
template <typename TCall>
void TimeCalls(benchmark::State& state, const char* what, TCall call) {
    TSleepers sleepers;
    call();
    const int processes = CountProcesses();
    QElapsedTimer clock;
    qint64 nanoseconds = 0;
    qint64 calls = 0;
    for (auto _ : state) {
        clock.start();
        call();
        nanoseconds += clock.nsecsElapsed();
        ++calls;
    }
    const double us = calls ? nanoseconds / 1000.0 / calls : 0;
    state.counters["processes"] = processes;
    state.counters["us_per_call"] = us;
    std::printf("%s: %.0f us with %d processes\n", what, us, processes);
    std::fflush(stdout);
}

void BM_BrowserCheck(benchmark::State& state) {
    TimeCalls(state, "browser check", [] { benchmark::DoNotOptimize(FindBrowserWindow()); });
}
BENCHMARK(BM_BrowserCheck)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_BrowserCheckWalkPerName(benchmark::State& state) {
    TimeCalls(state, "one walk per browser name", [] {
        for (const QStringList& browser : BrowserExeNames()) {
            for (const QString& name : browser) benchmark::DoNotOptimize(FindProcessByExeName(name));
        }
    });
}
BENCHMARK(BM_BrowserCheckWalkPerName)->Unit(benchmark::kMicrosecond)->Iterations(20);

void ShowOnTheServer(QWidget* window) {
    window->show();
    QElapsedTimer waited;
    waited.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

// The whole tick of a main window in a program folder of its own, with no
// player and no browser running.
void BM_TimerActiveTick(benchmark::State& state) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("KORLUMAX_HOME");
    qputenv("KORLUMAX_HOME", QFile::encodeName(home.path()));
    auto* window = new Tfrm_main();
    window->TimerActive->stop();  // ticks only when the benchmark says
    if (QGuiApplication::platformName() == "xcb") ShowOnTheServer(window);
    TimeCalls(state, qEnvironmentVariableIsEmpty("DISPLAY") ? "tick, no X server" : "tick, with the X server",
              [window] { window->TimerActiveTimer(); });
    delete window;
    frm_main = nullptr;
    qputenv("KORLUMAX_HOME", oldHome);
    std::printf("(target: the tick under 1000 us)\n");
}
BENCHMARK(BM_TimerActiveTick)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
