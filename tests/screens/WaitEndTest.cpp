// What the refresh of one grid title draws once its wait ends. The refresh
// waits for TMDB while keys run: the user may go home, or open a title,
// before TMDB answers. The refreshed tiles go back only to a grid that still
// shows them, never over the screen the user went to.
//
// The real program over a folder tree, a fake TMDB that holds every request
// until the test lets it answer, and real key events.
#include "library/MoviesUpdate.h"
#include "screens/MovieLayout.h"
#include "tests/FakeTmdb.h"
#include "tests/GridFixtures.h"
#include "tests/ModernFixtures.h"

#include <QTimer>

using namespace modern;

namespace {

struct WaitCase {
    const char* Name;
    TKorluLayout Layout;
    TNavigationMode Mode;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.Name; }

class WaitEnd : public ::testing::Test, public ModernProgram {
protected:
    void SetUp() override {
        tree = std::make_unique<ClassicTree>(home.Path() + "media");
        // Titles without pictures: their tiles show their names.
        for (const char* file : {"Alien.1979.720p.mkv", "Blade.Runner.1982.1080p.mkv", "Zzdrip.Movie.2017.1080p.mkv"}) {
            tree->File(QString("Films/") + file);
        }
        for (const char* serie : {"Andor", "Severance"}) {
            tree->File(QString("TV/%1/%1.S01E01.mkv").arg(serie));
        }
        TFakeMovie alien{.Id = 348, .Title = "Alien", .ReleaseDate = "1979-05-25", .Imdb = "tt0078748"};
        tmdb.Add(alien);
        TFakeSerie andor;
        andor.Id = 83867;
        andor.Episodes.insert("1/1", "Kassa");
        tmdb.Add("Andor", andor);
        tmdb.WriteServices(home);
    }
    void TearDown() override {
        tmdb.server.Release();
        StopProgram();
    }
    void Start(TKorluLayout layout) {
        home.WriteSettings({{"layout", layout == TKorluLayout::Modern ? "modern" : "classic"},
                            {"mediaFolders", tree->Root + ";"},
                            {"moviespath", tree->Path("Films") + ";"},
                            {"seriespath", tree->Path("TV") + ";"}});
        StartProgram();
    }
    static QString Entry(TKorluLayout layout, TNavigationMode mode) {
        if (mode == TNavigationMode::Movies) return "Movies";
        return layout == TKorluLayout::Modern ? "TV Shows" : "Series";
    }
    // Enter on the layout's entry of the grid.
    void OpenGrid(TKorluLayout layout, TNavigationMode mode) {
        if (layout == TKorluLayout::Modern) {
            SelectMenu(Entry(layout, mode));
        } else {
            SelectHome(Entry(layout, mode));
        }
        Key(Qt::Key_Return);
        ASSERT_TRUE(NavigationHandlerInst->Visible);
        ASSERT_EQ(NavigationHandlerInst->NavigationMode, mode);
    }
    static TNavigationItemListPtr Tiles(TNavigationMode mode) {
        return mode == TNavigationMode::Movies ? MovieHandlerInst->VisMovies : SerieHandlerInst->VisSeries;
    }
    // The captions of a tile list that show on the main window.
    static QStringList ShownCaptions(const TNavigationItemListPtr& tiles) {
        QStringList captions;
        for (const TNavigationItemPtr& tile : *tiles) {
            if (tile->Name && !tile->Name->isHidden()) captions << tile->Name->text();
        }
        return captions;
    }
    // Ctrl+U on the highlighted tile; a series refreshes on "No" (banner and
    // episodes). Returns once the refresh has ended.
    void RefreshHighlightedTitle(TNavigationMode mode) {
        Key(Qt::Key_U, Qt::ControlModifier);
        if (mode == TNavigationMode::Series) {
            ASSERT_FALSE(frm_confirm->isHidden());
            Key(Qt::Key_Right);
            Key(Qt::Key_Return);
        }
    }
    // Runs `keys` once TMDB has a request waiting, then lets TMDB answer.
    void DuringTheWait(std::function<void()> keys) {
        tmdb.server.Hold("/3/");
        QObject::connect(&watch_, &QTimer::timeout, &watch_, [this, keys] {
            if (tmdb.server.Held() == 0) return;
            watch_.stop();
            keys();
            keysRan = true;
            tmdb.server.Release();
        });
        watch_.start(10);
    }

