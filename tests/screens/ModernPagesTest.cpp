// The pages of the Modern layout on the real program over a library on both
// back-ends: the home page's rows "Movie Collections" and "Continue
// watching", the movies page's "Latest movie updates", "Watch suggestions"
// and "Recently watched movies", the TV shows page's "Continue Watching",
// "Not watched yet" and "Latest TV show updates"; the tiles' badges and
// places, the moves within and between rows and their scrolling, opening a
// movie or a series and coming back, and the watched marks.
//
// With KORLUMAX_SCREENSHOT_DIR set, the pages are saved there as PNG pictures.
#include "screens/YoutubeHandler.h"
#include "tests/ModernFixtures.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace modern;

namespace {

// Joins a fixed folder with the file name of the test program itself, so a process by that file
// name does exist while the tests run. Tests that need the watched mark to fall hand this path to
// Start as "mediaprogram".
QString RunningPlayer() { return "/opt/players/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

// The banner tops and lefts of a row.
template <typename TileList>
QList<QPoint> BannerPlaces(const TileList& tiles) {
    // A null list gives an empty answer instead of a crash, so a comparison simply fails. Callers
    // that take front() of the answer need a row that holds at least one tile.
    QList<QPoint> places;
    if (tiles) {
        for (const auto& tile : *tiles) places << tile->Banner->pos();
    }
    return places;
}

// The texts of the labels on a frame (its direct children).
QStringList LabelTexts(const QWidget* frame) {
    // The search stops at direct children, so labels nested deeper in other widgets don't count.
    // Tests use this to prove that a title or badge is really gone from the frame, or stands there
    // exactly once.
    QStringList texts;
    for (const QLabel* label : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) texts << label->text();
    return texts;
}

// --- Tiles and badges, without a program ------------------------------------------------------

struct CountCase {
    // One case of the count badge. The tile stands at x 230 with a right edge at 430, and
    // LabelFromRight is measured back from there: 7 stands at 405, 42 at 390 and 120 at 375, so a
    // further digit takes 15 pixels more.
    const char* Name;
    int Count;
    // With this set, a count of 0 still gets a badge reading "0"; without it a count of 0 gives
    // neither label nor background.
    bool Always;
    int LabelFromRight;  // 0: no badge
};

class CountBadge : public ::testing::TestWithParam<CountCase> {
protected:
    // As a member of the fixture it is built before the test's body and goes after it, so it
    // outlives the page and the tile made there.
    TempAppFolder home;
};

TEST_P(CountBadge, StandsByTheNumberOfDigitsLeftOfTheBannersRightEdge) {
    QWidget page;
    auto serie = std::make_shared<TSerie>();
    serie->Folder = "Andor";
    serie->UnwatchedEps = GetParam().Count;
    const TNewSeriePtr tile =
        CreateSerieTile(&page, serie, false, TTileBorder::Movie, GetParam().Always, 230, 82);
    EXPECT_EQ(tile->NewCount, GetParam().Count);
    // Without a badge both controls must be null, not merely hidden, and the checks below would
    // read through those null pointers, hence the early return.
    if (GetParam().LabelFromRight == 0) {
        EXPECT_EQ(tile->NewCountLbl, nullptr);
        EXPECT_EQ(tile->CountBack, nullptr);
        return;
    }
    // ASSERT rather than EXPECT: the next lines read through the pointer, so the test has to stop
    // here when the label is missing.
    ASSERT_NE(tile->NewCountLbl, nullptr);
    EXPECT_EQ(tile->NewCountLbl->text(), QString::number(GetParam().Count));
    EXPECT_EQ(tile->NewCountLbl->pos(), QPoint(430 - GetParam().LabelFromRight, 90));
    // The background reaches 5 pixels left of the label and 3 above it and is 10 wider than the
    // text. For the count 7 the label is at (405, 90) and the background starts at (400, 87).
    EXPECT_EQ(tile->CountBack->geometry(),
              QRect(430 - GetParam().LabelFromRight - 5, 87, tile->NewCountLbl->width() + 10, 30));
    // The tile is a clone: the library's series keeps its count.
    EXPECT_NE(tile->Serie, serie);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountBadge,
                         ::testing::Values(CountCase{"Seven", 7, false, 25}, CountCase{"FortyTwo", 42, false, 40},
                                           CountCase{"HundredTwenty", 120, false, 55},
                                           CountCase{"NoneOnTheSeriesRows", 0, false, 0},
                                           CountCase{"NoneOnTheHomePage", 0, true, 25}),
                         CaseName());

// One case of the series date badge. The pair around New Year 2000 pins the border: 31-12-1999
// 23:00 still reads "Unknown", midnight of 01-01-2000 is already written as a date. An invalid
// QDateTime counts as unknown too.
struct DateCase {
    const char* Name;
    QDateTime Latest;
    const char* Text;
};

class SerieDateBadge : public ::testing::TestWithParam<DateCase> {
protected:
    TempAppFolder home;
};

TEST_P(SerieDateBadge, ShowsTheDateOrUnknownBeforeTheYear2000) {
    // The text is checked twice, from the function alone and on a built tile, so a failure tells
    // whether the format or the tile is at fault.
    EXPECT_EQ(SerieDateText(GetParam().Latest), GetParam().Text);
    QWidget page;
    auto serie = std::make_shared<TSerie>();
    // Update is written on a freshly made series without being set first, so the test relies on
    // TSerie bringing it along.
    serie->Update->Latest = GetParam().Latest;
    const TNewSeriePtr tile = CreateSerieTile(&page, serie, false, TTileBorder::Movie, false, 10, 82);
    EXPECT_EQ(tile->DateLabel->text(), GetParam().Text);
    // The badge stands near the foot of the banner: for a tile at (10, 82) the background starts
    // at (50, 347), and the text is 3 pixels further in both ways, at (53, 350).
    EXPECT_EQ(tile->DateLabel->pos(), QPoint(53, 82 + 265 + 3));
    EXPECT_EQ(tile->DateBack->geometry(), QRect(50, 347, tile->DateLabel->width() + 6, 30));
}

INSTANTIATE_TEST_SUITE_P(
    Dates, SerieDateBadge,
    ::testing::Values(DateCase{"NoDate", QDateTime(), "Unknown"},
                      DateCase{"LastDayOf1999", QDateTime(QDate(1999, 12, 31), QTime(23, 0)), "Unknown"},
                      DateCase{"FirstDayOf2000", QDateTime(QDate(2000, 1, 1), QTime(0, 0)), "01-01-2000"},
                      DateCase{"Later", QDateTime(QDate(2024, 2, 9), QTime(8, 0)), "09-02-2024"}),
    CaseName());

// Films, collections and series without a picture all show this one: it
// names no kind of tile.
TEST(ModernTiles, ThePlaceholderPictureCarriesNoText) {
    QFile picture(":/pictures/DEF_SEASON.svg");
    // The ":/" path is a Qt resource built into the program; opening it fails when the resources
    // are not linked in, and then there is nothing to read.
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray svg = picture.readAll();
    EXPECT_FALSE(svg.contains("<text"));
    EXPECT_FALSE(svg.contains("Season"));
}

TEST(ModernTiles, MovieDateBadgeOnlyForAPlayDate) {
    TempAppFolder home;
    QWidget page;
    for (const char* lastplayed : {"", "*", "Never", "Unknown", "05-03-2024"}) {
        auto movie = std::make_shared<TMovie>();
        movie->imdbName = "Alien (1979)";
        movie->lastplayed = lastplayed;
        const TNewMoviePtr tile = CreateMovieTile(&page, movie, "Alien (1979)", 230, 82);
        // "Unknown" is treated like a date and gets a badge, while an empty text, "*" and "Never"
        // get none. The stored text is shown as it stands, without being parsed.
        const bool badge = QString(lastplayed) == "Unknown" || QString(lastplayed) == "05-03-2024";
        EXPECT_EQ(tile->DateLabel != nullptr, badge) << lastplayed;
        if (badge) {
            EXPECT_EQ(tile->DateLabel->text(), lastplayed);
            // On a movie tile the date stands at the top of the banner: the background is 40 right
            // of and 5 below the tile's corner (230, 82), so at (270, 87).
            EXPECT_EQ(tile->DateBack->geometry(), QRect(270, 87, tile->DateLabel->width() + 6, 30));
        }
        // No poster: the placeholder with the name.
        ASSERT_NE(tile->Lbl, nullptr);
        EXPECT_EQ(tile->Lbl->text(), "Alien (1979)");
        // The name keeps 16 pixels from both sides of the 200 wide banner: 230 + 16 = 246, and 200
        // - 32 = 168. It starts 100 below the top, at 182.
        EXPECT_EQ(tile->Lbl->geometry(), QRect(246, 182, 168, 150));
        // The border lies around the banner, 6 pixels out on the left and 5 above: 230 - 6 = 224
        // and 82 - 5 = 77. It exists from the start but stays hidden until the tile is selected.
        EXPECT_EQ(tile->Border->geometry(), QRect(224, 77, 211, 311));
        EXPECT_TRUE(tile->Border->isHidden());
        // A second badge replaces the first.
        movie->lastplayed = "30-06-2024";
        // Two calls in a row cover both starts: on a tile without a badge the first call adds one
        // and the second replaces it, on a tile that has one both replace. If an old label were
        // left behind, the count below would be 2.
        AddMovieDateLabel(tile);
        AddMovieDateLabel(tile);
        EXPECT_EQ(LabelTexts(&page).count("30-06-2024"), 1);
        // No event loop runs between this call and the check, so the controls must be deleted at
        // once; with a deferred delete findChildren would still list them. The tile's own pointers
        // are cleared as well, so a later use sees null.
        FreeTileControls(*tile);
        EXPECT_TRUE(page.findChildren<QWidget*>().isEmpty());
        EXPECT_EQ(tile->Banner, nullptr);
    }
}

// --- Start-up ---------------------------------------------------------------------------

class ModernPages : public ModernLibrary {
protected:
    // Right from the menu onto the page of the selected entry.
    void EnterPage() { Key(Qt::Key_Right); }
    // The movie page's button with this word highlighted, then Enter.
    void PressPageButton(const QString& hint) {
        // The highlight is moved right until the hint matches. The limit of 8 presses ends the
        // loop when the page has no such button, and the value() test ends it when there is no
        // button at the index.
        for (int i = 0; i < 8 && PageButtons.value(PageButtonIndex) && PageButtons[PageButtonIndex]->Hint != hint; ++i)
            Key(Qt::Key_Right);
        // Checked before Enter, so that a missing button doesn't lead to pressing whichever one
        // happens to be highlighted.
        ASSERT_EQ(PageButtons[PageButtonIndex]->Hint, hint);
        Key(Qt::Key_Return);
    }
    // The names come in the order of the tiles, so one comparison such as "Borgen,Andor" checks
    // both content and order. A row without tiles gives an empty text.
    QString SeriesRow(int row) const { return Names(fr_seriesModern->Rows[size_t(row)]).join(","); }
    // Plays the first episode of "Castle" from the TV-shows page's third row,
    // lets the watched mark fall and goes back to the page, whose rows are
    // then built again.
    void PlayCastleFromTheThirdRowAndComeBack() {
        // Start reads the library, so the callers add their series before calling this helper.
        // They also need a "Castle" without watched episodes that was added lately enough for the
        // third row.
        Start({{"mediaprogram", RunningPlayer()}});
        RecordLaunches();
        SelectMenu("TV Shows");
        ASSERT_EQ(SeriesRow(2), "Castle");
        EnterPage();
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        // The two moves down are checked here because the Enter that follows opens whatever tile
        // is selected, and Castle may stand on the row above as well.
        ASSERT_EQ(fr_seriesModern->CurrentRow, 2);
        // The first Enter opens the episodes of the series with the next one selected, the second
        // plays it.
        Key(Qt::Key_Return);
        Key(Qt::Key_Return);
        ASSERT_EQ(Launches.size(), 1u);
        // The timer's slot is called by hand, so the watched mark falls without waiting 90
        // seconds.
        frm_main->TimerTimer();
        // One Left goes from the episodes to the seasons, the next from there to the page.
        Key(Qt::Key_Left);
        Key(Qt::Key_Left);
        ASSERT_EQ(ShownFrames(), QStringList{"series"});
    }
};

TEST_P(ModernPages, StartUpBuildsTheHomeMoviesAndSeriesPagesTheMenuAndTheSavedChannels) {
    // Alien has a play date and Aliens has none, which is why the collection's tile below stands
    // for Aliens.
    Movie(1, "Alien", 1979, "20-06-2024");
    Movie(2, "Aliens", 1986);
    Movie(3, "Heat", 1995);
    Collection(1, "Alien Collection", {1, 2});
    // The arguments after the name are the number of episodes and how many of them are watched. 1
    // of 4 watched makes the series a continuing one.
    Serie(1, "Andor", 4, 1);
    // A folder with a video outside the movies and series gives the menu an entry of its own,
    // "Docs", between the fixed ones.
    media->File("Docs/Talk.mkv");
    WritePoster("2", QColor(40, 90, 160));
    WritePoster("3", QColor(160, 60, 40));
    CachePicture(TImageKind::SeriesBanner, "Andor", 200, 300);
    // Written before Start, because the saved channels are read during start-up.
    db->Run({"INSERT INTO ytchannels (ChannelId, PlaylistId) VALUES ('UCsaved', 'UUsaved')"});
    Start();
    ASSERT_TRUE(frm_main->Connected);
    ASSERT_EQ(YoutubeHandlerInst->DBChannels.size(), 1u) << "the saved channels are loaded at start";
    EXPECT_EQ(Menu(), (QStringList{"Home", "Movies", "TV Shows", "Docs", "Settings"}));
    EXPECT_EQ(Selected(), "Home");
    EXPECT_TRUE(Highlighted(0));
    EXPECT_EQ(ShownFrames(), QStringList{"home"});
    EXPECT_FALSE(frm_main->pnl_info->isHidden());
    EXPECT_EQ(Names(fr_homeModern->CollectionTiles), QStringList{"Aliens (1986)"});
    EXPECT_EQ(Names(fr_homeModern->ContinueTiles), QStringList{"Andor"});
    // The last added stands first, here the reverse of the ids.
    EXPECT_EQ(Names(fr_moviesModern->Rows[0]), (QStringList{"Heat (1995)", "Aliens (1986)", "Alien (1979)"}));
    EXPECT_EQ(Names(fr_seriesModern->Rows[0]), QStringList{"Andor"});
    // After start-up the menu has the keys; no page may claim them until Right is pressed.
    EXPECT_FALSE(HomeFocused || MoviesFocused || SeriesFocused || OtherListFocused);
    Screenshot("modern-home");
}

// --- The home page ------------------------------------------------------------------------

TEST_P(ModernPages, HomeRowsTilesAndBadges) {
    // The first two films have been played and the third has not, so the tile of this collection
    // stands for Alien 3.
    Movie(1, "Alien", 1979, "20-06-2024");
    Movie(2, "Aliens", 1986, "25-06-2024");
    Movie(3, "Alien 3", 1992);
    Collection(1, "Alien Collection", {1, 2, 3});
    Movie(4, "Heat", 1995);
    Movie(5, "Ronin", 1998);
    Collection(2, "Heat Collection", {4, 5});
    Serie(1, "Andor", 8, 1);  // 7 episodes left
    WritePoster("3", QColor(40, 90, 160));
    Start();
    const TNewMovieListPtr& collections = fr_homeModern->CollectionTiles;
    // In the second collection neither film has been played, and the tile stands for the later
    // one, Ronin, not for Heat.
    ASSERT_EQ(Names(collections), (QStringList{"Alien 3 (1992)", "Ronin (1998)"}));
    // Tiles are 220 pixels apart: the 200 of the banner and a gap of 20.
    EXPECT_EQ(BannerPlaces(collections), (QList<QPoint>{{10, 82}, {230, 82}}));
    EXPECT_EQ(fr_homeModern->CollectionsTitle->text(), "Movie Collections");
    EXPECT_EQ(fr_homeModern->CollectionsTitle->pos(), QPoint(10, 16));
    EXPECT_EQ((*collections)[0]->CollectionId, 1);
    // Counted from 0 within the collection, so 2 is the third film.
    EXPECT_EQ((*collections)[0]->CollectionIndex, 2);
    // A poster shows without name; a movie without one shows the collection's name.
    EXPECT_EQ((*collections)[0]->Lbl, nullptr);
    ASSERT_NE((*collections)[1]->Lbl, nullptr);
    EXPECT_EQ((*collections)[1]->Lbl->text(), "Heat Collection");
    // Never played: no date badge; the caption with the collection's name at the foot.
    EXPECT_EQ((*collections)[0]->DateLabel, nullptr);
    const QLabel* caption = (*collections)[0]->BottomLabel;
    EXPECT_EQ(caption->text(), "Alien Collection");
    // QRect::bottom() is top + height - 1, hence the + 1. The banner ends at 82 + 300 = 382; a
    // caption of one line ends 6 above that, and its background, 3 larger on each side, ends at
    // 379.
    EXPECT_EQ(caption->geometry().bottom() + 1, 382 - 6);
    EXPECT_EQ(caption->x(), 10 + (200 - caption->width()) / 2);
    EXPECT_EQ((*collections)[0]->BottomBack->geometry(), caption->geometry().adjusted(-3, -3, 3, 3));

    const TNewSerieListPtr& continuing = fr_homeModern->ContinueTiles;
    ASSERT_EQ(Names(continuing), QStringList{"Andor"});
    // The second row stands 415 below the first: 82 + 415 = 497, and its title at 16 + 415 = 431.
    EXPECT_EQ(BannerPlaces(continuing), QList<QPoint>{QPoint(10, 497)});
    EXPECT_EQ(fr_homeModern->ContinueTitle->text(), "Continue watching");
    EXPECT_EQ(fr_homeModern->ContinueTitle->pos(), QPoint(10, 431));
    const TNewSeriePtr& andor = continuing->front();
    EXPECT_EQ(andor->NewCountLbl->text(), "7");
    // The banner's right edge is at 10 + 200 = 210, and a single digit stands 25 left of it, at
    // 185. Its top is 8 below that of the banner.
    EXPECT_EQ(andor->NewCountLbl->pos(), QPoint(210 - 25, 505));
    EXPECT_EQ(andor->DateLabel->text(), "01-06-2024");
    EXPECT_EQ(andor->Lbl->text(), "Andor");
    // The border of this row is larger than on the movie and series pages: it starts 8 pixels
    // outside the banner, 10 - 8 = 2 and 497 - 8 = 489.
    EXPECT_EQ(andor->Border->geometry(), QRect(2, 489, 216, 316));
    // The library's series keeps its own count: the tile shows a clone.
    EXPECT_EQ(andor->Serie->UnwatchedEps, 7);
    EXPECT_NE(andor->Serie, SerieHandlerInst->ContinueWatching.front());
    EXPECT_EQ(fr_homeModern->CurrentRow, 0);
}

TEST_P(ModernPages, WithoutCollectionsContinueWatchingStandsFirstAndUpDoesNothing) {
    Serie(1, "Andor", 3, 1);
    // The later date puts Borgen before Andor, whatever their ids.
    Serie(2, "Borgen", 3, 1, QDate(2024, 6, 20));
    Start();
    EXPECT_TRUE(fr_homeModern->CollectionTiles->empty());
    // The title is not made at all for an empty row, so code that moves the titles has to expect
    // null.
    EXPECT_EQ(fr_homeModern->CollectionsTitle, nullptr);
    EXPECT_EQ(Names(fr_homeModern->ContinueTiles), (QStringList{"Borgen", "Andor"}));
    EXPECT_EQ(BannerPlaces(fr_homeModern->ContinueTiles), (QList<QPoint>{{10, 82}, {230, 82}}));
    EXPECT_EQ(fr_homeModern->ContinueTitle->pos(), QPoint(10, 16));
    // The number belongs to the kind of row, not to its place: "Continue watching" stays row 1
    // even when it stands where the collections would be.
    EXPECT_EQ(fr_homeModern->CurrentRow, 1);
    EnterPage();
    ASSERT_TRUE(HomeFocused);
    // Framed gives the index of the tile whose border shows, or -1 when none does.
    EXPECT_EQ(Framed(fr_homeModern->ContinueTiles), 0);
    EXPECT_FALSE(Highlighted(0));
    // There is a row 0 but it has no tiles, so the key must neither change the row nor hide the
    // border.
    Key(Qt::Key_Up);
    EXPECT_EQ(fr_homeModern->CurrentRow, 1);
    EXPECT_EQ(Framed(fr_homeModern->ContinueTiles), 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(Framed(fr_homeModern->ContinueTiles), 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(Framed(fr_homeModern->ContinueTiles), 1);
    Key(Qt::Key_Right);  // nothing past the last tile
    EXPECT_EQ(Framed(fr_homeModern->ContinueTiles), 1);
}

TEST_P(ModernPages, HomeDownFromCollectionsWithoutContinueWatchingDoesNothing) {
    Movie(1, "Alien", 1979);
    Movie(2, "Aliens", 1986);
    Collection(1, "Alien Collection", {1, 2});
    Start();
    ASSERT_TRUE(fr_homeModern->ContinueTiles->empty());
    EnterPage();
    EXPECT_EQ(Framed(fr_homeModern->CollectionTiles), 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(fr_homeModern->CurrentRow, 0);
    EXPECT_EQ(Framed(fr_homeModern->CollectionTiles), 0);
}

TEST_P(ModernPages, HomeRowScrollsAtItsEdgesAndLeftOnTheFirstTileReturnsToTheMenu) {
    // The dates run backwards, 19 June for Show 1 down to 12 June for Show 8. The latest comes
    // first, so the tile index is the id less one.
    for (int id = 1; id <= 8; ++id) Serie(id, QString("Show %1").arg(id), 2, 1, QDate(2024, 6, 20 - id));
    Start();
    ASSERT_EQ(fr_homeModern->ContinueTiles->size(), 8u);
    EnterPage();
    const TNewSerieListPtr& row = fr_homeModern->ContinueTiles;
    // Five moves reach tile 5 at 10 + 5 * 220 = 1110, the last place in view, so the row has not
    // moved yet.
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Right);
    EXPECT_EQ(Framed(row), 5);
    EXPECT_EQ(BannerPlaces(row).front(), QPoint(10, 82));
    Key(Qt::Key_Right);  // the sixth tile was at the edge: the row moves one tile
    EXPECT_EQ(Framed(row), 6);
    EXPECT_EQ(BannerPlaces(row).front(), QPoint(-210, 82));
    // Tile 6 would stand at 1330. The row moves 220 to the left and puts it at 1110, and the
    // badges and the border must move with their banner.
    EXPECT_EQ((*row)[6]->Banner->x(), 1110);
    EXPECT_EQ((*row)[6]->DateLabel->x(), 1110 + 43);
    EXPECT_EQ((*row)[6]->Border->x(), 1102);
    EXPECT_EQ(fr_homeModern->ContinueTitle->pos(), QPoint(10, 16));  // the title stays
    // From tile 6 back to tile 1, which now stands at -210 + 220 = 10. It is in view, so these
    // five moves don't scroll.
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Left);
    EXPECT_EQ(Framed(row), 1);
    EXPECT_EQ(BannerPlaces(row).front(), QPoint(-210, 82));
    Key(Qt::Key_Left);  // the second tile was at the left edge
    EXPECT_EQ(Framed(row), 0);
    EXPECT_EQ(BannerPlaces(row).front(), QPoint(10, 82));
    Key(Qt::Key_Left);
    EXPECT_FALSE(HomeFocused);
    EXPECT_EQ(Framed(row), -1);
    EXPECT_TRUE(Highlighted(0));
    // A library without movies has no "Movies" entry, so the one below "Home" is "TV Shows".
    Key(Qt::Key_Down);  // the menu has the keys again
    EXPECT_EQ(Selected(), "TV Shows");
}

TEST_P(ModernPages, ARowLeftScrolledComesBackToItsPlaceWithItsFirstTile) {
    for (int id = 1; id <= 8; ++id) Serie(id, QString("Show %1").arg(id), 2, 1, QDate(2024, 6, 20 - id));
    Movie(1, "Alien", 1979);
    Movie(2, "Aliens", 1986);
    Collection(1, "Alien Collection", {1, 2});
    Start();
    EnterPage();
    Key(Qt::Key_Down);
    // Tile 7 is two tiles past the last place in view, so the row has moved 440: 10 - 440 = -430.
    for (int i = 0; i < 7; ++i) Key(Qt::Key_Right);
    ASSERT_EQ(BannerPlaces(fr_homeModern->ContinueTiles).front(), QPoint(-430, 497));
    Key(Qt::Key_Up);
    Key(Qt::Key_Left);
    ASSERT_FALSE(HomeFocused);
    // Going to the next entry and back shows another page in between, without building the home
    // rows again; the old scroll position would still be there if nothing reset it.
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);  // "Home" again: the page keeps its rows
    EnterPage();
    Key(Qt::Key_Down);
    EXPECT_EQ(Framed(fr_homeModern->ContinueTiles), 0);
    EXPECT_EQ(BannerPlaces(fr_homeModern->ContinueTiles).front(), QPoint(10, 497));
}

TEST_P(ModernPages, ARowBuiltAgainBringsItsRememberedTileIntoView) {
    for (int id = 1; id <= 8; ++id) Serie(id, QString("Show %1").arg(id), 2, 1, QDate(2024, 6, 20 - id));
    Start();
    EnterPage();
    for (int i = 0; i < 7; ++i) Key(Qt::Key_Right);
    ASSERT_EQ(Framed(fr_homeModern->ContinueTiles), 7);
    // The rows go (an episode watched) and are built at their places again.
    fr_homeModern->DestroySeries();
    // New tiles are made at their unscrolled places, the first at x 10, so at this point the
    // remembered tile 7 lies outside the frame.
    fr_homeModern->CreateHomeMedia();
    // With -1 the row keeps the tile it remembers, frames it and scrolls until it is in view,
    // which gives the same -430 as the key presses did.
    fr_homeModern->SelectBanner(-1);
    EXPECT_EQ(Framed(fr_homeModern->ContinueTiles), 7);
    EXPECT_EQ((*fr_homeModern->ContinueTiles)[7]->Banner->x(), 1110);
    EXPECT_EQ(BannerPlaces(fr_homeModern->ContinueTiles).front(), QPoint(-430, 82));
    // The next key must start from the remembered tile, not from the first one.
    Key(Qt::Key_Left);
    EXPECT_EQ(Framed(fr_homeModern->ContinueTiles), 6);
}

TEST_P(ModernPages, ALongCollectionNameWrapsAndStaysInsideTheBanner) {
    Movie(1, "Alien", 1979);
    Movie(2, "Aliens", 1986);
    Collection(1, "The Complete Alien Anthology Extended Edition", {1, 2});
    Start();
    const TNewMoviePtr& tile = fr_homeModern->CollectionTiles->front();
    const QLabel* caption = tile->BottomLabel;
    EXPECT_TRUE(caption->wordWrap());
    // A wrapped caption takes the banner's width less 3 on both sides, 200 - 6 = 194 from x 13, so
    // that its background just fills the 200.
    EXPECT_EQ(caption->width(), 194);
    // Higher than one line of the font with a little room, which proves that the name really runs
    // over several lines.
    EXPECT_GT(caption->height(), QFontMetrics(caption->font()).height() + 4);
    // Here the caption ends 3 above the foot, not 6 as with one line, so that the background ends
    // exactly at 382.
    EXPECT_EQ(caption->geometry().bottom() + 1, 382 - 3);
    EXPECT_EQ(caption->x(), 13);
    EXPECT_EQ(tile->BottomBack->geometry(), caption->geometry().adjusted(-3, -3, 3, 3));
    EXPECT_EQ(tile->BottomBack->geometry().bottom() + 1, 382);
}

TEST_P(ModernPages, AfterDestroySeriesNothingOfTheOldContinueTilesRemains) {
    Serie(1, "Andor", 3, 1);
    Start();
    // The shared pointer keeps the tile alive past DestroySeries, so the test can look at what has
    // become of its controls.
    const TNewSeriePtr old = fr_homeModern->ContinueTiles->front();
    // A QPointer turns null by itself when its widget is deleted, so the pointers can be read
    // afterwards without touching freed memory.
    const QList<QPointer<QWidget>> controls = [&] {
        QList<QPointer<QWidget>> list;
        for (QWidget* control : TileControls(*old)) list << control;
        return list;
    }();
    // The banner, the border, the name, and a label and a background for both the count and the
    // date. Without this check an empty list would pass the loop below.
    ASSERT_EQ(controls.size(), 7);
    fr_homeModern->DestroySeries();
    for (const QPointer<QWidget>& control : controls) EXPECT_TRUE(control.isNull());
    EXPECT_TRUE(TileControls(*old).isEmpty());
    EXPECT_FALSE(LabelTexts(fr_homeModern).contains("Continue watching"));
    EXPECT_TRUE(fr_homeModern->ContinueTiles->empty());
    // Showing the page builds the row again.
    fr_homeModern->ShowFrame();
    // An empty row is the sign for the page to build it when shown, which is what code relies on
    // when it destroys the row after an episode was watched.
    EXPECT_EQ(Names(fr_homeModern->ContinueTiles), QStringList{"Andor"});
    EXPECT_EQ(BannerPlaces(fr_homeModern->ContinueTiles), QList<QPoint>{QPoint(10, 82)});
}

TEST_P(ModernPages, EnterOnACollectionOpensTheMoviePageAndBackReturnsToTheTile) {
    Movie(1, "Alien", 1979, "20-06-2024");
    Movie(2, "Aliens", 1986);
    Collection(1, "Alien Collection", {1, 2});
    Movie(3, "Heat", 1995);
    Movie(4, "Ronin", 1998);
    Collection(2, "Heat Collection", {3, 4});
    Start();
    EnterPage();
    // The second tile, so that coming back can be told from simply starting at the first one.
    Key(Qt::Key_Right);
    Key(Qt::Key_Return);
    ASSERT_FALSE(fr_movieLayout->isHidden());
    EXPECT_EQ(PageMovie->imdbName, "Ronin (1998)");
    EXPECT_EQ(PageSource, TMovieSourceOpen::SourceHome);
    EXPECT_EQ(PageCollectionId, 2);
    EXPECT_TRUE(fr_layoutModern->isHidden());
    // This search goes through all levels: the layout's labels are deleted while the movie page is
    // open, not just hidden. Pointers to them must not be kept across the visit.
    EXPECT_TRUE(fr_layoutModern->findChildren<QLabel*>().isEmpty());
    EXPECT_TRUE(ShownFrames().isEmpty());
    EXPECT_TRUE(frm_main->pnl_info->isHidden());
    // The movie page has the keys now, the menu none.
    PressPageButton("back");
    EXPECT_TRUE(fr_movieLayout->isHidden());
    EXPECT_FALSE(fr_layoutModern->isHidden());
    // The menu is built again on the way back.
    EXPECT_EQ(Menu(), (QStringList{"Home", "Movies", "Settings"}));
    EXPECT_EQ(ShownFrames(), QStringList{"home"});
    EXPECT_TRUE(HomeFocused);
    EXPECT_FALSE(Highlighted(0));
    // The tiles are new ones, yet the selection comes back to the second.
    EXPECT_EQ(Framed(fr_homeModern->CollectionTiles), 1);
    Screenshot("modern-home-focused");
    // Proves that the keys reach the rebuilt page and that its index is in step with the border.
    Key(Qt::Key_Left);
    EXPECT_EQ(Framed(fr_homeModern->CollectionTiles), 0);
}

TEST_P(ModernPages, EnterOnContinueWatchingOpensTheNextEpisodeAndLeftComesBack) {
    Serie(1, "Andor", 4, 2);
    Start();
    EnterPage();
    Key(Qt::Key_Return);
    TSerieHandler* series = SerieHandlerInst;
    ASSERT_TRUE(series->visible);
    EXPECT_EQ(series->DisplayMode, TDisplayMode::Episodes);
    EXPECT_EQ(series->SourceOpen, TSerieSourceOpen::Home);
    ASSERT_TRUE(series->serieSelected);
    EXPECT_EQ(series->serieSelected->Folder, "Andor");
    // Seasons[0] is read next, so the test has to stop here when the series has no season.
    ASSERT_EQ(series->serieSelected->Seasons.size(), 1u);
    EXPECT_EQ(series->serieSelected->Seasons[0]->EpisodeSelected, 2);  // the third: after the last watched
    EXPECT_EQ(GetCurrentEpisode(*series->serieSelected)->Filename, "Show.S01E03.mkv");
    EXPECT_TRUE(fr_layoutModern->isHidden());
    EXPECT_TRUE(ShownFrames().isEmpty());
    // The series page keeps this pointer even when the series was opened from the home page, and
    // it is the tile itself, not a copy.
    EXPECT_EQ(fr_seriesModern->LastOpenedSerie, fr_homeModern->ContinueTiles->front());
    Key(Qt::Key_Left);  // back from the episodes of a series with one season: its seasons
    Key(Qt::Key_Left);
    EXPECT_FALSE(series->visible);
    EXPECT_FALSE(fr_layoutModern->isHidden());
    EXPECT_EQ(ShownFrames(), QStringList{"home"});
    EXPECT_TRUE(HomeFocused);
    EXPECT_EQ(Framed(fr_homeModern->ContinueTiles), 0);
}

// The last episode of the only continuing series watched from the home
// page: back on the page, "Continue watching" is empty.
class ModernHomeFinished : public ModernPages {
protected:
    void WatchTheLastEpisodeFromHome() {
        Serie(1, "Andor", 2, 1);
        Start({{"mediaprogram", RunningPlayer()}});
        RecordLaunches();
        EnterPage();
        // With collections the page starts on row 0 and needs one Down; without them it starts on
        // row 1 already. Both tests share this helper.
        if (fr_homeModern->CurrentRow == 0) Key(Qt::Key_Down);
        ASSERT_EQ(Framed(fr_homeModern->ContinueTiles), 0);
        Key(Qt::Key_Return);
        ASSERT_TRUE(SerieHandlerInst->visible);
        ASSERT_EQ(GetCurrentEpisode(*SerieHandlerInst->serieSelected)->Filename, "Show.S01E02.mkv");
        Key(Qt::Key_Return);
        ASSERT_EQ(Launches.size(), 1u);
        frm_main->TimerTimer();
        // The series leaves the handler's list with the mark, before the page is shown again; the
        // page then finds nothing to build the row from.
        ASSERT_TRUE(SerieHandlerInst->ContinueWatching.empty());
        Key(Qt::Key_Left);
        Key(Qt::Key_Left);
        ASSERT_FALSE(SerieHandlerInst->visible);
        ASSERT_EQ(ShownFrames(), QStringList{"home"});
    }
};

TEST_P(ModernHomeFinished, TheKeysMoveUpToTheCollections) {
    Movie(1, "Alien", 1979);
    Movie(2, "Aliens", 1986);
    Collection(1, "Alien Collection", {1, 2});
    WatchTheLastEpisodeFromHome();
    EXPECT_TRUE(fr_homeModern->ContinueTiles->empty());
    EXPECT_TRUE(HomeFocused);
    // The row that had the keys is empty, so the selection falls back to the row above that still
    // has tiles.
    EXPECT_EQ(fr_homeModern->CurrentRow, 0);
    EXPECT_EQ(Framed(fr_homeModern->CollectionTiles), 0);
    EXPECT_FALSE(Highlighted(0));
    Key(Qt::Key_Return);
    EXPECT_FALSE(fr_movieLayout->isHidden());
    // The same object, not just the same name: the movie page works on the movie of the tile.
    EXPECT_EQ(PageMovie, fr_homeModern->CollectionTiles->front()->Movie);
}

TEST_P(ModernHomeFinished, WithoutCollectionsTheKeysGoBackToTheMenu) {
    WatchTheLastEpisodeFromHome();
    EXPECT_FALSE(fr_homeModern->HasFilledList());
    // With no tile on the page nothing could take the keys, so they have to go back to the menu,
    // or the user would be stuck on an empty page.
    EXPECT_FALSE(HomeFocused);
    EXPECT_TRUE(Highlighted(0));
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), "TV Shows");
}

