// The library refresh with the program folder on a nearly full disk (a small
// tmpfs of the test's own, seen by nobody else): what cannot be written is
// named once, no picture is left empty or half-made, and the next refresh,
// with room again, fills every picture it asks for.
#include "core/MediaInfoDll.h"
#include "library/SeriesUpdate.h"
#include "tests/SeriesLibrary.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using namespace series_library;

const int DiskKilobytes = 4096;
// What the refresh finds free on the disk: a few pictures fit, most do not.
const qint64 RoomLeft = 24 * 1024;

TFakeMovie Film(int id, const QString& title, const QString& date) {
    TFakeMovie movie;
    movie.Id = id;
    movie.Title = title;
    movie.ReleaseDate = date;
    movie.Imdb = QString("tt%1").arg(id, 7, 10, QChar('0'));
    movie.Poster = QString("/poster-%1.jpg").arg(id);
    movie.Backdrop = QString("/backdrop-%1.jpg").arg(id);
    movie.Directors = {"Director " + QString::number(id)};
    return movie;
}

// A video of `seconds`, one small frame a second.
void MakeVideo(const QString& path, int seconds) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            QString("testsrc=size=160x90:rate=1:duration=%1").arg(seconds), "-c:v", "mpeg4", "-g",
                            "600", path});
    ffmpeg.closeWriteChannel();
    ASSERT_TRUE(ffmpeg.waitForFinished(120000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

// Fills the disk of `folder` with one file until `room` bytes are left.
QString FillDisk(const QString& folder, qint64 room) {
    const QString filler = PathJoin(folder, "filler");
    QFile file(filler);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return {};
    const QByteArray block(4096, 'x');
    QStorageInfo disk(folder);
    while (disk.bytesAvailable() > room && file.write(block) == block.size()) disk.refresh();
    return filler;
}

// The picture files below `folder` that are empty or temporary.
QStringList EmptyOrTemporaryPictures(const QString& folder) {
    QStringList found;
    QDirIterator files(folder, {"*.jpg"}, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (file.endsWith("-tmp.jpg") || QFileInfo(file).size() == 0) found << QDir(folder).relativeFilePath(file);
    }
    return found;
}

QStringList LinesMatching(const QString& pattern) {
    return LogLines().filter(QRegularExpression(pattern));
}

// The frame grabber runs on its own: its stills arrive once it has ended.
void WaitForTheFrameGrabber() {
    const auto running = [] {
        for (const QProcess* process : QCoreApplication::instance()->findChildren<QProcess*>()) {
            if (process->state() != QProcess::NotRunning) return true;
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !running(); }, 120000));
}

class FullDisk : public ::testing::TestWithParam<TTestBackend>, public SeriesLibrary {
protected:
    void TearDown() override { Stop(); }

    // The pictures a refresh asks for: the series banner, the season poster,
    // a still of every episode (two from TMDB, two grabbed from the files)
    // and the poster of every film; all of them shown as they should be.
    QStringList MissingPictures() const {
        QStringList pictures{CachedImagePath(TImageKind::SeriesBanner, "Andor"),
                             CachedImagePath(TImageKind::SeasonPoster, "Andor-Season 01")};
        for (const QVariantList& row : db->Rows("SELECT Id FROM episodes")) {
            pictures << CachedImagePath(TImageKind::EpisodeStill, row.value(0).toString());
        }
        for (const QVariantList& row : db->Rows("SELECT Id FROM movies")) {
            pictures << CachedImagePath(TImageKind::MoviePoster, row.value(0).toString());
        }
        QStringList missing;
        for (const QString& picture : pictures) {
            if (QImageReader(picture).read().isNull()) missing << picture;
        }
        return missing;
    }
};

TEST_P(FullDisk, ARefreshNamesTheFullDiskLeavesNoEmptyPictureAndTheNextFillsThemAll) {
    RUN_ON_A_SMALL_DISK(DiskKilobytes);
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || !MediaInfoDLL_Load())
        SKIP_OUTSIDE_CI("ffmpeg or libmediainfo is missing (scripts/setup installs them)");
    ASSERT_FALSE(SmallDisk().isEmpty());
    const QString films = PathJoin(QDir(media.path()).path(), "films");
    QDir().mkpath(films);
    Start(GetParam(), SmallDisk(), {{"moviespath", films + ";"}, {"useactorimgs", "1"}, {"usebackdrops", "1"}});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(home->Path().startsWith(SmallDisk()));
    SetLauncherHook(nullptr);  // the real frame grabber

    tmdb->Add("Andor", {83867,
                        "/andor.jpg",
                        {{"1", "/s1.jpg"}},
                        {{"1/1", "Kassa"}, {"1/2", "That Would Be Me"}, {"1/3", "Reckoning"}, {"1/4", "Aldhani"}},
                        {"1/3", "1/4"}});
    tree->Folder("Andor/Season 01");
    for (int e = 1; e <= 4; ++e) MakeVideo(tree->Path(QString("Andor/Season 01/Andor.S01E0%1.mkv").arg(e)), 60);
    const QList<TFakeMovie> movies{Film(348, "Alien", "1979-05-25"), Film(949, "Heat", "1995-12-15"),
                                   Film(14160, "Up", "2009-05-28")};
    for (const TFakeMovie& movie : movies) {
        tmdb->Add(movie);
        QFile file(PathJoin(films, QString("%1.%2.1080p.mkv").arg(movie.Title, movie.ReleaseDate.left(4))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("movie");
    }

    const QString filler = FillDisk(home->Path(), RoomLeft);
    ASSERT_FALSE(filler.isEmpty());
    ASSERT_TRUE(RefreshAll());
    WaitForTheFrameGrabber();

    // One line names the full disk; the downloads that worked are no errors.
    const QStringList full = LinesMatching("^Cannot write .*: No space left on device$");
    EXPECT_EQ(full.size(), 1) << LogLines().join('\n').toStdString();
    for (const QString& line : full) EXPECT_TRUE(line.startsWith("Cannot write " + home->Path())) << line.toStdString();
    EXPECT_TRUE(LinesMatching("^Error Downloading image").isEmpty()) << LogLines().join('\n').toStdString();
    EXPECT_EQ(EmptyOrTemporaryPictures(home->Path()), QStringList());
    if (db->IsMySql()) {
        // The pictures that found no room cost no row.
        EXPECT_EQ(db->Rows("SELECT Imdbname FROM movies ORDER BY Imdbname"),
                  (TRows{{"Alien (1979)"}, {"Heat (1995)"}, {"Up (2009)"}}));
        EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM episodes"), (TRows{{4}}));
        EXPECT_FALSE(MissingPictures().isEmpty()) << "the disk had room for everything";
    }

    // Room again: the next refresh asks for what is missing, and stores it.
    ASSERT_TRUE(QFile::remove(filler));
    ResetLog();
    ASSERT_TRUE(RefreshAll());
    WaitForTheFrameGrabber();
    EXPECT_TRUE(LinesMatching("^Cannot write").isEmpty()) << LogLines().join('\n').toStdString();
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM movies"), (TRows{{3}}));
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM episodes"), (TRows{{4}}));
    EXPECT_EQ(MissingPictures(), QStringList());
    EXPECT_EQ(EmptyOrTemporaryPictures(home->Path()), QStringList());
}

INSTANTIATE_DATABASE_TEST(FullDisk);

// The library file on the same nearly full disk: the film's row is written
// before its actor photos take what room is left.
class FullDiskWithTheLibraryFile : public FullDisk {};

TEST_P(FullDiskWithTheLibraryFile, APictureThatFindsNoRoomCostsThePictureNotTheFilmsRow) {
    RUN_ON_A_SMALL_DISK(DiskKilobytes);
    const QString films = PathJoin(QDir(media.path()).path(), "films");
    QDir().mkpath(films);
    Start(GetParam(), SmallDisk(), {{"moviespath", films + ";"}, {"useactorimgs", "1"}});
    if (IsSkipped() || HasFatalFailure()) return;
    TFakeMovie alien = Film(348, "Alien", "1979-05-25");
    alien.CastCount = 12;
    tmdb->Add(alien);
    QFile file(PathJoin(films, "Alien.1979.720p.mkv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("movie");
    file.close();

    // Room for the row, or for most of the twelve photos.
    ASSERT_FALSE(FillDisk(home->Path(), 32 * 1024).isEmpty());
    ASSERT_TRUE(RefreshAll());
    EXPECT_EQ(db->Rows("SELECT Name, Imdbname FROM movies"), (TRows{{"Alien (1979)", "Alien (1979)"}}))
        << LogLines().join('\n').toStdString();
    EXPECT_EQ(LinesMatching("^Cannot write .*: No space left on device$").size(), 1)
        << LogLines().join('\n').toStdString();
    EXPECT_EQ(EmptyOrTemporaryPictures(home->Path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Backends, FullDiskWithTheLibraryFile, ::testing::Values(TTestBackend::SQLite),
                         DatabaseBackendName);

}  // namespace
