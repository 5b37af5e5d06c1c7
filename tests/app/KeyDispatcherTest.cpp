// The key dispatcher of the main window: precedence of the screens, the keys it
// handles itself, what every key resets, and keys as the platform delivers them.
#include "screens/AppTheme.h"
#include "app/Main.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "core/Messages.h"
#include "tests/FakeListHandler.h"
#include "tests/Fixtures.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <utility>
#include <gtest/gtest.h>

namespace {

// The values index both `screens` in SetUp and `visible`, so this order has to match that array.
// Grid comes last because it is no TKeyScreen: the loop over the eight hooked screens stops before
// it.
enum Screen { Options, MovieInfo, LayoutModern, MovieLayout, Confirm, MovieHandler, SerieHandler, Youtube, Grid };
constexpr int ScreenCount = 9;

// Drives a real main window whose screens are replaced at their hooks: SetUp points KeyDown at a
// recorder and Visible at `visible`, while the navigation grid stays real and works on a fake
// list. A test shows screens with Show, sends a key and then reads `received`, GridMoves or the
// Enter records.
class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        LayoutKind = TKorluLayout::Classic;
        frm_main = new Tfrm_main();
        fake = std::make_unique<FakeListHandler>(30);
        TKeyScreen* screens[] = {&frm_main->OptionsScreen,     &frm_main->MovieInfoScreen, &frm_main->LayoutModernScreen,
                               &frm_main->MovieLayoutScreen, &frm_main->ConfirmScreen,   &frm_main->MovieScreen,
                               &frm_main->SerieScreen,       &frm_main->YoutubeScreen};
        for (int i = 0; i < 8; ++i) {
            // Options keeps its own Visible, so Show has to show its real widget instead of
            // setting a flag.
            if (i != Options) screens[i]->Visible = [this, i] { return visible[i]; };
            screens[i]->KeyDown = [this, i](TKey& key, TShiftState shift) {
                // Recorded before onKey and changeKeyTo act, so `received` holds the key as it
                // arrived, and a key that comes in during onKey is listed after the one that let
                // it in.
                received.push_back({i, key, shift});
                if (onKey) onKey();
                // The key is a reference: what is written here goes back to the caller, which may
                // or may not look at it again (see DispatchAltF4).
                if (changeKeyTo >= 0) key = static_cast<TKey>(changeKeyTo);
            };
        }
        grid = NavigationHandlerInst;
        grid->NavigationMode = TNavigationMode::Movies;
        grid->SetClient(TNavigationMode::Movies, fake->Client());
        grid->Load(fake->Tiles);
        frm_main->EnterLinks.ClassicEnterFolder = [this](bool alternate) { classicEnters.push_back(alternate); };
        frm_main->EnterLinks.ModernEnterFolder = [this](bool alternate) { modernEnters.push_back(alternate); };
    }
    void TearDown() override {
        fake.reset();
        delete frm_main;
        // The layout and the folder lists are globals that outlive the window, so they are put
        // back for the next test in this process.
        LayoutKind = TKorluLayout::Classic;
        SeriesFolderList.clear();
        MovieFolderList.clear();
    }

    // Each kind of screen is shown in its own way: Options through its widget, the grid through
    // its own Visible, the others through the flag their hook reads.
    void Show(Screen screen) {
        if (screen == Options) frm_main->fr_options->show();
        if (screen == Grid) grid->Visible = true;
        visible[screen] = true;
    }
    // Loading the tiles in SetUp already leaves one report, which is subtracted: after one move
    // Reported has 2 entries and this gives 1.
    int GridMoves() const { return static_cast<int>(fake->Reported.size()) - 1; }
    // Quitting is seen as the window being hidden. A window that was never shown counts as hidden
    // too, so a test has to show it before it relies on this.
    bool Terminated() const { return frm_main->isHidden(); }

public:
    struct TReceived {
        int Screen;
        TKey Key;
        TShiftState Shift;
    };