// A fixture of its own needs its own instantiation; the one for ModernPages at the end doesn't
// cover derived classes.
INSTANTIATE_DATABASE_TEST(ModernHomeFinished);

// --- The movies page ------------------------------------------------------------------------

TEST_P(ModernPages, MovieRowsStandByWhatTheyHoldAndAnEmptyRowTakesNoPlace) {
    // Each film has some entry for its last play, so nothing is left to suggest. For the third row
    // the entry must be a recent date: 2020 is too old and "Unknown" is no date.
    Movie(1, "Alien", 1979, "20-06-2024");
    Movie(2, "Aliens", 1986, "01-01-2020");
    Movie(3, "Heat", 1995, "Unknown");
    Start();
    SelectMenu("Movies");
    EXPECT_EQ(ShownFrames(), QStringList{"movies"});
    EXPECT_EQ(Names(fr_moviesModern->Rows[0]), (QStringList{"Heat (1995)", "Aliens (1986)", "Alien (1979)"}));
    EXPECT_TRUE(fr_moviesModern->Rows[1]->empty());
    EXPECT_EQ(fr_moviesModern->Titles[1], nullptr);
    EXPECT_EQ(Names(fr_moviesModern->Rows[2]), QStringList{"Alien (1979)"});
    // The third row moves up to the place of the empty second one: 497 instead of 82 + 2 * 415 =
    // 912. Its row number stays 2.
    EXPECT_EQ(BannerPlaces(fr_moviesModern->Rows[2]), QList<QPoint>{QPoint(10, 497)});
    EXPECT_EQ(fr_moviesModern->Titles[2]->text(), "Recently watched movies");
    EXPECT_EQ(fr_moviesModern->Titles[2]->pos(), QPoint(10, 431));
    EXPECT_EQ(fr_moviesModern->Titles[0]->text(), "Latest movie updates");
    // The badges: "Unknown" and a date of any age.
    const TNewMovieList& latest = *fr_moviesModern->Rows[0];
    EXPECT_EQ(latest[0]->DateLabel->text(), "Unknown");
    EXPECT_EQ(latest[1]->DateLabel->text(), "01-01-2020");
    EXPECT_EQ(latest[0]->DateLabel->pos(), QPoint(53, 90));
}

