/*
 * Runs the program's start-up inside the test process over a temporary program folder and checks
 * what it leaves behind: splash texts, settings, library, fonts, pictures and colours. A test
 * first prepares its folder, settings and any fake host, then makes a ProgramRun, whose
 * constructor creates the forms and takes start-up to its end. After that the test reads global
 * state such as frm_main, LogLines() and the row caches. Several of these globals outlive the run,
 * so some tests clear or reset them at their end. The helper, theme settings and colour tests
 * partly work without a ProgramRun and call their functions directly.
 */
#include "screens/AppTheme.h"
#include "screens/Confirm.h"
#include "screens/Controls.h"
#include "screens/Debug.h"
#include "app/Main.h"
#include "screens/Progress.h"
#include "screens/SplashScreen.h"
#include "core/Logging.h"
#include "library/Database.h"
#include "library/MoviesDatabase.h"
#include "library/SeriesDatabase.h"
#include "options/OptionsMovieIds.h"
#include "options/OptionsMovieCollections.h"
#include "screens/LayoutClassic.h"
#include "screens/MovieHandler.h"
#include "screens/MovieInfo.h"
#include "screens/OthersModern.h"
#include "screens/SerieHandler.h"
#include "tests/DatabaseFixture.h"
#include "tests/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <QDirIterator>
#include <gtest/gtest.h>

namespace {
// Starts the program block, recording every splash text.
class ProgramRun {
public:
    // The order matters: the recorder is connected before the splash shows and before the forms
    // are made, so texts said while they are being created are kept too. Start-up has ended when
    // the constructor returns; tests read "Finished!" as the last text straight after it, without
    // running an event loop themselves.
    ProgramRun() {
        // Set before the forms are made. The variable belongs to the whole process and stays set
        // for the tests that follow.
        qputenv("KORLUMAX_NODB_MESSAGE_MS", "0");
        InitKorlumaxResources();
        frm_splash = new Tfrm_splash();
        // The lambda holds `this`, so the object must stay where it was built for as long as the
        // splash can emit.
        QObject::connect(frm_splash, &Tfrm_splash::StepShown, [this](const QString& t) {
            Texts << t;
            // Appended together with the text, so an index found in Texts is valid in Maxima as
            // well.
            Maxima << frm_splash->progress->maximum();
        });
        frm_splash->show();
        CreateProgramForms();
        frm_movieInfo->show();  // the main window hides it when it shows
        frm_main->show();
        frm_main->FormShow();
    }
    // Locals go in reverse order: a run declared after the TempAppFolder takes its forms down
    // while the folder still exists. A test needs that order of declaration.
    ~ProgramRun() { DestroyProgramForms(); }
    QStringList Texts;
    QList<int> Maxima;  // the bar's maximum when each text was shown
};

TEST(Startup, SplashStepsInOrderAndMainWindowCaption) {
    TempAppFolder home;
    ProgramRun run;
    const QStringList expected{"Loading folders",
                               "Loading Database",
                               "Loading Database: Shows",
                               "Loading Database: Seasons",
                               "Loading Database: Episodes",
                               "Loading Database: Movies",
                               "Loading Database: Others",
                               "Loading Collections",
                               "Loading Options",
                               "Creating Layout",
                               "Checking images",
                               "Setting Searches",
                               "Setting Movie Search",
                               "Setting TV Search",
                               "Finished!"};
    // "Loading folders" is said while the store loads, before the main window shows.
    QStringList seen = run.Texts;
    // A null QString compares equal to an empty one, so this drops every empty text, wherever it
    // was said.
    seen.removeAll(QString());
    // Compares everything from "Loading Database" to the last text, so an extra, missing or
    // swapped step fails. mid(1) leaves "Loading folders" out of the comparison, which leaves 14
    // of the 15 texts.
    EXPECT_EQ(seen.mid(seen.indexOf("Loading Database")), expected.mid(1));
    // A new program folder gets its library file with the schema.
    EXPECT_TRUE(frm_main->Connected);
    // The test wrote no file into the folder, so this one was made by start-up.
    EXPECT_TRUE(QFile::exists(home.File("Korlumax.db")));
    EXPECT_TRUE(TableExists("movies"));
    EXPECT_EQ(frm_main->windowTitle(), "frm_main");
    EXPECT_TRUE(frm_splash->isHidden());
    EXPECT_FALSE(frm_main->lbl_clock->text().isEmpty());
    EXPECT_TRUE(frm_main->lbl_update->isHidden());
    EXPECT_EQ(frm_main->pnl_info->height(), 56);
    EXPECT_TRUE(frm_movieInfo->isHidden());
    EXPECT_FALSE(frm_main->MovieInfoScreen.IsVisible());
    EXPECT_FALSE(frm_main->MovieLayoutScreen.IsVisible());
}

// The bottom bar's labels in Tahoma 48 px, each caption whole, side by side
// within the window.
TEST(Startup, BottomBarShowsEveryCaptionWhole) {
    TempAppFolder home;
    ProgramRun run;
    // Five-digit counts make the width check below cover longer texts than a new library would
    // show.
    frm_main->lbl_showcount->setText("12345");
    frm_main->lbl_moviecount->setText("12345");
    // The first x that is still free. Each label must start there or further right, so the list in
    // the loop has to run from left to right.
    int right = 0;
    for (QLabel* label : {frm_main->lbl_show, frm_main->lbl_showcount, frm_main->lbl_movie, frm_main->lbl_moviecount,
                          frm_main->lbl_update, frm_main->lbl_clock}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->font().pixelSize(), 48);
        EXPECT_EQ(label->parentWidget(), frm_main->pnl_info);
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
        EXPECT_GE(label->x(), right);
        // QRect::right() is x + width - 1, hence the + 1: a label at x 10 that is 100 wide has
        // right() 109, and the next one may start at 110.
        right = label->geometry().right() + 1;
    }
    EXPECT_LE(right, 1920);
}

