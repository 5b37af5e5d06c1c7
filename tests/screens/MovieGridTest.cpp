// The movie grid: the real movie handler under the banner grid, driven by
// key events through the key dispatcher; posters, placeholders and their
// labels; Enter, Ctrl+U and the search modes.
#include "screens/Progress.h"
#include "library/MoviesUpdate.h"
#include "tests/MovieFixtures.h"

namespace {

// A row in the movie cache alone (the grid reads nothing else of the database).
TMovie_DtoPtr AddCachedRow(int id, const QString& name, const QString& imdbName, const QString& lastPlayed = {},
                           const QString& sound = {}) {
    // The cache stores this same shared pointer, so a test can change the row later through the
    // cache and the handler's next read of it sees the change.
    auto row = std::make_shared<TMovie_Dto>();
    row->Id = id;
    row->Name = name;
    row->ImdbName = imdbName;
    row->LastPlayed = lastPlayed;
    row->Soundformats = sound;
    MovieDtos.insert(id, row);
    return row;
}

// "Film 000 (2001)", "Film 001 (2001)", ... in list order.
QString FilmFile(int i) { return QString("Film.%1.2001.720p.mkv").arg(i, 3, 10, QChar('0')); }
// The name the list shows for FilmFile(i), so both must use the same number format. The padding to
// three digits makes text order equal number order: film 9 is "Film 009", which sorts before "Film
// 010".
QString FilmName(int i) { return QString("Film %1 (2001)").arg(i, 3, 10, QChar('0')); }

class MovieGrid : public MovieListTest {
protected:
    // `count` films, each with a cached row when `rows`.
    void StartFilms(int count, bool rows = false) {
        // Row ids start at 1 because 0 is the id of a movie without a row: film 0 gets id 1, film
        // 44 would get id 45.
        for (int i = 0; i < count; ++i) {
            tree->File("a", FilmFile(i));
            if (rows) AddCachedRow(i + 1, FilmName(i), FilmName(i));
        }
        // Start comes last so that the files and the cached rows are in place when the library is
        // read.
        Start({"a"});
    }
    // Translates the Windows key codes of the tables to Qt keys and sends them one by one through
    // SendKey, the same route the single key presses of the other tests take.
    void SendKeys(const std::vector<TKey>& keys) {
        for (TKey key : keys) SendKey(Qt::Key(VKToQtKey(key)));
    }
    // The y of slot 0's banner tells how far the grid is scrolled. In the walk table it is 20 at
    // rest, and -79 or -169 once the window has moved down.
    int Top() const { return grid->Tile(0)->Banner->y(); }
};

// --- Walking the grid --------------------------------------------------------

const std::vector<TKey> ToSlot11 = {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN};
// Parentheses make twelve copies of VK_RIGHT; braces would make a list of the two values. Twelve
// steps from position 0 reach position 12, which shows as window 6 plus slot 6.
const std::vector<TKey> ToWindow6Slot6(12, VK_RIGHT);

// In each row of the table Window + Slot = Item, and FirstEmpty is the smaller of 18 and Movies -
// Window. With 20 movies and window 6, slot 11 holds position 17 and the first empty slot is 20 -
// 6 = 14. Keep both sums true when adding a case.
struct WalkCase {
    const char* Name;
    int Movies;
    std::vector<TKey> Before;
    TKey Key;
    int Window;     // list position shown in slot 0 afterwards
    int Slot;       // highlighted slot
    int Item;       // list position of the highlighted movie
    int FirstEmpty; // first slot without picture (18: none)
    int Top;        // top of slot 0's banner
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages; without it the struct would appear as raw bytes.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.Name; }

// Movies without rows all share the row id 0: the moves must still tell them apart.
class MovieGridWalk : public MovieGrid, public ::testing::WithParamInterface<std::tuple<WalkCase, bool>> {};

// Runs each case from a freshly opened grid: the keys in Before bring the highlight into position,
// then Key is the one move under test. The checks cover the scroll window, the highlight, the tile
// contents and the handler's selection, since a move has to keep all of them in step.
TEST_P(MovieGridWalk, KeysMoveTheHighlightOverTheMovies) {
    const WalkCase& c = std::get<0>(GetParam());
    StartFilms(c.Movies, std::get<1>(GetParam()));
    OpenGrid();
    SendKeys(c.Before);
    SendKey(Qt::Key(VKToQtKey(c.Key)));
    EXPECT_EQ(Window(), c.Window);
    EXPECT_EQ(Slot(), c.Slot);
    EXPECT_EQ(Item(), c.Item);
    EXPECT_EQ(FirstEmptySlot(*grid), c.FirstEmpty);
    EXPECT_EQ(Top(), c.Top);
    EXPECT_EQ(VisibleBorders(*grid), 1);
    EXPECT_EQ(SelectedName(), FilmName(c.Item)) << "the selection follows the highlight";
    // Compares the movie pointers, not the ids, so two movies that share the row id 0 still count
    // as different.
    EXPECT_EQ(TileAt(Slot()).Movie, handler->movieSelected);
    // Index is the position in the list and not the slot number: with window 6, slot 11 has Index
    // 17.
    EXPECT_EQ(TileAt(Slot()).Index, c.Item);
}

// Combine pairs each of the twelve cases with false and true, which gives 24 tests. The windows
// are multiples of six, the length of a grid row. For example, Down on slot 11 of 20 movies goes
// from position 11 to 17; the window moves to 6, so the highlight is on slot 11 again.
INSTANTIATE_TEST_SUITE_P(
    Table, MovieGridWalk,
    ::testing::Combine(
        ::testing::Values(
            WalkCase{"OneMovie_Right", 1, {}, VK_RIGHT, 0, 0, 0, 1, 20},
            WalkCase{"OneMovie_Down", 1, {}, VK_DOWN, 0, 0, 0, 1, 20},
            WalkCase{"OneMovie_End", 1, {}, VK_END, 0, 0, 0, 1, 20},
            WalkCase{"Movies20_DownOnSlot11", 20, ToSlot11, VK_DOWN, 6, 11, 17, 14, -169},
            WalkCase{"Movies19_End", 19, {}, VK_END, 6, 12, 18, 13, -169},
            WalkCase{"Movies18_DownFromRowA", 18, {VK_RIGHT, VK_RIGHT}, VK_DOWN, 0, 17, 17, 18, 20},
            WalkCase{"Movies30_LeftOnSlot6ShowingPosition12", 30, ToWindow6Slot6, VK_LEFT, 0, 11, 11, 18, 20},
            WalkCase{"Movies30_RightOnSlot11", 30, std::vector<TKey>(11, VK_RIGHT), VK_RIGHT, 6, 6, 12, 18, -79},
            WalkCase{"Movies30_PageUpFromPosition14",
                     30,
                     [] {
                         // Built in a lambda because two more keys have to be appended to a shared
                         // constant inside an initializer. Twelve plus two steps give position 14,
                         // less than a full grid of 18 from the start, so PageUp ends on the first
                         // movie.
                         auto keys = ToWindow6Slot6;
                         keys.insert(keys.end(), {VK_RIGHT, VK_RIGHT});
                         return keys;
                     }(),
                     VK_PRIOR, 0, 0, 0, 18, 20},
            WalkCase{"Movies100_PageDown", 100, {}, VK_NEXT, 18, 6, 24, 18, -79},
            WalkCase{"Movies100_PageDownNearEnd", 100, {VK_NEXT, VK_NEXT, VK_NEXT, VK_NEXT}, VK_NEXT, 84, 15, 99, 16,
                     -169},
            WalkCase{"Movies100_EndThenHome", 100, {VK_END}, VK_HOME, 0, 0, 0, 18, 20}),
        ::testing::Bool()),
    [](const auto& info) {
        // Test names may hold just letters, digits and underscores and must be unique; the suffix
        // keeps the two runs of one case apart.
        return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "_WithRows" : "_WithoutRows");
    });

