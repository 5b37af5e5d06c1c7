// The series screens driven by key codes through the real key dispatcher:
// grid tiles, the seasons view in its two layouts, the episode view and the
// player started on an episode.
#include "screens/Debug.h"
#include "screens/Progress.h"
#include "screens/SplashScreen.h"
#include "core/Dates.h"
#include "core/Logging.h"
#include "tests/SeriesFixtures.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Reduces a series list to its folder names in list order, so that one QStringList comparison
// checks both content and sorting. Each entry must be non-null, as it is dereferenced without a
// test.
QStringList Folders(const TSerieList& series) {
    QStringList names;
    for (const auto& serie : series) names << serie->Folder;
    return names;
}

// --- Grid tiles ----------------------------------------------------------------------

class SerieTiles : public SeriesScreenTest {
protected:
    // The cast yields null when the slot holds another kind of item, and the callers dereference
    // the result at once. A slot must therefore lie inside the grid and hold a series tile.
    TVisSeriePtr Tile(int slot) const { return std::dynamic_pointer_cast<TVisSerie>((*handler->VisSeries)[slot]); }
    int TileFontSize(int slot) const { return FontPoints(Tile(slot)->Name->font()); }
};

// Creates one folder per table row and compares the font size of the resulting tile. Twenty
// characters give 46 - (20 - 12) = 38 and forty give 18. Fifty-eight would give 0 and is raised to
// 16. Lengths below 12 get no reduction, apart from the step at 11.
TEST_F(SerieTiles, CaptionSizeFollowsTheNameLengthDownToAReadableMinimum) {
    struct Case {
        int Length;
        int Size;
    };
    // 46 points, less (length - 12), less 4 at 11 characters; never below the minimum.
    const Case cases[] = {{5, 46}, {10, 46}, {11, 42}, {12, 46}, {20, 38}, {40, 18}, {58, 16}, {60, 16}, {120, 16}};
    // The first letter depends on the length, which keeps the names distinct: 5 % 26 gives 'f' and
    // 58 % 26 = 6 gives 'g'. It also means that the tiles do not come in table order.
    for (const Case& c : cases) tree->Folder(QString(c.Length, QChar('a' + c.Length % 26)));
    OpenGrid();
    for (int slot = 0; slot < static_cast<int>(std::size(cases)); ++slot) {
        const TVisSeriePtr tile = Tile(slot);
        ASSERT_TRUE(tile->Serie);
        const int length = tile->Serie->Folder.size();
        // Slots follow the sorted folder names, not the table, so the expected size is looked up
        // by length. This needs the lengths in the table to be unique. For example, the 58
        // character name starts with 'g' and sorts directly after the 5 character one with 'f'.
        const auto expected = std::find_if(std::begin(cases), std::end(cases), [&](const Case& c) { return c.Length == length; });
        EXPECT_EQ(TileFontSize(slot), expected->Size) << length << " characters";
        EXPECT_FALSE(tile->Name->isHidden());
        // The tile may insert line breaks to wrap a long name. Without them the caption must still
        // be the complete folder name.
        EXPECT_EQ(QString(tile->Name->text()).remove('\n'), tile->Serie->Folder);
    }
}

// A tile without a picture shows the series' name inside the tile: broken
// within a word that is wider than the tile, and ending in an ellipsis when
// the lines do not all fit.
TEST_F(SerieTiles, NameWithoutPictureStaysInsideTheTile) {
    // Two opposite inputs: 32 characters without a space, which word wrapping alone cannot be
    // relied on to break, and 40 words of five letters, 239 characters with the spaces, which are
    // easy to break but too many to fit.
    const QString dotted = "Its.Always.Sunny.in.Philadelphia";
    const QString wordy = QStringList(40, "WWWWW").join(' ');
    tree->Folder(dotted);
    tree->Folder(wordy);
    OpenGrid();
    for (int slot = 0; slot < 2; ++slot) {
        const QLabel* name = Tile(slot)->Name;
        ASSERT_TRUE(Tile(slot)->Serie);
        const QString folder = Tile(slot)->Serie->Folder;
        // The lines as the label wraps them.
        const QRect shown = QFontMetrics(name->font())
                                .boundingRect(QRect(QPoint(0, 0), name->size()), Qt::TextWordWrap, name->text());
        EXPECT_LE(shown.width(), name->width()) << name->text().toStdString();
        EXPECT_LE(shown.height(), name->height()) << folder.toStdString();
        // The slot order is not assumed here, so the folder name decides which expectation
        // applies. The dotted name must be complete once its breaks are removed, whereas the wordy
        // one is cut and can be checked at its start and end only.
        if (folder == dotted) {
            EXPECT_TRUE(name->text().contains('\n'));
            EXPECT_EQ(QString(name->text()).remove('\n'), dotted);
        } else {
            EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
            EXPECT_TRUE(name->text().startsWith("WWWWW"));
        }
    }
}

TEST_F(SerieTiles, BannerFromTheCacheOrPlaceholderWithName) {
    tree->Folder("Andor");
    tree->Folder("Broken");
    tree->Folder("Plain");
    CachePicture(TImageKind::SeriesBanner, "Andor", 282, 393);
    // The file has the name the cache looks for but content that cannot be decoded as a picture.
    // That separates a failed load from a missing file, which is the case of "Plain" below.
    home->WriteFile("banners/Broken.jpg", "\xff\xd8\xff\xe0 not really a jpeg");
    OpenGrid();
    // A cached banner: no caption, loaded into the series for later visits.
    EXPECT_TRUE(Tile(0)->Banner->HasPicture());
    EXPECT_TRUE(Tile(0)->Name->isHidden());
    EXPECT_FALSE(Tile(0)->Serie->Banner->IsEmpty());
    // An unreadable banner: logged, deleted, placeholder with the name.
    EXPECT_TRUE(LogLines().contains("Error loading banner for Broken"));
    EXPECT_FALSE(QFileInfo::exists(CachedImagePath(TImageKind::SeriesBanner, "Broken")));
    EXPECT_TRUE(Tile(1)->Banner->HasPicture());
    EXPECT_EQ(Tile(1)->Name->text(), "Broken");
    EXPECT_TRUE(Tile(1)->Serie->Banner->IsEmpty());
    // No banner: placeholder with the name.
    EXPECT_FALSE(Tile(2)->Name->isHidden());
    EXPECT_EQ(Tile(2)->Name->text(), "Plain");
    // Tiles past the end: no picture, no series, no caption.
    EXPECT_FALSE(Tile(3)->Banner->HasPicture());
    EXPECT_FALSE(Tile(3)->Serie);
    EXPECT_TRUE(Tile(3)->Name->isHidden());
}

