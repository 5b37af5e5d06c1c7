// The Modern layout's menu on the real program: its entries by the options
// and folders, the keys between the menu and its pages, the ways out to the
// grid, the options screen and the folder browser and back, the other-folder
// list with its files, play and watched mark, Ctrl+U, the gamepad's direct
// road, start-up with and without a database and the layout switch.
//
// With KORLUMAX_SCREENSHOT_DIR set, the pages are saved there as PNG pictures.
#include "app/GamePad.h"
#include "library/MoviesUpdate.h"
#include "options/OptionsOther.h"
#include "screens/YoutubeHandler.h"
#include "tests/FakeTmdb.h"
#include "tests/ModernFixtures.h"

#include <QCoreApplication>

using namespace modern;

namespace {

// The test program itself stands in for a running player: the watched mark
// finds a process of that name.
QString RunningPlayer() { return "/opt/players/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

// --- The menu ------------------------------------------------------------------------------

class ModernMenu : public ::testing::Test, public ModernProgram {
protected:
    // The folder tree lies inside the temporary program folder. Tests fill it before Start(),
    // because the menu lists the folders it finds as it is built.
    void SetUp() override { media = std::make_unique<ClassicTree>(home.Path() + "media"); }
    // GoogleTest calls this before the members are destroyed, so the program stops while its
    // settings and media folders still exist.
    void TearDown() override {
        StopProgram();
    }
    // The settings come by value, so each test may pass a literal map. "layout" is overwritten
    // whatever the caller gave, while "mediaFolders" is only filled in when missing; the closing
    // ";" ends each folder in that list.
    void Start(QMap<QString, QString> settings = {}) {
        settings.insert("layout", "modern");
        if (!settings.contains("mediaFolders")) settings.insert("mediaFolders", media->Root + ";");
        home.WriteSettings(settings);
        StartProgram();
    }

    // Declared before media, so it is destroyed after it: the tree goes first, then the folder it
    // lies in.
    TempAppFolder home;
    std::unique_ptr<ClassicTree> media;
};

// One row of the menu table. Captions and Targets run in parallel: entry n of one belongs to entry
// n of the other.
struct MenuCase {
    const char* Name;
    // Each "@" in a value becomes the media folder's path with a slash, so "@;@Films;" names two
    // folders, the media folder itself and its Films folder.
    QMap<QString, QString> Settings;
    QStringList Captions;
    QStringList Targets;  // "@x" stands for the path of media folder entry x
};

// ModernMenu already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MenuEntries : public ModernMenu, public ::testing::WithParamInterface<MenuCase> {};

// All cases share one tree and differ only in their settings. What no case expects matters as much
// as what it does: the hidden folder and the loose video file must not turn up in any menu.
TEST_P(MenuEntries, FollowTheOptionsAndTheOtherFolders) {
    media->File("Docs/Talk.mkv");
    // Written in lower case on purpose: the caption is expected as "Music", while the target keeps
    // the spelling on disk.
    media->Folder("music");
    media->Folder(".hidden");
    media->File("Loose.1999.1080p.mkv");  // a video file straight in the media folder
    media->File("Films/Heat.1995.1080p.mkv");
    media->File("TV/Andor/Season 01/Andor.S01E01.mkv");
    // Docs2 lies one level down, so it is an entry only in the case that makes Other itself the
    // media folder.
    media->File("Other/Docs2/x.mkv");
    QMap<QString, QString> settings = GetParam().Settings;
    // The tree's path is known only at run time, so the parameters carry "@" and are completed
    // here, before Start() writes them out.
    for (auto it = settings.begin(); it != settings.end(); ++it) it.value().replace("@", media->Root + "/");
    Start(settings);
    EXPECT_EQ(Menu(), GetParam().Captions);
    QStringList targets = GetParam().Targets;
    // Works on a copy of the parameter, changed through the reference. "@Other/Docs2" loses its
    // "@" and becomes a full path; fixed targets such as "Home" stay as they are.
    for (QString& target : targets) {
        if (target.startsWith('@')) target = media->Path(target.mid(1));
    }
    EXPECT_EQ(ListEntryTargets, targets);
    EXPECT_EQ(fr_layoutModern->MenuItems.front()->Path, "home");
    EXPECT_EQ(fr_layoutModern->MenuItems.back()->Path, "settings");
}

// The optional entries are expected in a fixed order between Home and the folders. The order in
// which a case writes its settings has no influence, since QMap sorts them by key.
INSTANTIATE_TEST_SUITE_P(
    Options, MenuEntries,
    ::testing::Values(
        MenuCase{"HomeFoldersAndSettingsOnly",
                 {{"mediaFolders", "@;"}},
                 {"Home", "Docs", "Films", "Music", "Other", "TV", "Settings"},
                 {"Home", "@Docs", "@Films", "@music", "@Other", "@TV", "Settings"}},
        MenuCase{"EveryOptionalEntryInItsPlace",
                 {{"mediaFolders", "@Other;"},
                  {"blurayprogram", "/usr/bin/bdplayer"},
                  {"useyoutube", "1"},
                  {"usesteam", "1"},
                  {"twitchuser", "someone"}},
                 {"Home", "Play Bluray", "Youtube", "Open Steam", "Open Twitch", "Docs2", "Settings"},
                 {"Home", "Bluray", "Youtube", "Steam", "Twitch", "@Other/Docs2", "Settings"}},
        // The library folders, also one written in another case, give no
        // entry; the movie list gives "Movies".
        MenuCase{"LibraryFoldersAreLeftOut",
                 {{"mediaFolders", "@;@Films;"}, {"moviespath", "@Films;"}, {"seriespath", "@tv;"}},
                 {"Home", "Movies", "Docs", "Music", "Other", "Settings"},
                 {"Home", "Movies", "@Docs", "@music", "@Other", "Settings"}}),
    CaseName());

// The arrays below follow the menu's order, so the asserted menu must hold before they are
// compared entry by entry; a shorter menu would send the loop past the end of MenuItems.
TEST_F(ModernMenu, EntriesStandSixtyPixelsApartWithTheirIconFonts) {
    media->File("Docs/Talk.mkv");
    Start({{"useyoutube", "1"}});
    ASSERT_EQ(Menu(), (QStringList{"Home", "Youtube", "Docs", "Settings"}));
    const char32_t glyphs[] = {0xF015, 0xF167, 0xF03D, 0xF013};
    const char* fonts[] = {"Font Awesome 5 Free Solid", "Font Awesome 5 Brands Regular", "Font Awesome 5 Free Solid",
                           "Font Awesome 5 Free Solid"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TModernItemPtr& item = fr_layoutModern->MenuItems[size_t(i)];
        // The length 1 is needed because a single char32_t has no closing zero.
        EXPECT_EQ(item->Icon->text(), QString::fromUcs4(&glyphs[i], 1));
        EXPECT_EQ(item->Icon->font().family(), fonts[i]);
        // The solid icons are told from the regular ones by weight.
        EXPECT_EQ(item->Icon->font().weight() == QFont::Black, QString(fonts[i]).endsWith("Solid"));
        // Row i starts at 16 + 60 * i, so Settings, at i = 3, stands at y = 196. The icon spans x
        // = 26 to 86, which leaves 24 pixels before the caption at 110.
        EXPECT_EQ(item->Icon->geometry(), QRect(26, 16 + 60 * i, 60, 56));
        EXPECT_EQ(item->Lbl->pos(), QPoint(110, 16 + 60 * i));
        EXPECT_EQ(item->Lbl->font().family(), "Arial");
        EXPECT_EQ(Highlighted(i), i == 0);
    }
    // The embedded fonts have the glyphs under the designed names.
    const QFontMetrics solid(fr_layoutModern->MenuItems[0]->Icon->font());
    // The checks in the loop only compare what was asked for; this one asks the font really in use
    // whether it has the glyph.
    EXPECT_TRUE(solid.inFont(QChar(0xF015)));
    const QFontMetrics brands(fr_layoutModern->MenuItems[1]->Icon->font());
    EXPECT_TRUE(brands.inFont(QChar(0xF167)));
}

TEST_F(ModernMenu, UpAndDownGoRoundAndShowTheEntrysPage) {
    media->File("Docs/Talk.mkv");
    Start();
    ASSERT_EQ(Menu(), (QStringList{"Home", "Docs", "Settings"}));
    EXPECT_EQ(ShownFrames(), QStringList{"home"});
    // Home is the first entry, so Up goes round to the last one.
    Key(Qt::Key_Up);
    EXPECT_EQ(Selected(), "Settings");
    EXPECT_TRUE(Highlighted(2));
    EXPECT_FALSE(Highlighted(0));
    // Settings has no page of its own, so the page shown before must be hidden and nothing takes
    // its place.
    EXPECT_TRUE(ShownFrames().isEmpty());
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), "Home");
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), "Docs");
    EXPECT_EQ(ShownFrames(), QStringList{"others"});
    // The gamepad hands its keys to the menu directly.
    TKey down = VK_DOWN;
    SendLayoutKey(down, {});
    EXPECT_EQ(Selected(), "Settings");
}