    TempAppFolder home;
    FakeTmdb tmdb;
    std::unique_ptr<ClassicTree> tree;
    bool keysRan = false;

private:
    QTimer watch_;
};

// H during the wait: the home screen stays as H built it.
class HomeDuringTheWait : public WaitEnd, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(HomeDuringTheWait, TheRefreshedTilesStayOffTheHomeScreen) {
    const WaitCase& c = GetParam();
    Start(c.Layout);
    const QStringList homeBefore = c.Layout == TKorluLayout::Modern ? Menu() : Home();
    OpenGrid(c.Layout, c.Mode);
    ASSERT_FALSE(ShownCaptions(Tiles(c.Mode)).isEmpty()) << "titles without pictures show their names";
    QStringList captionsDuringTheWait;
    DuringTheWait([&] {
        Key(Qt::Key_H);
        captionsDuringTheWait = ShownCaptions(Tiles(c.Mode));
    });
    RefreshHighlightedTitle(c.Mode);
    ASSERT_TRUE(keysRan) << "TMDB was asked";
    EXPECT_FALSE(RefreshRunning());
    EXPECT_TRUE(prog->isHidden());
    EXPECT_TRUE(captionsDuringTheWait.isEmpty());

    EXPECT_EQ(ShownCaptions(Tiles(c.Mode)), QStringList()) << "no tile caption over the home screen";
    EXPECT_EQ(GridTileImages(), 0);
    EXPECT_FALSE(NavigationHandlerInst->Visible);
    // The "Updating!" box has closed: the main window takes the keys again.
    frm_main->activateWindow();
    QApplication::processEvents();
    if (c.Layout == TKorluLayout::Modern) {
        EXPECT_FALSE(fr_layoutModern->isHidden());
        EXPECT_EQ(Menu(), homeBefore);
        EXPECT_EQ(Selected(), Entry(c.Layout, c.Mode));
        Key(Qt::Key_Up);
    } else {
        EXPECT_FALSE(fr_layoutClassic->isHidden());
        EXPECT_EQ(Home(), homeBefore);
        EXPECT_EQ(Current(homeList()), Entry(c.Layout, c.Mode));
        EXPECT_EQ(frm_main->focusWidget(), homeList());
        Key(Qt::Key_Left);
    }
    EXPECT_EQ(ShownCaptions(Tiles(c.Mode)), QStringList()) << "after a further key";
    EXPECT_EQ(GridTileImages(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HomeDuringTheWait,
    ::testing::Values(WaitCase{"ClassicMovie", TKorluLayout::Classic, TNavigationMode::Movies},
                      WaitCase{"ClassicSeries", TKorluLayout::Classic, TNavigationMode::Series},
                      WaitCase{"ModernMovie", TKorluLayout::Modern, TNavigationMode::Movies},
                      WaitCase{"ModernSeries", TKorluLayout::Modern, TNavigationMode::Series}),
    CaseName());

// The grid still shown when TMDB answers shows the refreshed title.
TEST_F(WaitEnd, AGridStillShownShowsTheRefreshedTitle) {
    Start(TKorluLayout::Classic);
    OpenGrid(TKorluLayout::Classic, TNavigationMode::Movies);
    DuringTheWait([] {});
    RefreshHighlightedTitle(TNavigationMode::Movies);
    ASSERT_TRUE(keysRan);
    EXPECT_TRUE(NavigationHandlerInst->Visible);
    const auto tile = std::dynamic_pointer_cast<TVisMovie>(NavigationHandlerInst->Tile(0));
    ASSERT_TRUE(tile && tile->Movie);
    EXPECT_GT(tile->Movie->DBId, 0) << "the tile's movie has the row the refresh made";
    EXPECT_EQ(ShownCaptions(Tiles(TNavigationMode::Movies)),
              (QStringList{"Alien (1979)", "Blade Runner (1982)", "Zzdrip Movie (2017)"}));
}

// A movie opened during the wait (the Modern movie page): the page shows
// alone; the grid's captions stay off it.
TEST_F(WaitEnd, AMovieOpenedDuringTheWaitKeepsItsPageClear) {
    Start(TKorluLayout::Modern);
    OpenGrid(TKorluLayout::Modern, TNavigationMode::Movies);
    DuringTheWait([this] {
        Key(Qt::Key_Right);
        Key(Qt::Key_Return);
    });
    RefreshHighlightedTitle(TNavigationMode::Movies);
    ASSERT_TRUE(keysRan);
    EXPECT_FALSE(fr_movieLayout->isHidden());
    ASSERT_TRUE(PageMovie);
    EXPECT_EQ(PageMovie->moviestr, "Blade Runner (1982)");
    EXPECT_EQ(ShownCaptions(Tiles(TNavigationMode::Movies)), QStringList());
    EXPECT_EQ(GridTileImages(), 0);
}

// A series entered during its own refresh keeps the seasons view the user
// opened, and the folder Enter plays from.
TEST_F(WaitEnd, ASeriesEnteredDuringItsRefreshKeepsItsView) {
    tree->Folder("TV/Andor/Season 01");
    Start(TKorluLayout::Classic);
    OpenGrid(TKorluLayout::Classic, TNavigationMode::Series);
    TSerieHandler* handler = SerieHandlerInst;
    const TSeriePtr andor = handler->serieSelected;
    ASSERT_TRUE(andor);
    ASSERT_EQ(andor->Folder, "Andor");
    QString playFolder;
    DuringTheWait([&] {
        Key(Qt::Key_Return);
        playFolder = PlayFolder;
    });
    RefreshHighlightedTitle(TNavigationMode::Series);
    ASSERT_TRUE(keysRan);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    EXPECT_EQ(playFolder, tree->Path("TV/Andor"));
    EXPECT_EQ(PlayFolder, playFolder);
    EXPECT_FALSE(andor->Seasons.empty()) << "the view keeps the seasons it shows";
    EXPECT_EQ(ShownCaptions(Tiles(TNavigationMode::Series)), QStringList());
    EXPECT_EQ(GridTileImages(), 0);
}

// A season refreshed in the seasons view, left for the grid and then for
// home during the wait: no season caption comes back over the home list.
TEST_F(WaitEnd, ASeasonRefreshLeftForHomeDrawsNoSeasonOverIt) {
    tree->File("TV/Andor/Season 01/Andor.S01E02.mkv");
    Start(TKorluLayout::Classic);
    OpenGrid(TKorluLayout::Classic, TNavigationMode::Series);
    const TSeriePtr andor = SerieHandlerInst->serieSelected;
    ASSERT_TRUE(andor);
    RefreshHighlightedTitle(TNavigationMode::Series);  // the series finds its TMDB id
    ASSERT_GT(andor->Id, 0);
    Key(Qt::Key_Return);
    ASSERT_EQ(SerieHandlerInst->DisplayMode, TDisplayMode::Seasons);
    ASSERT_FALSE(andor->Seasons.empty());
    const auto seasonCaptions = [&] {
        QStringList shown;
        for (const TSeasonPtr& season : andor->Seasons) {
            if (season->SeasonLabel && !season->SeasonLabel->isHidden()) shown << season->SeasonLabel->text();
        }
        return shown;
    };
    ASSERT_EQ(seasonCaptions(), QStringList{"Season 01"}) << "a season without picture shows its name";
    DuringTheWait([this] {
        Key(Qt::Key_Left);
        Key(Qt::Key_H);
    });
    Key(Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(keysRan);
    EXPECT_FALSE(RefreshRunning());
    EXPECT_EQ(seasonCaptions(), QStringList());
    EXPECT_EQ(ShownCaptions(Tiles(TNavigationMode::Series)), QStringList());
    EXPECT_FALSE(fr_layoutClassic->isHidden());
    EXPECT_EQ(Current(homeList()), "Series");
}

}  // namespace
