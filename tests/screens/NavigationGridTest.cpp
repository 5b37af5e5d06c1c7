// The banner grid driven by key codes through the real key dispatcher, over a
// fake list handler.
#include "screens/AppTheme.h"
#include "app/Main.h"
#include "screens/NavigationHandler.h"
#include "core/Messages.h"
#include "tests/FakeListHandler.h"
#include "tests/Fixtures.h"
#include "tests/GridFixtures.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// Keys enter at the main window and travel through its dispatcher to the grid, which asks the fake
// handler for pictures and reports its selection there. Tests compare what the tiles show with
// what the fake recorded.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The layout is a global that some tests change, so it is set before the window is built
        // and again in TearDown.
        LayoutKind = TKorluLayout::Classic;
        frm_main = new Tfrm_main();
        grid = NavigationHandlerInst;
        fake = std::make_unique<FakeListHandler>();
    }
    // The fake goes first, while the window that holds its captions as children still exists.
    void TearDown() override {
        fake.reset();
        delete frm_main;
        LayoutKind = TKorluLayout::Classic;
    }

    // The mode, the client and the item count must be in place before Load, which fetches the
    // first window and reports the selection. Visible comes last and lets the grid take keys.
    void Open(int count, TNavigationMode mode = TNavigationMode::Movies) {
        fake->Count = count;
        grid->NavigationMode = mode;
        grid->SetClient(mode, fake->Client());
        grid->Load(fake->Tiles);
        grid->Visible = true;
    }
    void Press(TKey key, TShiftState shift = {}) { frm_main->ApplicationMessage(key, shift); }
    void Press(const std::vector<TKey>& keys) {
        for (TKey key : keys) Press(key);
    }

    // A place on the screen from 0 to 17, in three rows of six; it says nothing about the list
    // index.
    int Slot() const { return grid->GetVisItemSelected(); }
    int Window() const { return grid->GetListIndex(0); }
    // Read from the tile itself and not computed as window plus slot, so a tile that shows the
    // wrong item is noticed.
    int Item() const { return FakeListHandler::ItemOf(grid->Tile(Slot())); }
    // The scroll position. With movie banners it is 20 at the start of the list, -79 in the middle
    // and -169 at the end.
    int Top() const { return grid->Tile(0)->Banner->y(); }

    TempAppFolder home;
    TNavigationHandler* grid = nullptr;
    std::unique_ptr<FakeListHandler> fake;
};

// Keys that bring a list to a starting state (window at 0, highlight on slot 0 after Load).
const std::vector<TKey> ToSlot11 = {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN};
// 30 items: Right along rows A and B; the twelfth Right moves the window one row down.
const std::vector<TKey> ToWindow6Slot6(12, VK_RIGHT);

struct MoveCase {
    const char* Name;
    int Items;
    std::vector<TKey> Before;
    TKey Key;
    int Window;     // list index shown in slot 0 afterwards
    int Slot;       // highlighted slot afterwards
    int Item;       // item on the highlighted tile
    int FirstEmpty; // first slot without picture (18: none)
    int Top;        // top of slot 0's banner
    bool Loads;     // whether the key made the handler load a window
};

class GridMoves : public GridTest, public ::testing::WithParamInterface<MoveCase> {};

// The Before keys build the starting state and only the last key is judged, so the loads are
// counted after them.
TEST_P(GridMoves, KeyLeavesWindowHighlightAndScroll) {
    const MoveCase& c = GetParam();
    Open(c.Items);
    Press(c.Before);
    const size_t loadsBefore = fake->Loads.size();
    Press(c.Key);
    EXPECT_EQ(Window(), c.Window);
    EXPECT_EQ(Slot(), c.Slot);
    EXPECT_EQ(Item(), c.Item);
    EXPECT_EQ(FirstEmptySlot(*grid), c.FirstEmpty);
    EXPECT_EQ(Top(), c.Top);
    EXPECT_EQ(fake->Loads.size() > loadsBefore, c.Loads);
    EXPECT_EQ(VisibleBorders(*grid), 1);
    // The selection is optional, so it is asserted before it is read.
    ASSERT_TRUE(fake->Selected);
    EXPECT_EQ(*fake->Selected, c.Item) << "the handler's selection follows the highlight";
}