TEST_F(MovieGrid, EveryMovieIsReachedWithRightAndPageDown) {
    StartFilms(45);
    OpenGrid();
    // ASSERT ends the test at the first movie that is skipped, as each later comparison would fail
    // too.
    for (int i = 1; i < 45; ++i) {
        SendKey(Qt::Key_Right);
        ASSERT_EQ(SelectedName(), FilmName(i));
    }
    // One more Right on the last movie must stay there and not wrap round to the first.
    SendKey(Qt::Key_Right);
    EXPECT_EQ(SelectedName(), FilmName(44));
    SendKey(Qt::Key_Home);
    int pages = 0;
    // The limit of ten ends the loop if paging gets stuck before the last movie; the checks below
    // then fail instead of the test hanging.
    while (SelectedName() != FilmName(44) && pages < 10) {
        SendKey(Qt::Key_PageDown);
        ++pages;
    }
    EXPECT_EQ(SelectedName(), FilmName(44));
    EXPECT_LE(pages, 3);
}

TEST_F(MovieGrid, EmptyListChangesNothing) {
    Start({"a"});
    OpenGrid();
    // GetMovieCount returns the last valid position, not the number of movies: -1 for an empty
    // list, 0 for one movie. Loops over the list therefore run with <=.
    EXPECT_EQ(handler->GetMovieCount(), -1);
    EXPECT_EQ(FirstEmptySlot(*grid), 0);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home,
                        Qt::Key_End}) {
        SendKey(key);
        // Even without movies the highlight stays on slot 0 with its one border showing, and no
        // key may move or hide it.
        EXPECT_EQ(Slot(), 0);
        EXPECT_EQ(VisibleBorders(*grid), 1);
    }
    EXPECT_FALSE(handler->movieSelected);
}