protected:
    // Built before SetUp and destroyed after TearDown, so the folder is there for the whole life
    // of the main window.
    TempAppFolder home;
    std::unique_ptr<FakeListHandler> fake;
    TNavigationHandler* grid = nullptr;
    // Read by the Visible hooks at the moment they are asked, so a test can change a flag between
    // keys or even while a key is being handled.
    bool visible[ScreenCount] = {};
    std::vector<TReceived> received;
    // -1 leaves the key as it is. 0 cannot mean that, because it is a value the tests write into
    // the key.
    int changeKeyTo = -1;
    std::function<void()> onKey;
    // One entry per call, holding its `alternate` argument: {true} is a single call for the
    // alternative program, {} is no call.
    std::vector<bool> classicEnters, modernEnters;
};

struct OrderCase {
    const char* Name;
    std::vector<Screen> Showing;
    int Receiver;  // -1: none of them
};
class DispatchOrder : public DispatcherTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DispatchOrder, OnlyTheFirstVisibleScreenGetsTheKey) {
    for (Screen screen : GetParam().Showing) Show(screen);
    // Calls the dispatcher directly, past the event filter. The right arrow also moves the grid,
    // so the same key serves the rows where the grid is the receiver.
    frm_main->ApplicationMessage(VK_RIGHT, {});
    const int receiver = GetParam().Receiver;
    if (receiver == Grid || receiver < 0) {
        EXPECT_TRUE(received.empty());
    } else {
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].Screen, receiver);
        EXPECT_EQ(received[0].Key, VK_RIGHT);
    }
    // Checked in every row: with SeriesOverYoutube the grid is showing too but must stay at 0
    // moves, with GridLast it makes 1 and `received` stays empty.
    EXPECT_EQ(GridMoves(), receiver == Grid ? 1 : 0);
}

// Read as a chain, the rows fix the order MovieInfo, LayoutModern, MovieLayout, Confirm,
// MovieHandler, SerieHandler, Youtube, Grid, and place Options above MovieLayout. A new screen
// needs a row against its neighbour on either side.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchOrder,
    ::testing::Values(OrderCase{"OptionsOverMoviePage", {Options, MovieLayout, Grid}, Options},
                      OrderCase{"MoviePopupOverModernMenu", {MovieInfo, LayoutModern, Grid}, MovieInfo},
                      OrderCase{"ModernMenuOverMoviePage", {LayoutModern, MovieLayout, Confirm}, LayoutModern},
                      OrderCase{"MoviePageOverConfirm", {MovieLayout, Confirm}, MovieLayout},
                      OrderCase{"ConfirmOverHandlers", {Confirm, MovieHandler, Grid}, Confirm},
                      OrderCase{"MoviesOverSeries", {MovieHandler, SerieHandler, Youtube, Grid}, MovieHandler},
                      OrderCase{"SeriesOverYoutube", {SerieHandler, Youtube, Grid}, SerieHandler},
                      OrderCase{"YoutubeOverGrid", {Youtube, Grid}, Youtube},
                      OrderCase{"GridLast", {Grid}, Grid}, OrderCase{"NoScreen", {}, -1}),
    CaseName());

// A key during playback makes the player's poll wait its ticks again but
// does not end the playback: its positions are still stored.
TEST_F(DispatcherTest, EveryKeyMakesThePollWaitAndKeepsThePlayback) {
    TPlaybackTracker& tracker = frm_main->Tracker;
    const quint64 playback = tracker.BeginPlayback(TPlayedTitle::OfFile("/media/clips", "a.mkv"));
    // No screen is showing, so nothing takes these keys; the wait must start again even for key 0
    // and for F4 without Alt.
    for (TKey key : {VK_RIGHT, TKey('Q'), TKey(0), VK_F4}) {
        // Moves the wait on from its start, so that the -1 below comes from this key and not from
        // the one before.
        for (int tick = 0; tick < 3; ++tick) tracker.PollDue();
        frm_main->ApplicationMessage(key, {});
        EXPECT_EQ(tracker.PollDelay(), -1) << key;
    }
    for (int tick = 0; tick < 3; ++tick) tracker.PollDue();
    // The same once more through a real key event, which reaches the dispatcher by way of the
    // application filter.
    QTest::keyClick(frm_main, Qt::Key_Q);
    EXPECT_EQ(tracker.PollDelay(), -1);
    EXPECT_TRUE(tracker.Playing());
    EXPECT_EQ(tracker.Playback(), playback);
    EXPECT_EQ(tracker.Title().FileName, "a.mkv");
}