// Windows start on a multiple of six. With 20 items, Down on slot 11 goes from item 11 to 17; the
// window moves to 6, so the slot stays 11, and 20 - 6 = 14 tiles are filled. Page Down near the
// end of 100 items stops at window 84: item 99 sits in slot 15 and slot 16 is the first empty one.
// End on a single item loads again although nothing moves, while a second End on 24 items does
// not.
INSTANTIATE_TEST_SUITE_P(
    Table, GridMoves,
    ::testing::Values(
        MoveCase{"OneItem_Left", 1, {}, VK_LEFT, 0, 0, 0, 1, 20, false},
        MoveCase{"OneItem_Right", 1, {}, VK_RIGHT, 0, 0, 0, 1, 20, false},
        MoveCase{"OneItem_Down", 1, {}, VK_DOWN, 0, 0, 0, 1, 20, false},
        MoveCase{"OneItem_PageUp", 1, {}, VK_PRIOR, 0, 0, 0, 1, 20, false},
        MoveCase{"OneItem_PageDown", 1, {}, VK_NEXT, 0, 0, 0, 1, 20, false},
        MoveCase{"OneItem_Home", 1, {}, VK_HOME, 0, 0, 0, 1, 20, false},
        MoveCase{"OneItem_End", 1, {}, VK_END, 0, 0, 0, 1, 20, true},
        MoveCase{"Items20_DownOnSlot11", 20, ToSlot11, VK_DOWN, 6, 11, 17, 14, -169, true},
        MoveCase{"Items19_EndOnSlot0", 19, {}, VK_END, 6, 12, 18, 13, -169, true},
        MoveCase{"Items24_EndOnSlot17", 24, {VK_END}, VK_END, 6, 17, 23, 18, -169, false},
        MoveCase{"Items18_DownFromRowA", 18, {VK_RIGHT, VK_RIGHT}, VK_DOWN, 0, 17, 17, 18, 20, false},
        MoveCase{"Items18_DownFromRowB", 18, {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT},
                 VK_DOWN, 0, 17, 17, 18, 20, false},
        MoveCase{"Items30_LeftOnSlot6ShowingIndex12", 30, ToWindow6Slot6, VK_LEFT, 0, 11, 11, 18, 20, true},
        MoveCase{"Items30_PageUpFromIndex14", 30, [] {
                     // Twelve Rights reach item 12 in slot 6 and two more reach item 14 in slot 8.
                     // Page Up from there must land on the first item, not just one window higher
                     // in the same slot.
                     auto keys = ToWindow6Slot6;
                     keys.insert(keys.end(), {VK_RIGHT, VK_RIGHT});
                     return keys;
                 }(), VK_PRIOR, 0, 0, 0, 18, 20, true},
        MoveCase{"Items30_RightOnSlot11ScrollsOneRow", 30, std::vector<TKey>(11, VK_RIGHT), VK_RIGHT, 6, 6, 12, 18,
                 -79, true},
        MoveCase{"Items100_PageDownFromSlot0", 100, {}, VK_NEXT, 18, 6, 24, 18, -79, true},
        MoveCase{"Items100_PageDownNearEnd", 100, {VK_NEXT, VK_NEXT, VK_NEXT, VK_NEXT}, VK_NEXT, 84, 15, 99, 16, -169,
                 true},
        MoveCase{"Items100_EndThenHome", 100, {VK_END}, VK_HOME, 0, 0, 0, 18, 20, true}),
    CaseName());

// An empty list still shows one frame, but there is no item to load or report, whatever key is
// pressed.
TEST_F(GridTest, EmptyListShowsFrameOfSlotZeroAndReportsNothing) {
    Open(0);
    EXPECT_EQ(Slot(), 0);
    EXPECT_EQ(VisibleBorders(*grid), 1);
    EXPECT_FALSE(grid->Tile(0)->Border->isHidden());
    EXPECT_EQ(FirstEmptySlot(*grid), 0);
    // Up is left out: in the Movies mode used here it opens the search panel from the first row.
    for (TKey key : {VK_LEFT, VK_RIGHT, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END}) {
        Press(key);
        EXPECT_EQ(Slot(), 0) << key;
        EXPECT_EQ(VisibleBorders(*grid), 1) << key;
    }
    EXPECT_TRUE(fake->Reported.empty());
    EXPECT_TRUE(fake->Loads.empty());
    EXPECT_FALSE(grid->NavLocked);
}