TEST_F(SerieTiles, GridMovesOverSeriesWithoutRows) {
    // 20 series, none with a database row (row id 0 for all): the grid still
    // tells the first and the last apart.
    for (int i = 0; i < 20; ++i) tree->Folder(QString("Show %1").arg(i, 2, 10, QChar('0')));
    OpenGrid();
    EXPECT_EQ(grid->GetVisItemSelected(), 0);
    // A row holds six tiles, so Down goes from slot 0 to slot 6.
    Press(VK_DOWN);
    EXPECT_EQ(grid->GetVisItemSelected(), 6);
    EXPECT_EQ(Selected(), "Show 06");
    // The second Down scrolls the list by a row instead of moving the frame. The selection stays
    // in slot 6, but the grid now starts at series 6, which puts series 6 + 6 = 12 there.
    Press(VK_DOWN);
    EXPECT_EQ(grid->GetVisItemSelected(), 6);
    EXPECT_EQ(Selected(), "Show 12");
    Press(VK_END);
    EXPECT_EQ(Selected(), "Show 19");
    // GetSerieCount() gives the index of the last series, not the number of series: 19 for a list
    // of 20.
    EXPECT_EQ(handler->GetSerieCount(), 19);
}

// With no series there is nothing to open. Enter must leave the mode and both visibility flags
// alone, since a switch to the series screen would show a view without a selected series.
TEST_F(SerieTiles, EnterOnAnEmptyListLeavesTheGridInCharge) {
    OpenGrid();
    Press(VK_RETURN);
    EXPECT_TRUE(grid->Visible);
    EXPECT_FALSE(handler->visible);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Series);
}

TEST_F(SerieTiles, CtrlUOnATileAsksTheConfirmDialogBesideIt) {
    for (int i = 0; i < 14; ++i) tree->Folder(QString("Show %1").arg(i, 2, 10, QChar('0')));
    std::vector<std::pair<int, int>> asked;
    // Records the position instead of showing a dialog, so the test is not held up waiting for an
    // answer.
    handler->ConfirmUpdateBanner = [&](int top, int left) { asked.emplace_back(top, left); };
    OpenGrid();
    Press('U', ssCtrl);
    // Right goes to slot 1, and the two Downs to 7 and 13. Fourteen series fill just three rows,
    // so here the second Down moves the frame instead of scrolling as it does in the longer list
    // above.
    Press(VK_RIGHT);
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press('U', ssCtrl);
    Press('U', ssCtrl | ssShift);  // not exactly Ctrl: nothing
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(20, 40));
    EXPECT_EQ(grid->GetVisItemSelected(), 13);
    // Slot 13 is row 2, column 1 of the six-column grid. With 413 pixels from row to row the top
    // is 20 + 826 = 846, and the left is one column, 312 pixels, further than the 40 of the first
    // tile.
    EXPECT_EQ(asked[1], std::make_pair(20 + 2 * 413, 352));
}

// --- Enter and Left ------------------------------------------------------------------------

TEST_F(SeriesScreenTest, EnterOnVideoFilesOnlyGoesStraightToTheEpisodes) {
    tree->SerieWithoutSeasons("Flat", 3);
    // Neither file may count as a season or an episode. If one did, the series would open in the
    // seasons view, as the folder with a picture file does in the next test, or show more than
    // three episodes.
    tree->File("Flat/.directory");
    tree->File("Flat/Thumbs.db");
    OpenSerie("Flat");
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    EXPECT_TRUE(handler->visible);
    EXPECT_FALSE(grid->Visible);
    EXPECT_TRUE(handler->serieSelected->Seasons.empty());
    EXPECT_EQ(handler->serieSelected->Episodes.size(), 3u);
    EXPECT_EQ(RedRow(), 0);
    // The grid's tiles are gone.
    EXPECT_FALSE(grid->Tile(0)->Banner);
}

TEST_F(SeriesScreenTest, AFolderWithAPictureFileOpensTheSeasonsViewWithThatFileAsASeason) {
    tree->SerieWithoutSeasons("Mixed", 2);
    tree->File("Mixed/poster.jpg");
    tree->File("Mixed/._Show.S01E01.mkv");  // hidden: neither season nor episode
    OpenSerie("Mixed");
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    // This must be an ASSERT: the next line indexes the first season, which would be out of range
    // in an empty list.
    ASSERT_EQ(handler->serieSelected->Seasons.size(), 1u);
    EXPECT_EQ(handler->serieSelected->Seasons[0]->Name, "poster.jpg");
    EXPECT_EQ(FramedSlot(), 0);
}

TEST_F(SeriesScreenTest, LeftFromTheEpisodesOfASeriesWithoutSeasonsReturnsToTheGridOnTheSameSeries) {
    for (const char* name : {"Alpha", "Bravo", "Charlie"}) tree->SerieWithoutSeasons(name, 2);
    OpenSerie("Bravo");
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    Press(VK_LEFT);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Series);
    EXPECT_FALSE(handler->visible);
    EXPECT_TRUE(grid->Visible);
    EXPECT_EQ(grid->GetVisItemSelected(), 1);
    EXPECT_EQ(Selected(), "Bravo");
    // The play folder is not reset on the way back; it still names the series that was just left.
    EXPECT_EQ(PlayFolder, tree->Path("Bravo"));
    // The rows are hidden and emptied.
    EXPECT_EQ(VisibleRows(), 0);
    EXPECT_EQ(RedRow(), -1);
}