TEST_P(ModernPages, MovieRowsScrollUpToTheThirdRowAndBack) {
    Movie(1, "Alien", 1979, "20-06-2024");
    Movie(2, "Aliens", 1986);
    Movie(3, "Heat", 1995);
    Start();
    SelectMenu("Movies");
    // The number of suggestions is checked, not their order.
    ASSERT_EQ(Names(fr_moviesModern->Rows[1]).size(), 2);
    EXPECT_EQ(fr_moviesModern->Titles[1]->text(), "Watch suggestions");
    EXPECT_EQ(BannerPlaces(fr_moviesModern->Rows[2]), QList<QPoint>{QPoint(10, 912)});
    EXPECT_EQ(fr_moviesModern->Titles[2]->pos(), QPoint(10, 846));
    EnterPage();
    ASSERT_TRUE(MoviesFocused);
    EXPECT_EQ(Framed(fr_moviesModern->Rows[0]), 0);
    // Moves to the second tile, so that the return to this row later shows whether it was
    // remembered.
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    EXPECT_EQ(fr_moviesModern->CurrentRow, 1);
    EXPECT_EQ(Framed(fr_moviesModern->Rows[0]), -1);
    EXPECT_EQ(Framed(fr_moviesModern->Rows[1]), 0);
    // The second row is in view already, so going down to it doesn't scroll.
    EXPECT_EQ(BannerPlaces(fr_moviesModern->Rows[1]).front(), QPoint(10, 497));
    Key(Qt::Key_Down);
    EXPECT_EQ(Framed(fr_moviesModern->Rows[2]), 0);
    EXPECT_EQ(BannerPlaces(fr_moviesModern->Rows[2]), QList<QPoint>{QPoint(10, 497)});
    // The whole page has moved up by 415, the rows out of view included: 82 - 415 = -333.
    EXPECT_EQ(BannerPlaces(fr_moviesModern->Rows[0]).front(), QPoint(10, -333));
    EXPECT_EQ(fr_moviesModern->Titles[2]->pos(), QPoint(10, 431));
    // The hidden border moves along too, 77 - 415 = -338; otherwise it would show at the wrong
    // place once the tile is selected again.
    EXPECT_EQ((*fr_moviesModern->Rows[0])[1]->Border->pos(), QPoint(224, -338));
    Key(Qt::Key_Down);  // the last row
    EXPECT_EQ(fr_moviesModern->CurrentRow, 2);
    Key(Qt::Key_Up);
    EXPECT_EQ(fr_moviesModern->CurrentRow, 1);
    // After the scroll the second row stands at the top place and is in view, so this Up moves the
    // selection and nothing else. The next one brings the page back down.
    EXPECT_EQ(BannerPlaces(fr_moviesModern->Rows[1]).front(), QPoint(10, 82));
    Key(Qt::Key_Up);
    EXPECT_EQ(Framed(fr_moviesModern->Rows[0]), 1);  // the row remembers its tile
    EXPECT_EQ(BannerPlaces(fr_moviesModern->Rows[0]).front(), QPoint(10, 82));
    EXPECT_EQ(fr_moviesModern->Titles[0]->pos(), QPoint(10, 16));
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    EXPECT_FALSE(MoviesFocused);
    EXPECT_TRUE(Highlighted(1));
    Screenshot("modern-movies");
}

