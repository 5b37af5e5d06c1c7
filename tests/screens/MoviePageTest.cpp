// The full-screen movie page, driven as a real frame with key codes: what it
// shows, its buttons and highlight, the player launches and Back.
#include "screens/AppTheme.h"
#include "app/Main.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "core/Logging.h"
#include "library/ImageCache.h"
#include "options/OptionsMovieCollections.h"
#include "platform/AppFolder.h"
#include "platform/Launcher.h"
#include "screens/MovieLayout.h"
#include "tests/Fixtures.h"

#include <gtest/gtest.h>

namespace {

// What the launcher hook received for one start. Tests read it after the key press, so what the
// page wanted to run can be checked without a player.
struct TLaunch {
    QString Program;
    QStringList Arguments;
};

// Builds a real main frame for each test and works the page through it: Show fills the page from a
// movie, Press sends keys by way of the frame, and the results are read from the labels, the
// button row, the log and the recorded launches. Much of the page's state lives in globals such as
// PageButtons, CastImages, CollectionList and MoviePageLinks, so SetUp and TearDown have to stay a
// matching pair.
class MoviePageTest : public ::testing::Test {
protected:
    // The order counts: the options are loaded and the layout is chosen before the frame is built,
    // and page is picked up from the global only once the frame exists.
    void SetUp() override {
        home = std::make_unique<TempAppFolder>();
        home->WriteFile("bin/player", "#!/bin/sh\n");
        home->WriteFile("bin/other", "#!/bin/sh\n");
        WriteOptions({});
        LayoutKind = TKorluLayout::Modern;
        frm_main = new Tfrm_main();
        page = fr_movieLayout;
        // The hook reads startSucceeds when a launch happens, so a test can still change it after
        // SetUp. A failed start reports process id 0 and an error text, a good one a nonzero id.
        // It captures this fixture, so it must not outlive it.
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            launches.push_back({program, arguments});
            TLaunchResult result;
            result.Started = startSucceeds;
            result.ProcessId = result.Started ? 4242 : 0;
            if (!result.Started) result.Error = "file not found";
            return result;
        });
    }
    // Globals outlast the fixture, so each one a test may have changed goes back to its neutral
    // value; otherwise a collection or a link left here would show up in the next test. The hook
    // goes first because it points into this object.
    void TearDown() override {
        SetLauncherHook({});
        delete frm_main;
        frm_main = nullptr;
        PageMovie.reset();
        PageCollectionId = PageCollectionIndex = -1;
        CollectionList.clear();
        MoviePageLinks = TMoviePageLinks();
        LayoutKind = TKorluLayout::Classic;
    }

    // Writes the settings and loads them at once. The map starts from the two programs on every
    // call, so options given in an earlier call must be passed again if they are still wanted.
    void WriteOptions(const QMap<QString, QString>& extra) {
        QMap<QString, QString> values{{"mediaprogram", home->File("bin/player")},
                                      {"Exceptionprogram", home->File("bin/other")}};
        // insert replaces a value under an existing key, which is how a test points "mediaprogram"
        // at a missing file.
        for (auto it = extra.begin(); it != extra.end(); ++it) values.insert(it.key(), it.value());
        home->WriteSettings(values);
        Tfr_options::LoadOptions();
    }

    // A movie with every text the page shows. Some values are untidy on purpose: the genres have
    // an empty part between the bars and the video text ends in a line break. The id also names
    // the picture files, so id 7 finds movies/7.jpg. The two format files are only named here, not
    // created.
    TMoviePtr MakeMovie(int id, const QString& imdbName = "Alien (1979)") {
        auto movie = std::make_shared<TMovie>();
        movie->DBId = id;
        movie->imdbName = imdbName;
        movie->moviestr = imdbName;
        movie->runtime = "117 min";
        movie->genres = "Horror |  | Science Fiction";
        movie->plotsummary = "In space no one can hear you scream.";
        movie->director = "Ridley Scott";
        movie->lastplayed = "Never";
        movie->sound = "English - Dolby Digital 5.1";
        movie->video = "1080p \r\n";
        movie->filepath = home->File("movies");
        movie->formats = {{"720p", "Alien.1979.720p.mkv"}, {"1080p", "Alien.1979.1080p.mkv"}};
        return movie;
    }
    // Creates the files named in formats inside the folder that filepath points to. One byte is
    // enough, since only their presence is tested.
    void WriteMovieFiles(const TMovie& movie) {
        for (const QString& file : movie.formats) home->WriteFile("movies/" + file, "x");
    }
    // Member i gets id 1000 + i, and its photo is stored under that id: member 2 has
    // actors/1002.jpg. hasPhoto decides who goes without, which lets a test put gaps anywhere in
    // the list.
    void AddCast(TMovie& movie, int members, const std::function<bool(int)>& hasPhoto) {
        movie.castlist = std::make_shared<TCastList>();
        for (int i = 0; i < members; ++i) {
            auto member = std::make_shared<TCastMember>();
            member->Id = 1000 + i;
            member->Name = QString("Actor %1").arg(i);
            member->Character = QString("Role %1").arg(i);
            movie.castlist->push_back(member);
            if (hasPhoto(i)) home->WriteFile(QString("actors/%1.jpg").arg(member->Id), MakeJpeg(100, 150));
        }
    }

    // Gives the hint of the highlighted button, or an empty string if the index is out of range or
    // the slot is null, so that a comparison fails instead of the test crashing.
    QString Highlighted() const {
        if (PageButtonIndex < 0 || PageButtonIndex >= PageButtons.size() || !PageButtons[PageButtonIndex]) return {};
        return PageButtons[PageButtonIndex]->Hint;
    }
    // Keys enter at the main frame and not at the page, so the tests also cover that the frame
    // passes them on to the page while it is showing.
    void Press(TKey key, TShiftState shift = {}) { frm_main->ApplicationMessage(key, shift); }
    // Steps right until the button is reached and relies on the highlight wrapping around. The
    // limit of 8 steps ends the loop when the button is hidden. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void HighlightButton(const QString& hint) {
        for (int i = 0; i < 8 && Highlighted() != hint; ++i) Press(VK_RIGHT);
        ASSERT_EQ(Highlighted(), hint);
    }
    // Lists the hints in the order of the row. isHidden looks at the panel's own flag, so the
    // answer does not depend on whether the window around it is on screen.
    QStringList VisibleButtons() const {
        QStringList hints;
        for (const auto& panel : PageButtons) {
            if (panel && !panel->isHidden()) hints << panel->Hint;
        }
        return hints;
    }
    // Matches a whole log line, not a part of one.
    bool LogHas(const QString& line) const { return LogLines().contains(line); }

    std::unique_ptr<TempAppFolder> home;
    Tfr_movieLayout* page = nullptr;
    std::vector<TLaunch> launches;
    bool startSucceeds = true;
};