TEST(Startup, TheIdEditorsFillUnderTheirOwnStepsAfterTheirLists) {
    TempAppFolder home;
    // A series is given as a folder with a season folder inside, a movie as a file lying directly
    // in its folder.
    QDir().mkpath(home.Path() + "tv/Dark/Season 01");
    QDir().mkpath(home.Path() + "movies");
    for (const char* name : {"Alien.1979.1080p.mkv", "Heat.1995.720p.mkv"}) {
        QFile file(home.Path() + "movies/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    home.WriteSettings({{"seriespath", home.Path() + "tv;"}, {"moviespath", home.Path() + "movies;"}});
    ProgramRun run;
    const QStringList steps{"Loading Options", "Loading Movies", "Loading Movie Options", "Loading TV Shows",
                            "Loading TV Show Options", "Creating Layout"};
    // Starting at -1 makes the first search begin at index 0. Each later search begins behind the
    // step found before, so other texts may stand between two steps, but the steps themselves must
    // keep their order.
    qsizetype at = -1;
    for (const QString& step : steps) {
        const qsizetype next = run.Texts.indexOf(step, at + 1);
        // A missing step gives -1, which is not greater than any `at`, not even the -1 of the
        // first round, so absence and wrong order fail alike.
        ASSERT_GT(next, at) << step.toStdString() << " in " << run.Texts.join(", ").toStdString();
        at = next;
    }
    // Their bars count the editors' 15 rows.
    EXPECT_EQ(run.Maxima[run.Texts.indexOf("Loading Movie Options")], 15);
    EXPECT_EQ(run.Maxima[run.Texts.indexOf("Loading TV Show Options")], 15);
    EXPECT_EQ(SerieIdPage, 1);
    EXPECT_EQ(MovieIdPage, 1);
    // The movie editor is filled at start; the series editor at its first opening.
    auto* movieIds = qobject_cast<Tfr_optionsMovieIds*>(frm_main->fr_options->fr_optionsMovieIds);
    // qobject_cast gives null when the frame is of another class; the assertion stops the test
    // before the pointer is used.
    ASSERT_NE(movieIds, nullptr);
    // The captions come from the file names: "Alien.1979.1080p.mkv" becomes "Alien (1979)", with
    // the resolution and the extension left out.
    EXPECT_EQ(movieIds->RowCaptions(), (QStringList{"Alien (1979)", "Heat (1995)"}));
    // Two movies fit into the 15 rows of one page, hence page 1 of 1.
    EXPECT_EQ(frm_main->fr_options->fr_optionsMovieIds->findChild<QLabel*>("lbl_pgcount")->text(), "1/1");
}

TEST(Startup, LinesLoggedDuringCreateReachDebugWindowAtShow) {
    TempAppFolder home;
    // A folder where settings.ini belongs cannot be read: logged while the forms are made.
    ASSERT_TRUE(QDir().mkpath(home.File("settings.ini")));
    ProgramRun run;
    logging("after show");
    // The settings line was logged before the debug window was made: only
    // the copy at show brings it there.
    const QStringList memo = frm_debug->Memo1->toPlainText().split('\n');
    // Makes sure that the early line was logged at all. Without it the comparison below could hold
    // without any line from before the debug window was made.
    ASSERT_FALSE(LogLines().filter("settings.ini").isEmpty()) << LogLines().join('\n').toStdString();
    EXPECT_EQ(memo, LogLines());
    EXPECT_EQ(memo.last(), "after show");
    // The file ends its lines with a newline, and splitting there can give an empty last part;
    // SkipEmptyParts drops it so that the lists compare line by line.
    EXPECT_EQ(QString::fromUtf8(home.ReadFile("log.txt")).split('\n', Qt::SkipEmptyParts), LogLines());
}

// Stored is the value in settings.ini before the start, After the value expected in both the
// option and the file afterwards, Kind the DatabaseKind that results from it.
struct DriverCase {
    const char* Stored;
    const char* After;
    int Kind;
};
class DbDriverRewrite : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DbDriverRewrite, OldValuesBecomeNumbers) {
    TempAppFolder home;
    // A MySQL attempt goes to a closed port, never to a server of the machine.
    home.WriteSettings({{"dbdriver", GetParam().Stored}, {"dbhost", "127.0.0.1:1"}});
    ProgramRun run;
    EXPECT_EQ(GetOption("dbdriver"), QString(GetParam().After));
    EXPECT_TRUE(home.ReadFile("settings.ini").contains(QByteArray("dbdriver=") + GetParam().After));
    EXPECT_EQ(DatabaseKind, GetParam().Kind);
}

// The old names are matched with their case: "mysql" becomes "1" and selects kind 1, while "MySQL"
// is left as it stands and gives kind 0, as does the unknown "abc". A number already in place,
// such as "1", is kept.
INSTANTIATE_TEST_SUITE_P(Table, DbDriverRewrite,
                         ::testing::Values(DriverCase{"sqlite", "0", 0}, DriverCase{"mysql", "1", 1},
                                           DriverCase{"MySQL", "MySQL", 0}, DriverCase{"1", "1", 1},
                                           DriverCase{"abc", "abc", 0}),
                         [](const auto& info) { return "Stored_" + std::string(info.param.Stored); });

// The default search modes as settings.ini gives them; a value the option
// pages never write starts with the default mode.
struct SearchModeCase {
    const char* Name;
    const char* Movie;
    const char* Tv;
    TMovieSearchMode MovieMode;
    TSerieSearchMode TvMode;
};
class StartupSearchModes : public ::testing::TestWithParam<SearchModeCase> {};

TEST_P(StartupSearchModes, SetFromTheSettings) {
    TempAppFolder home;
    // Written before the run, because the modes are taken over during start-up; a change made
    // afterwards would not be seen by this test.
    home.WriteSettings({{"moviedefsearch", GetParam().Movie}, {"tvdefsearch", GetParam().Tv}});
    ProgramRun run;
    EXPECT_EQ(run.Texts.last(), "Finished!");
    EXPECT_EQ(MovieHandlerInst->SearchMode, GetParam().MovieMode);
    EXPECT_EQ(SerieHandlerInst->SearchMode, GetParam().TvMode);
}

// The numbers are positions in the modes: for movies "2" is UHD and "4" SAtmos, for series "1" is
// Unplayed. Text, numbers beyond the modes such as 9 and 5, and negative numbers all give All, so
// no stored value of the table leads to a mode outside the enum.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupSearchModes,
    ::testing::Values(SearchModeCase{"Defaults", "0", "0", TMovieSearchMode::All, TSerieSearchMode::All},
                      SearchModeCase{"Chosen", "2", "1", TMovieSearchMode::UHD, TSerieSearchMode::Unplayed},
                      SearchModeCase{"LastMovieMode", "4", "0", TMovieSearchMode::SAtmos, TSerieSearchMode::All},
                      SearchModeCase{"Text", "abc", "x", TMovieSearchMode::All, TSerieSearchMode::All},
                      SearchModeCase{"OutOfRange", "9", "5", TMovieSearchMode::All, TSerieSearchMode::All},
                      SearchModeCase{"Negative", "-1", "-1", TMovieSearchMode::All, TSerieSearchMode::All}),
    CaseName());

