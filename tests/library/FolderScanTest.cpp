// The parallel folder scan on real folder trees.
#include "core/Logging.h"
#include "library/FolderScan.h"
#include "tests/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A folder tree built for one test.
class TTree {
public:
    TTree() { EXPECT_TRUE(dir_.isValid()); }
    QString Root() const { return dir_.path(); }
    QString Path(const QString& relative) const { return dir_.filePath(relative); }
    // Missing parent folders are made first, because opening a file for writing does not create
    // them. A failed assertion leaves this helper but not the test that called it.
    void File(const QString& relative) const {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    }
    void Folder(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(Path(relative))); }
    // The target is stored as written and need not exist. A relative one such as ".." is resolved
    // from the folder that holds the link, not from the working folder. That folder must be there
    // already, since symlink() does not make it.
    void Link(const QString& relative, const QString& target) const {
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(Path(relative)).constData()), 0);
    }

private:
    QTemporaryDir dir_;
};

// "folder|name" for each record, to compare without regard to order.
QSet<QString> Found(const TKorluFileList& files) {
    // A set swallows duplicates, so a test that cares about a file reported twice also compares
    // files.size().
    QSet<QString> found;
    for (const auto& file : files) found.insert(file->Path + "|" + file->Name);
    return found;
}

TEST(FolderScan, FindsVideoFilesInEveryFolder) {
    TTree tree;
    for (const QString folder : {"Alpha", "Beta"}) {
        tree.File(folder + "/" + folder + ".mkv");
        tree.File(folder + "/notes.txt");
        tree.File(folder + "/thumbs.db");
    }
    tree.File(".hidden/Clip.M2TS");
    tree.File("movie.mkv/inside.avi");  // a folder with a video file's name
    tree.File("Deep/er/and/deeper/still.mp4");
    tree.Folder("Empty");

    const TKorluFileList files = GetFolderFiles(tree.Root());
    const QString root = tree.Root();
    EXPECT_EQ(Found(files), (QSet<QString>{root + "/Alpha|Alpha.mkv", root + "/Beta|Beta.mkv",
                                           root + "/.hidden|Clip.M2TS", root + "/movie.mkv|inside.avi",
                                           root + "/Deep/er/and/deeper|still.mp4"}));
    EXPECT_EQ(files.size(), 5u);
}

TEST(FolderScan, AFolderThatCannotBeReadIsLeftOut) {
    RUN_AS_UNPRIVILEGED_USER();
    TTree tree;
    tree.File("Open/visible.mkv");
    tree.File("Locked/secret.mkv");
    tree.File("Locked/Inner/also.mkv");
    ASSERT_EQ(chmod(QFile::encodeName(tree.Path("Locked")).constData(), 0), 0);

    const TKorluFileList files = GetFolderFiles(tree.Root());
    // Access is given back before anything is checked, so that the temporary tree can be emptied
    // and removed when the test ends.
    chmod(QFile::encodeName(tree.Path("Locked")).constData(), 0755);

    // Locked/Inner keeps its normal mode but cannot be reached through a parent of mode 0, so its
    // file is missing too. The scan still returns what the other folder holds.
    EXPECT_EQ(Found(files), QSet<QString>{tree.Root() + "/Open|visible.mkv"});
}

TEST(FolderScan, RecordsCarryFileTimesAndNoPlayDate) {
    TTree tree;
    tree.File("Show/S01E01.mkv");
    const QByteArray path = QFile::encodeName(tree.Path("Show/S01E01.mkv"));
    // The first entry is the access time, the second the modification time. They differ by half a
    // second, so a mix-up or a loss of milliseconds shows: 1600000000 s and 500000000 ns give
    // 1600000000500 ms.
    const timespec times[2] = {{1600000000, 0}, {1600000000, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), times, 0), 0);

    // The start folder has a trailing slash here, which must not turn up doubled in the record's
    // Path.
    const TKorluFileList files = GetFolderFiles(tree.Root() + "/");
    ASSERT_EQ(files.size(), 1u);
    const TKorluFile& file = *files.front();
    EXPECT_EQ(file.Name, "S01E01.mkv");
    EXPECT_EQ(file.Path, tree.Root() + "/Show");
    EXPECT_EQ(file.LastModified.toMSecsSinceEpoch(), 1600000000500LL);
    // Milliseconds since the epoch are the same in every time zone, so the check above cannot tell
    // UTC from local time. Comparing clock time and date does, wherever the two differ.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(1600000000500LL, Qt::LocalTime);
    EXPECT_EQ(file.LastModified.time(), local.time());
    EXPECT_EQ(file.LastModified.date(), local.date());
    EXPECT_TRUE(file.CreationDate.isValid());
    EXPECT_TRUE(file.LastPlayed.isEmpty());
}