TEST_F(GridTest, LoadHighlightsAndReportsTheFirstItem) {
    Open(5);
    // Opening costs exactly one load and one report; a second entry in either list would mean
    // doubled work for the handler.
    EXPECT_EQ(fake->Loads, std::vector<int>{0});
    EXPECT_EQ(fake->Reported, std::vector<int>{0});
    EXPECT_EQ(Slot(), 0);
    EXPECT_EQ(FirstEmptySlot(*grid), 5);
    EXPECT_EQ(Top(), 20);
    EXPECT_FALSE(grid->NavLocked);
}

// Walking a whole list with one key: every press moves the highlighted item the
// same way, the handler always holds the highlighted item, exactly one frame
// shows, the tiles scroll to the top that the window asks for, and the walk
// ends on the list's end.
struct WalkCase {
    TKey Key;
    // Whether the key leads towards the end of the list. It decides where the walk starts and
    // which way items must change.
    bool Forward;
};
class GridWalk : public GridTest, public ::testing::WithParamInterface<std::tuple<int, WalkCase>> {};

TEST_P(GridWalk, EveryPressMovesOneWayUntilTheEnd) {
    const int count = std::get<0>(GetParam());
    const WalkCase walk = std::get<1>(GetParam());
    // In Channels mode Up on the first row stays in the grid. In Movies or Series mode it would
    // open the search panel and hide the frame in the middle of the walk.
    Open(count, TNavigationMode::Channels);
    if (!walk.Forward) Press(VK_END);
    int previous = Item();
    // Each useful press changes the item, so a walk needs at most count - 1 of them and one that
    // changes nothing. The limit, 204 for 100 items, only stops a highlight that never comes to
    // rest.
    const int stepLimit = 2 * count + 4;
    int steps = 0;
    for (; steps < stepLimit; ++steps) {
        Press(walk.Key);
        const int item = Item();
        ASSERT_EQ(VisibleBorders(*grid), 1);
        ASSERT_FALSE(grid->IsTileEmpty(Slot())) << "the highlight is on a tile with a picture";
        ASSERT_TRUE(fake->Selected);
        ASSERT_EQ(*fake->Selected, item);
        const bool showsFirst = Window() == 0;
        const int lastShown = FakeListHandler::ItemOf(grid->Tile(17));
        // Window 0 has its top at 20 even when the whole list fits. Otherwise the tiles sit at
        // -169 once the last item is on show and at -79 before that. With 37 items, window 6 ends
        // on item 23 and asks for -79; with 20 items its slot 17 is empty, a negative item, and it
        // asks for -169.
        const int expectedTop = showsFirst ? 20 : (lastShown < 0 || lastShown == count - 1 ? -169 : -79);
        ASSERT_EQ(Top(), expectedTop) << "window " << Window();
        // The first press that leaves the item where it was ends the walk. The checks above have
        // already run for that press too.
        if (item == previous) break;
        // Left and Right must visit each item in turn. The row and page keys skip items, so for
        // them only the direction is checked.
        if (walk.Key == VK_RIGHT) ASSERT_EQ(item, previous + 1);
        if (walk.Key == VK_LEFT) ASSERT_EQ(item, previous - 1);
        if (walk.Forward) ASSERT_GT(item, previous);
        if (!walk.Forward) ASSERT_LT(item, previous);
        previous = item;
    }
    ASSERT_LT(steps, stepLimit);
    // For 20 items this is 20 - 2 = 18. A full last row has remainder 0 and needs the special
    // case: 24 gives 24 - 6 = 18, where the plain remainder would give 24, past the end.
    const int lastRowStart = count - (count % 6 == 0 ? 6 : count % 6);
    if (walk.Key == VK_RIGHT || walk.Key == VK_NEXT) EXPECT_EQ(Item(), count - 1);
    // Down keeps to rows and need not reach the last item, unlike Right and Page Down.
    if (walk.Key == VK_DOWN) EXPECT_GE(Item(), lastRowStart) << "ends in the list's last row";
    if (walk.Key == VK_LEFT || walk.Key == VK_PRIOR) EXPECT_EQ(Item(), 0);
    if (walk.Key == VK_UP) EXPECT_LT(Slot(), 6) << "ends on the first row";
    if (!walk.Forward) EXPECT_EQ(Window(), 0);
}

// Builds names such as "Items20_PageDown". The parameter is a tuple without a name of its own, and
// test names have to be unique within the suite.
std::string WalkName(const ::testing::TestParamInfo<std::tuple<int, WalkCase>>& info) {
    const std::pair<TKey, const char*> names[] = {{VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_NEXT, "PageDown"},
                                                  {VK_LEFT, "Left"},   {VK_UP, "Up"},     {VK_PRIOR, "PageUp"}};
    std::string name = "Items" + std::to_string(std::get<0>(info.param));
    for (const auto& [key, text] : names) {
        if (key == std::get<1>(info.param).Key) name += std::string("_") + text;
    }
    return name;
}

