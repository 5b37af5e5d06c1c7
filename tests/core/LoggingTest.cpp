/*
 * Checks the log in memory, in log.txt and at the sink, then the displays that show loading
 * progress. The log tests start a run with ResetLog, write through logging or LogWriteFailure, and
 * compare what arrived with the expected lines and their order. The log's lines and sink belong to
 * the whole process, so a test that sets a sink also removes it. The display tests drive the
 * splash and the updating box directly, then through TProgressTarget, which finds them by the
 * global pointers frm_splash and prog.
 */
#include "screens/Debug.h"
#include "screens/Progress.h"
#include "screens/SplashScreen.h"
#include "core/Logging.h"
#include "tests/Fixtures.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// The newline that ends the last line would give an empty last entry; SkipEmptyParts drops it, so
// "first\nsecond\n" gives two entries. Blank lines in the log go unseen here as well.
QStringList FileLines(const TempAppFolder& home) {
    return QString::fromUtf8(home.ReadFile("log.txt")).split('\n', Qt::SkipEmptyParts);
}

// Two calls are needed: the first shows that the old content is gone, the second that a later line
// is appended and does not empty the file again.
TEST(Logging, FirstLineOfRunReplacesPreviousFile) {
    TempAppFolder home;
    home.WriteFile("log.txt", "old run line 1\nold run line 2\n");
    ResetLog();
    logging("first");
    EXPECT_EQ(FileLines(home), QStringList{"first"});
    logging("second");
    EXPECT_EQ(FileLines(home), QStringList({"first", "second"}));
    EXPECT_EQ(LogLines(), QStringList({"first", "second"}));
}

// No line is logged here, so it must be ResetLog itself that empties the file, and it leaves an
// empty file in place instead of deleting it.
TEST(Logging, ARunThatLogsNothingLeavesNoOldLines) {
    TempAppFolder home;
    home.WriteFile("log.txt", "old run line\n");
    ResetLog();
    EXPECT_TRUE(QFile::exists(home.File("log.txt")));
    EXPECT_TRUE(home.ReadFile("log.txt").isEmpty());
}

TEST(Logging, UnwritableFolderNeverRaises) {
    ResetLog();
    // No folder can be made under /proc, even by root, so the write fails whatever rights the
    // tests run with. ResetLog ran before the change, which leaves the first failure to the
    // logging call below.
    qputenv("KORLUMAX_HOME", "/proc/no/such/folder");
    EXPECT_NO_THROW(logging("still fine"));
    EXPECT_NO_THROW(logging("and fine"));
    // The failure is told once, after the line that met it.
    EXPECT_EQ(LogLines(), QStringList({"still fine", "Error writing /proc/no/such/folder/log.txt: No such file or directory",
                                       "and fine"}));
    // The environment belongs to the process; left set, the path would still apply to the tests
    // that run after this one.
    qunsetenv("KORLUMAX_HOME");
}

// log.txt on a full disk (a link to /dev/full): the first failure is told
// once, in the lines and the debug window and on stderr; the lines are kept.
TEST(Logging, AFullDiskIsToldOnce) {
    TempAppFolder home;
    // /dev/full can be opened, but writing to it fails with "No space left on device", so the
    // error comes from the write and not from the open.
    ASSERT_TRUE(QFile::link("/dev/full", home.File("log.txt")));
    QStringList seen;
    SetLogSink([&](const QString& line) { seen << line; });
    ResetLog();
    testing::internal::CaptureStderr();
    logging("first");
    logging("second");
    const std::string errors = testing::internal::GetCapturedStderr();
    // The sink holds a reference to seen, so it must be removed before seen goes out of scope.
    SetLogSink(nullptr);
    const QString told = "Error writing " + home.File("log.txt") + ": No space left on device";
    // The write of "first" meets the error, so the notice stands right after it; "second" fails
    // for the same reason and adds no further notice.
    EXPECT_EQ(LogLines(), QStringList({"first", told, "second"}));
    EXPECT_EQ(seen, QStringList({"first", told, "second"}));
    EXPECT_EQ(errors, told.toStdString() + "\n");
    ResetLog();
}