// Covers lists of length zero at both levels: a series without any content and a season without
// episodes. Down and Enter must do nothing there, and Left must still lead out one level at a
// time.
TEST_F(SeriesScreenTest, AnEmptySeriesOrSeasonFolderCanBeLeft) {
    tree->Folder("Empty");
    tree->Folder("Hollow/Season 01");
    OpenSerie("Empty");
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    // RedRow() gives -1 when no row is marked, which is the expected state when there is no
    // episode to select.
    EXPECT_EQ(RedRow(), -1);
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_LEFT);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Series);
    EXPECT_TRUE(grid->Visible);
    // The grid is already open from the first half, so this opens the second series from a list
    // that has been in use.
    OpenSerie("Hollow");
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    Press(VK_RETURN);
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    Press(VK_LEFT);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    Press(VK_LEFT);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Series);
    EXPECT_TRUE(grid->Visible);
}

TEST_F(SeriesScreenTest, LeftWalksBackFromEpisodesToSeasonsToTheGrid) {
    tree->SerieWithSeasons("Deep", 3, 2);
    OpenSerie("Deep");
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    EXPECT_EQ(PlayFolder, tree->Path("Deep"));
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    EXPECT_EQ(PlayFolder, tree->Path("Deep/Season 02"));
    // The season slots are hidden while the episodes show, not destroyed, so Left can bring the
    // same slots back.
    EXPECT_TRUE(handler->VisSeasons[0]->Banner->isHidden());
    Press(VK_LEFT);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    EXPECT_FALSE(handler->VisSeasons[0]->Banner->isHidden());
    // Window and selection are kept in the series while its episodes show. With three seasons one
    // Down made season 1 the first in the window with the frame still on slot 0, and exactly this
    // state must return.
    EXPECT_EQ(WindowStart(), 1);
    EXPECT_EQ(FramedSlot(), 0);
    EXPECT_EQ(handler->serieSelected->SeasonSelected, 1);
    Press(VK_LEFT);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Series);
    EXPECT_TRUE(grid->Visible);
    EXPECT_TRUE(handler->VisSeasons[0]->Banner->isHidden());
    // Opening it again restores the seasons window and selection.
    Press(VK_RETURN);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    EXPECT_EQ(WindowStart(), 1);
    EXPECT_EQ(FramedSlot(), 0);
    EXPECT_EQ(handler->serieSelected->SeasonSelected, 1);
    EXPECT_EQ(handler->serieSelected->Seasons.size(), 3u);
}

// --- Seasons view ---------------------------------------------------------------------------

struct SeasonMoveCase {
    // One row of the table: a layout, a number of seasons and the keys pressed, followed by the
    // state expected afterwards. In every row Selected is Window + Framed, for example 7 + 2 = 9
    // after the wide Page Down.
    const char* Name;
    bool Wide;
    int Seasons;
    std::vector<TKey> Keys;
    int Window;    // season in slot 0 afterwards
    int Framed;    // framed slot
    int Selected;  // SeasonSelected
    // 20 at rest, less when the slots are moved up to show the last one completely. In the tall
    // layout slot 1 goes from 618 to 482 at -116, in the wide one slot 6 from 980 to 920 at -40.
    // Both then end at 1060.
    int Top;       // slot 0's banner top
    // The smaller of the slot count, two tall or seven wide, and the seasons left from Window on.
    // Twelve seasons with the window at 7 leave five, so two wide slots stay empty.
    int Filled;    // visSlots holding a season
};

class SeasonMoves : public SeriesScreenTest, public ::testing::WithParamInterface<SeasonMoveCase> {};

// Opens a series with the given number of seasons, presses the keys and compares the visible slots
// as well as the stored selection. Checking both shows that the screen and the series' own state
// have not drifted apart.
TEST_P(SeasonMoves, KeysMoveFrameAndWindow) {
    const SeasonMoveCase& c = GetParam();
    tree->SerieWithSeasons("Serie", c.Seasons);
    // A first season picture 140 pixels high makes the wide layout.
    if (c.Wide) CachePicture(TImageKind::SeasonPoster, "Serie-Season 01", 758, 140);
    OpenSerie("Serie");
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    ASSERT_EQ(handler->IsWideLayout(), c.Wide);
    for (TKey key : c.Keys) Press(key);
    EXPECT_EQ(WindowStart(), c.Window);
    EXPECT_EQ(FramedSlot(), c.Framed);
    EXPECT_EQ(handler->serieSelected->SeasonSelected, c.Selected);
    // The series stores the start of its window itself, which is what lets the view reopen at the
    // same place. It has to agree with the season actually shown in slot 0.
    EXPECT_EQ(handler->serieSelected->SeasonIndex, c.Window);
    EXPECT_EQ(SlotTop(), c.Top);
    EXPECT_EQ(FilledSlots(), c.Filled);
    // The frame is on the selected season.
    EXPECT_EQ(handler->GetVisSeasonSelectedIndex(), c.Selected);
}