// Filling the tiles from a window start: positions past the end clear their tiles.
TEST_F(MovieGrid, TilesPastTheEndAreCleared) {
    StartFilms(20);
    OpenGrid();
    // OpenGrid has filled all 18 tiles before this. A start at 10 leaves positions 10 to 19 for
    // slots 0 to 9, so slots 10 to 17 must drop the movies they held.
    handler->LoadMovieImages(10);
    for (int slot = 0; slot < 18; ++slot) {
        const TVisMovie& tile = TileAt(slot);
        if (slot < 10) {
            // ASSERT, because the next line dereferences the movie.
            ASSERT_TRUE(tile.Movie) << slot;
            EXPECT_EQ(tile.Movie->moviestr, FilmName(10 + slot));
            EXPECT_FALSE(grid->IsTileEmpty(slot));
        } else {
            EXPECT_FALSE(tile.Movie) << slot;
            EXPECT_TRUE(grid->IsTileEmpty(slot)) << slot;
            // isHidden tells whether the label itself is hidden, so it also works while the main
            // form is not on screen.
            EXPECT_TRUE(tile.Name->isHidden()) << slot;
            EXPECT_TRUE(tile.Name->text().isEmpty()) << slot;
        }
    }
    // A start beyond the last position, 19, is allowed and clears every tile.
    handler->LoadMovieImages(25);
    EXPECT_EQ(FirstEmptySlot(*grid), 0);
    for (int slot = 0; slot < 18; ++slot) EXPECT_FALSE(TileAt(slot).Movie) << slot;
}

// --- Tiles -------------------------------------------------------------------

class MovieGridTiles : public MovieDatabaseTest {};