// ------------------------------------------------------------------ texts

struct TextCase {
    const char* Name;
    const char* ImdbName;
    const char* Runtime;
    const char* Genres;
    // From here on the fields are the expected label texts; those above are put into the movie.
    const char* Title;
    const char* Year;
    const char* Length;
    const char* GenreText;
};
class MoviePageTexts : public MoviePageTest, public ::testing::WithParamInterface<TextCase> {};

// The name is split into title and year, and the minutes into hours and rest: 117 is 60 + 57, so
// "1hr 57min", and 45 gives "0hr 45min". Empty genre parts are dropped and spaces inside a genre
// vanish, hence "ScienceFiction".
TEST_P(MoviePageTexts, TitleYearLengthAndGenres) {
    const TextCase& c = GetParam();
    TMoviePtr movie = MakeMovie(1, c.ImdbName);
    movie->runtime = c.Runtime;
    movie->genres = c.Genres;
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    EXPECT_EQ(page->lbl_moviename->text(), c.Title);
    EXPECT_EQ(page->lbl_year->text(), c.Year);
    EXPECT_EQ(page->lbl_length->text(), c.Length);
    EXPECT_EQ(page->lbl_genres->text(), c.GenreText);
    EXPECT_EQ(page->lbl_director->text(), "Directed by Ridley Scott");
    EXPECT_EQ(page->lbl_lastplayed->text(), "Last played: Never");
}