// Every picture of a refresh fails on a full disk: one line says so, and a
// different reason (a folder without write access) still gets its own.
TEST(Logging, AFailedWriteIsToldOncePerReasonAndRun) {
    // Four failures give two lines. The fourth repeats the first reason after a different one came
    // between, so the reasons already told must all be remembered, not just the latest.
    TempAppFolder home;
    ResetLog();
    LogWriteFailure("/p/episodes/1-tmp.jpg", "No space left on device");
    LogWriteFailure("/p/episodes/2-tmp.jpg", "No space left on device");
    LogWriteFailure("/p/movies/3-tmp.jpg", "Permission denied");
    LogWriteFailure("/p/movies/4-tmp.jpg", "No space left on device");
    EXPECT_EQ(LogLines(), QStringList({"Cannot write /p/episodes/1-tmp.jpg: No space left on device",
                                       "Cannot write /p/movies/3-tmp.jpg: Permission denied"}));
    // A new run forgets the reasons told before, so the same text is reported once more.
    ResetLog();
    LogWriteFailure("/p/episodes/5-tmp.jpg", "No space left on device");
    EXPECT_EQ(LogLines(), QStringList{"Cannot write /p/episodes/5-tmp.jpg: No space left on device"});
    ResetLog();
}

// A line logged on another thread has to wait for the UI thread's event loop, because the sink may
// touch widgets, which Qt allows on the UI thread only.
TEST(Logging, LinesFromWorkerThreadsReachSinkOnUiThread) {
    TempAppFolder home;
    ResetLog();
    QStringList seen;
    Qt::HANDLE sinkThread = nullptr;
    SetLogSink([&](const QString& line) {
        seen << line;
        sinkThread = QThread::currentThreadId();
    });
    std::thread worker([] { logging("from worker"); });
    // Joining first makes sure the line is already queued when processEvents runs; otherwise the
    // loop could find nothing to deliver.
    worker.join();
    QCoreApplication::processEvents();
    SetLogSink(nullptr);
    EXPECT_EQ(seen, QStringList{"from worker"});
    EXPECT_EQ(sinkThread, QThread::currentThreadId());
    EXPECT_EQ(FileLines(home), QStringList{"from worker"});
}

// Whatever logs over and over (a web page sending requests, a failing poll)
// cannot grow the program's memory: the lines kept in memory and the debug
// window's drop the oldest past the bound, while log.txt keeps every line.
TEST(Logging, MemoryKeepsTheNewestLinesAndTheFileKeepsAll) {
    TempAppFolder home;
    ResetLog();
    Tfrm_debug window;
    const qsizetype total = LogLinesKept + 25;
    for (qsizetype i = 0; i < total; ++i) logging(QString("line %1").arg(i));

    const QStringList kept = LogLines();
    EXPECT_EQ(kept.size(), LogLinesKept);
    EXPECT_EQ(kept.first(), "line 25");
    EXPECT_EQ(kept.last(), QString("line %1").arg(total - 1));

    QTextDocument* memo = window.Memo1->document();
    // A text block is one paragraph, so an exact count also shows that the memo has no blank block
    // at its end.
    EXPECT_EQ(memo->blockCount(), LogLinesKept);
    EXPECT_EQ(memo->firstBlock().text(), "line 25");
    EXPECT_EQ(memo->lastBlock().text(), QString("line %1").arg(total - 1));

    const QStringList file = FileLines(home);
    // ASSERT stops the test here on a wrong count, since first() and last() must not be called on
    // an empty list.
    ASSERT_EQ(file.size(), total);
    EXPECT_EQ(file.first(), "line 0");
    EXPECT_EQ(file.last(), QString("line %1").arg(total - 1));
    ResetLog();
}

struct RedactCase {
    const char* Name;
    const char* Input;
    const char* Expected;
};
class Redaction : public ::testing::TestWithParam<RedactCase> {};

TEST_P(Redaction, HidesSecrets) { EXPECT_EQ(RedactSecrets(GetParam().Input), QString(GetParam().Expected)); }

// A hidden value ends at the next "&", so language=en-US survives, or at the end of the text. The
// parameter's name stays readable. An empty api_key stays empty, so the log still tells a key that
// was not sent from one that was hidden.
INSTANTIATE_TEST_SUITE_P(
    Table, Redaction,
    ::testing::Values(
        RedactCase{"ApiKeyInQuery", "https://x/3/tv/1?api_key=0123abcd&language=en-US",
                   "https://x/3/tv/1?api_key=<hidden>&language=en-US"},
        RedactCase{"ApiKeyLast", "url /3/find/tt1?external_source=imdb_id&api_key=abc",
                   "url /3/find/tt1?external_source=imdb_id&api_key=<hidden>"},
        RedactCase{"Bearer", "Authorization: Bearer ya29.token", "Authorization: Bearer <hidden>"},
        RedactCase{"Tokens", "refresh_token=1//abc&client_secret=xyz",
                   "refresh_token=<hidden>&client_secret=<hidden>"},
        RedactCase{"PlainText", "Error opening file, code: 2", "Error opening file, code: 2"},
        RedactCase{"KeyLeftOutStaysEmpty", "URL: https://x/3/tv/1?api_key=&language=en-US",
                   "URL: https://x/3/tv/1?api_key=&language=en-US"}),
    CaseName());

