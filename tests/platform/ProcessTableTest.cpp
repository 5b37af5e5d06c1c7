// The process table that the one-second timer asks for running browsers: the
// names it finds, and how little it reads again from one refresh to the next.
// Most tests read a proc tree made in the test (a folder per process with the
// files that name it); the last ones read /proc with programs they start.
#include "platform/Processes.h"
#include "tests/X11Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A proc tree: per process a folder named by its id with "exe" (a link to
// the executable), "comm" (the process name), "cmdline" (the arguments, each
// ended by a NUL) and "stat" (its state after the bracketed name).
class TFakeProc {
public:
    struct TProcess {
        qint64 Pid;
        QString Exe;      // the link's target; none when empty (a kernel thread)
        QString Comm;
        QStringList Args;
        char State = 'S';
    };

    QString Root() const { return folder_.path(); }

    // A process that came.
    void Add(const TProcess& process) { Write(PathOf(process.Pid), process); }

    // The process runs another program: same id, same folder, other names.
    void Exec(const TProcess& process) {
        const QString path = PathOf(process.Pid);
        QFile::remove(path + "/exe");
        Write(path, process);
    }

    // The process went and another one got its id: a folder of its own (made
    // before the old one goes, so that the two cannot share an inode).
    void Replace(const TProcess& process) {
        const QString path = PathOf(process.Pid);
        Write(path + ".new", process);
        QDir(path).removeRecursively();
        QDir().rename(path + ".new", path);
    }

    void Remove(qint64 pid) { QDir(PathOf(pid)).removeRecursively(); }

private:
    QString PathOf(qint64 pid) const { return Root() + "/" + QString::number(pid); }

    static void Write(const QString& path, const TProcess& process) {
        QDir().mkpath(path);
        if (!process.Exe.isEmpty()) QFile::link(process.Exe, path + "/exe");
        WriteFile(path + "/comm", process.Comm.toUtf8() + "\n");
        QByteArray cmdline;
        for (const QString& arg : process.Args) cmdline += arg.toUtf8() + '\0';
        WriteFile(path + "/cmdline", cmdline);
        WriteFile(path + "/stat", QString("%1 (%2) %3 1 1 1").arg(process.Pid).arg(process.Comm).arg(process.State).toUtf8());
    }
    static void WriteFile(const QString& path, const QByteArray& content) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
    }

    QTemporaryDir folder_;
};

// --- Which process a name finds -----------------------------------------------------

struct FindCase {
    const char* Name;
    std::vector<TFakeProc::TProcess> Processes;
    QString Wanted;
    qint64 Found;
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.Name; }

class ProcessTableFinds : public ::testing::TestWithParam<FindCase> {};

TEST_P(ProcessTableFinds, TheFirstLiveProcessOfThatName) {
    TFakeProc proc;
    for (const auto& process : GetParam().Processes) proc.Add(process);
    TProcessTable table(proc.Root());
    table.Refresh();
    EXPECT_EQ(table.Find(GetParam().Wanted), GetParam().Found);
}

const TFakeProc::TProcess Shell{10, "/usr/bin/dash", "sh", {"/bin/sh", "-c", "firefox"}};

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessTableFinds,
    ::testing::Values(
        FindCase{"ByTheExecutable",
                 {Shell, {20, "/usr/lib/firefox-esr/firefox-esr", "GeckoMain", {"firefox-esr"}}},
                 "FIREFOX-ESR.exe",
                 20},
        FindCase{"ByTheProcessName", {{30, "/usr/bin/wine64-preloader", "mpc-hc.exe", {"wine"}}}, "MPC-HC.exe", 30},
        FindCase{"ByTheProgramItWasStartedAs",
                 {{40, "/usr/bin/wine64-preloader", "wine", {"C:\\Program Files\\MPC-HC\\mpc-hc64.exe", "/fullscreen"}}},
                 "mpc-hc64.exe",
                 40},
        FindCase{"AnExecutableThatWasReplaced", {{50, "/opt/brave/brave (deleted)", "b", {"b"}}}, "brave.exe", 50},
        FindCase{"AKernelThread", {{2, "", "kthreadd", {}}}, "kthreadd", 2},
        FindCase{"TheLowestIdFirst",
                 {{70, "/usr/bin/opera", "opera", {"opera"}}, {60, "/usr/bin/opera", "opera", {"opera"}}},
                 "opera",
                 60},
        FindCase{"NotAnExitedOne",
                 {{60, "/usr/bin/opera", "opera", {"opera"}, 'Z'}, {70, "/usr/bin/opera", "opera", {"opera"}}},
                 "opera",
                 70},
        FindCase{"NotAPrefix", {{80, "/usr/bin/mpc-hc", "mpc-hc", {"mpc-hc"}}}, "mpc.exe", 0},
        FindCase{"NotTheArguments", {Shell}, "firefox", 0},
        FindCase{"NoName", {{90, "/usr/bin/x", "x", {"x"}}}, ".exe", 0}),
    CaseName());

// --- What a refresh reads ---------------------------------------------------------

constexpr qint64 FirstPid = 1000;

TFakeProc::TProcess Sleeper(qint64 pid) { return {pid, "/usr/bin/sleep", "sleep", {"sleep", "600"}}; }
TFakeProc::TProcess Browser(qint64 pid) {
    return {pid, "/usr/lib/chromium/chromium", "chromium", {"/usr/lib/chromium/chromium"}};
}

class ProcessTableRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        for (qint64 pid = FirstPid; pid < FirstPid + Processes; ++pid) proc.Add(Sleeper(pid));
    }
    // Refreshes until the table finds `name` at `pid`; how many refreshes
    // that took, or -1 when it did not within `most`.
    int RefreshesUntilFound(const QString& name, qint64 pid, int most) {
        for (int n = 1; n <= most; ++n) {
            table.Refresh();
            if (table.Find(name) == pid) return n;
        }
        return -1;
    }
    static constexpr int Processes = 150;
    TFakeProc proc;
    TProcessTable table{proc.Root()};
};