// The update check runs once during start-up, while the splash still shows,
// and only an available update shows the notice in the bottom bar.
struct UpdateNoticeCase {
    const char* Name;
    TFakeReply Reply;
    bool Shown;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const UpdateNoticeCase& c, std::ostream* os) { *os << c.Name; }
class StartupUpdateNotice : public ::testing::TestWithParam<UpdateNoticeCase> {};

TEST_P(StartupUpdateNotice, ShownOnlyForAnAvailableUpdate) {
    TempAppFolder home;
    // The server and the flag below are declared before the run, so they are still alive for as
    // long as start-up can ask for the update.
    FakeWebServer server;
    // Atomic because the handler writes it while the user-interface thread waits for the answer,
    // so the two are different threads. It stays at -1 if the handler did not run, which the later
    // comparison with 1 also catches.
    std::atomic<int> splashShowing{-1};
    server.Route("/update", [&](const TRecordedRequest&) {
        // The user-interface thread waits for this answer.
        splashShowing = frm_splash && !frm_splash->isHidden() ? 1 : 0;
        return GetParam().Reply;
    });
    home.WriteServices({{"update_host", server.BaseUrl()}});
    ProgramRun run;
    EXPECT_EQ(server.RequestCount("/update"), 1);
    EXPECT_EQ(splashShowing, 1);
    EXPECT_EQ(run.Texts.last(), "Finished!");
    // The text is the same in all cases, with or without an update; whether the label shows is
    // what tells the user.
    EXPECT_EQ(frm_main->lbl_update->text(), "New Update Available!");
    EXPECT_EQ(!frm_main->lbl_update->isHidden(), GetParam().Shown);
}