// In the tall layout Down moves the window and leaves the frame on slot 0 until the last two
// seasons show. Five seasons stop at window 3, and the next Down frames slot 1. In the wide layout
// the frame walks to slot 3 first and the window moves after that. Page Down advances by the
// number of slots, two or seven, and stops at the end: the second tall one lands on season 4 with
// the window at 3.
INSTANTIATE_TEST_SUITE_P(
    Table, SeasonMoves,
    ::testing::Values(
        SeasonMoveCase{"TallOpen", false, 5, {}, 0, 0, 0, 20, 2},
        SeasonMoveCase{"TallDownReloadsUnderTheFrame", false, 5, {VK_DOWN}, 1, 0, 1, 20, 2},
        SeasonMoveCase{"TallThreeDowns", false, 5, {VK_DOWN, VK_DOWN, VK_DOWN}, 3, 0, 3, 20, 2},
        SeasonMoveCase{"TallFourthDownFramesSlot1AndScrolls", false, 5, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, 3, 1, 4,
                       -116, 2},
        SeasonMoveCase{"TallDownAtTheLastDoesNothing", false, 5, {VK_END, VK_DOWN}, 3, 1, 4, -116, 2},
        SeasonMoveCase{"TallEnd", false, 5, {VK_END}, 3, 1, 4, -116, 2},
        SeasonMoveCase{"TallHomeFromTheEnd", false, 5, {VK_END, VK_HOME}, 0, 0, 0, 20, 2},
        SeasonMoveCase{"TallUpFromTheEnd", false, 5, {VK_END, VK_UP}, 3, 0, 3, 20, 2},
        SeasonMoveCase{"TallUpAtTheFirstDoesNothing", false, 5, {VK_UP}, 0, 0, 0, 20, 2},
        SeasonMoveCase{"TallPageDown", false, 5, {VK_NEXT}, 2, 0, 2, 20, 2},
        SeasonMoveCase{"TallTwoPageDowns", false, 5, {VK_NEXT, VK_NEXT}, 3, 1, 4, -116, 2},
        SeasonMoveCase{"TallTwoSeasons", false, 2, {VK_DOWN}, 0, 1, 1, -116, 2},
        SeasonMoveCase{"TallOneSeason", false, 1, {VK_DOWN, VK_END, VK_UP}, 0, 0, 0, 20, 1},
        // Left and Enter again: the same window and frame, scrolled as before.
        SeasonMoveCase{"TallReopenedAtTheEnd", false, 5, {VK_END, VK_LEFT, VK_RETURN}, 3, 1, 4, -116, 2},
        SeasonMoveCase{"WideOpen", true, 12, {}, 0, 0, 0, 20, 7},
        SeasonMoveCase{"WideDownInsideTheWindow", true, 12, {VK_DOWN, VK_DOWN}, 0, 2, 2, 20, 7},
        SeasonMoveCase{"WidePageDownFromSlot2", true, 12, {VK_DOWN, VK_DOWN, VK_NEXT}, 7, 2, 9, 20, 5},
        SeasonMoveCase{"WideEnd", true, 12, {VK_END}, 5, 6, 11, -40, 7},
        SeasonMoveCase{"WideHomeFromTheEnd", true, 12, {VK_END, VK_HOME}, 0, 0, 0, 20, 7},
        SeasonMoveCase{"WideFourthDownMovesTheWindow", true, 12, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, 1, 3, 4, 20, 7},
        SeasonMoveCase{"WideFewSeasons", true, 4, {VK_END}, 0, 3, 3, 20, 4}),
    CaseName());

TEST_F(SeriesScreenTest, TallSlotsAndSeasonCaptionsOnPlaceholders) {
    tree->SerieWithSeasons("Serie", 3);
    CachePicture(TImageKind::SeasonPoster, "Serie-Season 02", 400, 578);
    OpenSerie("Serie");
    const auto& visSlots = handler->VisSeasons;
    EXPECT_EQ(visSlots[0]->Banner->geometry(), QRect(50, 20, 400, 578));
    // Slots are 598 pixels apart, the picture height of 578 plus a gap of 20, so slot 1 starts at
    // 20 + 598 = 618. The frame extends 10 pixels past the picture on each side, which makes it
    // 420 by 598.
    EXPECT_EQ(visSlots[1]->Banner->geometry(), QRect(50, 618, 400, 578));
    EXPECT_EQ(visSlots[0]->Border->geometry(), QRect(40, 10, 420, 598));
    EXPECT_EQ(visSlots[0]->Banner->objectName(), "seasonBanner_0");
    // The tall frame's object name has no underscore before the slot number, unlike the banner
    // names and the wide frames. Code that finds the widgets by name depends on the exact
    // spelling.
    EXPECT_EQ(visSlots[1]->Border->objectName(), "seasonBorder1");
    // Season 01 has no picture: the placeholder and its name in a Tahoma
    // caption of 74 pixels at most, the size at which it fits the slot.
    const TSeasonPtr first = handler->serieSelected->Seasons[0];
    ASSERT_TRUE(first->SeasonLabel);
    EXPECT_EQ(first->SeasonLabel->text(), "Season 01");
    EXPECT_LE(first->SeasonLabel->font().pixelSize(), 74);
    // The exact size depends on the fonts installed, so the test accepts a range and then checks
    // that the text really fits the label.
    EXPECT_GT(first->SeasonLabel->font().pixelSize(), 50);
    const QFontMetricsF caption(first->SeasonLabel->font());
    EXPECT_LE(caption.height(), first->SeasonLabel->height());
    EXPECT_LE(caption.horizontalAdvance("Season 01"), first->SeasonLabel->width());
    EXPECT_TRUE(first->SeasonLabel->font().bold());
    EXPECT_EQ(first->SeasonLabel->font().family(), "Tahoma");
    EXPECT_EQ(first->SeasonLabel->width(), 400);
    // The label is centred as if it had the largest size of 74 pixels, whatever size the text ends
    // up with: 20 + (289 - 37) = 272.
    EXPECT_EQ(first->SeasonLabel->y(), 20 + qRound(578 / 2.0 - 74 / 2.0));
    EXPECT_FALSE(first->SeasonLabel->isHidden());
    EXPECT_TRUE(visSlots[0]->Banner->HasPicture());
    // Season 02 has its picture and no caption.
    EXPECT_FALSE(handler->serieSelected->Seasons[1]->SeasonLabel);
    EXPECT_FALSE(handler->serieSelected->Seasons[1]->Banner->IsEmpty());
    // The captions follow their visSlots and go with the view.
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_TRUE(first->SeasonLabel->isHidden());
    Press(VK_LEFT);
    for (const TSeasonPtr& season : handler->serieSelected->Seasons) {
        // Seasons with a picture have no label at all, hence the null test before the visibility
        // is read.
        if (season->SeasonLabel) EXPECT_TRUE(season->SeasonLabel->isHidden());
    }
}

TEST_F(SeriesScreenTest, WideSlotsUseTheWidePlaceholder) {
    tree->SerieWithSeasons("Serie", 3);
    CachePicture(TImageKind::SeasonPoster, "Serie-Season 01", 758, 140);
    OpenSerie("Serie");
    const auto& visSlots = handler->VisWideSeasons;
    // Wide slots are 160 pixels apart, 140 of picture and 20 of gap. The last of the seven starts
    // at 20 + 960 = 980.
    EXPECT_EQ(visSlots[6]->Banner->geometry(), QRect(50, 20 + 160 * 6, 758, 140));
    EXPECT_EQ(visSlots[6]->Border->geometry(), QRect(40, 10 + 160 * 6, 778, 160));
    EXPECT_EQ(visSlots[2]->Banner->objectName(), "seasonWideBanner_2");
    EXPECT_EQ(visSlots[2]->Border->objectName(), "seasonWideBorder_2");
    EXPECT_FALSE(visSlots[1]->Banner->isHidden());
    EXPECT_TRUE(handler->VisSeasons[0]->Banner->isHidden());
    // The first season's picture chooses the layout for the whole series. The second season has no
    // picture of its own and gets the placeholder and caption in the wide size.
    const TSeasonPtr second = handler->serieSelected->Seasons[1];
    ASSERT_TRUE(second->SeasonLabel);
    EXPECT_EQ(second->SeasonLabel->width(), 758);
    EXPECT_EQ(visSlots[1]->Banner->pixmap().size(), ResourceImage("DEF_SEASON_WIDE").size());
}