// With captions such as "Home" twice in the menu, Selected() can't tell the entries apart. The
// test therefore looks at the page shown and the files listed, which must come from the folder and
// not from the home or movie page.
TEST_F(ModernMenu, AFolderNamedLikeAnEntryIsStillAFolder) {
    media->File("home/clip.mkv");
    media->File("movies/trailer.mkv");
    Start();
    ASSERT_EQ(Menu(), (QStringList{"Home", "Home", "Movies", "Settings"}));
    Key(Qt::Key_Down);
    EXPECT_EQ(ShownFrames(), QStringList{"others"});
    EXPECT_EQ(Captions(fr_othersModern->otherlist), QStringList{"clip.mkv"});
    Key(Qt::Key_Down);
    EXPECT_EQ(ShownFrames(), QStringList{"others"});
    EXPECT_EQ(Captions(fr_othersModern->otherlist), QStringList{"trailer.mkv"});
    // Enter must open the folder browser on the folder, not the movie grid, although the caption
    // reads "Movies".
    Key(Qt::Key_Return);
    EXPECT_EQ(PlayFolder, media->Path("movies"));
    EXPECT_FALSE(NavigationHandlerInst->Visible);
}

TEST_F(ModernMenu, ComingBackSelectsTheSameEntryOrTheLastOfAShorterMenu) {
    media->File("Docs/Talk.mkv");
    Start({{"usesteam", "1"}, {"twitchuser", "someone"}});
    ASSERT_EQ(Menu(), (QStringList{"Home", "Open Steam", "Open Twitch", "Docs", "Settings"}));

    // Into the folder browser and back up to the top.
    SelectMenu("Docs");
    Key(Qt::Key_Return);
    EXPECT_TRUE(fr_layoutModern->isHidden());
    // Leaving the layout removes the icons and captions instead of only hiding them, so coming
    // back has to build the menu again.
    EXPECT_TRUE(fr_layoutModern->findChildren<QLabel*>().isEmpty());
    EXPECT_TRUE(ShownFrames().isEmpty());
    EXPECT_TRUE(frm_main->pnl_info->isHidden());
    EXPECT_EQ(Files(), (QStringList{"..", "Talk.mkv"}));
    EXPECT_EQ(PlayFolder, media->Path("Docs"));
    ASSERT_EQ(Current(frm_main->fileList), "..");
    // Docs is a top entry, so ".." leads out of the folder browser and back to the menu rather
    // than to a parent folder.
    Key(Qt::Key_Return);
    EXPECT_FALSE(fr_layoutModern->isHidden());
    EXPECT_EQ(Selected(), "Docs");
    EXPECT_TRUE(Highlighted(3));
    EXPECT_EQ(ShownFrames(), QStringList{"others"});

    // The options screen, where the Twitch user goes: the menu is one shorter.
    SelectMenu("Settings");
    Key(Qt::Key_Return);
    EXPECT_FALSE(frm_main->fr_options->isHidden());
    EXPECT_TRUE(fr_layoutModern->isHidden());
    // Changed while the menu is hidden; the entry goes when the options screen closes and the menu
    // is built anew.
    Tfr_options::setOption("twitchuser", "");
    Key(Qt::Key_B);
    EXPECT_TRUE(frm_main->fr_options->isHidden());
    EXPECT_EQ(Menu(), (QStringList{"Home", "Open Steam", "Docs", "Settings"}));
    // Settings was entry 4 of five. The new menu ends at entry 3, so the old index is out of range
    // and the last entry is taken, which is Settings again.
    EXPECT_EQ(Selected(), "Settings");
    // Four entries with two labels each, icon and caption, make 8; leftovers of the five-entry
    // menu would raise the count.
    EXPECT_EQ(fr_layoutModern->findChildren<QLabel*>().size(), 8);  // no label of the first menu is left
    EXPECT_EQ(ListEntryTargets, (QStringList{"Home", "Steam", media->Path("Docs"), "Settings"}));
}