// The odd inputs have rows of their own: a runtime without a number is shown as it stands, and a
// name without a year in brackets leaves the year label empty.
INSTANTIATE_TEST_SUITE_P(
    Table, MoviePageTexts,
    ::testing::Values(
        TextCase{"Alien", "Alien (1979)", "117 min", "Horror |  | Science Fiction", "Alien", "1979", "1hr 57min",
                 "Horror, ScienceFiction"},
        TextCase{"TwoHours", "The Matrix (1999)", "136 min", "Action", "The Matrix", "1999", "2hr 16min", "Action"},
        TextCase{"UnderAnHour", "Short (2001)", "45 min", "", "Short", "2001", "0hr 45min", ""},
        TextCase{"NoRuntime", "Alien (1979)", "--", "", "Alien", "1979", "--", ""},
        TextCase{"RuntimeNotANumber", "Alien (1979)", "about two hours", "", "Alien", "1979", "about two hours", ""},
        TextCase{"NoYear", "Heat", "170 min", "Crime |  | Drama |  | Action", "Heat", "", "2hr 50min",
                 "Crime, Drama, Action"}),
    CaseName());

TEST_F(MoviePageTest, DetailsOutdatedMarkAndSubtitleHeading) {
    TMoviePtr movie = MakeMovie(1);
    movie->video.clear();
    movie->sound = "DTS-HD Master Audio";
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    // The replacement text is written into the movie itself, not just into the label.
    EXPECT_EQ(movie->video, "Need update...");
    EXPECT_EQ(page->lbl_videoformat->text(), "Need update...");
    EXPECT_FALSE(page->lbl_outdated->isHidden());
    EXPECT_TRUE(page->lbl_subtitles_head->isHidden());
    EXPECT_TRUE(page->lbl_subtitles->isHidden());

    movie->sound = "English - Dolby Digital 5.1\r\nGerman - AAC 2.0";
    movie->subtitles = "English (SRT)";
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    // The video text still reads "Need update..." from the first Show, so the mark does not hang
    // on that text.
    EXPECT_TRUE(page->lbl_outdated->isHidden());
    // The stored line ends are CR LF; the label gets plain line feeds.
    EXPECT_EQ(page->lbl_soundformat->text(), "English - Dolby Digital 5.1\nGerman - AAC 2.0");
    EXPECT_FALSE(page->lbl_subtitles_head->isHidden());
    EXPECT_EQ(page->lbl_subtitles->text(), "English (SRT)");
}

// 600 words cannot fit, so the text is cut after a whole word and the dots are added. The dots
// count towards the height as well, which is why the text is measured as shown.
TEST_F(MoviePageTest, ALongPlotEndsWithAWordAndAnEllipsisInsideItsBox) {
    TMoviePtr movie = MakeMovie(1);
    movie->plotsummary = QString("word ").repeated(600).trimmed();
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    const QString shown = page->lbl_plot->text();
    EXPECT_TRUE(shown.endsWith("word...")) << shown.right(20).toStdString();
    EXPECT_LT(shown.size(), movie->plotsummary.size());
    // Wraps at the label's width with the label's own font. The height of 100000 is only room to
    // spare, so the result is the height the text really needs.
    const QRect box = QFontMetrics(page->lbl_plot->font()).boundingRect(QRect(0, 0, 1200, 100000), Qt::TextWordWrap, shown);
    EXPECT_LE(box.height(), 177);
    EXPECT_EQ(page->lbl_plot->size(), QSize(1200, 177));
}

// The poster is looked up by the movie's id: 7 has a file, 8 has none. The second Show also proves
// that the first movie's poster does not stay on the page.
TEST_F(MoviePageTest, PosterFromTheCacheElseThePlaceholder) {
    TMoviePtr withPoster = MakeMovie(7);
    home->WriteFile("movies/7.jpg", MakeJpeg(282, 393));
    page->Show(withPoster, TMovieSourceOpen::SourceHandler);
    EXPECT_FALSE(withPoster->banner->IsEmpty());
    EXPECT_EQ(page->img_movie->pixmap().size(), QSize(282, 393));

    TMoviePtr without = MakeMovie(8);
    page->Show(without, TMovieSourceOpen::SourceHandler);
    EXPECT_TRUE(without->banner->IsEmpty());
    // The expected picture takes the same trip through a pixmap as the shown one, since that
    // conversion can change the pixel format and make equal pictures compare as different.
    EXPECT_EQ(page->img_movie->pixmap().toImage(), QPixmap::fromImage(ResourceImage("DEF_SEASON")).toImage());
}