TEST(FolderScan, LinkLoopEndsAndEachFolderIsReadOnce) {
    TTree tree;
    TTree elsewhere;
    tree.File("Show/S01E01.mkv");
    tree.Link("Show/again", "..");                   // back to the start folder
    tree.Link("Show/self", ".");                     // to its own folder
    tree.Link("Show/root", tree.Root());             // absolute, to the start folder
    elsewhere.File("Extra/bonus.mp4");
    tree.Link("Linked", elsewhere.Path("Extra"));    // a folder kept outside the tree
    tree.Link("dangling.mkv", tree.Path("missing"));  // a link to nothing
    tree.Link("alias.mkv", tree.Path("Show/S01E01.mkv"));

    const TKorluFileList files = GetFolderFiles(tree.Root());
    const QString root = tree.Root();
    EXPECT_EQ(Found(files), (QSet<QString>{root + "/Show|S01E01.mkv", root + "/Linked|bonus.mp4", root + "|alias.mkv"}));
    EXPECT_EQ(files.size(), 3u);
}

TEST(FolderScan, MissingEmptyOrFileStartGivesNothing) {
    TTree tree;
    tree.File("movie.mkv");
    tree.Folder("Empty");
    EXPECT_TRUE(GetFolderFiles(tree.Path("Missing")).empty());
    EXPECT_TRUE(GetFolderFiles(tree.Path("Empty")).empty());
    EXPECT_TRUE(GetFolderFiles(tree.Path("movie.mkv")).empty());
    EXPECT_TRUE(GetFolderFiles("").empty());
}

TEST(FolderScan, ManyFoldersInParallel) {
    TTree tree;
    QSet<QString> expected;
    // 20 times 10 folders with one video each make 200 records. Three scans give a lost or doubled
    // record, which depends on thread timing, more chances to show.
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 10; ++b) {
            const QString folder = QString("A%1/B%2").arg(a).arg(b);
            tree.File(folder + "/video.mkv");
            tree.File(folder + "/info.nfo");
            expected.insert(tree.Path(folder) + "|video.mkv");
        }
    }
    for (int round = 0; round < 3; ++round) {
        const TKorluFileList files = GetFolderFiles(tree.Root());
        EXPECT_EQ(files.size(), 200u);
        EXPECT_EQ(Found(files), expected);
    }
}

// Tasks on pool threads log while the user-interface thread waits for them:
// nothing blocks, and the debug window gets every line on the UI thread once
// events run again.
TEST(FolderScan, PoolThreadsLogWhileTheUserInterfaceThreadWaits) {
    std::atomic<int> sinkCalls{0};
    std::atomic<bool> sinkOffThread{false};
    QThread* uiThread = QThread::currentThread();
    SetLogSink([&](const QString& line) {
        if (!line.startsWith("scan task ")) return;
        if (QThread::currentThread() != uiThread) sinkOffThread = true;
        ++sinkCalls;
    });

    auto scan = std::make_shared<TFolderScan>();
    constexpr int Tasks = 16, Lines = 50;
    std::atomic<int> started{0};
    // A std::function, so that the body can hand itself to the pool again. It holds the locals by
    // reference, so the test must wait for each run before it returns.
    std::function<void(int)> task = [&](int depth) {
        for (int i = 0; i < Lines; ++i) logging(QString("scan task %1 line %2").arg(depth).arg(i));
        // fetch_add returns the count before its own step: runs that get 0 to 14 start one more,
        // the run that gets 15 does not, so 16 tasks exist. The new future is stored while its
        // parent still runs, so a waiter that looks at the list again after a task ends finds the
        // successor there.
        if (started.fetch_add(1) < Tasks - 1) {
            QMutexLocker lock(&scan->Lock);
            scan->Tasks.push_back(QtConcurrent::run(QThreadPool::globalInstance(), task, depth + 1));
        }
    };
    {
        QMutexLocker lock(&scan->Lock);
        scan->Tasks.push_back(QtConcurrent::run(QThreadPool::globalInstance(), task, 0));
    }
    WaitForFolderTasks(*scan);
    EXPECT_EQ(scan->Tasks.size(), size_t(Tasks));
    for (const auto& future : scan->Tasks) EXPECT_TRUE(future.isFinished());

    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(sinkCalls.load(), Tasks * Lines);
    EXPECT_FALSE(sinkOffThread.load());
    // The sink refers to local variables, so it is taken out before they go away.
    SetLogSink(nullptr);
}
}  // namespace