TEST_F(ModernMenu, CtrlAShowsTheDebugWindowAndAltF4FromTheGamepadEndsTheProgram) {
    media->File("Docs/Talk.mkv");
    Start();
    ASSERT_TRUE(frm_debug->isHidden());
    // Closing the debug window: the window manager gives the main window back its activation.
    const auto closeDebug = [] {
        frm_debug->hide();
        frm_main->activateWindow();
        QApplication::processEvents();
    };
    // Three near misses come first: Ctrl with another key, A without Ctrl, and Ctrl+A with Shift
    // added. None may open the window or move the menu.
    Key(Qt::Key_F, Qt::ControlModifier);
    Key(Qt::Key_A);
    Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(frm_debug->isHidden());
    EXPECT_EQ(Selected(), "Home");
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(frm_debug->isHidden());
    closeDebug();

    // The other-folder list takes its own keys.
    SelectMenu("Docs");
    Key(Qt::Key_Right);
    ASSERT_TRUE(OtherListFocused);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(frm_debug->isHidden());
    EXPECT_TRUE(OtherListFocused);
    closeDebug();

    // The gamepad hands its keys to the menu directly: Alt+F4 alone ends the program.
    TKey f4 = VK_F4;
    // Shift is added to Alt here, so this must not count as Alt+F4.
    SendLayoutKey(f4, TShiftState(ssAlt) | ssShift);
    EXPECT_FALSE(frm_main->isHidden());
    // Set again so that the second call starts from VK_F4 whatever the first one left in the
    // variable.
    f4 = VK_F4;
    SendLayoutKey(f4, TShiftState(ssAlt));
    EXPECT_TRUE(frm_main->isHidden());
}