// The file is there both times, so the option alone makes the difference. The page is cleared in
// between so that the second Show starts from an empty page.
TEST_F(MoviePageTest, BackdropOnlyWhenTheOptionSaysSo) {
    TMoviePtr movie = MakeMovie(7);
    home->WriteFile("moviebackdrops/7.jpg", MakeJpeg(640, 360));
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    EXPECT_FALSE(page->img_backdrop->HasPicture());
    WriteOptions({{"usebackdrops", "1"}});
    page->ClearMoviePage();
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    EXPECT_TRUE(page->img_backdrop->HasPicture());
}

// ------------------------------------------------------------------ cast

struct CastCase {
    const char* Name;
    int Members;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    bool (*HasPhoto)(int);
    int Photos;
};
class MoviePageCast : public MoviePageTest, public ::testing::WithParamInterface<CastCase> {};

// The place in the row counts photos, not cast members, so someone without a photo leaves no gap:
// of 20 members with every other photo, the ten stand side by side. Each step is 178, a width of
// 158 plus 20 of space, so photo 2 starts at 24 + 356 = 380. Names start at 978, which is 736 +
// 237 + 5.
TEST_P(MoviePageCast, PhotosInARowWithoutGapsUpToThirteen) {
    const CastCase& c = GetParam();
    WriteOptions({{"useactorimgs", "1"}});
    TMoviePtr movie = MakeMovie(1);
    AddCast(*movie, c.Members, c.HasPhoto);
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    ASSERT_EQ(CastImages.size(), c.Photos);
    // Every photo has two labels, stored in pairs: the name at 2 * i and the character at 2 * i +
    // 1.
    ASSERT_EQ(CastLabels.size(), 2 * c.Photos);
    for (int i = 0; i < c.Photos; ++i) {
        EXPECT_EQ(CastImages[i]->geometry(), QRect(24 + 178 * i, 736, 158, 237)) << i;
        QLabel* name = CastLabels[2 * i];
        QLabel* character = CastLabels[2 * i + 1];
        EXPECT_EQ(name->geometry().topLeft(), QPoint(24 + 178 * i, 978));
        EXPECT_EQ(name->width(), 158);
        EXPECT_EQ(character->y(), 978 + name->height() + 5);
    }
    // Clearing frees them all.
    page->ClearMoviePage();
    EXPECT_TRUE(CastImages.isEmpty());
    // Three pictures belong to the page itself. Counting the child widgets shows that the cast
    // photos were really deleted, and at once, not just taken off the list.
    EXPECT_TRUE(page->findChildren<TJvImage*>().size() == 3);
}

INSTANTIATE_TEST_SUITE_P(Table, MoviePageCast,
                         ::testing::Values(CastCase{"TwentyWithPhotos", 20, [](int) { return true; }, 13},
                                           CastCase{"EveryOtherWithoutPhoto", 20, [](int i) { return i % 2 == 0; }, 10},
                                           CastCase{"NoPhotos", 5, [](int) { return false; }, 0},
                                           CastCase{"ThirteenExactly", 13, [](int) { return true; }, 13}),
                         CaseName());

// The photos exist on disk, so only the option can keep them off the page.
TEST_F(MoviePageTest, NoActorPhotosWhenTheOptionIsOff) {
    TMoviePtr movie = MakeMovie(1);
    AddCast(*movie, 3, [](int) { return true; });
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    EXPECT_TRUE(CastImages.isEmpty());
}

// ------------------------------------------------------------------ resume

struct ResumeCase {
    const char* Name;
    // In milliseconds, like Length. -1 stands for a movie watched to its end, and a Length of 0
    // for one that is not known.
    qint64 Position;
    qint64 Length;
    bool Offered;
    const char* Text;
};
class MoviePageResume : public MoviePageTest, public ::testing::WithParamInterface<ResumeCase> {};

constexpr qint64 Hour = 3600000, Minute = 60000, Second = 1000;

// With Resume in the row, Back moves from 300 to 505. The update button and the updating label
// follow, each 20 after the one before, so they are checked against their neighbour and not
// against fixed numbers.
TEST_P(MoviePageResume, ResumeButtonTextAndButtonRow) {
    const ResumeCase& c = GetParam();
    TMoviePtr movie = MakeMovie(1);
    movie->PlayPosition = c.Position;
    movie->PlayLength = c.Length;
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    EXPECT_EQ(!page->pnl_resume->isHidden(), c.Offered);
    EXPECT_EQ(!page->lbl_resumefrom->isHidden(), c.Offered);
    EXPECT_EQ(page->lbl_resumefrom->text(), c.Text);
    const int backLeft = c.Offered ? 505 : 300;
    EXPECT_EQ(page->pnl_back->x(), backLeft);
    EXPECT_EQ(page->pnl_updateinfo->x(), backLeft + page->pnl_back->width() + 20);
    EXPECT_EQ(page->updating->x(), page->pnl_updateinfo->x() + page->pnl_updateinfo->width() + 20);
    EXPECT_EQ(VisibleButtons(), c.Offered ? QStringList({"play", "resume", "back", "update"})
                                          : QStringList({"play", "back", "update"}));
}