TEST_F(SeriesScreenTest, CtrlUInTheWideSeasonsViewRefreshesTheFramedSeason) {
    tree->SerieWithSeasons("Serie", 12);
    CachePicture(TImageKind::SeasonPoster, "Serie-Season 01", 758, 140);
    std::vector<QString> refreshed;
    // Stands in for the download and records which season was asked for. The update flags are
    // checked inside the callback because they must already be set when it is called; by the time
    // the key press returns they could have changed.
    handler->Refresh.UpdateSeasonsFromTmdb = [&](const TSeasonPtr& season, const TSeriePtr& serie) {
        refreshed.push_back(serie->Folder + "/" + season->Name);
        EXPECT_TRUE(season->Update->Banner);
        EXPECT_TRUE(season->Update->NewBanner);
    };
    OpenSerie("Serie");
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_NEXT);  // window 7, frame on slot 2: season 10
    Press('U', ssCtrl);
    // The frame is on slot 2 of a window that starts at 7. That is index 9, and folder numbers
    // start at 1, so it is "Season 10". Taking the slot number alone would refresh "Season 03".
    ASSERT_EQ(refreshed, std::vector<QString>{"Serie/Season 10"});
    // The view stays where it was, the frame on the refreshed season.
    EXPECT_EQ(WindowStart(), 7);
    EXPECT_EQ(FramedSlot(), 2);
    EXPECT_EQ(handler->GetVisSeasonSelectedIndex(), handler->serieSelected->SeasonSelected);
}

// A season shown with the placeholder and its name gets its poster through
// Ctrl+U: the poster shows without the name over it, also after leaving and
// opening the series again.
TEST_F(SeriesScreenTest, CtrlUGivesASeasonItsPosterWithoutTheCaption) {
    tree->SerieWithSeasons("Serie", 3);
    handler->Refresh.UpdateSeasonsFromTmdb = [&](const TSeasonPtr& season, const TSeriePtr& serie) {
        // Puts a poster in the cache, as a finished download would. The view has to read the cache
        // again after the callback, or it would keep showing the placeholder.
        CachePicture(TImageKind::SeasonPoster, serie->Folder + "-" + season->Name, 400, 578);
    };
    OpenSerie("Serie");
    const TSeasonPtr first = handler->serieSelected->Seasons[0];
    ASSERT_TRUE(first->SeasonLabel);
    ASSERT_FALSE(first->SeasonLabel->isHidden());
    Press('U', ssCtrl);
    EXPECT_EQ(FramedSlot(), 0);
    EXPECT_EQ(handler->VisSeasons[0]->Banner->pixmap().size(), QSize(400, 578));
    // The caption may be either removed or merely hidden. The null test comes first so that a
    // removed label is not dereferenced.
    EXPECT_TRUE(!first->SeasonLabel || first->SeasonLabel->isHidden());
    // The season without a poster keeps its name on the placeholder.
    const TSeasonPtr second = handler->serieSelected->Seasons[1];
    ASSERT_TRUE(second->SeasonLabel);
    EXPECT_FALSE(second->SeasonLabel->isHidden());
    Press(VK_LEFT);
    Press(VK_RETURN);
    EXPECT_TRUE(!first->SeasonLabel || first->SeasonLabel->isHidden());
    // This one is dereferenced without a null test, since the caption of a season without a poster
    // must still exist after reopening.
    EXPECT_FALSE(second->SeasonLabel->isHidden());
}

// --- Episode view -----------------------------------------------------------------------------

struct EpisodeMoveCase {
    // One row of the table for the episode view. Selected is Start + Row in every row, for example
    // 6 + 2 = 8 after two Page Downs in a season of twelve.
    const char* Name;
    int Episodes;
    std::vector<TKey> Keys;
    int Start;     // position in row 0
    int Row;       // red row
    int Selected;  // selected episode
    // 20 at rest and -145 when the rows are moved up. Rows are 245 pixels apart, so the fifth
    // moves from 1000 to 835 and its picture of 225 pixels ends at 1060.
    int Top;       // row 0's banner top
};

class EpisodeMoves : public SeriesScreenTest, public ::testing::WithParamInterface<EpisodeMoveCase> {};

// Enters the only season, presses the keys and compares the rows on screen, the season's stored
// selection and the free functions that work out the current episode.
TEST_P(EpisodeMoves, KeysMoveSelectionAndRows) {
    const EpisodeMoveCase& c = GetParam();
    tree->SerieWithSeasons("Serie", 1, c.Episodes);
    OpenSerie("Serie");
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    Press(VK_RETURN);
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    for (TKey key : c.Keys) Press(key);
    EXPECT_EQ(RowsStart(), c.Start);
    EXPECT_EQ(RedRow(), c.Row);
    EXPECT_EQ(handler->serieSelected->Seasons[0]->EpisodeSelected, c.Selected);
    EXPECT_EQ(GetCurrentEpisodeIndex(*handler->serieSelected), c.Selected);
    EXPECT_EQ(RowTop(), c.Top);
    // Exactly one red row, on the selected episode.
    EXPECT_EQ(handler->VisEpisodes[c.Row]->Episode, GetCurrentEpisode(*handler->serieSelected));
    // The plain routines read the program's series handler.
    EXPECT_EQ(GetCurrentEpisode(), GetCurrentEpisode(*handler->serieSelected));
    EXPECT_EQ(GetCurrentEpisodeIndex(), c.Selected);
    EXPECT_EQ(GetCurrentEpisodeCount(), c.Episodes);
    EXPECT_EQ(GetCurrentSeason(), handler->serieSelected->Seasons[0]);
    // Rows without an episode are hidden in a short season.
    EXPECT_EQ(VisibleRows(), std::min(c.Episodes, 5));
}