// ".." of a media folder is an entry only while a folder is browsed.
TEST_F(ModernMenu, LoadFolderListsTheParentOnlyWhileAFolderIsBrowsed) {
    media->Folder("Docs/talks");
    media->File("Docs/Loose.mkv");
    Start();
    // LoadFolder() adds to the menu without clearing it. The count before the call, 3 here for
    // Home, Docs and Settings, marks where the new entries begin.
    const size_t before = fr_layoutModern->MenuItems.size();
    PlayFolder = media->Path("Docs");
    fr_layoutModern->LoadFolder();
    QStringList added = Menu().mid(int(before));
    EXPECT_EQ(added, QStringList{"Talks"});
    EXPECT_EQ(ListEntryTargets.last(), media->Path("Docs/talks"));

    // A name in LastEnteredName is what tells LoadFolder() that a folder is being browsed;
    // PlayFolder alone, as in the first call, gives no "..".
    LastEnteredName = "Docs";
    const size_t middle = fr_layoutModern->MenuItems.size();
    fr_layoutModern->LoadFolder();
    added = Menu().mid(int(middle));
    EXPECT_EQ(added, (QStringList{"..", "Talks"}));
    // The earlier call brought the menu to 4 entries, so ".." has index 4 and stands at y = 16 +
    // 240 = 256: added entries carry on the same spacing.
    EXPECT_EQ(fr_layoutModern->MenuItems[middle]->Lbl->pos(), QPoint(110, 16 + 60 * int(middle)));
}

TEST_F(ModernMenu, EnterOnTheEntriesWithoutAPageDoesNothing) {
    Start({{"blurayprogram", "/usr/bin/bdplayer"}, {"usesteam", "1"}, {"twitchuser", "someone"}, {"useyoutube", "1"}});
    RecordLaunches();
    for (const char* entry : {"Home", "Play Bluray", "Open Steam", "Open Twitch"}) {
        SelectMenu(entry);
        Key(Qt::Key_Return);
        EXPECT_FALSE(fr_layoutModern->isHidden()) << entry;
        EXPECT_EQ(Selected(), entry);
    }
    // Nothing may start, not even the Bluray program, which has a path in the settings.
    EXPECT_TRUE(Launches.empty());
    EXPECT_FALSE(NavigationHandlerInst->Visible);
}

TEST_F(ModernMenu, YoutubeOpensTheChannelsInTheGrid) {
    Start({{"useyoutube", "1"}});
    // Kept before the grid opens, so the last check shows that the grid uses this very list and
    // not a newly built one.
    const TNavigationItemListPtr tiles = YoutubeHandlerInst->VisChannels;
    SelectMenu("Youtube");
    EXPECT_EQ(ShownFrames(), QStringList{"youtube"});
    Key(Qt::Key_Return);
    EXPECT_TRUE(fr_layoutModern->isHidden());
    EXPECT_TRUE(ShownFrames().isEmpty());
    EXPECT_TRUE(NavigationHandlerInst->Visible);
    EXPECT_EQ(NavigationHandlerInst->NavigationMode, TNavigationMode::Channels);
    EXPECT_EQ(NavigationHandlerInst->VisItems, tiles);
}