// The key stands in plain text with no "api_key=" before it, so the patterns of the table cannot
// find it; it has to be matched by its configured value.
TEST(Redaction, ConfiguredKeyHiddenAnywhere) {
    TempAppFolder home;
    home.WriteServices({{"tmdb_key", "feedfacecafebeef"}});
    ResetLog();
    logging("request failed for feedfacecafebeef");
    EXPECT_FALSE(home.ReadFile("log.txt").contains("feedfacecafebeef"));
}

// The maximum is the item count less one, so an empty list arrives as -1 and must become 0. The
// second setup also puts the bar back to 0.
TEST(ProgressDisplays, SplashMaximumMinusOneIsEmptyBar) {
    Tfrm_splash splash;
    splash.SetupProgress("Loading Movies", -1);
    EXPECT_EQ(splash.progress->maximum(), 0);
    EXPECT_EQ(splash.lbl_splash->text(), "Loading Movies");
    splash.SetupProgress("Loading Database", 6);
    EXPECT_EQ(splash.progress->maximum(), 6);
    EXPECT_EQ(splash.progress->value(), 0);
}

TEST(ProgressDisplays, UpdatingBoxHidesItemUntilFirstStep) {
    Tprog box;
    box.show();
    box.SetupProgress("Updating Movies", -5);
    EXPECT_EQ(box.bar->maximum(), 0);
    EXPECT_TRUE(box.Label2->isHidden());
    EXPECT_TRUE(box.lbl_show->isHidden());
    box.SetupProgress("Updating Movies", 3);
    // 60 characters are cut to the first 47 with ".." added.
    box.ShowItem(QString(60, 'x'));
    box.StepProgress();
    EXPECT_FALSE(box.lbl_show->isHidden());
    EXPECT_EQ(box.lbl_show->text(), QString(47, 'x') + "..");
    EXPECT_EQ(box.bar->value(), 1);
    box.ResetScreen();
    EXPECT_EQ(box.Label1->text(), "Updating Media!");
    EXPECT_EQ(box.bar->value(), 0);
}

// The limit counts the name without its dots: 47 characters stay whole, while 48 become 47 plus
// two dots.
TEST(ProgressDisplays, ShortItemNameBoundary) {
    EXPECT_EQ(ShortItemName(QString(47, 'a')), QString(47, 'a'));
    EXPECT_EQ(ShortItemName(QString(48, 'a')), QString(47, 'a') + "..");
}

// Begin picks its display by what is visible at that moment: the splash, the box, or neither. A
// count of 3 sets the maximum to 2.
TEST(ProgressDisplays, ListBuildingReportsWhereVisible) {
    Tfrm_splash splash;
    Tprog box;
    frm_splash = &splash;
    prog = &box;
    splash.show();
    auto onSplash = TProgressTarget::Begin("Loading Movies", 3);
    EXPECT_EQ(splash.progress->maximum(), 2);
    onSplash.Step();
    EXPECT_EQ(splash.progress->value(), 1);
    splash.hide();
    box.show();
    auto onBox = TProgressTarget::Begin("Reloading Movies", 4);
    EXPECT_EQ(box.Label1->text(), "Reloading Movies");
    onBox.Step("Alien");
    EXPECT_EQ(box.lbl_show->text(), "Alien");
    // With both displays hidden, Begin and Step must leave the box's caption alone.
    box.hide();
    box.SetupProgress("untouched", 9);
    auto nowhere = TProgressTarget::Begin("Reloading Movies", 4);
    nowhere.Step("x");
    EXPECT_EQ(box.Label1->text(), "untouched");
    // No items: the visible splash keeps its step and bar.
    splash.show();
    splash.SetupProgress("Loading TV Shows", 5);
    splash.StepProgress();
    // Set up like other counts, 0 items would replace the caption and cut the maximum from 5 to 0
    // while another list is still loading.
    auto none = TProgressTarget::Begin("Loading Movies", 0);
    none.Step();
    none.Step("x");
    EXPECT_EQ(splash.lbl_splash->text(), "Loading TV Shows");
    EXPECT_EQ(splash.progress->maximum(), 5);
    EXPECT_EQ(splash.progress->value(), 1);
    // Both pointers lead to local objects of this test and would dangle once it returns.
    frm_splash = nullptr;
    prog = nullptr;
}
}  // namespace
