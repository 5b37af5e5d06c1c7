// The Classic movie pop-up, driven as a real window with key codes: where it
// opens, what it shows, the format chooser, the launch and Back; the sound
// text written back to the movie's own row on both back-ends.
#include "screens/AppTheme.h"
#include "app/Main.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "core/Logging.h"
#include "core/MediaInfoDll.h"
#include "library/MediaDetails.h"
#include "platform/AppFolder.h"
#include "platform/Launcher.h"
#include "screens/MovieInfo.h"
#include "tests/DatabaseFixture.h"
#include "tests/Fixtures.h"

#include <QFontMetrics>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// One recorded start. The launcher hook fills it, so tests compare the program and its arguments
// while no process runs.
struct TLaunch {
    QString Program;
    QStringList Arguments;
};

// The three formats name files, but none is written here; a test that wants them on disk writes
// them itself. An id of 0 stands for a movie without a database row.
TMoviePtr MakeMovie(int id, const QString& folder) {
    auto movie = std::make_shared<TMovie>();
    movie->DBId = id;
    movie->imdbName = "Alien (1979)";
    movie->runtime = "117 min";
    movie->lastplayed = "12-03-2024";
    movie->sound = "English - Dolby Digital 5.1";
    movie->filepath = folder;
    movie->formats = {{"480p", "Alien.1979.480p.mkv"}, {"1080p", "Alien.1979.1080p.mkv"},
                      {"2160p", "Alien.1979.2160p.mkv"}};
    return movie;
}

// The pop-up in a main window, with a recording launcher.
class PopupFixture {
public:
    // The main window is built before the pop-up. The hook answers each start with Started set and
    // process id 77, so the calling code goes on as it does after a successful launch.
    PopupFixture() {
        frm_main = new Tfrm_main();
        frm_movieInfo = new Tfrm_movieInfo();
        popup = frm_movieInfo;
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            launches.push_back({program, arguments});
            TLaunchResult result;
            result.Started = true;
            result.ProcessId = 77;
            return result;
        });
    }
    ~PopupFixture() {
        // The hook's lambda holds a pointer to this fixture, so it is taken out before anything
        // else goes; a launch after that would write into a destroyed list.
        SetLauncherHook({});
        // The windows go in the reverse order of their building, and both globals are set to null
        // so that no stale pointer stays behind.
        delete frm_movieInfo;
        frm_movieInfo = nullptr;
        delete frm_main;
        frm_main = nullptr;
    }
    // Keys enter at the main window's dispatcher and not at the pop-up, so the tests also cover
    // which screen receives them.
    void Press(TKey key, TShiftState shift = {}) const { frm_main->ApplicationMessage(key, shift); }

    Tfrm_movieInfo* popup = nullptr;
    std::vector<TLaunch> launches;
};

class MoviePopupTest : public ::testing::Test {
protected:
    // The settings are on disk before the windows are built, because only the test with the
    // missing program loads the options itself. The two programs merely have to exist: the hook
    // catches the start, so their content is never run.
    void SetUp() override {
        home.WriteFile("bin/player", "#!/bin/sh\n");
        home.WriteFile("bin/other", "#!/bin/sh\n");
        home.WriteSettings({{"mediaprogram", home.File("bin/player")}, {"Exceptionprogram", home.File("bin/other")}});
        fixture = std::make_unique<PopupFixture>();
        popup = fixture->popup;
    }
    void TearDown() override { fixture.reset(); }

    // The default corner is that of the grid's first tile, and 282 by 393 is the size of a movie
    // banner there. The pop-up places itself by this rectangle.
    void Open(const TMoviePtr& movie, int bannerLeft = 40, int bannerTop = 20) {
        popup->ShowMovie(movie, QRect(bannerLeft, bannerTop, 282, 393));
    }
    void Press(TKey key, TShiftState shift = {}) { fixture->Press(key, shift); }
    // Reads the focus from the border that is shown. isHidden looks at the widget's own flag, so
    // the answer does not depend on the main window being on screen. Play is asked first and would
    // win if two borders showed at once.
    QString Focus() const {
        if (!popup->playBtnBorder->isHidden()) return "play";
        if (!popup->backBtnBorder->isHidden()) return "back";
        if (!popup->formatborder->isHidden()) return "format";
        return "none";
    }