TEST_P(ModernPages, EnterOnAMovieRowOpensThePageAndTheWatchedMarkRebuildsTheRows) {
    Movie(1, "Alien", 1979, "20-06-2024");
    Movie(2, "Aliens", 1986);
    Start({{"mediaprogram", RunningPlayer()}});
    RecordLaunches();
    SelectMenu("Movies");
    EnterPage();
    Key(Qt::Key_Down);
    ASSERT_EQ(Names(fr_moviesModern->Rows[1]), QStringList{"Aliens (1986)"});
    Key(Qt::Key_Return);
    ASSERT_FALSE(fr_movieLayout->isHidden());
    EXPECT_EQ(PageMovie->imdbName, "Aliens (1986)");
    EXPECT_EQ(PageSource, TMovieSourceOpen::SourceMoviesHome);
    // No collection is involved when the film is opened from a movie row.
    EXPECT_EQ(PageCollectionId, -1);
    EXPECT_TRUE(fr_layoutModern->isHidden());
    EXPECT_TRUE(ShownFrames().isEmpty());
    PressPageButton("play");
    ASSERT_EQ(Launches.size(), 1u);
    PressPageButton("back");
    ASSERT_FALSE(fr_layoutModern->isHidden());
    EXPECT_EQ(ShownFrames(), QStringList{"movies"});
    EXPECT_TRUE(MoviesFocused);
    EXPECT_EQ(Framed(fr_moviesModern->Rows[1]), 0);

    // The 90-second mark while the movies page shows: its selected movie.
    frm_main->TimerTimer();
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM movies WHERE Id = 2"), (TRows{{"30-06-2024"}}));
    // The film was the only suggestion, and once it has a play date it no longer belongs here.
    EXPECT_TRUE(fr_moviesModern->Rows[1]->empty());
    EXPECT_FALSE(LabelTexts(fr_moviesModern).contains("Watch suggestions"));
    // The latest play comes first, so the film just watched stands before Alien.
    EXPECT_EQ(Names(fr_moviesModern->Rows[2]), (QStringList{"Aliens (1986)", "Alien (1979)"}));
    EXPECT_EQ(BannerPlaces(fr_moviesModern->Rows[2]).front(), QPoint(10, 497));
    EXPECT_EQ((*fr_moviesModern->Rows[2])[0]->DateLabel->text(), "30-06-2024");
    // The film stands on the first and the third row. A count above 2 would mean that tiles of the
    // old rows were left on the frame.
    EXPECT_EQ(LabelTexts(fr_moviesModern).count("30-06-2024"), 2);  // on both rows, once each
    // The current row lost its tile: nothing shows a border, Left gives the keys back.
    EXPECT_EQ(fr_moviesModern->GetSelectedMovie(), nullptr);
    Key(Qt::Key_Left);
    EXPECT_FALSE(MoviesFocused);
    EXPECT_TRUE(Highlighted(1));
}