// In a long season Down stops at row 2 and moves the list instead: four Downs give start 2, row 2,
// episode 4. Page Down advances by four episodes. Page Up from there returns the list to 0 but
// stays on row 2, which selects episode 2. Whether the rows are moved up depends on the way in:
// with five episodes, row 3 is at -145 when reached by Down and at 20 when reached by Up.
INSTANTIATE_TEST_SUITE_P(
    Table, EpisodeMoves,
    ::testing::Values(
        EpisodeMoveCase{"OneOpen", 1, {}, 0, 0, 0, 20},
        EpisodeMoveCase{"OneEveryKeyDoesNothing", 1, {VK_DOWN, VK_NEXT, VK_END, VK_UP, VK_PRIOR, VK_HOME}, 0, 0, 0, 20},
        EpisodeMoveCase{"TwoDown", 2, {VK_DOWN}, 0, 1, 1, 20},
        EpisodeMoveCase{"TwoDownTwice", 2, {VK_DOWN, VK_DOWN}, 0, 1, 1, 20},
        EpisodeMoveCase{"TwoPageDown", 2, {VK_NEXT}, 0, 1, 1, 20},
        EpisodeMoveCase{"TwoEndHome", 2, {VK_END, VK_HOME}, 0, 0, 0, 20},
        EpisodeMoveCase{"ThreeDownDownDown", 3, {VK_DOWN, VK_DOWN, VK_DOWN}, 0, 2, 2, 20},
        EpisodeMoveCase{"FiveDownTwice", 5, {VK_DOWN, VK_DOWN}, 0, 2, 2, 20},
        EpisodeMoveCase{"FiveThirdDownScrollsUp", 5, {VK_DOWN, VK_DOWN, VK_DOWN}, 0, 3, 3, -145},
        EpisodeMoveCase{"FiveToTheLast", 5, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, 0, 4, 4, -145},
        EpisodeMoveCase{"FivePageDownIsTheEnd", 5, {VK_NEXT}, 0, 4, 4, -145},
        EpisodeMoveCase{"FiveHomeFromTheEnd", 5, {VK_END, VK_HOME}, 0, 0, 0, 20},
        EpisodeMoveCase{"FiveUpFromTheEnd", 5, {VK_END, VK_UP}, 0, 3, 3, 20},
        EpisodeMoveCase{"TwelveOpen", 12, {}, 0, 0, 0, 20},
        EpisodeMoveCase{"TwelvePageDown", 12, {VK_NEXT}, 2, 2, 4, 20},
        EpisodeMoveCase{"TwelveTwoPageDowns", 12, {VK_NEXT, VK_NEXT}, 6, 2, 8, 20},
        EpisodeMoveCase{"TwelveEnd", 12, {VK_END}, 7, 4, 11, -145},
        EpisodeMoveCase{"TwelveHomeFromTheEnd", 12, {VK_END, VK_HOME}, 0, 0, 0, 20},
        EpisodeMoveCase{"TwelveDownsKeepTheSelectionOnRow2", 12, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, 2, 2, 4, 20},
        EpisodeMoveCase{"TwelveUpScrollsTheListBack", 12, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_UP}, 1, 2, 3, 20},
        EpisodeMoveCase{"TwelveUpFromTheEnd", 12, {VK_END, VK_UP}, 7, 3, 10, -145},
        EpisodeMoveCase{"TwelvePageDownPageUp", 12, {VK_NEXT, VK_PRIOR}, 0, 2, 2, 20},
        // Entering the season again starts on its first episode, the rows
        // back at rest although they were left moved up.
        EpisodeMoveCase{"TwelveReopenedAfterTheEnd", 12, {VK_END, VK_LEFT, VK_RETURN}, 0, 0, 0, 20}),
    CaseName());

TEST_F(SeriesScreenTest, EpisodeRowsShowStillsCaptionsAndThePlaceholder) {
    tree->SerieWithoutSeasons("Flat", 3);
    // The still belongs to the second file alone, so rows 0 and 1 compare the placeholder with a
    // real picture in one view.
    CachePicture(TImageKind::EpisodeStill, "Show.S01E02.mkv", 640, 360);
    OpenSerie("Flat");
    const auto& rows = handler->VisEpisodes;
    EXPECT_EQ(rows[0]->Banner->geometry(), QRect(50, 20, 400, 225));
    EXPECT_EQ(rows[1]->Banner->objectName(), "episodeBanner_1");
    // The caption starts 10 pixels right of the picture, 50 + 400 + 10 = 460, and 92 pixels below
    // the top of its row, which for row 1 is 20 + 245.
    EXPECT_EQ(rows[1]->Name->pos(), QPoint(460, 20 + 245 + 92));
    EXPECT_EQ(FontPoints(rows[0]->Name->font()), 32);
    EXPECT_TRUE(rows[0]->Name->font().bold());
    // A file without row: caption is the file name; its still is named after the file.
    EXPECT_EQ(rows[0]->Name->text(), "Show.S01E01.mkv");
    EXPECT_EQ(rows[1]->Banner->pixmap().size(), QSize(640, 360));
    EXPECT_FALSE(handler->serieSelected->Episodes[1]->Banner->IsEmpty());
    EXPECT_EQ(rows[0]->Banner->pixmap().size(), ResourceImage("DEF_EPISODE").size());
    // Row 0 is selected on opening and has the marking colour; row 1 must not have it.
    EXPECT_EQ(FontColorOf(rows[0]->Name), ToQColor(255));
    EXPECT_NE(FontColorOf(rows[1]->Name), ToQColor(255));
    // A series without seasons keeps rows past its episodes visible but empty.
    EXPECT_FALSE(rows[4]->Banner->HasPicture());
}