struct CtrlEnterCase {
    const char* Name;
    TShiftState Shift;
    TKorluLayout Layout;
    bool GridShowing;
    std::vector<bool> Classic;
    std::vector<bool> Modern;
};
class DispatchCtrlEnter : public DispatcherTest, public ::testing::WithParamInterface<CtrlEnterCase> {};

TEST_P(DispatchCtrlEnter, OpensTheSelectedEntryWithTheAlternativeProgram) {
    const CtrlEnterCase& c = GetParam();
    LayoutKind = c.Layout;
    if (c.GridShowing) Show(Grid);
    frm_main->ApplicationMessage(VK_RETURN, c.Shift);
    EXPECT_EQ(classicEnters, c.Classic);
    EXPECT_EQ(modernEnters, c.Modern);
    // A showing grid opens the entry itself and the two folder links stay untouched.
    // CtrlEnterOnGrid expects Opened to be {true}, the flag being true for Ctrl with no other
    // modifier.
    EXPECT_EQ(fake->Opened, c.GridShowing ? std::vector<bool>{c.Shift == TShiftState(ssCtrl)} : std::vector<bool>{});
}

// CtrlShiftEnter expects nothing at all: the shortcut is Ctrl alone, not Ctrl among other
// modifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchCtrlEnter,
    ::testing::Values(CtrlEnterCase{"CtrlEnterClassic", ssCtrl, TKorluLayout::Classic, false, {true}, {}},
                      CtrlEnterCase{"CtrlEnterModern", ssCtrl, TKorluLayout::Modern, false, {}, {true}},
                      CtrlEnterCase{"CtrlShiftEnter", ssCtrl | ssShift, TKorluLayout::Classic, false, {}, {}},
                      CtrlEnterCase{"PlainEnter", {}, TKorluLayout::Classic, false, {}, {}},
                      CtrlEnterCase{"CtrlEnterOnGrid", ssCtrl, TKorluLayout::Classic, true, {}, {}}),
    CaseName());

// A visible folder list takes the Enter instead of the Classic link, not in addition to it; the
// `true` passed here is the alternative program.
TEST_F(DispatcherTest, EnterFolderPrefersTheFolderList) {
    int folderEnters = 0;
    frm_main->EnterLinks.FolderListVisible = [] { return true; };
    frm_main->EnterLinks.FolderEnter = [&] { ++folderEnters; };
    frm_main->EnterFolder(true);
    EXPECT_EQ(folderEnters, 1);
    EXPECT_TRUE(classicEnters.empty());
}

struct AltF4Case {
    const char* Name;
    TShiftState Shift;
    Screen Showing;
    int ChangeKeyTo;
    bool Terminates;
};
class DispatchAltF4 : public DispatcherTest, public ::testing::WithParamInterface<AltF4Case> {};