TEST_P(ModernPages, TheWatchedMarkOnTheThirdRowKeepsTheSelectionInView) {
    Movie(1, "Alien", 1979, "20-06-2024");
    Movie(2, "Aliens", 1986);
    // Heat is never played here, so the middle row stays filled and the third row keeps its place
    // at 912 when built again.
    Movie(3, "Heat", 1995);
    Start({{"mediaprogram", RunningPlayer()}});
    RecordLaunches();
    SelectMenu("Movies");
    EnterPage();
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_EQ(fr_moviesModern->CurrentRow, 2);
    ASSERT_EQ(BannerPlaces(fr_moviesModern->Rows[2]).front(), QPoint(10, 497));
    Key(Qt::Key_Return);
    PressPageButton("play");
    PressPageButton("back");
    frm_main->TimerTimer();
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM movies WHERE Id = 1"), (TRows{{"30-06-2024"}}));
    // Built again at their places, the rows come up to the selection as Down brought them.
    EXPECT_EQ(Names(fr_moviesModern->Rows[2]), QStringList{"Alien (1979)"});
    EXPECT_EQ(BannerPlaces(fr_moviesModern->Rows[2]).front(), QPoint(10, 497));
    EXPECT_EQ(Framed(fr_moviesModern->Rows[2]), 0);
    // The rebuilt page is scrolled by one row again, so the first title is above the frame, at
    // -399.
    EXPECT_EQ(fr_moviesModern->Titles[0]->pos(), QPoint(10, 16 - 415));
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(BannerPlaces(fr_moviesModern->Rows[0]).front(), QPoint(10, 82));
}