// The time left must be at least a tenth of the length, with that tenth held between 10 seconds
// and 10 minutes. Two hours give 12 minutes, cut to 10; 20 minutes give 2; one minute gives 6
// seconds, raised to 10. Exactly that much left still offers Resume, one millisecond less does
// not.
INSTANTIATE_TEST_SUITE_P(
    Table, MoviePageResume,
    ::testing::Values(
        ResumeCase{"OneHourTwoMinutesThreeSecondsOfTwoHours", Hour + 2 * Minute + 3 * Second, 2 * Hour, true,
                   "From: 01:02:03"},
        // The last ten minutes of a long film are its credits: played through.
        ResumeCase{"ExactlyTenMinutesLeft", 2 * Hour - 10 * Minute, 2 * Hour, true, "From: 01:50:00"},
        ResumeCase{"LessThanTenMinutesLeft", 2 * Hour - 10 * Minute + 1, 2 * Hour, false, ""},
        // Of a short film, its last tenth, and at least the last ten seconds.
        ResumeCase{"ShortFilmTenMinutesBeforeItsEnd", 10 * Minute, 20 * Minute, true, "From: 00:10:00"},
        ResumeCase{"ShortFilmLessThanATenthLeft", 18 * Minute + 1, 20 * Minute, false, ""},
        ResumeCase{"ClipExactlyTenSecondsLeft", Minute - 10 * Second, Minute, true, "From: 00:00:50"},
        ResumeCase{"ClipLessThanTenSecondsLeft", Minute - 10 * Second + 1, Minute, false, ""},
        ResumeCase{"LengthUnknown", 5 * Minute, 0, false, ""},
        ResumeCase{"AtTheStart", 0, 2 * Hour, false, ""}, ResumeCase{"WatchedToTheEnd", -1, 2 * Hour, false, ""},
        ResumeCase{"OverTenHours", 10 * Hour + 5 * Second, 12 * Hour, true, "From: 10:00:05"}),
    CaseName());

// The player's poll hands the page the play time every second: Resume shows
// as soon as the position qualifies, without leaving and opening the page.
TEST_F(MoviePageTest, PlayTimeFromThePlayerOffersResumeAtOnce) {
    TMoviePtr movie = MakeMovie(1);
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    EXPECT_TRUE(page->pnl_resume->isHidden());
    // The page writes into the movie object it shares with the test, so the new position is
    // visible through this pointer too.
    page->SetPlayTime(20 * Minute, 2 * Hour);
    EXPECT_EQ(movie->PlayPosition, 20 * Minute);
    EXPECT_FALSE(page->pnl_resume->isHidden());
    EXPECT_EQ(page->lbl_resumefrom->text(), "From: 00:20:00");
    EXPECT_EQ(VisibleButtons(), QStringList({"play", "resume", "back", "update"}));
    page->SetPlayTime(21 * Minute, 2 * Hour);
    EXPECT_EQ(page->lbl_resumefrom->text(), "From: 00:21:00");
    // A movie watched to the end keeps its mark.
    movie->PlayPosition = -1;
    // The -1 must survive later polls, or a finished movie would be offered for resuming again.
    page->SetPlayTime(30 * Minute, 2 * Hour);
    EXPECT_EQ(movie->PlayPosition, -1);
    EXPECT_EQ(page->GetMovie(), movie);
}

// ------------------------------------------------------------------ highlight

struct HighlightCase {
    const char* Name;
    bool Resume;
    bool FromCollection;
    // Pressed one after another without a reset, so each expected button builds on the one before.
    // Both lists must have the same length.
    std::vector<TKey> Keys;
    std::vector<const char*> Expected;  // the highlighted button after each key
};
class MoviePageHighlight : public MoviePageTest, public ::testing::WithParamInterface<HighlightCase> {};