// The screen sees F4 first and the dispatcher decides afterwards by what is left in the key.
// Confirm writing 0 therefore prevents the quit, whereas MovieHandler writes 0 into a copy and the
// window still closes.
TEST_P(DispatchAltF4, QuitsUnlessTheScreenChangedTheKey) {
    const AltF4Case& c = GetParam();
    // Without this the window would count as terminated before the key is sent.
    frm_main->show();
    Show(c.Showing);
    changeKeyTo = c.ChangeKeyTo;
    frm_main->ApplicationMessage(VK_F4, c.Shift);
    // The grid has no recording hook, so there is nothing in `received` to check for it.
    if (c.Showing != Grid) ASSERT_EQ(received.size(), 1u) << "the screen saw F4";
    EXPECT_EQ(Terminated(), c.Terminates);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DispatchAltF4,
    ::testing::Values(AltF4Case{"AltOnGrid", ssAlt, Grid, -1, true},
                      AltF4Case{"AltShift", ssAlt | ssShift, Grid, -1, false},
                      AltF4Case{"CtrlAlt", ssAlt | ssCtrl, Grid, -1, false},
                      AltF4Case{"PlainF4", {}, Grid, -1, false},
                      AltF4Case{"AltWithOptionsActingOnF4", ssAlt, Options, -1, true},
                      AltF4Case{"AltWithOptionsChangingTheKey", ssAlt, Options, 0, false},
                      AltF4Case{"AltWithConfirmChangingTheKey", ssAlt, Confirm, 0, false},
                      AltF4Case{"AltWithMovieHandlerChangingItsCopy", ssAlt, MovieHandler, 0, true}),
    CaseName());

// Keys as the platform delivers them: the application filter sees a key at the
// window, at the focused control and at every parent it bubbles to; the
// dispatcher acts once per key and leaves the key to the controls.
class DispatchFromKeyboard : public DispatcherTest {
protected:
    void SetUp() override {
        DispatcherTest::SetUp();
        // With this screen showing, a key that is dispatched leaves a record, and one dispatched
        // twice leaves two.
        Show(MovieHandler);
        // Plain widgets ignore key presses, so Qt passes one press from inner to middle, outer and
        // the main window: four deliveries that must count as one key. Their parents own them, so
        // deleting the main window frees them.
        outer = new QWidget(frm_main);
        middle = new QWidget(outer);
        inner = new QWidget(middle);
        inner->setFocusPolicy(Qt::StrongFocus);
        frm_main->show();
        inner->setFocus();
    }
    // A Classic list with the focus: its key-down goes through the main
    // window's ListKeyDown, which records the list's Enters in listEnters.
    TKorluList* FocusedList() {
        auto* list = new TKorluList(outer);
        list->show();
        list->setFocus();
        list->OnKeyDown = [this](TKey& key, TShiftState shift) {
            frm_main->ListKeyDown(key, shift, [this](bool alternate) { listEnters.push_back(alternate); });
        };
        return list;
    }
    // The `alternate` flag of each Enter that ListKeyDown let through to the list; it stays empty
    // when the dispatcher has already used the key.
    std::vector<bool> listEnters;
    QWidget* outer = nullptr;
    QWidget* middle = nullptr;
    QWidget* inner = nullptr;
};

std::vector<TKey> KeysOf(const std::vector<DispatcherTest::TReceived>& received) {
    std::vector<TKey> keys;
    for (const auto& r : received) keys.push_back(r.Key);
    return keys;
}

