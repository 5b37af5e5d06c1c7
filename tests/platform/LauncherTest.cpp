// Watched programs: the launcher signals a program it started, or one it was
// given to watch, while it runs; never a process it was not given, nor one
// that got the id of a watched program that has ended. Each process shows
// which signal ended it: the test ends its own processes with SIGUSR1, so
// any other signal came from the launcher.
#include "platform/Launcher.h"
#include "tests/Fixtures.h"

#include <QTest>
#include <csignal>
#include <cerrno>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process of the test's own that sleeps until a signal ends it. The
// launcher did not start it.
class TOwnProcess {
public:
    TOwnProcess() = default;
    TOwnProcess(const TOwnProcess&) = delete;
    TOwnProcess& operator=(const TOwnProcess&) = delete;
    ~TOwnProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    // Starts it under a free id, or under exactly `pid`. The error number
    // when it cannot (EEXIST: another process has that id; EPERM: no id can
    // be chosen here), else 0.
    int Start(pid_t pid = 0) {
        clone_args args{};
        args.exit_signal = SIGCHLD;
        pid_t wanted[1] = {pid};
        if (pid > 0) {
            args.set_tid = reinterpret_cast<__u64>(wanted);
            args.set_tid_size = 1;
        }
        // Prepared before the copy: the child calls nothing but the system.
        char program[] = "/bin/sleep";
        char seconds[] = "600";
        char* argv[] = {program, seconds, nullptr};
        sigset_t none;
        sigemptyset(&none);
        // Closed in the child by its exec: once it reads as closed, the
        // process runs sleep.
        int started[2];
        if (::pipe2(started, O_CLOEXEC) != 0) return errno;
        const long child = ::syscall(SYS_clone3, &args, sizeof args);
        if (child == 0) {
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGUSR1, SIG_DFL);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execv(program, argv);
            ::_exit(127);
        }
        const int error = child < 0 ? errno : 0;
        ::close(started[1]);
        char byte = 0;
        while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(started[0]);
        if (child < 0) return error;
        pid_ = pid_t(child);
        return 0;
    }
    pid_t Pid() const { return pid_; }

    // Waits for its end without taking it: the signal that ended it.
    int SignalOfItsEnd() {
        siginfo_t info{};
        while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        return info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED ? info.si_status : 0;
    }
    // Ends it with SIGUSR1: the signal that ended it, SIGUSR1 unless another
    // reached it first.
    int EndAndTellSignal() {
        ::kill(pid_, SIGUSR1);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    pid_t pid_ = 0;
};

TEST(WatchedPrograms, AProcessTheLauncherWasNotGivenIsNeverSignalled) {
    TOwnProcess foreign;
    ASSERT_EQ(foreign.Start(), 0);
    EXPECT_FALSE(IsWatchedProgramRunning(foreign.Pid()));
    EXPECT_FALSE(EndWatchedProgram(foreign.Pid(), false));
    EXPECT_FALSE(EndWatchedProgram(foreign.Pid(), true));
    EXPECT_EQ(foreign.EndAndTellSignal(), SIGUSR1);
}

// A process that runs but that the launcher did not start counts once it
// is given to watch, under its executable's name only: it is ended through
// the launcher and its end is reported, never as a failure.
TEST(WatchedPrograms, AProgramGivenToWatchIsEndedAndItsEndReported) {
    TOwnProcess program;
    ASSERT_EQ(program.Start(), 0);
    EXPECT_FALSE(WatchRunningProgram(program.Pid(), "korlumax-player", {}));
    EXPECT_FALSE(IsWatchedProgramRunning(program.Pid()));

    int ends = 0;
    TProgramEnd end{true, "not reported"};
    ASSERT_TRUE(WatchRunningProgram(program.Pid(), "sleep", [&](const TProgramEnd& how) {
        ++ends;
        end = how;
    }));
    EXPECT_FALSE(WatchRunningProgram(program.Pid(), "sleep", {})) << "watched twice";
    EXPECT_TRUE(IsWatchedProgramRunning(program.Pid()));
    EXPECT_TRUE(EndWatchedProgram(program.Pid(), false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends > 0; }, 10000)) << "its end was not reported";
    EXPECT_FALSE(end.Failed);
    EXPECT_FALSE(IsWatchedProgramRunning(program.Pid()));
    EXPECT_FALSE(EndWatchedProgram(program.Pid(), true));
    EXPECT_EQ(program.SignalOfItsEnd(), SIGTERM);
    EXPECT_EQ(ends, 1);
}

// A process that has ended (not yet taken by its parent) is not watched.
TEST(WatchedPrograms, AProgramThatHasEndedIsNotWatched) {
    TOwnProcess program;
    ASSERT_EQ(program.Start(), 0);
    ::kill(program.Pid(), SIGUSR1);
    ASSERT_EQ(program.SignalOfItsEnd(), SIGUSR1);
    EXPECT_FALSE(WatchRunningProgram(program.Pid(), "sleep", {}));
    EXPECT_FALSE(IsWatchedProgramRunning(program.Pid()));
}

// A watched program has ended and its end was reported; a new process gets
// its id: the launcher never signals that process.
struct TReusedIdCase {
    const char* Name;
    // Starts a watched program that ends at once; its id, 0 when it did not start.
    std::function<pid_t(TProgramEnded ended)> Watch;
};
class ReusedId : public ::testing::TestWithParam<TReusedIdCase> {};

TEST_P(ReusedId, IsNeverSignalled) {
    TOwnProcess reused;
    pid_t pid = 0;
    int error = EEXIST;
    // Another process of the machine may take the freed id first: again.
    for (int attempt = 0; attempt < 20 && error == EEXIST; ++attempt) {
        bool ended = false;
        pid = GetParam().Watch([&](const TProgramEnd&) { ended = true; });
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000)) << "its end was not reported";
        error = reused.Start(pid);
    }
    if (error == EPERM) SKIP_OUTSIDE_CI("a process id cannot be chosen here (needs root)");
    ASSERT_EQ(error, 0) << strerror(error);
    ASSERT_EQ(reused.Pid(), pid);
    EXPECT_FALSE(IsWatchedProgramRunning(pid));
    EXPECT_FALSE(EndWatchedProgram(pid, false));
    EXPECT_FALSE(EndWatchedProgram(pid, true));
    EXPECT_EQ(reused.EndAndTellSignal(), SIGUSR1);
}

pid_t StartedByTheLauncher(TProgramEnded ended) {
    const TLaunchResult result = LaunchWatched("/bin/true", {}, std::move(ended));
    return result.Started ? pid_t(result.ProcessId) : 0;
}

// Given to watch, then ended and taken by its parent (here the test).
pid_t GivenToWatch(TProgramEnded ended) {
    TOwnProcess program;
    if (program.Start() != 0) return 0;
    const pid_t pid = program.Pid();
    if (!WatchRunningProgram(pid, "sleep", std::move(ended))) return 0;
    program.EndAndTellSignal();
    return pid;
}

INSTANTIATE_TEST_SUITE_P(WatchedPrograms, ReusedId,
                         ::testing::Values(TReusedIdCase{"StartedByTheLauncher", StartedByTheLauncher},
                                           TReusedIdCase{"GivenToWatch", GivenToWatch}),
                         CaseName());

}  // namespace