// Both fields count: "NoStatus" carries the message "1" like "Available", yet shows no notice
// because its status is not "ok". "HostFails" answers with an error code and a body that is not
// JSON.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupUpdateNotice,
    ::testing::Values(UpdateNoticeCase{"Available", TFakeReply{200, R"({"status":"ok","message":"1"})"}, true},
                      UpdateNoticeCase{"UpToDate", TFakeReply{200, R"({"status":"ok","message":"0"})"}, false},
                      UpdateNoticeCase{"NoStatus", TFakeReply{200, R"({"status":"","message":"1"})"}, false},
                      UpdateNoticeCase{"HostFails", TFakeReply{503, "busy"}, false}),
    CaseName());

TEST(Startup, WithoutADatabaseTheSplashSaysSoAndStartUpGoesOn) {
    TempAppFolder home;
    // The file exists but has no SQLite content, so connecting to it has to fail, unlike a missing
    // library, which start-up would create.
    home.WriteFile("library.db", "not a database");
    home.WriteSettings({{"dblocation", home.File("library.db")}});
    ProgramRun run;
    QStringList seen = run.Texts;
    seen.removeAll(QString());
    const QStringList expected{"DB not found, check options.", "Loading Collections", "Loading Options",
                               "Creating Layout", "Checking images", "Setting Searches", "Setting Movie Search", "Setting TV Search",
                               "Finished!"};
    // One text stands in place of "Loading Database" and its five parts; the steps after it are
    // the same as in a start with a library.
    EXPECT_EQ(seen.mid(seen.indexOf("DB not found, check options.")), expected);
    EXPECT_FALSE(seen.contains("Loading Database"));
    EXPECT_FALSE(frm_main->Connected);
    // The file must come through byte for byte: start-up may not write a new library over a file
    // that it cannot read as one.
    EXPECT_EQ(home.ReadFile("library.db"), QByteArray("not a database"));
    EXPECT_TRUE(frm_splash->isHidden());
}

// Start-up on both back-ends: an old library is connected and migrated in order.
class StartupDatabase : public DatabaseTest {};

TEST_P(StartupDatabase, OldLibraryIsMigratedAtStart) {
    // Gives the database its old shape before the run, so the migrations happen as part of
    // start-up itself.
    db->Run(OldShapeScript(Backend()));
    ProgramRun run;
    ASSERT_TRUE(frm_main->Connected) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(run.Texts.contains("Loading Database"));
    // Compares the whole list, so a table left over from a migration would fail here just as a
    // missing one would.
    EXPECT_EQ(db->Tables(), (QStringList{"collection_movie", "collections", "episodes", "movies", "played", "seasons",
                                         "series", "ytchannels"}));
    EXPECT_TRUE(db->Columns("movies").contains("Subtitles"));
    for (const char* table : {"movies", "episodes", "played"}) {
        EXPECT_TRUE(db->Columns(table).contains("PlayPosition")) << table;
        EXPECT_TRUE(db->Columns(table).contains("PlayLength")) << table;
    }
    EXPECT_EQ(db->Rows("SELECT ChannelId FROM ytchannels ORDER BY Id"), (TRows{{"UC1"}, {"UC2"}}));
    // The row caches hold the old library after the migrations.
    ASSERT_EQ(MovieDtos.size(), 1);
    // begin() may be dereferenced because the assertion above has found exactly one row.
    EXPECT_EQ(MovieDtos.begin()->second->Name, "Alien (1979)");
    EXPECT_EQ(MovieDtos.begin()->second->ReleaseDate, QDate(1979, 5, 25));
    ASSERT_EQ(GetEpisodeDtos(1, true)->size(), 1u);
    EXPECT_EQ(GetEpisodeDtos(1, true)->front()->EpisodeName, "1. Pilot");
    ASSERT_TRUE(GetPlayedDto("Clip.mkv"));
    EXPECT_EQ(GetPlayedDto("Clip.mkv")->LastPlayed, "03-02-2020");
    // The caches are globals and would carry the rows of this library into the next test.
    MovieDtos.clear();
    SerieEpisodeDtos.clear();
    PlayedDtos.clear();
}

TEST_P(StartupDatabase, OldDriverNameIsRewrittenBeforeConnecting) {
    WriteSettings({{"dbdriver", IsMySql() ? "mysql" : "sqlite"}});
    ProgramRun run;
    // The same expected number serves the option, the file and DatabaseKind, so a rewrite that
    // reached just one of them is noticed.
    const char* number = IsMySql() ? "1" : "0";
    EXPECT_EQ(GetOption("dbdriver"), number);
    EXPECT_TRUE(home->ReadFile("settings.ini").contains(QByteArray("dbdriver=") + number));
    EXPECT_EQ(DatabaseKind, IsMySql() ? 1 : 0);
    // Connected to the database that the settings name, with the schema of its dialect.
    ASSERT_TRUE(frm_main->Connected) << LogLines().join('\n').toStdString();
    EXPECT_EQ(myCon().Protocol(), IsMySql() ? "mysql" : "sqlite");
    // The third column's name differs between the dialects in the case of its first letter, which
    // shows whose schema was used. value(2) gives an empty string for a shorter list, so the check
    // fails instead of reading past the end.
    EXPECT_EQ(db->Columns("played").value(2), IsMySql() ? "lastplayed" : "Lastplayed");
}

