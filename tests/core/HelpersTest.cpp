/*
 * Checks the small helpers the rest of the program builds on: date text and serial numbers, key
 * codes, paths, starting programs and the guard around failing steps. Each test stands alone, but
 * several change state that outlives a single call: the fixed clock, the launcher hook, the
 * execute hook and the log. Such a test sets the state first, and the clock and hooks are put back
 * before it ends, so that later tests meet the real ones. The launcher tests run real shell
 * scripts from a temporary folder and judge them by the files they write.
 */
#include "core/Dates.h"
#include "core/Errors.h"
#include "core/Keys.h"
#include "core/Messages.h"
#include "platform/AppFolder.h"
#include "platform/Launcher.h"
#include "tests/Fixtures.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <limits>
#include <gtest/gtest.h>

namespace {
TEST(Dates, PlayDateForms) {
    EXPECT_EQ(FormatPlayDate(QDate(2024, 3, 7)), "07-03-2024");
    EXPECT_EQ(ParsePlayDate("07-03-2024"), QDate(2024, 3, 7));
    EXPECT_THROW(ParsePlayDate("1"), EConvertError);
    EXPECT_THROW(ParsePlayDate("Unknown"), EConvertError);
    EXPECT_THROW(ParsePlayDate("31-02-2024"), EConvertError);
    // The Try form reports unreadable text through an invalid QDate instead of an exception.
    EXPECT_FALSE(TryParsePlayDate("Never").isValid());
}

TEST(Dates, TmdbForms) {
    EXPECT_EQ(ParseTmdbDate("1979-05-25"), QDate(1979, 5, 25));
    EXPECT_EQ(FormatTmdbDate(QDate(1979, 5, 25)), "1979-05-25");
    // The third text is a good date in the play-date order, so the two forms cannot stand in for
    // each other.
    for (const char* bad : {"", "1979", "25-05-1979", "1979/05/25", "null"}) {
        EXPECT_THROW(ParseTmdbDate(bad), EConvertError) << bad;
    }
}

TEST(Dates, SerialNumbersCountFrom1899) {
    EXPECT_DOUBLE_EQ(DateTimeToSerial(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // 1 January 1900 lies two days after 30 December 1899, and noon adds half a day: 2.5.
    EXPECT_DOUBLE_EQ(DateTimeToSerial(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    const QDateTime when(QDate(2026, 12, 17), QTime(20, 15, 30));
    // 20:15:30 is 72930/86400 of a day, which a double cannot hold exactly, yet the way back must
    // give the same moment.
    EXPECT_EQ(SerialToDateTime(DateTimeToSerial(when)), when);
}

// Numbers outside the years 1 to 9999 name no moment: an invalid date-time,
// earlier than any real one (an expiry so read is past).
TEST(Dates, SerialNumbersOutOfRangeAreNoMoment) {
    EXPECT_EQ(SerialToDateTime(-693593.0), QDateTime(QDate(1, 1, 1), QTime(0, 0)));
    EXPECT_EQ(SerialToDateTime(2958465.5), QDateTime(QDate(9999, 12, 31), QTime(12, 0)));
    // The first two are one day past either end of the range. 4.4e40 fits no 64-bit integer, so
    // the range has to be settled before any conversion to one, and NaN makes every ordered
    // comparison false.
    for (const double serial : {2958466.0, -693594.0, 4.4e40, -4.4e40, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()}) {
        const QDateTime moment = SerialToDateTime(serial);
        EXPECT_FALSE(moment.isValid()) << serial;
        EXPECT_TRUE(moment < QDateTime(QDate(1, 1, 1), QTime(0, 0))) << serial;
    }
}

TEST(Dates, FixedClock) {
    SetFixedNow(QDateTime(QDate(2020, 1, 2), QTime(3, 4)));
    EXPECT_EQ(Today(), QDate(2020, 1, 2));
    // An invalid date-time gives the real clock back.
    SetFixedNow(QDateTime());
    EXPECT_EQ(Today(), QDate::currentDate());
}

TEST(Keys, QtKeysToVirtualKeys) {
    const std::pair<int, TKey> table[] = {{Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
                                          {Qt::Key_Left, VK_LEFT},     {Qt::Key_PageUp, VK_PRIOR},
                                          {Qt::Key_End, VK_END},       {Qt::Key_A, 'A'},
                                          {Qt::Key_U, 'U'},            {Qt::Key_5, '5'},
                                          {Qt::Key_F4, VK_F4},         {Qt::Key_Escape, VK_ESCAPE}};
    for (const auto& [qt, code] : table) {
        EXPECT_EQ(QtKeyToVK(qt), code) << qt;
        // Return and Enter share VK_RETURN, so only the trip from virtual key to Qt key and back
        // can be exact.
        EXPECT_EQ(QtKeyToVK(VKToQtKey(code)), code);
    }
    QKeyEvent ctrlU(QEvent::KeyPress, Qt::Key_U, Qt::ControlModifier);
    const TKeyPress press = KeyPressOf(ctrlU);
    EXPECT_EQ(press.Key, 'U');
    EXPECT_EQ(press.Shift, TShiftState(ssCtrl));
}

TEST(Paths, JoinAndProgramFolder) {
    EXPECT_EQ(PathJoin("/a/", "b"), "/a/b");
    EXPECT_EQ(PathJoin("/a", "/b"), "/a/b");
    EXPECT_EQ(PathJoin("/a", "b", "c.jpg"), "/a/b/c.jpg");
    TempAppFolder home;
    EXPECT_EQ(AppFolder(), home.Path());
}

TEST(Launcher, ArgumentListReachesProgramUnchanged) {
    TempAppFolder home;
    const QString out = home.File("args.txt");
    const QString script = home.File("echoargs.sh");
    // The list appears whole: written aside, then moved into place.
    home.WriteFile("echoargs.sh",
                   "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$OUT.part\" && mv \"$OUT.part\" \"$OUT\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script inherits its environment when it starts, so OUT must be set before the launch.
    qputenv("OUT", out.toLocal8Bit());
    // A shell would split, expand or redirect on these characters; they survive only if no shell
    // parses the argument.
    const QString tricky = "/media/My \"Film\"; rm -rf ~ $(x) <1>.mkv";
    const TLaunchResult result = LaunchProgram(script, {tricky, "/fullscreen"});
    ASSERT_TRUE(result.Started) << result.Error.toStdString();
    EXPECT_GT(result.ProcessId, 0);
    // A successful launch doesn't mean the script has finished, so the test polls for its output
    // file.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(out) && waited.elapsed() < 60000) QThread::msleep(10);
    EXPECT_EQ(QString::fromUtf8(home.ReadFile("args.txt")), tricky + "\n/fullscreen\n");
}

TEST(Launcher, MissingOrNotExecutableProgramFails) {
    TempAppFolder home;
    home.WriteFile("plain.txt", "x");
    const TLaunchResult missing = LaunchProgram(home.File("nope.exe"), {});
    EXPECT_FALSE(missing.Started);
    EXPECT_EQ(missing.ErrorCode, "ENOENT");
    // The file exists but was never made executable, hence EACCES rather than ENOENT.
    const TLaunchResult plain = LaunchProgram(home.File("plain.txt"), {});
    EXPECT_FALSE(plain.Started);
    EXPECT_EQ(plain.ErrorCode, "EACCES");
    EXPECT_EQ(LaunchProgram("no-such-player-7f3a", {}).ErrorCode, "ENOENT");
    const TLaunchResult none = LaunchProgram("", {});
    EXPECT_FALSE(none.Started);
    EXPECT_EQ(none.ErrorCode, "EINVAL");
}

TEST(Launcher, HookRecordsInsteadOfStarting) {
    QStringList seen;
    // The hook holds a reference to the local list, so it must be removed before the test returns.
    SetLauncherHook([&](const QString& program, const QStringList& args) {
        seen << program << args;
        return TLaunchResult{true, 42, {}};
    });
    EXPECT_EQ(LaunchProgram("/usr/bin/mpv", {"a b.mkv"}).ProcessId, 42);
    SetLauncherHook(nullptr);
    EXPECT_EQ(seen, QStringList({"/usr/bin/mpv", "a b.mkv"}));
}

TEST(Launcher, ExecuteWaitsForTheProgramAndGivesItsExitCode) {
    TempAppFolder home;
    const QString script = home.File("slow.sh");
    // Writes its arguments only after a pause: the caller must have waited.
    home.WriteFile("slow.sh", "#!/bin/sh\nsleep 0.2\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/out.txt\"\nexit 3\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ExecuteProgram(script, {"a b", "$(x);c"}), 3);
    // printf repeats its format for each argument, so every one ends in a bar. The file is read
    // without polling because the call has already waited.
    EXPECT_EQ(QString::fromUtf8(home.ReadFile("out.txt")), "a b|$(x);c|");
    // -1 stands for a program that never ran; a shell script's own exit codes run from 0 to 255.
    EXPECT_EQ(ExecuteProgram(home.File("missing"), {}), -1);
    EXPECT_EQ(ExecuteProgram("", {}), -1);

    QStringList seen;
    SetExecuteHook([&](const QString& program, const QStringList& args) {
        seen << program << args;
        return 0;
    });
    // The hook must be in place here: the real command would switch the machine off.
    EXPECT_EQ(ExecuteProgram("systemctl", {"poweroff"}), 0);
    SetExecuteHook(nullptr);
    EXPECT_EQ(seen, QStringList({"systemctl", "poweroff"}));
}

TEST(ExceptionBoundary, LogsAndCarriesOn) {
    TempAppFolder home;
    // The log is compared as a whole below, so it has to start empty.
    ResetLog();
    bool after = false;
    Guarded("TestStep", [] { throw EConvertError("'x' is not a valid integer value"); });
    // An int is no std::exception and carries no message, so its log line ends after the step's
    // name.
    Guarded("TestStep2", [] { throw 7; });
    after = true;
    EXPECT_TRUE(after);
    EXPECT_EQ(LogLines(), QStringList({"Error in TestStep: 'x' is not a valid integer value", "Error in TestStep2"}));
}
}  // namespace