TEST_F(ModernMenu, WithoutADatabaseThePagesStayEmptyAndRightStaysInTheMenu) {
    media->File("Docs/Talk.mkv");
    media->File("Films/Heat.1995.1080p.mkv");
    // The host setting points at a port where no database is expected to answer; the assertion
    // below makes sure the program really came up unconnected before the rest is judged.
    Start({{"dbdriver", "1"}, {"dbhost", "127.0.0.1:1"}, {"moviespath", media->Path("Films") + ";"}});
    ASSERT_FALSE(frm_main->Connected);
    // Films is left out as a library folder even without a database, and "Movies" is missing too,
    // as there is no movie list to show.
    EXPECT_EQ(Menu(), (QStringList{"Home", "Docs", "Settings"}));
    EXPECT_FALSE(fr_homeModern->HasFilledList());
    Key(Qt::Key_Right);
    // With no filled list on the home page there is nothing to move to, so the focus and the
    // highlight stay with the menu.
    EXPECT_FALSE(HomeFocused);
    EXPECT_TRUE(Highlighted(0));
    // The folder's files show without play marks.
    Key(Qt::Key_Down);
    EXPECT_EQ(Captions(fr_othersModern->otherlist), QStringList{"Talk.mkv"});
}

// --- The other-folder list ---------------------------------------------------------------

TEST_F(ModernMenu, OtherFolderListShowsTheFifteenNewestFilesNewestDayFirstThenZToA) {
    const QDateTime noon(QDate(2024, 5, 1), QTime(12, 0));
    // Sixteen files, two a day, in sub-folders too; "old" is the 16th.
    const char* names[] = {"a.mkv", "B.mkv", "c.mkv", "D.mkv", "e.mkv", "F.mkv", "g.mkv", "H.mkv",
                           "i.mkv", "J.mkv", "k.mkv", "L.mkv", "m.mkv", "N.mkv", "o.mkv", "old.mkv"};
    for (int i = 0; i < 16; ++i) {
        const QString file = QString(i % 3 == 0 ? "Docs/deep/%1" : "Docs/%1").arg(names[i]);
        media->File(file);
        // Two files share each day, the even one at 13:00 and the odd one at 11:00. B.mkv is older
        // than a.mkv by two hours yet expected first, so only the day counts, and within it names
        // run from Z to A regardless of case.
        SetModified(media->Path(file), noon.addDays(-(i / 2)).addSecs(i % 2 ? -3600 : 3600));
    }
    // The loop put this file on the same day as o.mkv, where it would sort first and push o.mkv
    // out of the fifteen. It lies in "deep" because 15 is divisible by 3.
    SetModified(media->Path("Docs/deep/old.mkv"), noon.addDays(-30));
    // Just written, so it is the newest file of all and would head the list if files other than
    // videos were taken in.
    media->File("Docs/notes.txt");
    Start();
    SelectMenu("Docs");
    EXPECT_EQ(Captions(fr_othersModern->otherlist),
              (QStringList{"B.mkv", "a.mkv", "D.mkv", "c.mkv", "F.mkv", "e.mkv", "H.mkv", "g.mkv", "J.mkv", "i.mkv",
                           "L.mkv", "k.mkv", "N.mkv", "m.mkv", "o.mkv"}));
    // This is the folder browser's list; showing the page must not fill it.
    EXPECT_EQ(frm_main->fileList->count(), 0);
}