    // Declared before the fixture, so the folder outlives the windows even if TearDown did not
    // run.
    TempAppFolder home;
    std::unique_ptr<PopupFixture> fixture;
    Tfrm_movieInfo* popup = nullptr;
};

// ------------------------------------------------------------------ placement

struct PlaceCase {
    const char* Name;
    int BannerLeft;
    int BannerTop;
    // Expected left edge of the pop-up; its top is expected to equal BannerTop, so it has no
    // field.
    int Left;
};
class MoviePopupPlace : public MoviePopupTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(MoviePopupPlace, BesideTheBanner) {
    const PlaceCase& c = GetParam();
    Open(MakeMovie(1, home.File("movies")), c.BannerLeft, c.BannerTop);
    EXPECT_FALSE(popup->isHidden());
    EXPECT_EQ(popup->size(), QSize(540, 362));
    EXPECT_EQ(popup->pos(), QPoint(c.Left, c.BannerTop));
}

// On the right the pop-up starts 8 pixels past the banner: 40 + 282 + 8 = 330. On the left its 540
// pixels and the gap are taken off: 1288 - 540 - 8 = 740. The grid's columns are 312 apart, so
// 1288 is the fifth column and the first one that opens to the left; 1287 pins the other side of
// that limit.
INSTANTIATE_TEST_SUITE_P(Table, MoviePopupPlace,
                         ::testing::Values(PlaceCase{"FirstColumn", 40, 20, 40 + 282 + 8},
                                           PlaceCase{"Left1287OpensOnTheRight", 1287, 433, 1287 + 282 + 8},
                                           PlaceCase{"Left1288OpensOnTheLeft", 1288, 433, 1288 - 540 - 8},
                                           PlaceCase{"LastColumn", 1600, 20, 1600 - 540 - 8}),
                         CaseName());

// ------------------------------------------------------------------ what it shows

TEST_F(MoviePopupTest, ShowsTitleRuntimeLastPlayedAndFocusOnPlay) {
    TMoviePtr movie = MakeMovie(1, home.File("movies"));
    Open(movie);
    EXPECT_EQ(popup->lbl_mn->text(), "Alien (1979)");
    // Sizes are given in points and stored in pixels at 96 per inch: 25 points become 33.3,
    // rounded to 33.
    EXPECT_EQ(popup->lbl_mn->font().pixelSize(), qRound(25 * 96.0 / 72.0));
    EXPECT_EQ(popup->lbl_runtime->text(), "117 min");
    EXPECT_EQ(popup->lbl_played->text(), "12-03-2024");
    EXPECT_EQ(Focus(), "play");
    // The main window asks for the visible state through this screen entry; Back has to turn it
    // off again.
    EXPECT_TRUE(frm_main->MovieInfoScreen.IsVisible());
    EXPECT_EQ(popup->windowTitle(), "MovieInfo");
}

TEST_F(MoviePopupTest, ALongTitleShrinksUntilItFits) {
    TMoviePtr movie = MakeMovie(1, home.File("movies"));
    movie->imdbName = "Dr. Strangelove or: How I Learned to Stop Worrying and Love the Bomb (1964)";
    QFont full = popup->lbl_mn->font();
    full.setPixelSize(qRound(25 * 96.0 / 72.0));
    // Guards the test itself: if the title fitted 517 pixels at full size, nothing would have to
    // shrink and the checks below would prove nothing.
    ASSERT_GT(QFontMetrics(full).horizontalAdvance(movie->imdbName), 517);
    Open(movie);
    EXPECT_LT(popup->lbl_mn->font().pixelSize(), full.pixelSize());
    EXPECT_LE(QFontMetrics(popup->lbl_mn->font()).horizontalAdvance(movie->imdbName), 517);
    // One point larger would not have fitted.
    QFont larger = popup->lbl_mn->font();
    // Turns pixels back into whole points. Rounding to a pixel shifts the size by at most 0.375
    // points, so the point size is recovered exactly: 20 points give 27 pixels, which give 20.25
    // and so 20 again. The next size up, 21, is 28 pixels, so the two sizes always differ.
    const int points = qRound(larger.pixelSize() * 72.0 / 96.0);
    larger.setPixelSize(qRound((points + 1) * 96.0 / 72.0));
    EXPECT_GT(QFontMetrics(larger).horizontalAdvance(movie->imdbName), 517);
}