TEST_P(StartupDatabase, CollectionsLoadUnderTheirSplashStep) {
    Connect();
    // The rows are in the database before the run begins, so start-up meets two existing
    // collections, with ids and names in the same order.
    db->Run({"INSERT INTO collections (Id, Name) VALUES (4, 'Alien')",
             "INSERT INTO collections (Id, Name) VALUES (6, 'Heat')",
             "INSERT INTO collection_movie (Collection, Movie) VALUES (4, 1)"});
    ProgramRun run;
    const qsizetype step = run.Texts.indexOf("Loading Collections");
    ASSERT_GE(step, 0);
    // Seven texts: the step itself, "Creating" and "Created" for each of the two collections, then
    // "Loading" for each. All are created before the first is loaded.
    EXPECT_EQ(run.Texts.mid(step, 7), (QStringList{"Loading Collections", "Creating Alien", "Created Alien",
                                                   "Creating Heat", "Created Heat", "Loading Alien", "Loading Heat"}));
    ASSERT_EQ(GetCollections().size(), 2u);
    // Movie 1 comes from the collection_movie row (4, 1), and collection 4, "Alien", is first in
    // the list.
    EXPECT_EQ(GetCollections()[0]->Movies, (QList<int>{1}));
    // The collections editor has a row for each.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(GetCollections()[i]->Components.Name);
        EXPECT_EQ(GetCollections()[i]->Components.Name->text(), GetCollections()[i]->Name);
    }
    // The list is a global as well; emptied here so that later tests do not find these two
    // collections.
    CollectionList.clear();
}

INSTANTIATE_DATABASE_TEST(StartupDatabase);

TEST(Startup, TerminateRemovesTwoFontsAndEndsProgram) {
    TempAppFolder home;
    ProgramRun run;
    frm_main->Terminate();
    // -1 marks a removed font. value() without a default gives 0 for an unknown name, so this also
    // shows that the entry is still there and was set to -1.
    EXPECT_EQ(IconFontHandles.value("FAS_REGULAR"), -1);
    EXPECT_EQ(IconFontHandles.value("FAS_SOLID"), -1);
    EXPECT_TRUE(frm_main->isHidden());
}

// Closing the main window ends the program as Terminate does: the two Font
// Awesome faces go, the other icon fonts stay for the rest of the run.
TEST(Startup, ClosingTheWindowEndsTheProgramLikeTerminate) {
    TempAppFolder home;
    ProgramRun run;
    // Taken before the window closes, because closing overwrites the entry with -1 and the old id
    // is needed afterwards to ask Qt about the font. The default of -1 makes a font that was not
    // loaded fail the next assertion.
    const int solid = IconFontHandles.value("FAS_SOLID", -1);
    ASSERT_GE(solid, 0) << "icon fonts embedded (scripts/setup fetches them)";
    ASSERT_FALSE(QFontDatabase::applicationFontFamilies(solid).isEmpty());
    EXPECT_TRUE(frm_main->close());
    EXPECT_TRUE(frm_main->isHidden());
    EXPECT_EQ(IconFontHandles.value("FAS_REGULAR"), -1);
    EXPECT_EQ(IconFontHandles.value("FAS_SOLID"), -1);
    // Qt gives no families for an id that has been removed. This proves that the font itself has
    // gone, beyond the entry in the table.
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(solid).isEmpty());
    EXPECT_GE(IconFontHandles.value("MDI", -1), 0);
    EXPECT_GE(IconFontHandles.value("FAS_REGULAR_BRANDS", -1), 0);
}

TEST(Startup, SharedPicturesLoaded) {
    TempAppFolder home;
    ProgramRun run;
    for (const char* name : {"BORDER", "DD51", "ATMOS", "DEFAULT_SERIE", "DEF_EPISODE", "BTN_TEMPLATE"}) {
        EXPECT_FALSE(ResourceImage(name).isNull()) << name;
    }
    // The counterpart to the loop: an unknown name gives a null image, so the checks above can
    // tell a loaded picture from a missing one.
    EXPECT_TRUE(ResourceImage("NO_SUCH_PICTURE").isNull());
    EXPECT_GE(IconFontHandles.value("FAS_SOLID", -1), 0) << "icon fonts embedded (scripts/setup fetches them)";
}