// With "moviespath" set, the grid shows the posters of movies that have one,
// else the placeholder with the movie's name in the highlight colour.
TEST_P(MovieGridTiles, PostersOrPlaceholdersWithTheirNames) {
    // The four files cover the ways a tile gets its content: Alien and Brazil have a row and a
    // poster, Casino has a row without a poster, and Dune has neither.
    for (const char* file : {"Alien.1979.720p.mkv", "Brazil.1985.1080p.mkv", "Casino.1995.720p.mkv", "Dune.1984.720p.mkv"}) {
        tree->File("a", file);
    }
    db->Run({MovieRowSql(1, "Alien (1979)", "Alien (1979)"), MovieRowSql(2, "Brazil (1985)", "Brazil (1985)"),
             MovieRowSql(3, "Casino (1995)", "Casino (1995) Extended")});
    // The poster is named after the row id, so "1" belongs to Alien and "2" to Brazil.
    WritePoster("1", Qt::red);
    WritePoster("2", Qt::blue);
    Start({"a"});
    frm_main->show();
    OpenGrid();
    // The expected placeholder is scaled here to 282 by 393 so that the same pixel can be compared
    // with the one in the tile.
    const QImage placeholder =
        ResourceImage("DEFAULT_SERIE").scaled(282, 393, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Samples one point in the horizontal middle of the picture: 282 / 2 = 141.
    const auto pixel = [&](int slot) { return TileAt(slot).Banner->pixmap().toImage().pixelColor(141, 60); };
    EXPECT_TRUE(NearColor(pixel(0), Qt::red));
    EXPECT_TRUE(NearColor(pixel(1), Qt::blue));
    EXPECT_TRUE(TileAt(0).Name->isHidden()) << "a poster needs no name";
    EXPECT_TRUE(TileAt(1).Name->isHidden());
    for (int slot : {2, 3}) {
        EXPECT_TRUE(NearColor(pixel(slot), placeholder.pixelColor(141, 60))) << slot;
        EXPECT_FALSE(TileAt(slot).Name->isHidden()) << slot;
        EXPECT_EQ(FontColorOf(TileAt(slot).Name), ToQColor(HighlightColor)) << slot;
    }
    // The label takes the row's title, while the selection further down still reports the movie's
    // own name, "Casino (1995)".
    EXPECT_EQ(TileAt(2).Name->text(), "Casino (1995) Extended") << "the row's title";
    EXPECT_EQ(TileAt(3).Name->text(), "Dune (1984)") << "no row: the movie's name";
    for (int slot = 4; slot < 18; ++slot) {
        EXPECT_TRUE(grid->IsTileEmpty(slot)) << slot;
        EXPECT_TRUE(TileAt(slot).Name->isHidden()) << slot;
    }
    // The name shows over its tile.
    const QImage shot = frm_main->grab().toImage();
    // The geometry is used directly as coordinates in the picture of the form, which holds as long
    // as the label is placed in the form's own coordinates.
    const QRect label = TileAt(3).Name->geometry();
    bool textDrawn = false;
    // Looks at every second pixel in both directions and stops at the first one in the highlight
    // colour. One hit proves that text was painted and is not covered by the banner.
    for (int y = label.top(); y < label.bottom() && !textDrawn; y += 2) {
        for (int x = label.left(); x < label.right() && !textDrawn; x += 2) {
            textDrawn = NearColor(shot.pixelColor(x, y), ToQColor(HighlightColor));
        }
    }
    EXPECT_TRUE(textDrawn);

    // Walking with keys: arrows, End and Home.
    SendKey(Qt::Key_Right);
    EXPECT_EQ(SelectedName(), "Brazil (1985)");
    SendKey(Qt::Key_End);
    EXPECT_EQ(SelectedName(), "Dune (1984)");
    SendKey(Qt::Key_Left);
    EXPECT_EQ(SelectedName(), "Casino (1995)");
    SendKey(Qt::Key_Home);
    EXPECT_EQ(SelectedName(), "Alien (1979)");

    // Names take the theme's colour when the grid opens again.
    SetThemeColors(true);
    // The tiles are removed first so that OpenGrid has to make them again. HighlightColor is read
    // after the theme change, so the check below expects the new colour.
    grid->RemoveVisItems();
    OpenGrid();
    EXPECT_EQ(FontColorOf(TileAt(3).Name), ToQColor(HighlightColor));
    EXPECT_TRUE(NearColor(TileAt(0).Banner->pixmap().toImage().pixelColor(141, 60), Qt::red)) << "posters kept";
    // The theme colours are shared by the whole program and must be put back for the tests that
    // follow. The checks above are EXPECTs, so a failing one does not skip this line.
    SetThemeColors(false);
}

INSTANTIATE_DATABASE_TEST(MovieGridTiles);

// --- Enter -------------------------------------------------------------------

class MovieGridEnter : public MovieGrid {
protected:
    // The links and screen hooks are in place before a test sends its first key. The hooks record
    // the tile they are given instead of opening a real screen, so the tests can check both the
    // tile and the number of calls.
    void SetUp() override {
        MovieGrid::SetUp();
        StartFilms(20);
        // The layouts hand a movie entry's Enter on to LoadTvOrMovie.
        frm_main->EnterLinks.ClassicEnterFolder = [](bool alternate) { frm_main->LoadTvOrMovie(alternate); };
        frm_main->EnterLinks.ModernEnterFolder = [](bool alternate) { frm_main->LoadTvOrMovie(alternate); };
        handler->Screens.ShowMoviePopup = [this](const TVisMoviePtr& tile) { popups.push_back(tile); };
        handler->Screens.ShowMoviePage = [this](const TVisMoviePtr& tile) {
            pages.push_back(tile);
            // Copied at the moment of the call, because a later change of SearchMode would not
            // show what the page was opened with.
            modeWhenShown = handler->SearchMode;
        };
        OpenGrid();
    }
    std::vector<TVisMoviePtr> popups;
    std::vector<TVisMoviePtr> pages;
    TMovieSearchMode modeWhenShown = TMovieSearchMode::All;
};

TEST_F(MovieGridEnter, ClassicOpensThePopUpBesideTheTile) {
    SendKey(Qt::Key_Right);
    SendKey(Qt::Key_Return);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->Movie->moviestr, FilmName(1));
    // The same banner pointer shows that the pop-up was given the live tile and that the grid was
    // not made anew.
    EXPECT_EQ(popups[0]->Banner, TileAt(1).Banner) << "the tiles stay on screen";
    EXPECT_TRUE(handler->visible) << "the movie screen has the keys while the pop-up shows";
    // Visible says whether the grid takes the keys, not whether its tiles can be seen: here it is
    // false while the tiles remain.
    EXPECT_FALSE(grid->Visible);
    EXPECT_TRUE(pages.empty());
}