TEST_F(ModernMenu, OtherFolderListKeysMoveWithinItsLinesAndGiveTheKeysBack) {
    media->File("Docs/one.mkv");
    media->File("Docs/two.mkv");
    media->Folder("Empty");
    SetModified(media->Path("Docs/one.mkv"), QDateTime(QDate(2024, 5, 2), QTime(12, 0)));
    SetModified(media->Path("Docs/two.mkv"), QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    Start();
    SelectMenu("Empty");
    Key(Qt::Key_Right);
    // An empty list must not take the focus, or the keys would go to a list without lines.
    EXPECT_FALSE(OtherListFocused);
    EXPECT_EQ(Selected(), "Empty");
    Key(Qt::Key_Up);
    ASSERT_EQ(Selected(), "Docs");

    Key(Qt::Key_Right);
    EXPECT_TRUE(OtherListFocused);
    EXPECT_EQ(QApplication::focusWidget(), fr_othersModern->otherlist);
    EXPECT_EQ(Current(fr_othersModern->otherlist), "one.mkv");
    EXPECT_FALSE(Highlighted(1));
    // Reads the palette anew on each call, as the list changes this colour when it gains or loses
    // the focus.
    const auto highlightedText = [] { return fr_othersModern->otherlist->palette().color(QPalette::HighlightedText); };
    EXPECT_EQ(highlightedText(), ToQColor(HighlightColor));
    Key(Qt::Key_Up);
    EXPECT_EQ(fr_othersModern->OtherIndex, 0);
    // Two presses on a list of two lines: the second must stop at the last line. Unlike the menu,
    // the list does not go round.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(fr_othersModern->OtherIndex, 1);
    EXPECT_EQ(Current(fr_othersModern->otherlist), "two.mkv");
    EXPECT_EQ(Selected(), "Docs");  // the menu did not move
    Key(Qt::Key_Right);
    EXPECT_TRUE(OtherListFocused);

    Key(Qt::Key_Left);
    EXPECT_FALSE(OtherListFocused);
    EXPECT_TRUE(Highlighted(1));
    EXPECT_TRUE(fr_othersModern->otherlist->selectedItems().isEmpty());
    EXPECT_EQ(highlightedText(), ToQColor(FontColor));
    // The keys are the menu's: the list does not move with them.
    Key(Qt::Key_Up);
    EXPECT_EQ(Selected(), "Home");
    // Going back to the menu clears the visible selection but keeps the index, here still the
    // second line.
    EXPECT_EQ(fr_othersModern->OtherIndex, 1);
}

TEST_F(ModernMenu, OtherFolderListPlaysTheFileWithTheMediaOrTheAlternativeProgram) {
    media->File("Docs/Season Talk/one.mkv");
    Start({{"mediaprogram", "/usr/bin/player"}, {"Exceptionprogram", "/usr/bin/other"}});
    RecordLaunches();
    SelectMenu("Docs");
    Key(Qt::Key_Right);
    Key(Qt::Key_Return);
    // Ctrl with Enter picks the alternative program; the file and the arguments stay the same.
    Key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(Launches.size(), 2u);
    const QString file = media->Path("Docs/Season Talk/one.mkv");
    EXPECT_EQ(Launches[0].Program, "/usr/bin/player");
    // The path has a space in it and must still arrive as one argument.
    EXPECT_EQ(Launches[0].Arguments, (QStringList{file, "/fullscreen"}));
    EXPECT_EQ(Launches[1].Program, "/usr/bin/other");
    EXPECT_EQ(Launches[1].Arguments, (QStringList{file, "/fullscreen"}));
    EXPECT_TRUE(fr_layoutModern->MenuItems.size() == 3 && !fr_layoutModern->isHidden());
}

struct FontCase {
    const char* Name;
    QList<int> Lengths;
    int Points;
};

class OtherListFont : public ::testing::TestWithParam<FontCase> {};

// The expected sizes fit 22 points up to 72 characters and one point less for every five beyond. A
// line of 82 is ten over and gives 20; 120 is 48 over, 22 - 9.6 = 12.4, and gives 12. The size
// never drops below 8.
TEST_P(OtherListFont, LongLinesMakeTheListFontSmaller) {
    QStringList lines;
    for (int length : GetParam().Lengths) lines << QString(length, 'x');
    EXPECT_EQ(OtherListFontPoints(lines), GetParam().Points);
}

INSTANTIATE_TEST_SUITE_P(Lines, OtherListFont,
                         ::testing::Values(FontCase{"Empty", {}, 22}, FontCase{"UpTo72", {10, 72}, 22},
                                           FontCase{"Of82", {82}, 20}, FontCase{"Of77", {77}, 21},
                                           FontCase{"LongestDecides", {82, 120, 77}, 12},
                                           FontCase{"NeverBelowEight", {300}, 8}),
                         CaseName());

TEST_F(ModernMenu, OtherFolderListTakesItsFontFromItsLongestLine) {
    const QString name = QString("A").repeated(78) + ".mkv";  // 82 characters
    media->File("Docs/" + name);
    // A short line beside the long one; it alone would leave the font at 22 points.
    media->File("Docs/short.mkv");
    Start();
    SelectMenu("Docs");
    EXPECT_EQ(fr_othersModern->otherlist->font().pixelSize(), PointsToPixels(20));
    EXPECT_TRUE(fr_othersModern->otherlist->font().bold());
}

// --- The menu over a library -------------------------------------------------------------

class ModernMenuLibrary : public ModernLibrary {};

TEST_P(ModernMenuLibrary, EnterOnMoviesAndTvShowsOpensTheGridAndHomeComesBack) {
    Movie(1, "Alien", 1979);
    Serie(1, "Andor", 2);
    Start({{"usesteam", "1"}});
    ASSERT_EQ(Menu(), (QStringList{"Home", "Movies", "TV Shows", "Open Steam", "Settings"}));
    SelectMenu("Movies");
    EXPECT_EQ(ShownFrames(), QStringList{"movies"});
    Key(Qt::Key_Return);
    EXPECT_TRUE(fr_layoutModern->isHidden());
    EXPECT_TRUE(ShownFrames().isEmpty());
    EXPECT_TRUE(frm_main->pnl_info->isHidden());
    EXPECT_TRUE(NavigationHandlerInst->Visible);
    EXPECT_EQ(NavigationHandlerInst->NavigationMode, TNavigationMode::Movies);
    EXPECT_EQ(NavigationHandlerInst->VisItems, MovieHandlerInst->VisMovies);
    Key(Qt::Key_H);
    EXPECT_FALSE(NavigationHandlerInst->Visible);
    EXPECT_FALSE(fr_layoutModern->isHidden());
    EXPECT_EQ(Selected(), "Movies");
    EXPECT_EQ(ShownFrames(), QStringList{"movies"});

    SelectMenu("TV Shows");
    Key(Qt::Key_Return);
    EXPECT_EQ(NavigationHandlerInst->NavigationMode, TNavigationMode::Series);
    EXPECT_EQ(SerieHandlerInst->SourceOpen, TSerieSourceOpen::Handler);
    // Opening the grid empties rows of the series page, so the page can't rely on them when it
    // comes back.
    EXPECT_TRUE(fr_seriesModern->Rows[0]->empty() && fr_seriesModern->Rows[2]->empty());
    Key(Qt::Key_H);
    EXPECT_EQ(Selected(), "TV Shows");
    // The rows the grid dropped are built again as the page shows.
    EXPECT_EQ(Names(fr_seriesModern->Rows[1]), QStringList{"Andor"});
}

TEST_P(ModernMenuLibrary, OtherFolderListShowsPlayMarksAndTheWatchedMarkKeepsTheNewOne) {
    media->File("Docs/Talk.mkv");
    media->File("Docs/Seen.mkv");
    SetModified(media->Path("Docs/Talk.mkv"), QDateTime(QDate(2024, 6, 2), QTime(12, 0)));
    SetModified(media->Path("Docs/Seen.mkv"), QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    // The record's name is in lower case although the file is Seen.mkv; the mark must be found all
    // the same.
    db->Run({"INSERT INTO played (Filename, LastPlayed) VALUES ('seen.mkv', '05-03-2024')"});
    Start({{"mediaprogram", RunningPlayer()}});
    RecordLaunches();
    SelectMenu("Docs");
    EXPECT_EQ(Captions(fr_othersModern->otherlist), (QStringList{"Talk.mkv", "Seen.mkv <05-03-2024>"}));
    Key(Qt::Key_Right);
    Key(Qt::Key_Return);
    ASSERT_EQ(Launches.size(), 1u);
    // The 90-second mark while the list shows.
    frm_main->TimerTimer();
    EXPECT_EQ(Captions(fr_othersModern->otherlist), (QStringList{"Talk.mkv <30-06-2024>", "Seen.mkv <05-03-2024>"}));
    // The line's text changed under the selection, which must stay on the same file.
    EXPECT_EQ(Current(fr_othersModern->otherlist), "Talk.mkv <30-06-2024>");
    EXPECT_EQ(db->Rows("SELECT Lastplayed FROM played WHERE Filename = 'talk.mkv'"), (TRows{{"30-06-2024"}}));
    // The next build of the menu reads the mark from the records.
    Key(Qt::Key_Left);
    // Going through the options screen and back forces a new build, so the mark seen next can't be
    // left over from the old list.
    SelectMenu("Settings");
    Key(Qt::Key_Return);
    Key(Qt::Key_B);
    SelectMenu("Docs");
    EXPECT_EQ(Captions(fr_othersModern->otherlist), (QStringList{"Talk.mkv <30-06-2024>", "Seen.mkv <05-03-2024>"}));
}

TEST_P(ModernMenuLibrary, TheWatchedMarkOutsideTheListsMarksNothing) {
    Serie(1, "Andor", 2, 1);
    Start({{"mediaprogram", RunningPlayer()}});
    SelectMenu("TV Shows");
    // Set by hand, since nothing was started from a list: the timer finds a running player but no
    // file that belongs to it.
    PlayerExeName = QFileInfo(RunningPlayer()).fileName();
    frm_main->TimerTimer();
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM played"), (TRows{{0}}));
    // The one dated episode comes from the set-up above; a second would mean that the timer had
    // marked an episode by mistake.
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM episodes WHERE LastPlayed IS NOT NULL"), (TRows{{1}}));
}

TEST_P(ModernMenuLibrary, CtrlURefreshesTheLibraryAndBuildsThePagesAgain) {
    FakeTmdb tmdb;
    TFakeMovie heat;
    heat.Id = 949;
    heat.Title = "Heat";
    heat.ReleaseDate = "1995-12-15";
    heat.Imdb = "tt0113277";
    heat.Poster = "/heat.jpg";
    tmdb.Add(heat);
    tmdb.WriteServices(*home);
    Movie(1, "Alien", 1979);
    media->File("Films/Heat.1995.1080p.mkv");  // no row yet
    Start();
    ASSERT_EQ(Names(fr_moviesModern->Rows[0]), QStringList{"Alien (1979)"});
    SelectMenu("Movies");
    Key(Qt::Key_U, Qt::ControlModifier);
    // The refresh must be over by the time the key press returns, as the checks below read its
    // results at once.
    EXPECT_FALSE(RefreshRunning());
    EXPECT_TRUE(prog->isHidden());
    // Heat, added last, comes first in the row.
    EXPECT_EQ(Names(fr_moviesModern->Rows[0]), (QStringList{"Heat (1995)", "Alien (1979)"}));
    EXPECT_EQ(frm_main->lbl_moviecount->text(), "2");
    EXPECT_EQ(ShownFrames(), QStringList{"movies"});
    EXPECT_EQ(Selected(), "Movies");
    // The new row's poster from TMDB shows on its tile.
    EXPECT_TRUE(fr_moviesModern->Rows[0]->front()->Lbl == nullptr);
}

TEST_P(ModernMenuLibrary, TheLayoutSwitchBuildsTheModernPagesAndTheMenuShowsThem) {
    Movie(1, "Alien", 1979);
    Serie(1, "Andor", 2, 1);
    Start({{"layout", "classic"}});
    ASSERT_EQ(LayoutKind, TKorluLayout::Classic);
    ASSERT_FALSE(fr_homeModern->HasFilledList());
    auto* page = qobject_cast<Tfr_optionsOther*>(frm_main->fr_options->fr_optionsOther);
    // The links are callbacks set by the main program; they are checked before use because the
    // test calls them itself.
    ASSERT_TRUE(page && page->Links.HomeHasFilledList && page->Links.CreateModernPages);
    // The layout kind is switched before the pages are built, so the pages are made while the
    // Modern layout is already in force.
    SetLayoutKind(TKorluLayout::Modern);
    page->Links.CreateModernPages();
    EXPECT_TRUE(page->Links.HomeHasFilledList());
    EXPECT_EQ(Names(fr_moviesModern->Rows[0]), QStringList{"Alien (1979)"});
    EXPECT_EQ(Names(fr_seriesModern->Rows[0]), QStringList{"Andor"});
    frm_main->fr_options->show();
    Key(Qt::Key_B);  // the options screen closes into the new layout
    EXPECT_FALSE(fr_layoutModern->isHidden());
    EXPECT_EQ(Menu(), (QStringList{"Home", "Movies", "TV Shows", "Settings"}));
    EXPECT_EQ(ShownFrames(), QStringList{"home"});
}

// GoogleTest runs the TEST_P cases of ModernMenuLibrary only through an instantiation, which gives
// them their parameters.
INSTANTIATE_DATABASE_TEST(ModernMenuLibrary);

}  // namespace