TEST_P(ModernPages, TheHomePagesWatchedMarkBadgesTheCollectionTile) {
    Movie(1, "Alien", 1979, "20-06-2024");
    Movie(2, "Aliens", 1986);
    // The tile stands for Aliens, the film without a play date, and so that is the film played
    // below.
    Collection(1, "Alien Collection", {1, 2});
    Start({{"mediaprogram", RunningPlayer()}});
    RecordLaunches();
    EnterPage();
    Key(Qt::Key_Return);
    PressPageButton("play");
    PressPageButton("back");
    ASSERT_EQ(ShownFrames(), QStringList{"home"});
    frm_main->TimerTimer();
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM movies WHERE Id = 2"), (TRows{{"30-06-2024"}}));
    // The tile goes on showing the film just watched and gets the date badge; it doesn't change
    // over to another film of the collection.
    const TNewMoviePtr& tile = fr_homeModern->CollectionTiles->front();
    ASSERT_NE(tile->DateLabel, nullptr);
    EXPECT_EQ(tile->DateLabel->text(), "30-06-2024");
    EXPECT_EQ(tile->DateLabel->pos(), QPoint(53, 90));
}

// --- The TV shows page ----------------------------------------------------------------------

TEST_P(ModernPages, SeriesRowsFromTheHomeLists) {
    Serie(1, "Andor", 3, 1);                                           // continue
    // The last argument is the date the series was added. March is too old for the third row, so
    // Borgen stands on the second row alone.
    Serie(2, "Borgen", 2, 0, QDate(2024, 6, 1), "01-03-2024");         // not watched yet
    Serie(3, "Castle", 2, 2, QDate(2024, 6, 1), "20-06-2024");         // watched, added lately
    Start();
    SelectMenu("TV Shows");
    EXPECT_EQ(ShownFrames(), QStringList{"series"});
    EXPECT_EQ(SeriesRow(0), "Andor");
    EXPECT_EQ(SeriesRow(1), "Borgen");
    EXPECT_EQ(SeriesRow(2), "Castle");
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(BannerPlaces(fr_seriesModern->Rows[size_t(row)]).front(), QPoint(10, 82 + 415 * row));
        EXPECT_EQ(fr_seriesModern->Titles[size_t(row)]->pos(), QPoint(10, 16 + 415 * row));
    }
    // The filter keeps the three titles and drops names, counts and dates, so this checks the
    // titles' wording and order.
    EXPECT_EQ(LabelTexts(fr_seriesModern).filter(QRegularExpression("^(Continue|Not|Latest)")),
              (QStringList{"Continue Watching", "Not watched yet", "Latest TV show updates"}));
    const TNewSeriePtr& andor = fr_seriesModern->Rows[0]->front();
    EXPECT_EQ(andor->NewCountLbl->text(), "2");
    EXPECT_EQ(andor->DateLabel->text(), "01-06-2024");
    // The narrower border of the movie tiles: 6 pixels out on the left and 5 above, where the home
    // page's row uses 8.
    EXPECT_EQ(andor->Border->geometry(), QRect(4, 77, 211, 311));
    const TNewSeriePtr& borgen = fr_seriesModern->Rows[1]->front();
    EXPECT_EQ(borgen->NewCountLbl->text(), "2");
    // The badge shows the date added, not the 1 June given before it.
    EXPECT_EQ(borgen->DateLabel->text(), "01-03-2024");
    EXPECT_EQ(fr_seriesModern->CurrentRow, 0);
}