TEST_F(MovieGridEnter, ModernTakesTheTilesDownAndOpensTheMoviePage) {
    LayoutKind = TKorluLayout::Modern;
    SendKey(Qt::Key_Right);
    SendKey(Qt::Key_Right);
    // Keys that arrive while the tiles are taken down reach neither the movie
    // keys nor freed tiles.
    QCoreApplication::postEvent(frm_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier));
    // postEvent queues the event and takes ownership of it, so nothing is deleted here. Both
    // events are waiting when the Enter below is handled, and reach the form if events are
    // processed during that time.
    QCoreApplication::postEvent(frm_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    SendKey(Qt::Key_Return, Qt::ControlModifier);
    // A second page would mean that the queued Enter had got through as well.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->Movie->moviestr, FilmName(2));
    EXPECT_EQ(modeWhenShown, TMovieSearchMode::All);
    // The queued Ctrl+M would have moved the mode on to Unplayed if the movie keys had received
    // it.
    EXPECT_EQ(handler->SearchMode, TMovieSearchMode::All);
    EXPECT_FALSE(handler->visible);
    EXPECT_FALSE(grid->Visible);
    EXPECT_TRUE(GridTileImages() == 0);
    EXPECT_TRUE(popups.empty());
}

TEST_F(MovieGridEnter, NothingToOpenLeavesTheKeysWithTheGrid) {
    // The list is emptied behind the grid's back, so the next line reloads the tiles, now with a
    // count of -1, before Enter is sent.
    handler->movieList.clear();
    grid->LoadItemBanners(TNavigation::First, handler->GetMovieCount());
    SendKey(Qt::Key_Return);
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(pages.empty());
    EXPECT_FALSE(handler->visible);
    EXPECT_TRUE(grid->Visible);
}

TEST_F(MovieGridEnter, WithoutAMovieScreenTheGridKeepsTheKeys) {
    for (TKorluLayout layout : {TKorluLayout::Classic, TKorluLayout::Modern}) {
        LayoutKind = layout;
        // Clears the hooks that SetUp installed, so that Enter has no pop-up and no page to hand
        // the keys to.
        handler->Screens = {};
        SendKey(Qt::Key_Right);
        SendKey(Qt::Key_Return);
        EXPECT_FALSE(handler->visible);
        EXPECT_TRUE(grid->Visible);
        // The Modern layout takes the tiles down before it opens a page; without a page to open
        // they must remain.
        EXPECT_FALSE(grid->IsTileEmpty(0)) << "the tiles stay";
    }
    // One Right for each layout makes position 2. Had the first Enter taken the keys from the
    // grid, the second Right would not have counted.
    EXPECT_EQ(SelectedName(), FilmName(2)) << "the grid took the keys in between";
}

// --- Ctrl+U ------------------------------------------------------------------

TEST_F(MovieGrid, CtrlUShowsTheTitleAndReloadsRowAndPoster) {
    const QString longTitle = QString("A Very Long Movie Title That Goes On And On (%1)").arg(2001);
    // The title is 50 characters long, so ten x are added to make exactly 60, long enough for the
    // progress label to cut it.
    const QString title60 = longTitle + QString(60 - longTitle.size(), 'x');
    ASSERT_EQ(title60.size(), 60);
    tree->File("a", "Alien.1979.720p.mkv");
    tree->File("a", "Long.2001.720p.mkv");
    AddCachedRow(4, "Long (2001)", title60);
    // TMDB knows nothing here: the refresh leaves the row as the cache holds it.
    FakeWebServer tmdb;
    // Written before Start so that both services already point to the local fake server and the
    // test does not depend on the network.
    home.WriteServices({{"tmdb_api", tmdb.BaseUrl()}, {"tmdb_images", tmdb.BaseUrl()}});
    Start({"a"});
    // The refresh reports through this global progress form, so it must exist before Ctrl+U is
    // sent.
    prog = new Tprog();
    OpenGrid();
    SendKey(Qt::Key_Right);
    ASSERT_EQ(SelectedName(), "Long (2001)");
    // What the refresh would have stored: a new title and a poster.
    MovieDtos.value(4)->ImdbName = "Long (2001)";
    // Named after row id 4, the row of the highlighted movie.
    WritePoster("4", Qt::green);
    SendKey(Qt::Key_U, Qt::ControlModifier);
    // The label shows the title from before the reload, cut to 47 characters plus two dots,
    // although the row in the cache already holds the new one.
    EXPECT_EQ(prog->lbl_show->text(), title60.left(47) + "..");
    EXPECT_TRUE(prog->isHidden());
    EXPECT_EQ(prog->Label1->text(), "Updating Media!");
    // The movie in the list has to take over the title from the row; the row alone would not prove
    // that it was reloaded.
    EXPECT_EQ(Movie("Long (2001)")->imdbName, "Long (2001)");
    EXPECT_TRUE(NearColor(TileAt(1).Banner->pixmap().toImage().pixelColor(141, 60), Qt::green));
    EXPECT_EQ(Slot(), 1);
    // The form is a global pointer, so it is deleted and set to null to keep later tests from
    // using a dead object.
    delete prog;
    prog = nullptr;
}