TEST_F(MoviePopupTest, BlurayBadge) {
    TMoviePtr movie = MakeMovie(1, home.File("movies"));
    movie->onBluray = true;
    Open(movie);
    EXPECT_FALSE(popup->blurayavailImg->isHidden());
    EXPECT_TRUE(popup->bluraynopeImg->isHidden());
    // The expected picture also goes through a QPixmap, so both images have had the same pixel
    // format conversion before they are compared.
    EXPECT_EQ(popup->blurayavailImg->pixmap().toImage(), QPixmap::fromImage(ResourceImage("BLURAY_AVAIL")).toImage());
    // The same pop-up is shown again without closing it, so the second opening has to undo the
    // first badge as well as show its own.
    movie->onBluray = false;
    Open(movie);
    EXPECT_TRUE(popup->blurayavailImg->isHidden());
    EXPECT_FALSE(popup->bluraynopeImg->isHidden());
}

TEST_F(MoviePopupTest, SoundPictureOfTheSoundText) {
    TMoviePtr movie = MakeMovie(0, home.File("movies"));
    // The text names the HD track and its core together; the picture expected is that of the HD
    // format.
    movie->sound = "English - DTS-HD Master Audio MA / Core5.1";
    Open(movie);
    EXPECT_EQ(popup->soundimg->pixmap().toImage(), QPixmap::fromImage(ResourceImage("DTSHD")).toImage());
    EXPECT_EQ(popup->soundimg->size(), ResourceImage("DTSHD").size());
    // No picture belongs to this text. The DTS-HD picture of the opening before must be gone, not
    // left standing.
    movie->sound = "English - Vorbis 2.0";
    Open(movie);
    EXPECT_FALSE(popup->soundimg->HasPicture());
}

// ------------------------------------------------------------------ keys

struct ChooserCase {
    const char* Name;
    QStringList Formats;
    std::vector<TKey> Keys;  // after Down onto the chooser
    const char* Shown;
    bool Lower;   // "<" shown
    bool Higher;  // ">" shown
};
class MoviePopupChooser : public MoviePopupTest, public ::testing::WithParamInterface<ChooserCase> {};

// The chooser opens on the highest format and stops at both ends without wrapping. The label shows
// the format in capitals, while the keys of the format map are in small letters.
TEST_P(MoviePopupChooser, StepsThroughTheMoviesFormats) {
    const ChooserCase& c = GetParam();
    TMoviePtr movie = MakeMovie(1, home.File("movies"));
    // MakeMovie has filled in three formats, which would otherwise mix with those of the case.
    movie->formats.clear();
    for (const QString& format : c.Formats) movie->formats.insert(format, "Alien.1979." + format + ".mkv");
    Open(movie);
    Press(VK_DOWN);
    EXPECT_EQ(Focus(), "format");
    for (TKey key : c.Keys) Press(key);
    EXPECT_EQ(popup->formatlbl->text(), c.Shown);
    EXPECT_EQ(!popup->lbl_lf->isHidden(), c.Lower);
    EXPECT_EQ(!popup->lbl_hf->isHidden(), c.Higher);
}

// With three formats, two Lefts go 2160P, 1080P, 480P, where "<" disappears; a third Left changes
// nothing. A single format hides both arrows. A movie whose only format is "0" leaves the label at
// 2160P with no arrow.
INSTANTIATE_TEST_SUITE_P(
    Table, MoviePopupChooser,
    ::testing::Values(
        ChooserCase{"OpensOnTheHighest", {"480p", "1080p", "2160p"}, {}, "2160P", true, false},
        ChooserCase{"LeftStepsDown", {"480p", "1080p", "2160p"}, {VK_LEFT}, "1080P", true, true},
        ChooserCase{"FirstFormatHidesLower", {"480p", "1080p", "2160p"}, {VK_LEFT, VK_LEFT}, "480P", false, true},
        ChooserCase{"LeftAtTheFirstDoesNothing", {"480p", "1080p", "2160p"}, {VK_LEFT, VK_LEFT, VK_LEFT}, "480P",
                    false, true},
        ChooserCase{"BackUpToTheLast", {"480p", "1080p", "2160p"}, {VK_LEFT, VK_LEFT, VK_RIGHT, VK_RIGHT}, "2160P",
                    true, false},
        ChooserCase{"RightAtTheTopDoesNothing", {"720p", "1080p"}, {VK_RIGHT}, "1080P", true, false},
        ChooserCase{"OneFormat", {"720p"}, {VK_LEFT}, "720P", false, false},
        ChooserCase{"NoKnownFormatKeepsTheLabel", {"0"}, {VK_LEFT}, "2160P", false, false}),
    CaseName());