TEST_P(ModernPages, SeriesPageOpensOnNotWatchedYetWhenNothingContinues) {
    Serie(1, "Andor", 2);
    Serie(2, "Borgen", 2);
    Start();
    SelectMenu("TV Shows");
    EXPECT_TRUE(fr_seriesModern->Rows[0]->empty());
    // The first row with tiles gets the selection when the page is built; staying on the empty row
    // 0 would leave Right from the menu with nothing to frame.
    EXPECT_EQ(fr_seriesModern->CurrentRow, 1);
    EXPECT_EQ(BannerPlaces(fr_seriesModern->Rows[1]).front(), QPoint(10, 82));
    EXPECT_EQ(fr_seriesModern->Titles[1]->pos(), QPoint(10, 16));
    EnterPage();
    ASSERT_TRUE(SeriesFocused);
    EXPECT_EQ(Framed(fr_seriesModern->Rows[1]), 0);
    Key(Qt::Key_Up);  // no row above has tiles
    EXPECT_EQ(fr_seriesModern->CurrentRow, 1);
    EXPECT_EQ(Framed(fr_seriesModern->Rows[1]), 0);
}

TEST_P(ModernPages, SeriesKeysSkipRowsWithoutTilesAndStayOnTheOnlyOne) {
    Serie(1, "Andor", 3, 1);
    Start();
    SelectMenu("TV Shows");
    ASSERT_EQ(SeriesRow(0), "Andor");
    // Both other rows must be empty, or the Down below would have somewhere to go.
    ASSERT_TRUE(fr_seriesModern->Rows[1]->empty() && fr_seriesModern->Rows[2]->empty());
    EnterPage();
    Key(Qt::Key_Down);
    EXPECT_EQ(fr_seriesModern->CurrentRow, 0);
    EXPECT_EQ(Framed(fr_seriesModern->Rows[0]), 0);
    Key(Qt::Key_Left);
    EXPECT_FALSE(SeriesFocused);
}

TEST_P(ModernPages, SeriesKeysStepOverAnEmptyMiddleRow) {
    Serie(1, "Andor", 3, 1);
    Serie(3, "Castle", 2, 2, QDate(2024, 6, 1), "20-06-2024");
    Start();
    SelectMenu("TV Shows");
    ASSERT_TRUE(fr_seriesModern->Rows[1]->empty());
    ASSERT_EQ(SeriesRow(2), "Castle");
    EXPECT_EQ(BannerPlaces(fr_seriesModern->Rows[2]).front(), QPoint(10, 497));
    EnterPage();
    // One press goes from row 0 to row 2, though on the screen the two stand directly below each
    // other.
    Key(Qt::Key_Down);
    EXPECT_EQ(fr_seriesModern->CurrentRow, 2);
    EXPECT_EQ(Framed(fr_seriesModern->Rows[2]), 0);
    Key(Qt::Key_Up);
    EXPECT_EQ(fr_seriesModern->CurrentRow, 0);
}

TEST_P(ModernPages, AnEpisodeWatchedFromNotWatchedYetBringsTheSeriesBackInContinueWatching) {
    Serie(1, "Andor", 3, 1);
    Serie(2, "Borgen", 3, 0, QDate(2024, 6, 1), "01-03-2024");
    Start({{"mediaprogram", RunningPlayer()}});
    RecordLaunches();
    SelectMenu("TV Shows");
    EnterPage();
    Key(Qt::Key_Down);
    ASSERT_EQ(Framed(fr_seriesModern->Rows[1]), 0);
    Key(Qt::Key_Return);
    TSerieHandler* series = SerieHandlerInst;
    ASSERT_TRUE(series->visible);
    EXPECT_EQ(series->SourceOpen, TSerieSourceOpen::SeriesHome);
    EXPECT_EQ(fr_seriesModern->LastOpenedSerie->Serie->Folder, "Borgen");
    EXPECT_EQ(GetCurrentEpisode(*series->serieSelected)->Filename, "Show.S01E01.mkv");
    Key(Qt::Key_Return);
    ASSERT_EQ(Launches.size(), 1u);
    frm_main->TimerTimer();  // the 90-second mark in the episodes screen
    // Episode 201 is Borgen's first one.
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM episodes WHERE Id = 201"), (TRows{{"30-06-2024"}}));
    EXPECT_TRUE(fr_seriesModern->Rows[0]->empty());  // dropped, to be built again
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    ASSERT_FALSE(series->visible);
    EXPECT_EQ(ShownFrames(), QStringList{"series"});
    // Borgen was watched on the test's today, 30 June, and so comes before Andor.
    EXPECT_EQ(SeriesRow(0), "Borgen,Andor");
    EXPECT_TRUE(fr_seriesModern->Rows[1]->empty());
    // The page was on row 1, which has lost its only series, so the selection moves up to the row
    // that now holds it.
    EXPECT_EQ(fr_seriesModern->CurrentRow, 0);
    EXPECT_EQ(Framed(fr_seriesModern->Rows[0]), 0);
    // One of three episodes is watched now.
    EXPECT_EQ(fr_seriesModern->Rows[0]->front()->NewCountLbl->text(), "2");
    // The home page's row is built anew with the mark too.
    Key(Qt::Key_Left);
    SelectMenu("Home");
    EXPECT_EQ(Names(fr_homeModern->ContinueTiles), (QStringList{"Borgen", "Andor"}));
    Screenshot("modern-series-home");
}