// Twelve list lengths with six keys make 72 walks. The lengths lie on and just past the ends of
// rows, such as 6 and 7, 12 and 13, or 18 and 19.
INSTANTIATE_TEST_SUITE_P(Table, GridWalk,
                         ::testing::Combine(::testing::Values(2, 6, 7, 12, 13, 18, 19, 20, 24, 25, 37, 100),
                                            ::testing::Values(WalkCase{VK_RIGHT, true}, WalkCase{VK_DOWN, true},
                                                              WalkCase{VK_NEXT, true}, WalkCase{VK_LEFT, false},
                                                              WalkCase{VK_UP, false}, WalkCase{VK_PRIOR, false})),
                         WalkName);

struct UpCase {
    const char* Name;
    TNavigationMode Mode;
    bool OpensSearch;
};
class GridUpOnFirstRow : public GridTest, public ::testing::WithParamInterface<UpCase> {};

TEST_P(GridUpOnFirstRow, OpensSearchOnlyInLibraryModes) {
    int shown = 0;
    // Adding the bool counts only calls that show the panel; a call that hides it adds nothing.
    grid->SearchPanel.ShowFr = [&](bool show) { shown += show; };
    Open(30, GetParam().Mode);
    // Moves off slot 0, so that an Up that wrongly changed the slot could be told from one that
    // did nothing.
    Press(VK_RIGHT);
    Press(VK_UP);
    EXPECT_EQ(shown, GetParam().OpensSearch ? 1 : 0);
    // The grid takes its frame away when the search panel opens, so the focus is shown in one
    // place only.
    EXPECT_EQ(VisibleBorders(*grid), GetParam().OpensSearch ? 0 : 1);
    if (!GetParam().OpensSearch) EXPECT_EQ(Slot(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, GridUpOnFirstRow,
                         ::testing::Values(UpCase{"Series", TNavigationMode::Series, true},
                                           UpCase{"Movies", TNavigationMode::Movies, true},
                                           UpCase{"Channels", TNavigationMode::Channels, false},
                                           UpCase{"YtVideos", TNavigationMode::YtVideos, false}),
                         CaseName());

TEST_F(GridTest, SearchPanelTakesEveryKeyWhileVisible) {
    bool panel = true;
    std::vector<TKey> keys;
    // The lambda reads the local variable at each call, so clearing it below gives the keys back
    // to the grid at once.
    grid->SearchPanel.Visible = [&] { return panel; };
    grid->SearchPanel.SortKeyDown = [&](TKey key, TShiftState) { keys.push_back(key); };
    Open(30);
    // Each of these keys would do something in the grid: move, go home and open the item.
    Press({VK_RIGHT, 'H', VK_RETURN});
    EXPECT_EQ(keys, (std::vector<TKey>{VK_RIGHT, 'H', VK_RETURN}));
    EXPECT_EQ(Slot(), 0);
    EXPECT_TRUE(grid->Visible);
    EXPECT_TRUE(fake->Opened.empty());
    panel = false;
    Press(VK_RIGHT);
    EXPECT_EQ(Slot(), 1);
}

// While a load runs the grid is locked, and keys are dropped instead of being kept for later. Page
// Down from slot 0 ends on item 24; a kept Right would have made it 25.
TEST_F(GridTest, KeyDuringLoadIsDropped) {
    Open(100);
    int nested = 0;
    fake->DuringLoad = [&] {
        // Both roads a key can take while the handler loads pictures: a key
        // event let through by the message loop, and the gamepad's direct call.
        QCoreApplication::postEvent(frm_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
        // Delivers the posted key now, in the middle of the load; without this it would wait until
        // the load was over.
        LetMessagesRun();
        frm_main->ApplicationMessage(VK_NEXT, {});
        // Counts the loads. A nested key that got through would start another load and raise this
        // above 1.
        ++nested;
    };
    Press(VK_NEXT);
    // Removed before the next key, since the callback would post more keys during a later load.
    fake->DuringLoad = nullptr;
    EXPECT_EQ(nested, 1) << "the dropped keys started no load of their own";
    EXPECT_EQ(fake->Loads.back(), 18);
    EXPECT_EQ(Slot(), 6);
    EXPECT_EQ(Item(), 24);
    EXPECT_EQ(fake->Reported.back(), 24);
    EXPECT_FALSE(grid->NavLocked);
    Press(VK_RIGHT);
    EXPECT_EQ(Item(), 25) << "keys count again once the load is over";
}

// The exception leaves the grid in the middle of a load. The lock has to be released on that way
// out too, or every later key would be dropped.
TEST_F(GridTest, FailingHandlerUnlocksTheGrid) {
    Open(100);
    fake->DuringLoad = [] { throw EKorlumaxError("picture broken"); };
    Press(VK_NEXT);  // the dispatcher logs the failure
    EXPECT_FALSE(grid->NavLocked);
    EXPECT_TRUE(LogLines().last().contains("picture broken"));
    fake->DuringLoad = nullptr;
    Press(VK_RIGHT);
    // The grid may stand anywhere after the failure; what matters is that the handler's last
    // report and the highlighted tile agree again.
    EXPECT_EQ(fake->Reported.back(), Item());
}

TEST_F(GridTest, RemovingTilesDropsKeysThatArriveMeanwhile) {
    Open(40);
    Press({VK_RIGHT, VK_RIGHT});
    // Both counts are taken before the keys are posted. The six waiting events reach the grid if
    // removing the tiles lets the message loop run, and they must add neither a report nor a load.
    const size_t reports = fake->Reported.size();
    const size_t loads = fake->Loads.size();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::postEvent(frm_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
        QCoreApplication::postEvent(frm_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier));
    }
    grid->RemoveVisItems();
    EXPECT_EQ(fake->Reported.size(), reports);
    EXPECT_EQ(fake->Loads.size(), loads);
    EXPECT_EQ(GridTileImages(), 0);
    // The pictures and frames are gone and their pointers are null. The captions belong to the
    // tiles of the list, so they are only hidden and serve again at the next Load.
    for (const auto& tile : *grid->VisItems) {
        EXPECT_FALSE(tile->Banner);
        EXPECT_FALSE(tile->Border);
        EXPECT_TRUE(tile->Name->isHidden());
    }
    EXPECT_FALSE(grid->NavLocked);
    // Keys on a grid whose tiles are gone reach no freed control.
    Press({VK_RIGHT, VK_END, VK_DOWN, VK_HOME});
    EXPECT_FALSE(grid->NavLocked);
    EXPECT_EQ(GridTileImages(), 0);
}

// The place is found again through the selection the handler still holds. The window, the slot and
// the item must all match, as the same item could also be shown in another slot.
TEST_F(GridTest, ReopeningKeepsTheWindowAndTheHighlightedItem) {
    Open(60);
    Press({VK_NEXT, VK_RIGHT});
    const int window = Window();
    const int slot = Slot();
    const int item = Item();
    grid->RemoveVisItems();
    grid->Visible = false;
    // Counted before the reload, because a restored selection must not reach the handler as a new
    // one.
    const size_t reports = fake->Reported.size();
    grid->Load(fake->Tiles);
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(Slot(), slot);
    EXPECT_EQ(Item(), item);
    EXPECT_EQ(VisibleBorders(*grid), 1);
    EXPECT_EQ(fake->Reported.size(), reports) << "a restored selection is not reported again";
    EXPECT_EQ(fake->Loads.back(), window);
}

// Eighteen tiles with a picture and a frame each make 36 images. A Load that did not free the old
// ones first would leave 72.
TEST_F(GridTest, LoadOverTilesStillOnScreenLeavesNoImagesBehind) {
    Open(40);
    EXPECT_EQ(GridTileImages(), 36);
    grid->Load(fake->Tiles);
    EXPECT_EQ(GridTileImages(), 36);
    EXPECT_EQ(VisibleBorders(*grid), 1);
}

TEST_F(GridTest, CaptionsReturnToTheirPlaceWithTheTiles) {
    Open(60);
    const int restY = fake->TileAt(0).Name->y();
    Press(std::vector<TKey>(12, VK_RIGHT));  // the window scrolls up to -79
    ASSERT_EQ(Top(), -79);
    // The tiles went from 20 to -79, which is 99 pixels up, and the captions must follow by the
    // same amount.
    EXPECT_EQ(fake->TileAt(0).Name->y(), restY - 99) << "captions move with the tiles";
    grid->RemoveVisItems();
    // With the selection forgotten, Load starts at the top of the list. Otherwise it would restore
    // the scrolled window and the captions could not be seen to return.
    fake->Selected.reset();
    grid->Load(fake->Tiles);
    EXPECT_EQ(Top(), 20);
    EXPECT_EQ(fake->TileAt(0).Name->y(), restY);
}

struct GeometryCase {
    const char* Name;
    TNavigationMode Mode;
    int Width, Height;
    // Slot 7 is the second tile of the second row, so this value also fixes the distance between
    // the rows.
    int Slot7Top;
};
class GridGeometry : public GridTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GridGeometry, TilesAndFramesAtDesignPlaces) {
    const GeometryCase& c = GetParam();
    Open(18, c.Mode);
    const auto& tile = *grid->Tile(7);
    EXPECT_EQ(tile.Banner->geometry(), QRect(352, c.Slot7Top, c.Width, c.Height));
    // The frame starts 8 pixels left of and above the picture and is 15 larger each way, so it
    // stands out 7 on the right and below. A movie tile at 352, 433 has its frame at 344, 425 with
    // a size of 297 by 408.
    EXPECT_EQ(tile.Border->geometry(), QRect(344, c.Slot7Top - 8, c.Width + 15, c.Height + 15));
    EXPECT_EQ(grid->Tile(17)->Banner->x(), 1600);
    EXPECT_EQ(tile.Banner->parent(), frm_main);
    EXPECT_FALSE(tile.Border->pixmap().isNull()) << "the frame picture";
    EXPECT_TRUE(tile.Border->isHidden());
}

// A row is as high as its picture plus a gap of 20. Movies start at 20, so row B lies at 20 + 393
// + 20 = 433, and channels give 20 + 282 + 20 = 322. Videos start at 320, which gives 320 + 212 +
// 20 = 552.
INSTANTIATE_TEST_SUITE_P(Table, GridGeometry,
                         ::testing::Values(GeometryCase{"Movies", TNavigationMode::Movies, 282, 393, 433},
                                           GeometryCase{"Series", TNavigationMode::Series, 282, 393, 433},
                                           GeometryCase{"Channels", TNavigationMode::Channels, 282, 282, 322},
                                           GeometryCase{"YtVideos", TNavigationMode::YtVideos, 282, 212, 552}),
                         CaseName());

TEST_F(GridTest, VideosNeverScroll) {
    Open(100, TNavigationMode::YtVideos);
    Press({VK_NEXT, VK_NEXT});
    EXPECT_EQ(Top(), 320);
}

struct ActionCase {
    const char* Name;
    TNavigationMode Mode;
    TKey Key;
    TShiftState Shift;
    // One entry for each call that opened an item, holding the flag passed with it: true for
    // Ctrl+Enter, false for plain Enter.
    std::vector<bool> Opened;
    int Updates;
    int Confirms;
    bool StaysVisible;
};
class GridActions : public GridTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(GridActions, EnterUpdateAndDelete) {
    const ActionCase& c = GetParam();
    int confirms = 0;
    grid->ConfirmSerieImages = [&] { ++confirms; };
    Open(10, c.Mode);
    Press(c.Key, c.Shift);
    EXPECT_EQ(fake->Opened, c.Opened);
    EXPECT_EQ(fake->Updates, c.Updates);
    EXPECT_EQ(confirms, c.Confirms);
    EXPECT_EQ(grid->Visible, c.StaysVisible);
}

// Ctrl must be held alone to count: Ctrl+Shift+Enter opens like plain Enter, and Ctrl+Shift+D does
// nothing. Ctrl+U updates in Movies and Series but not in Channels, and Ctrl+D asks only in
// Series. Opening hides the grid except for videos.
INSTANTIATE_TEST_SUITE_P(
    Table, GridActions,
    ::testing::Values(ActionCase{"Movies_Enter", TNavigationMode::Movies, VK_RETURN, {}, {false}, 0, 0, false},
                      ActionCase{"Movies_CtrlEnter", TNavigationMode::Movies, VK_RETURN, ssCtrl, {true}, 0, 0, false},
                      ActionCase{"Movies_CtrlShiftEnter", TNavigationMode::Movies, VK_RETURN, ssCtrl | ssShift,
                                 {false}, 0, 0, false},
                      ActionCase{"YtVideos_EnterStaysVisible", TNavigationMode::YtVideos, VK_RETURN, {}, {false}, 0, 0,
                                 true},
                      ActionCase{"Movies_CtrlU", TNavigationMode::Movies, 'U', ssCtrl, {}, 1, 0, true},
                      ActionCase{"Series_CtrlU", TNavigationMode::Series, 'U', ssCtrl, {}, 1, 0, true},
                      ActionCase{"Channels_CtrlU", TNavigationMode::Channels, 'U', ssCtrl, {}, 0, 0, true},
                      ActionCase{"Movies_PlainU", TNavigationMode::Movies, 'U', {}, {}, 0, 0, true},
                      ActionCase{"Series_CtrlD", TNavigationMode::Series, 'D', ssCtrl, {}, 0, 1, true},
                      ActionCase{"Movies_CtrlD", TNavigationMode::Movies, 'D', ssCtrl, {}, 0, 0, true},
                      ActionCase{"Series_CtrlShiftD", TNavigationMode::Series, 'D', ssCtrl | ssShift, {}, 0, 0, true}),
    CaseName());

struct HomeCase {
    const char* Name;
    TNavigationMode Mode;
    TKorluLayout Layout;
    const char* ClassicEntry;  // nullptr: the Classic home is not rebuilt
    bool ModernHome;
    bool Leaves;
};
class GridHome : public GridTest, public ::testing::WithParamInterface<HomeCase> {};

// H leaves the grid for the home of the current layout. The case where it does not leave checks
// that the tiles and the caption stay untouched.
TEST_P(GridHome, HKeyReturnsHome) {
    const HomeCase& c = GetParam();
    LayoutKind = c.Layout;
    QStringList classic;
    int modern = 0;
    grid->ClassicHome = [&](const QString& entry) { classic << entry; };
    grid->ModernHome = [&] { ++modern; };
    QString caption = "old";
    grid->SearchPanel.SetSearchCaption = [&](const QString& text) { caption = text; };
    fake->Query = "text";
    Open(30, c.Mode);
    // These globals are given used values first, so the checks below can see that going home
    // resets them. The info panel is hidden and the row top is moved for the same reason.
    ListEntryTargets = QStringList{"Movies"};
    BackPending = true;
    LastEnteredName = "Movies";
    SelectionStack = {3};
    frm_main->pnl_info->hide();
    BannerRowTop = 500;
    Press('H');
    EXPECT_EQ(grid->Visible, !c.Leaves);
    // An empty entry and no call are different: Channels expects one call with an empty text,
    // while nullptr expects an empty list.
    EXPECT_EQ(classic, c.ClassicEntry ? QStringList{c.ClassicEntry} : QStringList{});
    EXPECT_EQ(modern, c.ModernHome ? 1 : 0);
    if (c.Leaves) {
        EXPECT_EQ(GridTileImages(), 0);
        EXPECT_FALSE(BackPending);
        EXPECT_TRUE(LastEnteredName.isEmpty());
        EXPECT_TRUE(SelectionStack.isEmpty());
        EXPECT_FALSE(frm_main->pnl_info->isHidden());
        EXPECT_EQ(BannerRowTop, 20);
        EXPECT_TRUE(caption.isEmpty());
        // Only the Classic way home clears these targets; the Modern one leaves them filled.
        EXPECT_EQ(ListEntryTargets.isEmpty(), c.Layout == TKorluLayout::Classic);
    } else {
        // The caption was set to the handler's query when the grid opened, which is why it is no
        // longer "old".
        EXPECT_EQ(caption, "text");
        EXPECT_EQ(GridTileImages(), 36);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridHome,
    ::testing::Values(
        HomeCase{"Series_Classic", TNavigationMode::Series, TKorluLayout::Classic, "Series", false, true},
        HomeCase{"Movies_Classic", TNavigationMode::Movies, TKorluLayout::Classic, "Movies", false, true},
        HomeCase{"Channels_Classic", TNavigationMode::Channels, TKorluLayout::Classic, "", false, true},
        HomeCase{"Movies_Modern", TNavigationMode::Movies, TKorluLayout::Modern, nullptr, true, true},
        HomeCase{"YtVideos_Modern", TNavigationMode::YtVideos, TKorluLayout::Modern, nullptr, false, false}),
    CaseName());

TEST_F(GridTest, HomeWithSearchPanelShowingHidesThePanelAndTheTiles) {
    bool panel = true;
    grid->SearchPanel.Visible = [&] { return panel; };
    grid->SearchPanel.Hide = [&] { panel = false; };
    Open(30);
    // Called directly, because with the panel showing an H key would go to the panel and never
    // reach the grid.
    grid->GoHome();
    EXPECT_FALSE(panel);
    EXPECT_EQ(GridTileImages(), 0);
    EXPECT_FALSE(grid->Visible);
}

TEST_F(GridTest, SearchTextShownWhenTheGridOpens) {
    QString caption;
    grid->SearchPanel.SetSearchCaption = [&](const QString& text) { caption = text; };
    // Set before opening, since the grid takes the caption from the handler when it loads.
    fake->Query = "alien";
    Open(3);
    EXPECT_EQ(caption, "alien");
}

TEST_F(GridTest, ChannelsShowTheLoadingAnimationWhileTheyLoad) {
    Open(5, TNavigationMode::Channels);
    EXPECT_EQ(fake->BeforeLoads, 1);
    EXPECT_EQ(fake->AfterLoads, 1);
    // The fake noted the state of the animation in its own callbacks, as it is hidden again by the
    // time Load returns.
    EXPECT_TRUE(fake->LoadingShownBefore);
    EXPECT_TRUE(fake->LoadingShownAfter);
    EXPECT_TRUE(frm_main->LoadGif->isHidden());

    auto movies = std::make_unique<FakeListHandler>(5);
    // Checked inside the load, because afterwards the animation would be hidden in either case.
    movies->DuringLoad = [&] { EXPECT_TRUE(frm_main->LoadGif->isHidden()); };
    grid->RemoveVisItems();
    grid->NavigationMode = TNavigationMode::Movies;
    grid->SetClient(TNavigationMode::Movies, movies->Client());
    grid->Load(movies->Tiles);
    EXPECT_EQ(movies->BeforeLoads, 0);
    // Shows that a load took place and so that the check inside it had its chance to run.
    EXPECT_FALSE(movies->Loads.empty());
}

// Tiles draw no background of their own: around and between the pictures the
// window's theme colour shows, in either theme.
class GridTheme : public GridTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GridTheme, WindowColourShowsBetweenTiles) {
    SetThemeColors(GetParam());
    ApplyThemeToAll();
    frm_main->show();
    Open(18);
    // Puts the frame around tile 1, away from the picture checked below.
    Press(VK_RIGHT);
    const QImage shot = frm_main->grab().toImage();
    const QColor background = ToQColor(BackColor);
    // The frame of tile 0 would end before 329 and that of tile 1 starts at 344, so x = 336 is
    // clear of both. Between the rows y = 423 lies past a frame of row A, which ends before 420,
    // and before one of row B, which starts at 425.
    EXPECT_EQ(shot.pixelColor(336, 200), background) << "between columns 0 and 1";
    EXPECT_EQ(shot.pixelColor(150, 423), background) << "between rows A and B";
    EXPECT_EQ(shot.pixelColor(150, 200), QColor(Qt::red)) << "the picture of tile 0";
    // The theme colours are global, so the default is put back for the tests that follow.
    SetThemeColors(false);
}

TEST_F(GridTest, PanelsAndScreensOfTheMainWindowLieOverTheTiles) {
    // In the dark theme the options screen is black at the tested point, which cannot be mistaken
    // for the red tile.
    SetThemeColors(true);
    ApplyThemeToAll();
    frm_main->show();
    Open(18);
    // A point of the first tile below the options screen's category labels.
    EXPECT_EQ(frm_main->grab().toImage().pixelColor(150, 380), QColor(Qt::red));
    frm_main->fr_options->show();
    EXPECT_EQ(frm_main->grab().toImage().pixelColor(150, 380), QColor(Qt::black)) << "options screen over the tiles";
    // Qt paints child widgets in the order of this list, so a later index lies on top.
    const QObjectList order = frm_main->children();
    // The first and the last slot stand for the rest: picture, then frame, then the info panel and
    // the caption above both.
    for (int slot : {0, 17}) {
        EXPECT_LT(order.indexOf(grid->Tile(slot)->Banner), order.indexOf(grid->Tile(slot)->Border));
        EXPECT_LT(order.indexOf(grid->Tile(slot)->Border), order.indexOf(frm_main->pnl_info));
        EXPECT_LT(order.indexOf(grid->Tile(slot)->Border), order.indexOf(fake->TileAt(slot).Name))
            << "captions show over their tiles";
    }
    SetThemeColors(false);
}

INSTANTIATE_TEST_SUITE_P(Table, GridTheme, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Default"; });

}  // namespace