TEST_F(MoviePopupTest, FocusMovesBetweenPlayBackAndTheChooser) {
    Open(MakeMovie(1, home.File("movies")));
    Press(VK_RIGHT);
    EXPECT_EQ(Focus(), "back");
    Press(VK_LEFT);
    EXPECT_EQ(Focus(), "play");
    Press(VK_RIGHT);
    // Up is pressed on Back here, and the chooser is reached from there too. Down then leads to
    // Play, not to the button the focus came from.
    Press(VK_UP);
    EXPECT_EQ(Focus(), "format");
    Press(VK_DOWN);
    EXPECT_EQ(Focus(), "play");
    Press(VK_UP);
    // Enter on the chooser neither plays nor closes; the three checks below cover focus, launch
    // and visibility.
    Press(VK_RETURN);
    EXPECT_EQ(Focus(), "format");
    EXPECT_TRUE(fixture->launches.empty());
    EXPECT_FALSE(popup->isHidden());
}

struct PlayCase {
    const char* Name;
    bool Alternate;
    // Counted from the highest format, on which the chooser opens.
    int FormatSteps;  // Left presses on the chooser before playing
    const char* File;
    const char* Program;
};
class MoviePopupPlay : public MoviePopupTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(MoviePopupPlay, PlaysTheChosenFormatWithoutResuming) {
    const PlayCase& c = GetParam();
    TMoviePtr movie = MakeMovie(9, home.File("movies"));
    // A stored place of 20 minutes in a film of two hours. The pop-up still has to start without
    // "/start", so a position that leaked into the arguments would show.
    movie->PlayPosition = 20 * 60000;
    movie->PlayLength = 2 * 3600000;
    // The files must exist, or the log would hold the line about a missing movie file that is
    // ruled out below.
    for (const QString& file : movie->formats) home.WriteFile("movies/" + file, "x");
    Open(movie);
    // With no steps the chooser is never entered, which covers playing straight after opening.
    // Otherwise Down enters it and Up returns the focus to Play, where Enter starts the film.
    if (c.FormatSteps > 0) {
        Press(VK_DOWN);
        for (int i = 0; i < c.FormatSteps; ++i) Press(VK_LEFT);
        Press(VK_UP);
    }
    // Drops what opening the pop-up logged, so the lines checked below come from the launch.
    ResetLog();
    Press(VK_RETURN, c.Alternate ? TShiftState(ssCtrl) : TShiftState());
    ASSERT_EQ(fixture->launches.size(), 1u);
    const QString file = PathJoin(home.File("movies"), c.File);
    EXPECT_EQ(fixture->launches[0].Program, home.File(QString("bin/") + c.Program));
    EXPECT_EQ(fixture->launches[0].Arguments.first(), file);
    EXPECT_EQ(fixture->launches[0].Arguments.last(), "/fullscreen");
    EXPECT_FALSE(fixture->launches[0].Arguments.contains("/start"));
    EXPECT_TRUE(LogLines().contains(home.File(QString("bin/") + c.Program)));
    // The log puts quotes around the path, while the argument handed to the launcher is the bare
    // path.
    EXPECT_TRUE(LogLines().contains("\"" + file + "\" /fullscreen")) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(LogLines().filter("The movie file cannot be found!").isEmpty());
    // Asserted rather than expected, because the next lines read the movie through the tracker's
    // title.
    ASSERT_TRUE(frm_main->Tracker.Playing());
    EXPECT_EQ(frm_main->Tracker.Title().Movie->DBId, 9);
    EXPECT_EQ(frm_main->Tracker.Title().FileName, c.File);
    EXPECT_EQ(frm_main->Tracker.PollDelay(), 0);
}