TEST_F(SeriesScreenTest, AVeryLongEpisodeCaptionShrinksToFit) {
    tree->Folder("Flat");
    // The name is 131 characters long, and 'w' is a wide letter, so it cannot fit 1280 pixels at
    // the normal size of 32 points.
    tree->File("Flat/" + QString(120, 'w') + ".S01E01.mkv");
    OpenSerie("Flat");
    QLabel* caption = handler->VisEpisodes[0]->Name;
    EXPECT_LT(FontPoints(caption->font()), 32);
    EXPECT_LE(QFontMetrics(caption->font()).horizontalAdvance(caption->text()), 1280);
    // One point more would not fit.
    QFont bigger = caption->font();
    // Together with the check above this pins the size down to the largest that fits, without
    // naming a number that would change with the fonts. The size is set in pixels, so the points
    // are converted first.
    bigger.setPixelSize(PointsToPixels(FontPoints(caption->font()) + 1));
    EXPECT_GT(QFontMetrics(bigger).horizontalAdvance(caption->text()), 1280);
}

// --- Playing an episode ---------------------------------------------------------------------------

class PlayEpisodeTest : public SeriesScreenTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, so the hook is installed on top of a complete program
        // state.
        SeriesScreenTest::SetUp();
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            Launches.push_back({program, arguments});
            // Reports a successful start without running a program, so the code after a launch
            // goes on as it would with a real player.
            return TLaunchResult{true, 4242, {}, {}};
        });
    }
    struct Launch {
        QString Program;
        QStringList Arguments;
    };
    // GoogleTest makes a new fixture object for each test, so the list starts empty and its size
    // is the number of launches in that test.
    std::vector<Launch> Launches;
};

TEST_F(PlayEpisodeTest, EnterStartsTheMediaProgramOnTheSelectedEpisode) {
    // The settings file has to be written before LoadOptions() reads it. The two programs differ
    // so that the launches show which one was chosen.
    home->WriteSettings({{"mediaprogram", "/opt/players/mpc-hc.exe"}, {"Exceptionprogram", "/usr/bin/vlc"}});
    Tfr_options::LoadOptions();
    SeriesFolderList = {tree->Root()};
    tree->SerieWithSeasons("Serie", 2, 3);
    OpenSerie("Serie");
    // The first Down and Enter open season 2, the second pair selects and plays its second
    // episode, hence S02E02 in the path below.
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    ASSERT_EQ(Launches.size(), 1u);
    EXPECT_EQ(Launches[0].Program, "/opt/players/mpc-hc.exe");
    EXPECT_EQ(Launches[0].Arguments,
              (QStringList{tree->Path("Serie/Season 02/Show.S02E02.mkv"), "/fullscreen"}));
    // The player's name is the last part of the configured path, without the folders but with the
    // extension.
    EXPECT_EQ(PlayerExeName, "mpc-hc.exe");
    ASSERT_TRUE(frm_main->Tracker.Title().Episode);
    EXPECT_EQ(frm_main->Tracker.Title().Episode->Id, 0);  // a file without row
    EXPECT_EQ(frm_main->Tracker.Title().FileName, "Show.S02E02.mkv");
    EXPECT_EQ(frm_main->Tracker.PollDelay(), 0);
    EXPECT_TRUE(frm_main->Timer->isActive());
    // Ctrl+Enter right after: the alternative program starts too.
    Press(VK_RETURN, ssCtrl);
    ASSERT_EQ(Launches.size(), 2u);
    EXPECT_EQ(Launches[1].Program, "/usr/bin/vlc");
    EXPECT_EQ(PlayerExeName, "vlc");
    // Still in the episode view.
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
}

// The path must be built from the series folder itself, as there is no season folder to put
// between it and the file. End selects the second of the two episodes.
TEST_F(PlayEpisodeTest, ASeriesWithoutSeasonsPlaysFromItsOwnFolder) {
    home->WriteSettings({{"mediaprogram", "mpv"}});
    Tfr_options::LoadOptions();
    SeriesFolderList = {tree->Root()};
    tree->SerieWithoutSeasons("Flat", 2);
    OpenSerie("Flat");
    Press(VK_END);
    Press(VK_RETURN);
    ASSERT_EQ(Launches.size(), 1u);
    EXPECT_EQ(Launches[0].Arguments, (QStringList{tree->Path("Flat/Show.S01E02.mkv"), "/fullscreen"}));
}

// --- Ways in and out of the Modern pages and the layouts' Enter ---------------------------------

TEST_F(SeriesScreenTest, LeftReturnsToTheModernPageThatOpenedTheSeries) {
    tree->SerieWithSeasons("Deep", 2, 2);
    tree->SerieWithoutSeasons("Flat", 2);
    QStringList calls;
    bool filled = false;
    // Reads the local variable on each call, so the second half can report a filled home page
    // without replacing the hook.
    handler->Modern.HomeHasFilledList = [&] { return filled; };
    handler->Modern.HomeCreateHomeMedia = [&] { calls << "create home"; };
    handler->Modern.HomeSelectBanner = [&](int index) { calls << QString("select %1").arg(index); };
    handler->Modern.LayoutInit = [&] { calls << "layout"; };

    // A series without seasons, from the home page: straight back.
    OpenSerie("Flat");
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    // Set after opening, because the helper goes in through the grid. From here on Left must
    // behave as if the home page had opened the series.
    handler->SourceOpen = TSerieSourceOpen::Home;
    Press(VK_LEFT);
    // The home page is reported as not filled, so it is created first, and the selection and the
    // layout follow. The list comparison checks this order too. The grid must stay hidden because
    // another page takes over.
    EXPECT_EQ(calls, (QStringList{"create home", "select -1", "layout"}));
    EXPECT_FALSE(handler->visible);
    EXPECT_FALSE(grid->Visible);

    // A series with seasons, from the series page: the episodes go back to
    // the seasons, the seasons to the page (the home page is filled).
    calls.clear();
    filled = true;
    // Puts the handler back to the state in which the grid opens a series, and empties the list so
    // that the first half leaves no entries behind.
    handler->SourceOpen = TSerieSourceOpen::Handler;
    handler->DisplayMode = TDisplayMode::Series;
    handler->ClearSeriesList();
    OpenSerie("Deep");
    Press(VK_RETURN);
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    handler->SourceOpen = TSerieSourceOpen::SeriesHome;
    // The way back depends on the view as well as on the source: from the episodes Left goes to
    // the seasons and does not call the page yet. The call list is still empty at this point and
    // is checked after the next Left.
    Press(VK_LEFT);
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    EXPECT_TRUE(handler->visible);
    EXPECT_EQ(FramedSlot(), 0);
    Press(VK_LEFT);
    EXPECT_EQ(calls, (QStringList{"layout"}));
    EXPECT_FALSE(handler->visible);
    EXPECT_TRUE(handler->VisSeasons[0]->Banner->isHidden());
}

