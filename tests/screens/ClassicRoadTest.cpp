// The whole road of a user in the Classic layout, on the real program with a
// library folder, its rows and a stand-in player program that records how it
// was started: home list, movie grid, pop-up, play, watched mark; series
// grid, seasons, episodes, play, watched mark; a folder's file, play, mark;
// and the marks still there after a new start.
//
// With KORLUMAX_SCREENSHOT_DIR set, the home list, the grid, the pop-up and
// the file list are saved there as PNG pictures.
#include "platform/Processes.h"
#include "tests/ClassicFixtures.h"
#include "tests/MovieFixtures.h"

#include <QElapsedTimer>
#include <QPainter>
#include <csignal>

namespace {

// A player that writes each argument on a line of its record and keeps
// running, as a player does while it plays. It lets go of the test's output
// at once (the test runner waits for whoever holds it) and runs in short
// naps, so that nothing of it outlives the test by more than a second.
const char* const PlayerName = "korluplayer";
const QByteArray PlayerScript = "#!/bin/sh\n"
                                "exec >/dev/null 2>&1 </dev/null\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.args\"\n"
                                "printf -- '--\\n' >> \"$0.args\"\n"
                                "n=0; while [ $n -lt 60 ]; do sleep 1; n=$((n + 1)); done\n";

class ClassicRoad : public ::testing::Test, public ClassicProgram {
protected:
    void SetUp() override {
        media = std::make_unique<ClassicTree>(home.Path() + "media");
        media->File("Movies/Alien.1979.1080p.mkv");
        media->File("Movies/Heat.1995.720p.mkv");
        media->File("TV/Andor/Season 01/Andor.S01E01.mkv");
        media->File("TV/Andor/Season 01/Andor.S01E02.mkv");
        media->File("Docs/Tom & Jerry <1>.mkv");
        home.WriteFile(PlayerName, PlayerScript);
        QFile::setPermissions(home.File(PlayerName), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
        home.WriteSettings({{"mediaFolders", media->Root + ";"},
                            {"moviespath", media->Path("Movies") + ";"},
                            {"seriespath", media->Path("TV") + ";"},
                            {"mediaprogram", home.File(PlayerName)}});
    }
    void TearDown() override {
        StopProgram();
        StopPlayers();
    }

    // The library's rows, written through the program's own connection.
    void WriteRows() {
        for (const QString& sql :
             {MovieRowSql(1, "Alien (1979)", "Alien (1979)", QString(), "DTS-HD MA 5.1"),
              MovieRowSql(2, "Heat (1995)", "Heat (1995)"),
              QString("INSERT INTO series (Id, Name, Ident, Ended) VALUES (1, 'Andor', '0', 0)"),
              QString("INSERT INTO seasons (Id, Series, Name) VALUES (1, 1, 'Season 01')"),
              QString("INSERT INTO episodes (Id, Episodename, SeasonId, Airdate) VALUES (1, '01. Kassa', 1, '2022-09-21')"),
              QString("INSERT INTO episodes (Id, Episodename, SeasonId, Airdate) VALUES (2, '02. That Would Be Me', 1,"
                      " '2022-09-21')")}) {
            myCon().ExecSql(sql);
        }
    }

    // The stand-in's starts so far, one argument list each.
    QList<QStringList> PlayerStarts(int expected) const {
        QElapsedTimer waited;
        waited.start();
        QList<QStringList> starts;
        while (waited.elapsed() < 10000) {
            starts.clear();
            QStringList current;
            const QString text = QString::fromUtf8(home.ReadFile(QString(PlayerName) + ".args"));
            for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
                if (line == "--") {
                    starts << current;
                    current.clear();
                } else {
                    current << line;
                }
            }
            if (starts.size() >= expected) break;
            QTest::qWait(50);
        }
        return starts;
    }
    // The 90-second mark, without the wait: the player still runs.
    void WatchedMarkFires() {
        QElapsedTimer waited;
        waited.start();
        while (!IsProcessRunning(PlayerName) && waited.elapsed() < 10000) QTest::qWait(50);
        ASSERT_TRUE(IsProcessRunning(PlayerName));
        frm_main->TimerTimer();
        QApplication::processEvents();
    }
    void StopPlayers() {
        while (const qint64 pid = FindProcessByExeName(PlayerName)) {
            ::kill(pid_t(pid), SIGTERM);
            QElapsedTimer waited;
            waited.start();
            while (FindProcessByExeName(PlayerName) == pid && waited.elapsed() < 5000) QTest::qWait(20);
        }
    }

    // The pop-up was the active window; the focus keeper (TimerActive) brings
    // the main window forward again, with the control that had the focus.
    static void FocusKeeperTick() {
        frm_main->activateWindow();
        QApplication::processEvents();
    }