// Two Lefts lead from 2160p to 480p and one to 1080p. Ctrl+Enter takes the program of the
// Exceptionprogram setting.
INSTANTIATE_TEST_SUITE_P(Table, MoviePopupPlay,
                         ::testing::Values(PlayCase{"Highest", false, 0, "Alien.1979.2160p.mkv", "player"},
                                           PlayCase{"Chosen", false, 2, "Alien.1979.480p.mkv", "player"},
                                           PlayCase{"Alternative", true, 1, "Alien.1979.1080p.mkv", "other"}),
                         CaseName());

// A film played through (-1) plays again from the beginning, and that
// playback stores its positions as a play from the movie page does.
TEST_F(MoviePopupTest, AFilmPlayedThroughIsTrackedWhenPlayedAgain) {
    TMoviePtr movie = MakeMovie(9, home.File("movies"));
    movie->PlayPosition = -1;
    movie->PlayLength = 2 * 3600000;
    for (const QString& file : movie->formats) home.WriteFile("movies/" + file, "x");
    Open(movie);
    Press(VK_RETURN);
    ASSERT_EQ(fixture->launches.size(), 1u);
    EXPECT_FALSE(fixture->launches[0].Arguments.contains("/start"));
    // The start itself turns -1 into 0, before any status has come from a player.
    EXPECT_EQ(movie->PlayPosition, 0);

    TMPCStatus status;
    // A status handed over by hand in place of a running player. It names the file just started
    // and the tracker's current playback, and its 30 seconds must end up in the movie.
    status.FileName = "Alien.1979.2160p.mkv";
    status.State = TMPCState::mpcPlaying;
    status.PositionMS = 30000;
    status.DurationMS = 2 * 3600000;
    frm_main->Tracker.StatusRead(frm_main->Tracker.Playback(), status, true);
    EXPECT_EQ(movie->PlayPosition, 30000);
    EXPECT_TRUE(frm_main->Tracker.SeenPlaying(frm_main->Tracker.Playback()));
}

// No movie file is written and the program path leads nowhere. Both are logged, yet the launcher
// is still called once.
TEST_F(MoviePopupTest, MissingProgramAndFileAreLoggedAndTheStartGoesOn) {
    home.WriteSettings({{"mediaprogram", home.File("bin/gone")}});
    // The windows were built with the settings from SetUp, so the changed file has to be read
    // again.
    Tfr_options::LoadOptions();
    Open(MakeMovie(9, home.File("movies")));
    ResetLog();
    Press(VK_RETURN);
    EXPECT_EQ(fixture->launches.size(), 1u);
    EXPECT_TRUE(LogLines().contains("The media program can not be found!"));
    EXPECT_TRUE(LogLines().contains("The movie file cannot be found! " +
                                    PathJoin(home.File("movies"), "Alien.1979.2160p.mkv")))
        << LogLines().join('\n').toStdString();
}

// The 480p file of the movie lies in another movie folder than its other files.
TEST_F(MoviePopupTest, AFormatInAnotherMovieFolderPlaysFromThere) {
    // The folder list is global. It is put back right after the launch, ahead of the first ASSERT,
    // since a failing ASSERT leaves the test and would hand these folders to the next one.
    const QStringList folders = MovieFolderList;
    MovieFolderList = {home.File("movies"), home.File("more movies")};
    TMoviePtr movie = MakeMovie(9, home.File("movies"));
    home.WriteFile("movies/Alien.1979.2160p.mkv", "x");
    home.WriteFile("movies/Alien.1979.1080p.mkv", "x");
    home.WriteFile("more movies/Alien.1979.480p.mkv", "x");
    Open(movie);
    Press(VK_DOWN);
    Press(VK_LEFT);
    Press(VK_LEFT);
    Press(VK_UP);
    ResetLog();
    Press(VK_RETURN);
    MovieFolderList = folders;
    ASSERT_EQ(fixture->launches.size(), 1u);
    EXPECT_EQ(fixture->launches[0].Arguments.first(), PathJoin(home.File("more movies"), "Alien.1979.480p.mkv"));
    EXPECT_TRUE(LogLines().filter("The movie file cannot be found!").isEmpty());
}

TEST_F(MoviePopupTest, BackHandsTheKeysToTheGrid) {
    // Set to false first, so that the true expected below can only come from Back.
    NavigationHandlerInst->Visible = false;
    Open(MakeMovie(1, home.File("movies")));
    Press(VK_RIGHT);
    Press(VK_RETURN);
    EXPECT_TRUE(popup->isHidden());
    // Closing also drops the sound picture.
    EXPECT_FALSE(popup->soundimg->HasPicture());
    EXPECT_TRUE(NavigationHandlerInst->Visible);
    EXPECT_FALSE(frm_main->MovieInfoScreen.IsVisible());
    EXPECT_TRUE(fixture->launches.empty());
}