TEST_P(ModernPages, ComingBackToABuiltAgainRowShowsWhereTheKeysAre) {
    Serie(1, "Andor", 3, 1);
    // Castle stands on the second and the third row at once. After the play it leaves the second
    // for the first, so the page is built again around an empty middle row.
    Serie(3, "Castle", 2, 0, QDate(2024, 6, 1), "20-06-2024");  // not watched yet, added lately
    // A failed ASSERT in a helper leaves just the helper. This wrapper stops the test as well, so
    // it doesn't go on with a page that was never reached.
    ASSERT_NO_FATAL_FAILURE(PlayCastleFromTheThirdRowAndComeBack());
    EXPECT_EQ(SeriesRow(2), "Castle");
    EXPECT_EQ(fr_seriesModern->CurrentRow, 2);
    EXPECT_EQ(Framed(fr_seriesModern->Rows[2]), 0);
    EXPECT_TRUE(SeriesFocused);
}

// The rows are built again at their places as the page shows: the third
// row's tile comes up into the frame as Down brought it.
TEST_P(ModernPages, ComingBackToTheThirdRowBuiltAgainBringsItIntoView) {
    Serie(1, "Andor", 3, 1);
    // Borgen keeps the middle row filled, so the third row is built at 912, outside the frame, and
    // must be scrolled to. Without it the row would stand at 497 and need no scrolling.
    Serie(2, "Borgen", 2);
    Serie(3, "Castle", 2, 0, QDate(2024, 6, 1), "20-06-2024");
    ASSERT_NO_FATAL_FAILURE(PlayCastleFromTheThirdRowAndComeBack());
    ASSERT_EQ(SeriesRow(0), "Castle,Andor");
    ASSERT_EQ(SeriesRow(1), "Borgen");
    EXPECT_EQ(fr_seriesModern->CurrentRow, 2);
    EXPECT_EQ(Framed(fr_seriesModern->Rows[2]), 0);
    EXPECT_EQ(BannerPlaces(fr_seriesModern->Rows[2]).front(), QPoint(10, 497));
    EXPECT_EQ(fr_seriesModern->Titles[0]->pos(), QPoint(10, 16 - 415));
    // Two moves up bring the page back to its unscrolled place, which shows that the scroll after
    // the rebuild was counted properly.
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(fr_seriesModern->CurrentRow, 0);
    EXPECT_EQ(BannerPlaces(fr_seriesModern->Rows[0]).front(), QPoint(10, 82));
}

// The last episode of the only series watched from its row: the page is
// empty and the menu has the keys again.
TEST_P(ModernPages, TheLastEpisodeOfTheOnlySeriesWatchedGivesTheKeysToTheMenu) {
    Serie(1, "Andor", 2, 1);
    Start({{"mediaprogram", RunningPlayer()}});
    RecordLaunches();
    SelectMenu("TV Shows");
    EnterPage();
    ASSERT_EQ(Framed(fr_seriesModern->Rows[0]), 0);
    Key(Qt::Key_Return);
    ASSERT_EQ(GetCurrentEpisode(*SerieHandlerInst->serieSelected)->Filename, "Show.S01E02.mkv");
    Key(Qt::Key_Return);
    ASSERT_EQ(Launches.size(), 1u);
    frm_main->TimerTimer();
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    ASSERT_FALSE(SerieHandlerInst->visible);
    ASSERT_EQ(ShownFrames(), QStringList{"series"});
    EXPECT_FALSE(fr_seriesModern->HasFilledList());
    EXPECT_FALSE(SeriesFocused);
    // Without movies in the library "TV Shows" is entry 1 of the menu.
    EXPECT_TRUE(Highlighted(1));
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), "Settings");
}

// An episode watched through the banner grid moves the only series from
// "Not watched yet", the row the page was on, to "Continue Watching": Right
// from the menu goes to that row.
TEST_P(ModernPages, RightFromTheMenuGoesToTheFirstRowWithTiles) {
    Serie(2, "Borgen", 2);
    Start({{"mediaprogram", RunningPlayer()}});
    RecordLaunches();
    SelectMenu("TV Shows");
    // The page stands on row 1, the row that will be empty later. The selection has to be
    // corrected when the page is entered, not just when it is first built.
    ASSERT_EQ(fr_seriesModern->CurrentRow, 1);
    // Enter on the menu's entry, where Right would go onto the page, opens the grid of banners.
    Key(Qt::Key_Return);
    ASSERT_TRUE(NavigationHandlerInst->Visible);
    Key(Qt::Key_Return);
    ASSERT_TRUE(SerieHandlerInst->visible);
    // The series may open on its seasons or straight on its episodes; one more Enter evens that
    // out.
    if (SerieHandlerInst->DisplayMode == TDisplayMode::Seasons) Key(Qt::Key_Return);
    ASSERT_EQ(SerieHandlerInst->DisplayMode, TDisplayMode::Episodes);
    Key(Qt::Key_Return);
    ASSERT_EQ(Launches.size(), 1u);
    frm_main->TimerTimer();
    // Just one episode is marked, so the series is continuing and not finished.
    ASSERT_EQ(db->Rows("SELECT COUNT(*) FROM episodes WHERE LastPlayed IS NOT NULL"), (TRows{{1}}));
    // Goes back as many steps as it takes to reach the grid, with a limit so that a key without
    // effect can't loop for ever.
    for (int i = 0; i < 3 && !NavigationHandlerInst->Visible; ++i) Key(Qt::Key_Left);
    ASSERT_TRUE(NavigationHandlerInst->Visible);
    // From the grid this key goes back to the page of the layout.
    Key(Qt::Key_H);
    ASSERT_EQ(ShownFrames(), QStringList{"series"});
    ASSERT_EQ(SeriesRow(0), "Borgen");
    ASSERT_TRUE(fr_seriesModern->Rows[1]->empty() && fr_seriesModern->Rows[2]->empty());
    EnterPage();
    EXPECT_TRUE(SeriesFocused);
    EXPECT_EQ(fr_seriesModern->CurrentRow, 0);
    EXPECT_EQ(Framed(fr_seriesModern->Rows[0]), 0);
}

// Ctrl+A on each page shows the debug window; the page keeps the keys.
TEST_P(ModernPages, CtrlAOnEveryPageShowsTheDebugWindow) {
    Movie(1, "Alien", 1979);
    Movie(2, "Aliens", 1986);
    Collection(1, "Alien Collection", {1, 2});
    Serie(1, "Andor", 3, 1);
    Start();
    // The flag is held by pointer because it changes with the keys; a copied bool would keep its
    // value from before the page was entered.
    struct TPage {
        const char* Entry;
        const bool* Focused;
    };
    for (const TPage& page : {TPage{"Home", &HomeFocused}, TPage{"Movies", &MoviesFocused},
                              TPage{"TV Shows", &SeriesFocused}}) {
        // Adds the entry's name to a failure's message, since the same lines run for three pages.
        SCOPED_TRACE(page.Entry);
        SelectMenu(page.Entry);
        EnterPage();
        ASSERT_TRUE(*page.Focused);
        // The letter with another modifier must do nothing, so the window shown below is owed to
        // Ctrl.
        Key(Qt::Key_A, Qt::ShiftModifier);
        EXPECT_TRUE(frm_debug->isHidden());
        Key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_FALSE(frm_debug->isHidden());
        // Hidden again, or the check with Shift on the next page would find the window still open.
        frm_debug->hide();
        EXPECT_TRUE(*page.Focused);
        // The first tile is selected, so one Left returns to the menu, which needs the keys for
        // the next page's entry.
        Key(Qt::Key_Left);
        ASSERT_FALSE(*page.Focused);
    }
}

INSTANTIATE_DATABASE_TEST(ModernPages);

}  // namespace