// A modifier pressed on its own is a key-down of its own, as on the platform
// the keys were designed for.
TEST_F(DispatchFromKeyboard, KeySentToAControlIsDispatchedOnceAsItBubbles) {
    QTest::keyClick(inner, Qt::Key_Right);
    // The same key again on purpose: recognising a bubbling key must not swallow a second press.
    // With the Ctrl press that QTest sends ahead of A, four presses give four records.
    QTest::keyClick(inner, Qt::Key_Right);
    QTest::keyClick(inner, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(KeysOf(received), (std::vector<TKey>{VK_RIGHT, VK_RIGHT, VK_CONTROL, 'A'}));
    EXPECT_EQ(received.back().Shift, TShiftState(ssCtrl));
}

TEST_F(DispatchFromKeyboard, KeyFromTheWindowIsDispatchedOnce) {
    QWindow* window = frm_main->windowHandle();
    ASSERT_TRUE(window);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(KeysOf(received), (std::vector<TKey>{VK_DOWN, VK_DOWN, VK_SHIFT, VK_NEXT}));
    EXPECT_EQ(received.back().Shift, TShiftState(ssShift));
}

// Down is handled while Right is still inside its screen's KeyDown. Right then travels on from the
// window to the focused control and must still be known as dispatched, although another key came
// in between; hence Right, Down, Left with no second Right.
TEST_F(DispatchFromKeyboard, KeyArrivingWhileAScreenLetsMessagesRunIsDispatchedOnce) {
    onKey = [this] {
        onKey = nullptr;
        QCoreApplication::postEvent(inner, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QCoreApplication::processEvents();
    };
    QTest::keyClick(frm_main->windowHandle(), Qt::Key_Right);
    QTest::keyClick(inner, Qt::Key_Left);
    EXPECT_EQ(KeysOf(received), (std::vector<TKey>{VK_RIGHT, VK_DOWN, VK_LEFT}));
}

// A key posted to the focused list and run through before the current key is
// done, as a long handler that lets messages run meets the user's next key.
void KeyArrivesMeanwhile(QWidget* target, Qt::Key key) {
    // Posting only queues the press, and Qt takes ownership of the event; it is delivered when
    // messages run on the next line.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    LetMessagesRun();
}

// Here the second key comes in later than in the test above: the dispatcher is done with Return,
// and the list's own handler lets Down through.
TEST_F(DispatchFromKeyboard, KeyArrivingWhileTheFocusedControlLetsMessagesRunLeavesTheOuterKeyDispatchedOnce) {
    auto* list = new TKorluList(outer);
    list->show();
    list->setFocus();
    bool first = true;
    list->OnKeyDown = [&](TKey&, TShiftState) {
        // Down reaches this same handler, which would post another Down each time; the exchange
        // lets the first call alone do it.
        if (!std::exchange(first, false)) return;
        KeyArrivesMeanwhile(list, Qt::Key_Down);
    };
    QTest::keyClick(frm_main->windowHandle(), Qt::Key_Return);
    QTest::keyClick(frm_main->windowHandle(), Qt::Key_Left);
    EXPECT_EQ(KeysOf(received), (std::vector<TKey>{VK_RETURN, VK_DOWN, VK_LEFT}));
}

// Enter that answers the confirm box (a notice over the file list) does not
// also play the list's file; the next Enter does.
TEST_F(DispatchFromKeyboard, EnterOnTheConfirmBoxDoesNotReachTheFocusedList) {
    // Taken off so that the second Enter finds no screen showing and can go to the list.
    visible[MovieHandler] = false;
    visible[Confirm] = true;
    FocusedList();
    // By the time this Enter gets to the list the box is gone, so asking which screens are visible
    // is not enough: the key itself has to be remembered as answered.
    onKey = [&] { visible[Confirm] = false; };  // Enter closes the box
    QTest::keyClick(frm_main->windowHandle(), Qt::Key_Return);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Screen, Confirm);
    EXPECT_TRUE(listEnters.empty());
    QTest::keyClick(frm_main->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(listEnters, std::vector<bool>{false});
}

TEST_F(DispatchFromKeyboard, CtrlEnterOpensTheEntryOnceWhenAKeyArrivesWhileItOpens) {
    visible[MovieHandler] = false;
    TKorluList* list = FocusedList();
    frm_main->EnterLinks.ClassicEnterFolder = [&](bool alternate) {
        classicEnters.push_back(alternate);
        // The size check limits the extra key to the first opening, so the second Ctrl+Enter runs
        // without one.
        if (classicEnters.size() == 1) KeyArrivesMeanwhile(list, Qt::Key_Down);
    };
    QTest::keyClick(frm_main->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    // Down passes through between the dispatcher's turn and the list's. If that made Ctrl+Enter
    // look new, this would hold two entries.
    EXPECT_EQ(classicEnters, std::vector<bool>{true});
    EXPECT_TRUE(listEnters.empty()) << "the dispatcher has opened it already";
    // The next Ctrl+Enter is a key of its own.
    QTest::keyClick(frm_main->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(classicEnters, (std::vector<bool>{true, true}));
    EXPECT_TRUE(listEnters.empty());
}

TEST_F(DispatchFromKeyboard, TheFocusedControlStillGetsTheKey) {
    auto* edit = new QLineEdit(outer);
    edit->setFocus();
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(edit->text(), "abc");
    // Lower-case letters need no Shift press, so three characters are three keys, each both
    // dispatched and typed.
    EXPECT_EQ(received.size(), 3u);
}

TEST_F(DispatchFromKeyboard, KeysWithAltAloneAreSystemKeys) {
    frm_main->Tracker.BeginPlayback(TPlayedTitle::OfFile("/media/clips", "a.mkv"));
    QTest::keyClick(inner, Qt::Key_Right, Qt::AltModifier);
    EXPECT_TRUE(received.empty());
    // A new playback starts at 0 and a dispatched key sets -1, so 0 shows that neither the Alt
    // press nor the arrow came through.
    EXPECT_EQ(frm_main->Tracker.PollDelay(), 0);  // the dispatcher never saw it
    QTest::keyClick(inner, Qt::Key_Right, Qt::AltModifier | Qt::ControlModifier);
    ASSERT_FALSE(received.empty());
    // The last record is taken because the modifier presses may be recorded ahead of the arrow.
    EXPECT_EQ(received.back().Key, VK_RIGHT);
    EXPECT_EQ(received.back().Shift, ssAlt | ssCtrl);
    EXPECT_FALSE(Terminated());
    QTest::keyClick(inner, Qt::Key_F4, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_FALSE(Terminated());
    // Alt+F4 still quits although Alt+Right was held back, and adding Shift is enough to stop it.
    QTest::keyClick(inner, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(Terminated());
}

// Enter on a series or movie entry.
struct LoadCase {
    const char* Name;
    bool SeriesShowing;
    bool EpisodeChosen;
    bool MoviesShowing;
    int SerieEnters;
    // Also decides the two flags checked at the end: a loaded folder sets EnteredFolder and clears
    // BackPending, an empty list leaves both as they were preset.
    QStringList FoldersLoaded;
    int MoviesSelected;
};
class DispatchLoadTvOrMovie : public DispatcherTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(DispatchLoadTvOrMovie, OpensTheFolderPlaysOrSelects) {
    const LoadCase& c = GetParam();
    int serieEnters = 0;
    int moviesSelected = 0;
    QStringList loaded;
    PlayFolder = "/media/TV";
    // Both flags start at the opposite of what opening a folder leaves, so the checks below can
    // tell a change from no change.
    EnteredFolder = false;
    BackPending = true;
    if (c.SeriesShowing) Show(SerieHandler);
    if (c.MoviesShowing) Show(MovieHandler);
    frm_main->EnterLinks.SerieEnter = [&](bool alternate) {
        ++serieEnters;
        EXPECT_TRUE(alternate);
        // Stands for the series entry changing the play folder. The folder must be read after this
        // call: /media/TV becomes /media/TV/Show, and that is what has to be loaded.
        PlayFolder += "/Show";
    };
    frm_main->EnterLinks.SerieEpisodeChosen = [&] { return c.EpisodeChosen; };
    frm_main->EnterLinks.FolderLoad = [&](const QString& folder) { loaded << folder; };
    frm_main->EnterLinks.SelectMovie = [&] { ++moviesSelected; };
    frm_main->LoadTvOrMovie(true);
    EXPECT_EQ(serieEnters, c.SerieEnters);
    EXPECT_EQ(loaded, c.FoldersLoaded);
    EXPECT_EQ(moviesSelected, c.MoviesSelected);
    EXPECT_EQ(EnteredFolder, !c.FoldersLoaded.isEmpty());
    EXPECT_EQ(BackPending, c.FoldersLoaded.isEmpty());
}

// A chosen episode still goes through SerieEnter once but loads no folder; with neither screen
// showing, the play folder is loaded as it stands.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchLoadTvOrMovie,
    ::testing::Values(LoadCase{"SeriesOpensItsFolder", true, false, false, 1, {"/media/TV/Show"}, 0},
                      LoadCase{"EpisodePlaysWithoutFolder", true, true, false, 1, {}, 0},
                      LoadCase{"MovieIsSelected", false, false, true, 0, {}, 1},
                      LoadCase{"NeitherOpensThePlayFolder", false, false, false, 0, {"/media/TV"}, 0}),
    CaseName());

struct MediaFolderCase {
    const char* Name;
    QStringList Series;
    QStringList Movies;
    const char* Location;
    const char* Expected;
};
// GetMediaFolder is static, so these cases need no main window and skip the dispatcher fixture.
class MediaFolder : public ::testing::TestWithParam<MediaFolderCase> {};

TEST_P(MediaFolder, LastContainingFolderSeriesFirst) {
    SeriesFolderList = GetParam().Series;
    MovieFolderList = GetParam().Movies;
    EXPECT_EQ(Tfrm_main::GetMediaFolder(GetParam().Location), QString(GetParam().Expected));
    // The lists are globals and this fixture has no TearDown, so the test empties them itself. The
    // check above is an EXPECT, so a failure still gets here.
    SeriesFolderList.clear();
    MovieFolderList.clear();
}

// Whole folder names count: /media/TV does not contain /media/TV2/Show, yet /TV is found in the
// middle of /TV2/mnt/TV/Show. Among matches the last in the list wins, not the longest, and a
// series folder beats a closer movie folder: /media over /media/Movies. The entry is returned as
// written, with its slash if it has one, and "" means no folder matched.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaFolder,
    ::testing::Values(
        MediaFolderCase{"LaterMatchWins", {"/media/TV", "/media/TV/Kids"}, {}, "/media/TV/Kids/Show", "/media/TV/Kids"},
        MediaFolderCase{"ReversedOrder", {"/media/TV/Kids", "/media/TV"}, {}, "/media/TV/Kids/Show", "/media/TV"},
        MediaFolderCase{"UnderNoFolder", {"/media/TV"}, {"/media/Movies"}, "/srv/Other/Show", ""},
        MediaFolderCase{"MovieFolder", {"/media/TV"}, {"/media/Movies"}, "/media/Movies/Film", "/media/Movies"},
        MediaFolderCase{"SeriesBeforeMovies", {"/media"}, {"/media/Movies"}, "/media/Movies/Film", "/media"},
        MediaFolderCase{"CaseMatters", {"/media/TV"}, {}, "/media/tv/Show", ""},
        MediaFolderCase{"EmptyEntryMatchesNothing", {"/media/TV", ""}, {}, "/media/TV/Show", "/media/TV"},
        MediaFolderCase{"FolderWithALongerName", {"/media/TV2", "/media/TV"}, {}, "/media/TV2/Show", "/media/TV2"},
        MediaFolderCase{"OnlyAFolderWithALongerName", {"/media/TV"}, {}, "/media/TV2/Show", ""},
        MediaFolderCase{"TheFolderItself", {"/media/TV"}, {}, "/media/TV", "/media/TV"},
        MediaFolderCase{"FolderWithSlash", {"/media/TV/"}, {}, "/media/TV/Show", "/media/TV/"},
        MediaFolderCase{"WholeFolderLaterInThePath", {"/TV"}, {}, "/TV2/mnt/TV/Show", "/TV"}),
    CaseName());

}  // namespace