// --- Search ------------------------------------------------------------------

// Movies for the search modes: list name, file, row's last-played and sound.
class MovieSearch : public MovieGrid {
protected:
    // Each film is chosen to pass or fail certain modes. The two Delta files form one list entry
    // with two formats, so it counts as UHD, and its last-played "1" counts as played. Echo's
    // sound is in lower case and matches neither DTS-X nor Atmos.
    void StartLibrary() {
        struct Film {
            const char* File;
            int Id;
            const char* LastPlayed;
            const char* Sound;
        };
        const Film films[] = {{"Alpha.2001.1080p.mkv", 1, "02-03-2024", "DTS:X"},
                              {"Bravo.2002.2160p.mkv", 2, "", "Dolby Atmos"},
                              {"Charlie.2003.720p.mkv", 0, "", ""},
                              {"Delta.2004.2160p.mkv", 3, "1", "DTS-HD MA"},
                              {"Delta.2004.1080p.mkv", 0, "", ""},
                              {"Echo.2005.1080p.mkv", 4, "05-06-2024", "dts:x atmos"}};
        for (const Film& film : films) {
            tree->File("a", film.File);
            // The row's name goes through CleanMovieName so that it equals the name of the list
            // entry and the two are matched. Films with Id 0 stay without a row.
            if (film.Id) AddCachedRow(film.Id, CleanMovieName(film.File, true), film.File, film.LastPlayed, film.Sound);
        }
        Start({"a"});
        grid->SearchPanel.SetModeCaption = [this](const QString& caption) { modeCaptions << caption; };
    }
    // Reads through MovieAt, so the names follow the active search mode and not the full list.
    // With no results the count is -1 and the loop does not run.
    QStringList Results() const {
        QStringList names;
        for (int i = 0; i <= handler->GetMovieCount(); ++i) names << handler->MovieAt(i)->moviestr;
        return names;
    }
    QStringList modeCaptions;
};

TEST_F(MovieSearch, CtrlMCyclesTheModesBackToAll) {
    StartLibrary();
    OpenGrid();
    SendKey(Qt::Key_Right);
    SendKey(Qt::Key_Right);
    SendKey(Qt::Key_Right);
    // The movie screen owns the keys (as while the Classic pop-up shows).
    handler->visible = true;
    struct Step {
        TMovieSearchMode Mode;
        const char* Caption;
        QStringList Results;
        int Slot;  // the highlight after the grid is made anew
    };
    // The order of the entries is the order of the cycle, since each pass of the loop sends one
    // Ctrl+M and goes on from the mode before it.
    const std::vector<Step> steps{
        {TMovieSearchMode::Unplayed, "Unplayed Only", {"Bravo (2002)", "Charlie (2003)"}, 1},
        {TMovieSearchMode::UHD, "4k UHD", {"Bravo (2002)", "Delta (2004)"}, 1},
        {TMovieSearchMode::SDTSX, "DTS-X", {"Alpha (2001)"}, 0},
        {TMovieSearchMode::SAtmos, "Atmos", {"Bravo (2002)"}, 0},
        {TMovieSearchMode::All, "All Movies",
         {"Alpha (2001)", "Bravo (2002)", "Charlie (2003)", "Delta (2004)", "Echo (2005)"}, 0}};
    for (const Step& step : steps) {
        SendKey(Qt::Key_M, Qt::ControlModifier);
        EXPECT_EQ(handler->SearchMode, step.Mode);
        EXPECT_EQ(modeCaptions.last(), step.Caption);
        EXPECT_EQ(Results(), step.Results) << step.Caption;
        EXPECT_EQ(Window(), 0) << step.Caption;
        // The tiles must have been filled again from the filtered list, not just the list changed.
        EXPECT_EQ(handler->MovieAt(0)->moviestr, TileAt(0).Movie->moviestr) << step.Caption;
        EXPECT_EQ(VisibleBorders(*grid), 1) << step.Caption;
    }
    EXPECT_FALSE(handler->SearchActive());
    // One caption for each of the five steps, the return to All included.
    EXPECT_EQ(modeCaptions.size(), 5);
    EXPECT_TRUE(frm_main->LoadGif->isHidden());
}