// Every case starts on Play. Hidden buttons are stepped over, so without Resume one step right
// from Play lands on Back, while with it Resume comes first.
TEST_P(MoviePageHighlight, WrapsAroundOverHiddenButtons) {
    const HighlightCase& c = GetParam();
    TMoviePtr first = MakeMovie(1, "Alien (1979)");
    TMoviePtr second = MakeMovie(2, "Aliens (1986)");
    if (c.Resume) {
        second->PlayPosition = 20 * Minute;
        second->PlayLength = 2 * Hour;
    }
    if (c.FromCollection) {
        auto item = std::make_shared<TCollectionItem>();
        item->Id = 3;
        // The shown movie is number 1, counted from 0, in a collection of three. It has a
        // neighbour on both sides, so both the previous and the next button appear.
        item->Movies = {1, 2, 5};
        CollectionList.push_back(item);
        auto tile = std::make_shared<TNewMovie>();
        tile->Movie = second;
        tile->CollectionId = 3;
        tile->CollectionIndex = 1;
        page->Show(tile, TMovieSourceOpen::SourceHome);
    } else {
        page->Show(second, TMovieSourceOpen::SourceHandler);
    }
    EXPECT_EQ(Highlighted(), "play");
    EXPECT_EQ(FontColorOf(page->pnl_playmovie), ToQColor(HighlightColor));
    ASSERT_EQ(c.Keys.size(), c.Expected.size());
    for (size_t i = 0; i < c.Keys.size(); ++i) {
        Press(c.Keys[i]);
        EXPECT_EQ(Highlighted(), c.Expected[i]) << "after key " << i;
    }
    // Exactly one button shows the highlight colour.
    int highlighted = 0;
    // Each match adds 1. This catches a button that keeps the colour after the highlight has moved
    // on.
    for (const auto& panel : PageButtons) highlighted += FontColorOf(panel) == ToQColor(HighlightColor);
    EXPECT_EQ(highlighted, 1);
}

// In the collection case the row ends with the previous and next buttons, so Left on Play wraps to
// "nextmovie", and two more steps pass "previousmovie" and reach "update".
INSTANTIATE_TEST_SUITE_P(
    Table, MoviePageHighlight,
    ::testing::Values(
        HighlightCase{"RightOnTheLastButtonWrapsToPlay", false, false, {VK_RIGHT, VK_RIGHT, VK_RIGHT},
                      {"back", "update", "play"}},
        HighlightCase{"LeftOnPlayWrapsToTheLastVisible", false, false, {VK_LEFT, VK_LEFT}, {"update", "back"}},
        HighlightCase{"ResumeIsAStop", true, false, {VK_RIGHT, VK_RIGHT}, {"resume", "back"}},
        HighlightCase{"UpDownAndOtherKeysDoNothing", false, false, {VK_UP, VK_DOWN, TKey('X')},
                      {"play", "play", "play"}},
        HighlightCase{"CollectionButtonsAreStops", false, true, {VK_LEFT, VK_LEFT, VK_LEFT, VK_RIGHT, VK_RIGHT},
                      {"nextmovie", "previousmovie", "update", "previousmovie", "nextmovie"}}),
    CaseName());

// ------------------------------------------------------------------ launches

struct LaunchCase {
    const char* Name;
    // Ctrl held with Return starts the second configured program instead of the first.
    bool Alternate;
    const char* Button;
    qint64 Position;      // when the key is pressed
    qint64 Length;
    bool ProgramThere;
    bool FileThere;
    // What the hook answers. It is independent of FileThere: in the missing file case the player
    // itself still starts.
    bool Starts;
    const char* Program;  // "player" or "other"
    const char* StartPart;  // expected "/start" value, or "" for none
};
class MoviePageLaunch : public MoviePageTest, public ::testing::WithParamInterface<LaunchCase> {};