// ------------------------------------------------------------------ sound from the file

TEST_F(MoviePopupTest, AMovieWithoutSoundTextReadsItFromItsFile) {
    // The clip is made by ffmpeg and read through libmediainfo, so the test needs both.
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || !MediaInfoDLL_Load())
        SKIP_OUTSIDE_CI("ffmpeg and libmediainfo are needed");
    // ffmpeg does not create the folder of its output file.
    QDir().mkpath(home.File("movies"));
    QProcess ffmpeg;
    // Makes a one-second clip with a navy picture and a 440 Hz tone. "-ac 2" gives the AAC track
    // two channels, which is where the expected "AAC 2.0" comes from.
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "color=c=navy:s=320x240:d=1:r=2", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=1:sample_rate=48000", "-map", "0:v", "-map", "1:a", "-c:a",
                            "aac", "-ac", "2", "-b:a", "32k", "-c:v", "libx264", "-preset", "ultrafast", "-t", "1",
                            home.File("movies/Alien.1979.1080p.mkv")});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    TMoviePtr movie = MakeMovie(0, home.File("movies"));
    // The empty text is what makes the pop-up read the file; with a text present the movie would
    // keep it.
    movie->sound.clear();
    movie->formats = {{"1080p", "Alien.1979.1080p.mkv"}};
    Open(movie);
    EXPECT_TRUE(movie->sound.contains("AAC 2.0")) << movie->sound.toStdString();
    EXPECT_EQ(popup->soundimg->pixmap().toImage(), QPixmap::fromImage(ResourceImage("AAC")).toImage());
}

// ------------------------------------------------------------------ the row written back

class MoviePopupSoundRow : public DatabaseTest {};

// Opening the pop-up writes the sound text to the row with the movie's id. All four rows are
// compared after each opening, so a write to a wrong row shows up.
TEST_P(MoviePopupSoundRow, WrittenToTheMoviesOwnRowOnly) {
    Connect();
    // %2 stands twice, so one argument fills both Name and Imdbname.
    const QString insert =
        "INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre, Runtime, Picture,"
        " Bluray, Soundformats) VALUES (%1, '%2', '', '%2', '', '', '', '', '', '', '', 0, '%3')";
    // Rows 1 and 2 share a title, and rows 3 and 4 have none. A write that looked for the title
    // instead of the id would change two rows at once.
    db->Run({insert.arg(1).arg("Alien (1979)", "old"), insert.arg(2).arg("Alien (1979)", "other copy"),
             insert.arg(3).arg("", "no name"), insert.arg(4).arg("", "no name either")});
    {
        // The inner block destroys the windows while the database is still connected.
        PopupFixture fixture;
        // A movie without a row (and, as such movies have, no title).
        TMoviePtr rowless = MakeMovie(0, home->File("movies"));
        // Without a title this movie would match rows 3 and 4 by name; its id of 0 must keep all
        // rows unchanged.
        rowless->imdbName.clear();
        rowless->sound = "English - AAC 2.0";
        fixture.popup->ShowMovie(rowless, QRect(40, 20, 282, 393));
        EXPECT_EQ(db->Rows("SELECT Id, Soundformats FROM movies ORDER BY Id"),
                  (TRows{{1, "old"}, {2, "other copy"}, {3, "no name"}, {4, "no name either"}}));

        TMoviePtr alien = MakeMovie(1, home->File("movies"));
        alien->sound = "English - Dolby Digital 5.1";
        fixture.popup->ShowMovie(alien, QRect(40, 20, 282, 393));
        EXPECT_EQ(db->Rows("SELECT Id, Soundformats FROM movies ORDER BY Id"),
                  (TRows{{1, "English - Dolby Digital 5.1"}, {2, "other copy"}, {3, "no name"}, {4, "no name either"}}));
        EXPECT_EQ(alien->sound, "English - Dolby Digital 5.1");
    }
}

INSTANTIATE_DATABASE_TEST(MoviePopupSoundRow);

}  // namespace