TEST_F(MovieSearch, ModeChangeKeepsTheHighlightedSlotWhereItCan) {
    StartLibrary();
    OpenGrid();
    SendKey(Qt::Key_Right);
    // Without this the grid would still have the keys, and Ctrl+M would not reach the movie screen
    // that changes the mode.
    handler->visible = true;
    SendKey(Qt::Key_M, Qt::ControlModifier);  // Unplayed: Bravo, Charlie
    EXPECT_EQ(Slot(), 1);
    EXPECT_EQ(SelectedName(), "Charlie (2003)");
    // Sets the mode without filtering, so the next Ctrl+M goes straight from UHD to DTS-X. The
    // highlight is still on slot 1, but the one result leaves just slot 0.
    handler->SearchMode = TMovieSearchMode::UHD;
    SendKey(Qt::Key_M, Qt::ControlModifier);  // DTS-X: Alpha only
    EXPECT_EQ(Slot(), 0) << "fewer results than the slot: the last tile with a picture";
    EXPECT_EQ(SelectedName(), "Alpha (2001)");
    EXPECT_EQ(VisibleBorders(*grid), 1);
}

TEST_F(MovieSearch, ASwitchAskedForDuringTheModePassIsDropped) {
    StartLibrary();
    OpenGrid();
    handler->visible = true;
    // Queued first, so that it is already waiting when the direct key press below starts the mode
    // change.
    QCoreApplication::postEvent(frm_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier));
    SendKey(Qt::Key_M, Qt::ControlModifier);
    // Delivers whatever is still queued, so a second switch cannot slip in after the checks. If it
    // had counted, the mode would be UHD and there would be two captions.
    QCoreApplication::processEvents();
    EXPECT_EQ(handler->SearchMode, TMovieSearchMode::Unplayed);
    EXPECT_EQ(Results(), (QStringList{"Bravo (2002)", "Charlie (2003)"}));
    EXPECT_EQ(modeCaptions, QStringList{"Unplayed Only"});
}

struct TextCase {
    const char* Name;
    const char* Query;
    QStringList Results;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Name; }
class MovieTextSearch : public MovieGrid, public ::testing::WithParamInterface<TextCase> {};

TEST_P(MovieTextSearch, PrefixMatchesFirstThenTheOthers) {
    for (const char* file : {"Alien.1979.720p.mkv", "Aliens.1986.720p.mkv", "the.alien.saga.2001.720p.mkv",
                             "Scalien.2000.720p.mkv", "2001.A.Space.Odyssey.1968.720p.mkv"}) {
        tree->File("a", file);
    }
    Start({"a"});
    OpenGrid();
    // Starts with an old result, position 4, which is "Scalien (2000)". A real query must replace
    // it, "zz" must empty it, and the lone "<" must leave it alone.
    MovieSearchResults = {4};
    handler->SearchQuery = GetParam().Query;
    SearchMovie(GetParam().Query);
    QStringList names;
    // The results are positions in movieList, not row ids, so they are valid only as long as the
    // list is not rebuilt.
    for (int position : MovieSearchResults) names << handler->movieList[position]->moviestr;
    EXPECT_EQ(names, GetParam().Results);
    // During a search the count refers to the results, again as the last position: four results
    // give 3, none gives -1.
    EXPECT_EQ(handler->GetMovieCount(), GetParam().Results.size() - 1);
    // With no results there is no first name to compare, and a lone symbol starts no search, so
    // the tiles are not checked for it.
    if (!names.isEmpty() && QString(GetParam().Query) != "<") {
        EXPECT_EQ(TileAt(0).Movie->moviestr, names.first()) << "the grid shows the results";
    }
}

// "al" gives the names that start with it, then those that contain it, such as Scalien. A single
// letter skips the second step, so "a" does not find Scalien. "#" stands for names that begin with
// a digit.
INSTANTIATE_TEST_SUITE_P(
    Table, MovieTextSearch,
    ::testing::Values(
        TextCase{"TwoLetters", "al", {"Alien (1979)", "Aliens (1986)", "The alien saga (2001)", "Scalien (2000)"}},
        TextCase{"OneLetterOnlyPrefixes", "a", {"Alien (1979)", "Aliens (1986)"}},
        TextCase{"CaseIgnored", "ALIENS", {"Aliens (1986)"}},
        TextCase{"TheFoundBySecondPass", "the", {"The alien saga (2001)"}},
        TextCase{"Digits", "#", {"2001 A Space Odyssey (1968)"}},
        TextCase{"TrailingSymbolDropped", "aliex<", {"Alien (1979)", "Aliens (1986)", "The alien saga (2001)", "Scalien (2000)"}},
        TextCase{"LoneSymbolChangesNothing", "<", {"Scalien (2000)"}},
        TextCase{"Nothing", "zz", {}}),
    CaseName());