// Checks one launch from the key press to the tracker. A missing program or file is only logged
// and does not stop the attempt, so exactly one launch is expected in every case.
TEST_P(MoviePageLaunch, FollowsTheLaunchProtocol) {
    const LaunchCase& c = GetParam();
    TMoviePtr movie = MakeMovie(12);
    // A third format, better than the two from MakeMovie. No format is chosen here, so the launch
    // must take this one.
    movie->formats.insert("2160p", "Alien.1979.2160p.mkv");
    if (c.FileThere) WriteMovieFiles(*movie);
    if (!c.ProgramThere) WriteOptions({{"mediaprogram", home->File("bin/missing")}});
    startSucceeds = c.Starts;
    // The resume offer decides the button row; the position the launch sees
    // may change after that (the player poll).
    movie->PlayPosition = 20 * Minute;
    movie->PlayLength = 2 * Hour;
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    HighlightButton(c.Button);
    // Changed after Resume was reached: the launch has to judge the position anew and not trust
    // the offer made when the page opened.
    movie->PlayPosition = c.Position;
    movie->PlayLength = c.Length;
    // Empties the log last, so that the lines checked below come from the launch alone.
    ResetLog();
    Press(VK_RETURN, c.Alternate ? TShiftState(ssCtrl) : TShiftState());

    ASSERT_EQ(launches.size(), 1u);
    const TLaunch& launch = launches[0];
    EXPECT_EQ(launch.Program, home->File(QString("bin/") + c.Program));
    ASSERT_FALSE(launch.Arguments.isEmpty());
    EXPECT_EQ(launch.Arguments[0], PathJoin(home->File("movies"), "Alien.1979.2160p.mkv"));
    EXPECT_EQ(launch.Arguments.contains("/fullscreen"), true);
    const qsizetype start = launch.Arguments.indexOf("/start");
    if (QString(c.StartPart).isEmpty()) {
        EXPECT_EQ(start, -1) << launch.Arguments.join(' ').toStdString();
    } else {
        ASSERT_GE(start, 0) << launch.Arguments.join(' ').toStdString();
        // value gives an empty string if "/start" is the last argument, so the test fails cleanly
        // instead of reading past the list.
        EXPECT_EQ(launch.Arguments.value(start + 1), c.StartPart);
    }
    EXPECT_EQ(LogHas("The media program can not be found!"), !c.ProgramThere);
    EXPECT_EQ(LogHas("The movie file cannot be found! " + PathJoin(home->File("movies"), "Alien.1979.2160p.mkv")),
              !c.FileThere);
    const TPlaybackTracker& tracker = frm_main->Tracker;
    // Tracking and the poll timer begin only after a successful start; after a failed one both
    // stay off.
    EXPECT_EQ(tracker.Playing(), c.Starts);
    EXPECT_EQ(frm_main->Timer->isActive(), c.Starts);
    if (c.Starts) {
        EXPECT_EQ(tracker.Title().Kind, TPlayedKind::Film);
        EXPECT_EQ(tracker.Title().Movie, movie);
        EXPECT_EQ(tracker.PollDelay(), 0);
    } else {
        EXPECT_EQ(LogLines().filter("Error opening file, code: ").size(), 1) << LogLines().join('\n').toStdString();
    }
    // Playing a finished movie again drops its watched-to-the-end mark, so new play times can be
    // stored.
    if (c.Position == -1) EXPECT_EQ(movie->PlayPosition, 0);
}

// The start value is in milliseconds: 20 minutes are 1200000. With 30 seconds left of two hours
// the position lies inside the ten-minute limit, so Resume plays from the beginning, as it does
// for 0 and -1.
INSTANTIATE_TEST_SUITE_P(
    Table, MoviePageLaunch,
    ::testing::Values(
        LaunchCase{"PlayFromTheStart", false, "play", 20 * Minute, 2 * Hour, true, true, true, "player", ""},
        LaunchCase{"AlternativeProgram", true, "play", 20 * Minute, 2 * Hour, true, true, true, "other", ""},
        LaunchCase{"Resume", false, "resume", 20 * Minute, 2 * Hour, true, true, true, "player", "1200000"},
        LaunchCase{"ResumeAtPositionZero", false, "resume", 0, 2 * Hour, true, true, true, "player", ""},
        LaunchCase{"ResumeOfAMovieWatchedMeanwhile", false, "resume", -1, 2 * Hour, true, true, true, "player", ""},
        LaunchCase{"ResumeInTheLastSeconds", false, "resume", 2 * Hour - 30 * Second, 2 * Hour, true, true, true,
                   "player", ""},
        LaunchCase{"MissingProgram", false, "play", 0, 0, false, true, false, "missing", ""},
        LaunchCase{"MissingFile", false, "play", 0, 0, true, false, true, "player", ""},
        LaunchCase{"StartFails", false, "play", 0, 0, true, true, false, "player", ""}),
    CaseName());