// A run killed during a download or a write left "-tmp.jpg" files behind,
// beside their pictures or without them; the next start removes them all
// and keeps the pictures.
TEST(Startup, LeftoversOfTheImageCacheGo) {
    TempAppFolder home;
    const QByteArray picture = MakeJpeg(20, 30);
    // "episodes/Lone.jpg" has no leftover beside it. In the list below, "episodes/12-tmp.jpg" and
    // "movies/15-tmp.jpg" have no picture. Together they cover pairs as well as either file alone.
    const QStringList pictures{"banners/Show.jpg", "movies/7.jpg", "seasons/Show-01.jpg", "youtubevideos/abc.jpg",
                               "episodes/Lone.jpg"};
    for (const QString& name : pictures) home.WriteFile(name, picture);
    for (const char* name : {"banners/Show-tmp.jpg", "movies/7-tmp.jpg", "seasons/Show-01-tmp.jpg",
                             "youtubevideos/abc-tmp.jpg", "episodes/12-tmp.jpg", "movies/15-tmp.jpg"}) {
        // The first 100 bytes of the picture, as a write that was cut short would leave them.
        home.WriteFile(name, picture.left(100));
    }
    ProgramRun run;
    QStringList left;
    // Searches all folders below the program folder, so a .jpg that start-up added anywhere would
    // fail the comparison too.
    QDirIterator files(home.Path(), {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) left << QDir(home.Path()).relativeFilePath(files.next());
    // The iterator promises no order, so both lists are sorted before they are compared.
    left.sort();
    QStringList kept = pictures;
    kept.sort();
    EXPECT_EQ(left, kept);
    // The names alone would not show a picture that had been replaced by its shortened leftover,
    // so the contents are compared as well.
    for (const QString& name : pictures) EXPECT_EQ(home.ReadFile(name), picture) << name.toStdString();
}

TEST(MainHelpers, FileExistsAndStructure) {
    TempAppFolder home;
    home.WriteFile("media/a/one.mkv", "x");
    home.WriteFile("media/two.avi", "x");
    QDir().mkpath(home.File("media/empty"));
    EXPECT_TRUE(Tfrm_main::FileExists(home.File("media/two.avi")));
    EXPECT_FALSE(Tfrm_main::FileExists(home.File("media/a")));
    EXPECT_FALSE(Tfrm_main::FileExists(home.File("media/none.avi")));
    // GetStructure leaves its results in these two globals, which may still hold entries from
    // earlier tests.
    StructureFolders.clear();
    StructureFiles.clear();
    // Neither an empty folder nor a path that does not exist may add an entry.
    Tfrm_main::GetStructure(home.File("media/empty"));
    Tfrm_main::GetStructure(home.File("no/such"));
    EXPECT_TRUE(StructureFolders.isEmpty());
    EXPECT_TRUE(StructureFiles.isEmpty());
    // The link lies inside the folder that it points to. A walk that followed it would come to
    // media/a/loop/a/loop and so on, and would list one.mkv again under each of these paths.
    QFile::link(home.File("media"), home.File("media/a/loop"));
    Tfrm_main::GetStructure(home.File("media"));
    QStringList files = StructureFiles;
    files.sort();
    // Each file appears once, by its direct path. The next check shows that the link is still
    // listed as a folder, although it is not entered.
    EXPECT_EQ(files, QStringList({home.File("media/a/one.mkv"), home.File("media/two.avi")}));
    EXPECT_TRUE(StructureFolders.contains(home.File("media/a/loop")));
}

TEST(MainHelpers, ListContainsFolderComparesWholeCaptionsWithCase) {
    TempAppFolder home;
    ProgramRun run;
    // The function looks at the entries of the Classic home list, so the test replaces what
    // start-up put there with two known captions.
    fr_layoutClassic->homeList->clear();
    fr_layoutClassic->homeList->addItems({"Movies", "TV Shows"});
    EXPECT_TRUE(frm_main->ListContainsFolder("Movies"));
    EXPECT_TRUE(frm_main->ListContainsFolder("TV Shows"));
    // Another case, a shorter beginning, a trailing blank and the empty text must each be refused.
    for (const char* other : {"movies", "Movie", "Movies ", "TV", ""}) {
        EXPECT_FALSE(frm_main->ListContainsFolder(other)) << other;
    }
}

TEST(MainHelpers, CreateImagePlacesAnImageAndHidesBorders) {
    TempAppFolder home;
    ProgramRun run;
    // The first two numbers are height and width, the next two left and top: 393, 282, 30, 40
    // gives QRect(30, 40, 282, 393), as QRect takes x, y, width, height. The flag after them makes
    // the image a border, which starts hidden.
    TJvImage* border = frm_main->CreateImage(393, 282, 30, 40, true, "img_border", frm_main->pnl_info);
    TJvImage* banner = frm_main->CreateImage(393, 282, 330, 40, false, "img_banner", frm_main->pnl_info);
    EXPECT_EQ(border->geometry(), QRect(30, 40, 282, 393));
    EXPECT_EQ(banner->geometry(), QRect(330, 40, 282, 393));
    EXPECT_EQ(border->parentWidget(), frm_main->pnl_info);
    EXPECT_EQ(border->objectName(), "img_border");
    EXPECT_TRUE(border->isHidden());
    EXPECT_FALSE(banner->isHidden());
}

// Theme
struct ThemeCase {
    const char* Theme;
    const char* Layout;
    TTheme ExpectedTheme;
    TKorluLayout ExpectedLayout;
};
class ThemeSettings : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(ThemeSettings, ExactValuesOnly) {
    TempAppFolder home;
    home.WriteSettings({{"theme", GetParam().Theme}, {"layout", GetParam().Layout}});
    // LayoutKind is a global that an earlier test may have changed; a known start value keeps the
    // result from depending on the order of the tests.
    LayoutKind = TKorluLayout::Classic;
    LoadThemeSettings();
    EXPECT_EQ(ThemeKind, GetParam().ExpectedTheme);
    EXPECT_EQ(LayoutKind, GetParam().ExpectedLayout);
}

// The values are compared with their case: "dark" and "modern" are taken, "Dark" and "Modern" end
// in the default theme and the Classic layout.
INSTANTIATE_TEST_SUITE_P(Table, ThemeSettings,
                         ::testing::Values(ThemeCase{"dark", "modern", TTheme::Dark, TKorluLayout::Modern},
                                           ThemeCase{"Dark", "Modern", TTheme::Default, TKorluLayout::Classic},
                                           ThemeCase{"", "", TTheme::Default, TKorluLayout::Classic},
                                           ThemeCase{"default", "classic", TTheme::Default,
                                                     TKorluLayout::Classic}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Theme, ColoursOfBothThemes) {
    SetThemeColors(true);
    EXPECT_EQ(FontColor, 0x00FFFFFFu);
    EXPECT_EQ(BackColor, 0x00000000u);
    EXPECT_EQ(HighlightColor, 0x0001016Bu);
    SetThemeColors(false);
    EXPECT_EQ(FontColor, 0x00000000u);
    EXPECT_EQ(HighlightColor, 0x000000FFu);
    EXPECT_EQ(SelBackColor, 0x0001016Bu);
    // The colours hold red in the lowest byte and blue in the third: 0x0001016B has 0x6B = 107 for
    // red and 1 for green and blue. Read as RRGGBB it would turn into a blue.
    EXPECT_EQ(ToQColor(SelBackColor), QColor(107, 1, 1));
}

TEST(Theme, ControlsByClass) {
    SetThemeColors(true);
    QWidget parent;
    auto* icon = new TJvLabel(&parent);
    icon->setFont(QFont("Font Awesome 5 Free Solid"));
    auto* text = new TJvLabel(&parent);
    text->setFont(QFont("Tahoma"));
    // The width decides about an edit's font: those 53 and 65 wide keep Tahoma, the one 200 wide
    // changes to the theme's font. The label of a narrow labelled edit changes all the same.
    auto* narrow = new QLineEdit(&parent);
    narrow->setFont(QFont("Tahoma"));
    narrow->resize(53, 20);
    auto* wide = new QLineEdit(&parent);
    wide->resize(200, 20);
    auto* labeled = new TLabeledEdit(&parent);
    labeled->setFont(QFont("Tahoma"));
    labeled->resize(65, 20);
    // The list names its type because the pointers are of different classes, from which a plain
    // braced list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{icon, text, narrow, wide, labeled}) ApplyThemeToControl(w);
    EXPECT_EQ(icon->font().family(), "Font Awesome 5 Free Solid");
    EXPECT_EQ(text->font().family(), "Comic Sans MS");
    EXPECT_EQ(text->ShadowColor, FontColor);
    EXPECT_EQ(narrow->font().family(), "Tahoma");
    EXPECT_EQ(wide->font().family(), "Comic Sans MS");
    EXPECT_EQ(labeled->font().family(), "Tahoma");
    EXPECT_EQ(labeled->EditLabel->font().family(), "Comic Sans MS");
    EXPECT_EQ(FontColorOf(wide), ToQColor(clWhite));
    HighlightOptionLabel(text);
    EXPECT_EQ(FontColorOf(text), ToQColor(HighlightColor));
    // The colours are globals, so the default theme is put back for the tests that follow.
    SetThemeColors(false);
}

TEST(Theme, SwitchRecoloursBottomBarAndSaves) {
    TempAppFolder home;
    ProgramRun run;
    SetThemeColors(true);
    // SetThemeColors changes the colour globals; the widgets and settings.ini are checked after
    // this second call, so both calls are needed, in this order.
    RefreshThemeColors();
    EXPECT_EQ(FontColorOf(frm_main->lbl_clock), ToQColor(clWhite));
    EXPECT_TRUE(home.ReadFile("settings.ini").contains("theme=dark"));
    EXPECT_EQ(GetOption("theme"), "dark");
    SetThemeColors(false);
}

// Every list and label of the main window follows a theme switch, both ways.
TEST(Theme, SwitchRecoloursTheListsAndTheBottomBarBothWays) {
    TempAppFolder home;
    ProgramRun run;
    ASSERT_NE(fr_othersModern, nullptr);
    // Three rounds cover both directions, dark to default and default to dark, whatever theme the
    // program started with.
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "default");
        SetThemeColors(dark);
        RefreshThemeColors();
        const QColor font = ToQColor(dark ? clWhite : clBlack);
        const QColor back = ToQColor(dark ? clBlack : clWhite);
        for (QLabel* label : {frm_main->lbl_show, frm_main->lbl_showcount, frm_main->lbl_movie,
                              frm_main->lbl_moviecount, frm_main->lbl_clock, frm_main->lbl_update}) {
            EXPECT_EQ(FontColorOf(label), font) << label->objectName().toStdString();
        }
        for (QWidget* list : std::initializer_list<QWidget*>{frm_main->folderList, fr_layoutClassic->homeList,
                                                             frm_main->fileList, fr_othersModern->otherlist}) {
            EXPECT_EQ(list->palette().color(QPalette::Base), back) << list->objectName().toStdString();
            EXPECT_EQ(list->palette().color(QPalette::Text), font) << list->objectName().toStdString();
        }
        // The other-folder list marks its line by the colour of the text alone.
        const QPalette others = fr_othersModern->otherlist->palette();
        EXPECT_EQ(others.color(QPalette::Highlight), back);
        EXPECT_EQ(others.color(QPalette::HighlightedText), ToQColor(HighlightColor));
        EXPECT_TRUE(home.ReadFile("settings.ini").contains(dark ? "theme=dark" : "theme=default"));
    }
    SetThemeColors(false);
}
}  // namespace