struct ModeCase {
    const char* Name;
    TMovieSearchMode Mode;
    const char* LastPlayed;
    const char* Format;
    const char* Sound;
    bool Passes;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.Name; }
// Needs no library or grid: the filter is a plain function of one movie and a mode.
class MovieModeFilter : public ::testing::TestWithParam<ModeCase> {};

TEST_P(MovieModeFilter, WhatEachModeLets) {
    const ModeCase& c = GetParam();
    TMovie movie;
    movie.lastplayed = c.LastPlayed;
    // The format is the key and the file name the value, so one movie can hold several formats.
    movie.formats.insert(c.Format, "file.mkv");
    movie.sound = c.Sound;
    EXPECT_EQ(MoviePassesSearchMode(movie, c.Mode), c.Passes);
}

// The sound modes compare with case, so "dts:x" and "atmos" fail, and DTS-X needs the "DTS:X"
// mark, not just any DTS. For Unplayed, "Never" passes but "Unknown" does not.
INSTANTIATE_TEST_SUITE_P(
    Table, MovieModeFilter,
    ::testing::Values(ModeCase{"All", TMovieSearchMode::All, "01-01-2020", "720p", "", true},
                      ModeCase{"UnplayedNever", TMovieSearchMode::Unplayed, "Never", "720p", "", true},
                      ModeCase{"UnplayedUnknown", TMovieSearchMode::Unplayed, "Unknown", "720p", "", false},
                      ModeCase{"Uhd", TMovieSearchMode::UHD, "Never", "2160p", "", true},
                      ModeCase{"UhdNot1080", TMovieSearchMode::UHD, "Never", "1080p", "", false},
                      ModeCase{"DtsX", TMovieSearchMode::SDTSX, "Never", "720p", "DTS:X 7.1", true},
                      ModeCase{"DtsWithoutX", TMovieSearchMode::SDTSX, "Never", "720p", "DTS-HD MA", false},
                      ModeCase{"DtsXLowerCase", TMovieSearchMode::SDTSX, "Never", "720p", "dts:x", false},
                      ModeCase{"Atmos", TMovieSearchMode::SAtmos, "Never", "720p", "TrueHD Atmos", true},
                      ModeCase{"AtmosLowerCase", TMovieSearchMode::SAtmos, "Never", "720p", "atmos", false}),
    CaseName());

// These are the same texts the search panel receives as captions when Ctrl+M changes the mode.
TEST(MovieSearchModes, DisplayNames) {
    EXPECT_EQ(TMovieHandler::GetSearchModeName(TMovieSearchMode::All), "All Movies");
    EXPECT_EQ(TMovieHandler::GetSearchModeName(TMovieSearchMode::Unplayed), "Unplayed Only");
    EXPECT_EQ(TMovieHandler::GetSearchModeName(TMovieSearchMode::UHD), "4k UHD");
    EXPECT_EQ(TMovieHandler::GetSearchModeName(TMovieSearchMode::SDTSX), "DTS-X");
    EXPECT_EQ(TMovieHandler::GetSearchModeName(TMovieSearchMode::SAtmos), "Atmos");
}

TEST_F(MovieGrid, SearchPanelTakesTheMovieKeysWhileItShows) {
    StartFilms(3);
    std::vector<TKey> panelKeys;
    grid->SearchPanel.Visible = [] { return true; };
    // The hook refers to the local panelKeys, so it must not be called once the test body has
    // ended.
    grid->SearchPanel.SortKeyDown = [&](TKey key, TShiftState) { panelKeys.push_back(key); };
    // The movie screen is made active too, so the test shows that the panel comes before it.
    handler->visible = true;
    SendKey(Qt::Key_M, Qt::ControlModifier);
    // The panel gets the plain key code; the Ctrl state is passed apart from it, in the second
    // argument.
    EXPECT_EQ(panelKeys, std::vector<TKey>{'M'});
    EXPECT_EQ(handler->SearchMode, TMovieSearchMode::All);
}

}  // namespace