// Every process is read when it first shows and once more at the next
// refresh; after that each is read once in TProcessTable::RereadRefreshes
// refreshes, a share at each.
TEST_F(ProcessTableRefresh, ReadsEachProcessAgainOnceInAWhile) {
    table.Refresh();
    EXPECT_EQ(table.Count(), Processes);
    EXPECT_EQ(table.NamesRead(), Processes);
    table.Refresh();
    EXPECT_EQ(table.NamesRead(), Processes);
    const int share = (Processes + TProcessTable::RereadRefreshes - 1) / TProcessTable::RereadRefreshes;
    int read = 0;
    for (int n = 0; n < TProcessTable::RereadRefreshes; ++n) {
        table.Refresh();
        EXPECT_LE(table.NamesRead(), share);
        read += table.NamesRead();
    }
    EXPECT_EQ(read, Processes);
}

// A program that comes, goes, or gets the id of one that went is known at the
// next refresh.
TEST_F(ProcessTableRefresh, ProcessesThatComeAndGoAreSeenAtOnce) {
    for (int n = 0; n < 3; ++n) table.Refresh();
    proc.Add(Browser(FirstPid + Processes));
    table.Refresh();
    EXPECT_EQ(table.Find("chromium.exe"), FirstPid + Processes);
    proc.Remove(FirstPid + Processes);
    table.Refresh();
    EXPECT_EQ(table.Find("chromium.exe"), 0);
    EXPECT_EQ(table.Count(), Processes);

    proc.Replace(Browser(FirstPid + 7));
    table.Refresh();
    EXPECT_EQ(table.Find("chromium"), FirstPid + 7);
    EXPECT_EQ(table.Find("sleep"), FirstPid);
}

// A process that starts another program keeps its id: just after it came,
// the next refresh sees the new names; later, its turn comes within
// RereadRefreshes refreshes.
TEST_F(ProcessTableRefresh, AProcessThatStartsAnotherProgramIsSeenAgain) {
    const qint64 young = FirstPid + Processes;
    proc.Add(Sleeper(young));
    table.Refresh();
    proc.Exec(Browser(young));
    table.Refresh();
    EXPECT_EQ(table.Find("chromium"), young);

    proc.Exec(Browser(FirstPid + 42));
    const int refreshes = RefreshesUntilFound("chromium", FirstPid + 42, TProcessTable::RereadRefreshes);
    EXPECT_GE(refreshes, 1);
    EXPECT_EQ(table.Find("chromium"), FirstPid + 42);
}

// An exited process counts as gone at once, whenever its names were read.
TEST_F(ProcessTableRefresh, AnExitedProcessIsNotFound) {
    proc.Add(Browser(FirstPid + Processes));
    for (int n = 0; n < 3; ++n) table.Refresh();
    ASSERT_EQ(table.Find("chromium"), FirstPid + Processes);
    TFakeProc::TProcess zombie = Browser(FirstPid + Processes);
    zombie.State = 'Z';
    proc.Exec(zombie);
    table.Refresh();
    EXPECT_EQ(table.Find("chromium"), 0);
}

TEST(ProcessTable, ATreeThatCannotBeReadHasNoProcesses) {
    TProcessTable table("/no/such/proc");
    table.Refresh();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find("sleep"), 0);
}

// --- /proc ----------------------------------------------------------------------

// A real process that runs a shell first and then, on a line of input, the
// stand-in under a name of the test's own (the same process id).
class TExecingProgram {
public:
    explicit TExecingProgram(const QString& name) : name_(name) {
        copy_ = folder_.filePath(name);
        QFile::copy(QCoreApplication::applicationDirPath() + "/korlumax_test_window", copy_);
        QFile::setPermissions(copy_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        process_.start("/bin/sh", {"-c", "read line; exec \"$0\" --no-window", copy_});
    }
    ~TExecingProgram() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool Started() { return process_.waitForStarted(10000); }
    qint64 Pid() const { return process_.processId(); }
    // Runs the stand-in; true once it does.
    bool Exec() {
        process_.write("go\n");
        return process_.waitForReadyRead(30000) && process_.readAll().startsWith("ready");
    }

private:
    QString name_;
    QTemporaryDir folder_;
    QString copy_;
    QProcess process_;
};

struct ExecCase {
    const char* Name;
    int RefreshesBefore;  // refreshes that saw the shell
    int MostRefreshesAfter;
};
void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.Name; }

class ProcessTableOnProc : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ProcessTableOnProc, FindsAProgramThatAProcessStarted) {
    const QString name = UniqueProgramName();
    TExecingProgram program(name);
    ASSERT_TRUE(program.Started());
    TProcessTable table;
    for (int n = 0; n < GetParam().RefreshesBefore; ++n) table.Refresh();
    EXPECT_EQ(table.Find(name), 0);
    ASSERT_TRUE(program.Exec());

    EXPECT_EQ(FindProcessByExeName(name + ".exe"), program.Pid());
    int refreshes = 0;
    while (table.Find(name) == 0 && refreshes < GetParam().MostRefreshesAfter) {
        table.Refresh();
        ++refreshes;
    }
    EXPECT_EQ(table.Find(name), program.Pid()) << "after " << refreshes << " refreshes";
    EXPECT_GT(table.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ProcessTableOnProc,
                         ::testing::Values(ExecCase{"JustAfterItCame", 1, 1},
                                           ExecCase{"LongAfterItCame", 3, TProcessTable::RereadRefreshes}),
                         CaseName());

}  // namespace