namespace {
TEST(Startup, ReadOnlyProgramFolderIsLoggedOnceAndStartGoesOn) {
    RUN_AS_UNPRIVILEGED_USER();
    TempAppFolder home;
    home.WriteSettings({{"theme", "dark"}});
    // Without the write bit no file can be created in the folder; the execute bit stays because
    // entries such as settings.ini cannot be opened without it.
    QFile::setPermissions(home.Path(), QFile::ReadOwner | QFile::ExeOwner);
    // A trial write: if it succeeds, the mode bits do not bind this user and the test could prove
    // nothing. The folder is then made writable again before the test is skipped.
    if (QFile(home.File("probe")).open(QIODevice::WriteOnly)) {
        QFile::setPermissions(home.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SKIP_OUTSIDE_CI("running with rights that ignore modes");
    }
    {
        // The run has its own block so that the forms are destroyed while the folder is still
        // read-only, before its rights are given back.
        ProgramRun run;
        EXPECT_EQ(LogLines().filter("not writable").size(), 1);
        EXPECT_TRUE(frm_splash->isHidden());
        EXPECT_EQ(ThemeKind, TTheme::Dark);
        // No library file can be made there: start-up says so and goes on.
        EXPECT_FALSE(frm_main->Connected);
        EXPECT_TRUE(run.Texts.contains("DB not found, check options."));
        EXPECT_EQ(run.Texts.last(), "Finished!");
        EXPECT_FALSE(QFile::exists(home.File("Korlumax.db")));
        // With no log file possible, the "not writable" line can be read from LogLines() in
        // memory.
        EXPECT_FALSE(QFile::exists(home.File("log.txt")));
    }
    // Entries can be deleted from the folder again only once it is writable, so this comes before
    // `home` is destroyed.
    QFile::setPermissions(home.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// An older settings.ini in a read-only program folder: the "dbdriver" rewrite
// cannot be saved, yet the library connects with the new value and the file
// keeps the old one for the next start to try again.
TEST(Startup, DriverRewriteThatCannotBeSavedStillConnects) {
    RUN_AS_UNPRIVILEGED_USER();
    TempAppFolder home;
    // The library lies in a second folder that stays writable, so saving the settings fails while
    // connecting can succeed.
    QTemporaryDir library;
    ASSERT_TRUE(library.isValid());
    home.WriteSettings({{"dbdriver", "sqlite"}, {"dblocation", library.filePath("Korlumax.db")}});
    QFile::setPermissions(home.Path(), QFile::ReadOwner | QFile::ExeOwner);
    if (QFile(home.File("probe")).open(QIODevice::WriteOnly)) {
        QFile::setPermissions(home.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SKIP_OUTSIDE_CI("running with rights that ignore modes");
    }
    {
        ProgramRun run;
        EXPECT_TRUE(frm_main->Connected) << LogLines().join('\n').toStdString();
        // The option in memory has the new value, while the file, checked at the end, keeps
        // "sqlite"; the connection goes by the one in memory.
        EXPECT_EQ(GetOption("dbdriver"), "0");
        EXPECT_EQ(DatabaseKind, 0);
        EXPECT_TRUE(TableExists("movies"));
        EXPECT_EQ(LogLines().filter("Error saving dbdriver").size(), 1);
        EXPECT_EQ(run.Texts.last(), "Finished!");
    }
    // The connection is reached through a global and is not tied to the run's block; it is closed
    // before `library` removes its folder with the database file.
    myCon().Close();
    EXPECT_TRUE(home.ReadFile("settings.ini").contains("dbdriver=sqlite"));
    QFile::setPermissions(home.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
}  // namespace