// ------------------------------------------------------------------ Back

TEST_F(MoviePageTest, BackFromTheGridHandsTheKeysToTheGrid) {
    TMoviePtr movie = MakeMovie(1);
    // Switched off first, so that finding it on afterwards proves that Back did it.
    NavigationHandlerInst->Visible = false;
    page->Show(movie, TMovieSourceOpen::SourceHandler);
    EXPECT_TRUE(frm_main->MovieLayoutScreen.IsVisible());
    HighlightButton("back");
    Press(VK_RETURN);
    EXPECT_TRUE(page->isHidden());
    EXPECT_TRUE(NavigationHandlerInst->Visible);
    EXPECT_TRUE(page->lbl_moviename->text().isEmpty());
    EXPECT_EQ(FontColorOf(page->pnl_back), ToQColor(ButtonTextColor));
}

struct BackHomeCase {
    const char* Name;
    TMovieSourceOpen Source;
    bool HomeFilled;
    bool Rebuilt;
    bool BannerReset;
};
class MoviePageBackHome : public MoviePageTest, public ::testing::WithParamInterface<BackHomeCase> {};

// The links are replaced by recorders, and the whole list is compared, so order matters too: the
// rows are made and the banner is reset before Init, which comes last in every case.
TEST_P(MoviePageBackHome, BackToTheModernLayout) {
    const BackHomeCase& c = GetParam();
    std::vector<QString> calls;
    MoviePageLinks.HomeHasFilledList = [&] { return c.HomeFilled; };
    MoviePageLinks.HomeCreateHomeMedia = [&] { calls.push_back("CreateHomeMedia"); };
    MoviePageLinks.HomeSelectBanner = [&](int index) { calls.push_back(QString("SelectBanner %1").arg(index)); };
    MoviePageLinks.LayoutModernInit = [&] { calls.push_back("Init"); };
    NavigationHandlerInst->Visible = false;
    auto tile = std::make_shared<TNewMovie>();
    tile->Movie = MakeMovie(1);
    page->Show(tile, c.Source);
    HighlightButton("back");
    Press(VK_RETURN);
    std::vector<QString> expected;
    if (c.Rebuilt) expected.push_back("CreateHomeMedia");
    if (c.BannerReset) expected.push_back("SelectBanner -1");
    expected.push_back("Init");
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(page->isHidden());
    // The grid must stay off here, or it would take keys meant for the modern layout.
    EXPECT_FALSE(NavigationHandlerInst->Visible);
}

// Missing home rows are rebuilt whichever page the movie was opened from, but the banner is reset
// only when that page was Home.
INSTANTIATE_TEST_SUITE_P(
    Table, MoviePageBackHome,
    ::testing::Values(BackHomeCase{"HomeWithRows", TMovieSourceOpen::SourceHome, true, false, false},
                      BackHomeCase{"HomeWithoutRows", TMovieSourceOpen::SourceHome, false, true, true},
                      BackHomeCase{"MoviesPageWithoutHomeRows", TMovieSourceOpen::SourceMoviesHome, false, true, false},
                      BackHomeCase{"MoviesPage", TMovieSourceOpen::SourceMoviesHome, true, false, false}),
    CaseName());

TEST_F(MoviePageTest, ThemeColoursTextsAndButtons) {
    page->Show(MakeMovie(1), TMovieSourceOpen::SourceHandler);
    SetThemeColors(true);
    // Changing the theme colours does not touch labels that already exist; this call applies them
    // to the open page.
    ApplyThemeToAll();
    EXPECT_EQ(FontColorOf(page->lbl_year), ToQColor(FontColor));
    EXPECT_EQ(FontColorOf(page->lbl_outdated), ToQColor(0x00FF0000));
    // The highlighted button must keep its own colour when the theme repaints the others.
    EXPECT_EQ(FontColorOf(page->pnl_playmovie), ToQColor(HighlightColor));
    EXPECT_EQ(FontColorOf(page->pnl_back), ToQColor(ButtonTextColor));
    EXPECT_GT(page->lbl_moviename->font().pixelSize(), page->lbl_year->font().pixelSize());
    EXPECT_LT(page->lbl_director->font().pixelSize(), page->lbl_year->font().pixelSize());
    // The colours are global, so they are set back for the tests that follow.
    SetThemeColors(false);
}

}  // namespace