    void Screenshot(const QString& name) const {
        const QString folder = qEnvironmentVariable("KORLUMAX_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        QPixmap picture = frm_main->grab();
        if (frm_movieInfo && !frm_movieInfo->isHidden()) {
            QPainter painter(&picture);
            painter.drawPixmap(frm_movieInfo->pos() - frm_main->pos(), frm_movieInfo->grab());
        }
        picture.save(PathJoin(folder, name + ".png"));
    }

    TempAppFolder home;
    std::unique_ptr<ClassicTree> media;
};

TEST_F(ClassicRoad, FromTheHomeListToEveryKindOfTitleAndBackWithTheMarks) {
    const QString today = FormatPlayDate(Today());
    StartProgram();
    ASSERT_TRUE(frm_main->Connected);
    WriteRows();
    StopProgram();
    home.WriteSettings({{"mediaFolders", media->Root + ";"},
                        {"moviespath", media->Path("Movies") + ";"},
                        {"seriespath", media->Path("TV") + ";"},
                        {"mediaprogram", home.File(PlayerName)}});
    StartProgram();
    ASSERT_EQ(Home(), (QStringList{"Options", "Docs", "Movies", "Series"}));
    ASSERT_EQ(MovieHandlerInst->movieNewestList.size(), 2u);
    EXPECT_EQ(MovieHandlerInst->movieNewestList.front()->MovieLbl->text(), "Heat (1995)");
    EXPECT_EQ(SerieHandlerInst->newestEpisodes.size(), 2u);
    EXPECT_EQ(frm_main->lbl_moviecount->text(), "2");
    EXPECT_EQ(frm_main->lbl_showcount->text(), "1");
    Screenshot("home");

    // A movie: the grid, the pop-up, Play.
    SelectHome("Movies");
    Key(Qt::Key_Return);
    ASSERT_TRUE(NavigationHandlerInst->Visible);
    ASSERT_EQ(NavigationHandlerInst->NavigationMode, TNavigationMode::Movies);
    Screenshot("grid");
    Key(Qt::Key_Return);
    ASSERT_FALSE(frm_movieInfo->isHidden());
    EXPECT_EQ(frm_movieInfo->Movie()->imdbName, "Alien (1979)");
    EXPECT_EQ(frm_movieInfo->lbl_played->text(), "Never");
    Screenshot("popup");
    Key(Qt::Key_Return);
    QList<QStringList> starts = PlayerStarts(1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0], (QStringList{media->Path("Movies/Alien.1979.1080p.mkv"), "/fullscreen"}));
    WatchedMarkFires();
    EXPECT_EQ(frm_movieInfo->lbl_played->text(), today);
    EXPECT_EQ(GetMovieDtoById(1)->LastPlayed, today);
    Key(Qt::Key_Right);
    Key(Qt::Key_Return);  // Back
    ASSERT_TRUE(frm_movieInfo->isHidden());
    FocusKeeperTick();
    Key(Qt::Key_H);
    ASSERT_FALSE(fr_layoutClassic->isHidden());
    EXPECT_EQ(Current(homeList()), "Movies");
    EXPECT_EQ(MovieHandlerInst->movieNewestList.back()->MovieLbl->text(), "Alien (1979) <" + today + ">");

    // An episode: the grid, the seasons, the episodes, Enter plays.
    SelectHome("Series");
    Key(Qt::Key_Return);
    ASSERT_EQ(NavigationHandlerInst->NavigationMode, TNavigationMode::Series);
    Key(Qt::Key_Return);
    ASSERT_EQ(SerieHandlerInst->DisplayMode, TDisplayMode::Seasons);
    Key(Qt::Key_Return);
    ASSERT_EQ(SerieHandlerInst->DisplayMode, TDisplayMode::Episodes);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    starts = PlayerStarts(2);
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[1], (QStringList{media->Path("TV/Andor/Season 01/Andor.S01E02.mkv"), "/fullscreen"}));
    WatchedMarkFires();
    const TVisEpisodePtr row = SerieHandlerInst->VisEpisodes[1];
    ASSERT_TRUE(row->Episode);
    EXPECT_EQ(row->Episode->LastPlayed, today);
    EXPECT_TRUE(row->Name->text().contains(today)) << row->Name->text().toStdString();
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    ASSERT_TRUE(NavigationHandlerInst->Visible);
    Key(Qt::Key_H);
    EXPECT_EQ(Current(homeList()), "Series");

    // A file of a folder: the file list, Enter plays the exact file.
    SelectHome("Docs");
    Key(Qt::Key_Return);
    ASSERT_EQ(Files(), (QStringList{"..", "Tom & Jerry <1>.mkv"}));
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    starts = PlayerStarts(3);
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts[2], (QStringList{media->Path("Docs/Tom & Jerry <1>.mkv"), "/fullscreen"}));
    WatchedMarkFires();
    EXPECT_EQ(Files(), (QStringList{"..", "Tom & Jerry <1>.mkv <" + today + ">"}));
    Screenshot("files");
    SelectRow(frm_main->fileList, "..");
    Key(Qt::Key_Return);
    EXPECT_EQ(Current(homeList()), "Docs");

    // The marks are kept: a new start shows them.
    StopProgram();
    StopPlayers();
    home.WriteSettings({{"mediaFolders", media->Root + ";"},
                        {"moviespath", media->Path("Movies") + ";"},
                        {"seriespath", media->Path("TV") + ";"},
                        {"mediaprogram", home.File(PlayerName)}});
    StartProgram();
    EXPECT_EQ(MovieHandlerInst->movieNewestList.back()->MovieLbl->text(), "Alien (1979) <" + today + ">");
    QStringList episodes;
    for (const TVisEpisodePtr& tile : SerieHandlerInst->newestEpisodes) episodes << tile->Name->text();
    EXPECT_TRUE(episodes.contains("Andor Season 01e02 That Would .. <" + today + ">")) << episodes.join(" | ").toStdString();
    SelectHome("Docs");
    Key(Qt::Key_Return);
    EXPECT_EQ(Files(), (QStringList{"..", "Tom & Jerry <1>.mkv <" + today + ">"}));
}

}  // namespace