TEST_F(SeriesScreenTest, TheLayoutsEnterOpensTheFolderOrPlaysTheEpisode) {
    tree->SerieWithSeasons("Deep", 1, 2);
    QStringList folders;
    // Records the folder instead of loading it, so the seasons view stays open and the Enter below
    // still acts on the framed season.
    frm_main->EnterLinks.FolderLoad = [&](const QString& folder) { folders << folder; };
    std::vector<QStringList> launches;
    SetLauncherHook([&](const QString& program, const QStringList& arguments) {
        launches.push_back(QStringList{program} + arguments);
        return TLaunchResult{};
    });
    OpenSerie("Deep");
    frm_main->LoadTvOrMovie(false);
    EXPECT_EQ(PlayFolder, tree->Path("Deep/Season 01"));
    Press(VK_RETURN);
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    frm_main->LoadTvOrMovie(true);
    // Checked after all the steps, so the single entry also shows that playing the episode did not
    // load a folder a second time.
    EXPECT_EQ(folders, QStringList{tree->Path("Deep/Season 01")});
    ASSERT_EQ(launches.size(), 1u);
    // Skips the program name at the front, since this test configures no media program. The file
    // and the switch after it are what matters here.
    EXPECT_EQ(launches[0].mid(1), (QStringList{tree->Path("Deep/Season 01/Show.S01E01.mkv"), "/fullscreen"}));
}

TEST_F(SeriesScreenTest, TheSearchPanelTakesTheKeysWhileItShows) {
    tree->SerieWithSeasons("Deep", 3);
    bool panel = false;
    std::vector<TKey> typed;
    // The panel is reported as hidden while the series is opened, so that keys still reach the
    // grid, and is switched on afterwards through the variable.
    grid->SearchPanel.Visible = [&] { return panel; };
    grid->SearchPanel.SortKeyDown = [&](TKey key, TShiftState) { typed.push_back(key); };
    OpenSerie("Deep");
    panel = true;
    Press(VK_DOWN);
    Press(VK_LEFT);
    EXPECT_EQ(typed, (std::vector<TKey>{VK_DOWN, VK_LEFT}));
    // Down and Left both went to the panel. Had one also reached the series screen, the selection
    // would have moved or the view would have closed.
    EXPECT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    EXPECT_EQ(handler->serieSelected->SeasonSelected, 0);
    // The two hooks refer to local variables of this test. They are dropped here because the
    // fixture is torn down after those variables are gone.
    grid->SearchPanel = {};
}

// --- Start-up -----------------------------------------------------------------------------------

// The program block with the splash texts recorded.
class SeriesStartup : public ::testing::Test {
protected:
    // Starts the program forms in order. A test calls it itself, not through SetUp(), so that it
    // can write its folders and settings beforehand.
    void Run() {
        // Must be set before the forms start, so that a message about a missing database does not
        // hold up the test.
        qputenv("KORLUMAX_NODB_MESSAGE_MS", "0");
        frm_splash = new Tfrm_splash();
        // Connected before the main form starts its work, so that the early steps are recorded as
        // well. The order of Texts is the order in which the steps were shown.
        QObject::connect(frm_splash, &Tfrm_splash::StepShown, [this](const QString& text) { Texts << text; });
        frm_splash->show();
        frm_main = new Tfrm_main();
        frm_debug = new Tfrm_debug();
        prog = new Tprog();
        frm_main->show();
        // Called when all four global form pointers are set, as the start-up steps may use the
        // other forms.
        frm_main->FormShow();
    }
    // Runs before the members are destroyed, so the temporary folder and the text list still exist
    // while the forms go away.
    void TearDown() override { DestroyProgramForms(); }

    TempAppFolder home;
    QStringList Texts;
};

TEST_F(SeriesStartup, TheSeriesListIsBuiltCountedAndTheDefaultSearchModeSet) {
    SeriesTree tree(home.Path() + "tv");
    for (const char* name : {"Andor", "the wire", "Dark"}) tree.Folder(name);
    // The folder list ends with its separator, as the setting may hold several paths; the empty
    // part after it must not count as a folder.
    home.WriteSettings({{"seriespath", tree.Root() + ";"}, {"tvdefsearch", "1"}});
    Run();
    ASSERT_TRUE(frm_main->Connected);
    const qsizetype options = Texts.indexOf("Loading Options");
    const qsizetype shows = Texts.indexOf("Loading TV Shows");
    // indexOf() gives -1 for a text that was not shown. If the step for the series is missing,
    // this check fails whatever the value of options is.
    EXPECT_GT(shows, options);
    EXPECT_LT(shows, Texts.indexOf("Creating Layout"));
    EXPECT_GT(Texts.indexOf("Setting TV Search"), Texts.indexOf("Setting Searches"));
    // The list is sorted, and "the wire" appears with a capital first letter.
    EXPECT_EQ(Folders(SerieHandlerInst->seriesList), (QStringList{"Andor", "Dark", "The wire"}));
    EXPECT_EQ(frm_main->lbl_showcount->text(), "3");
    EXPECT_EQ(SerieHandlerInst->SearchMode, TSerieSearchMode::Unplayed);
    // The dispatcher knows the series screen.
    EXPECT_FALSE(frm_main->SerieScreen.IsVisible());
    // The dispatcher asks the handler for its flag each time and keeps no copy, so the change
    // shows at once.
    SerieHandlerInst->visible = true;
    EXPECT_TRUE(frm_main->SerieScreen.IsVisible());
}

// The counterpart without any settings: the step is skipped instead of run on an empty list, the
// count label still gets its "0", and the search mode stays at All.
TEST_F(SeriesStartup, WithoutSeriesFoldersNoListIsBuilt) {
    Run();
    EXPECT_TRUE(SerieHandlerInst->seriesList.empty());
    EXPECT_FALSE(Texts.contains("Loading TV Shows"));
    EXPECT_EQ(frm_main->lbl_showcount->text(), "0");
    EXPECT_EQ(SerieHandlerInst->SearchMode, TSerieSearchMode::All);
}

}  // namespace
