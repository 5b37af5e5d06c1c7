// The Classic home list, folder and file browsing, the fixed entries and
// the keys of the home list, on the real program over a folder tree.
#include "tests/ClassicFixtures.h"
#include "tests/DatabaseFixture.h"
#include "tests/FakeTmdb.h"

#include <QTimer>
#include <unistd.h>

namespace {

// Runs the program in a temporary app folder and operates it by keys, as a user would. A test lays
// out folders and files in the tree, hands its settings to Start, then picks entries with
// SelectHome, SelectRow or Key. Results are read from the list widgets and from program-wide
// state: ListEntryTargets, PlayFolder, SelectionStack and the recorded Launches. The order
// matters, because settings and service addresses are written to the app folder before the program
// starts. The parameterised fixtures below add a table of cases to this same sequence.
class ClassicLayout : public ::testing::Test, public ClassicProgram {
protected:
    // Made here because the tree lies under home's path. googletest builds a new fixture object
    // for each test, so no folders carry over from one test to the next.
    void SetUp() override { tree = std::make_unique<ClassicTree>(home.Path() + "media"); }
    // googletest calls this before the members are destroyed, and also after a failed ASSERT, so
    // the program is stopped while its folders still exist.
    void TearDown() override { StopProgram(); }
    // The tree's root is the media folder unless the settings name others.
    void Start(QMap<QString, QString> settings = {}) {
        // The default goes in only when the test names no media folders of its own, so a test with
        // two disks does not get the tree's root as a third. The value is a list with ";" after
        // each folder, hence the ";" even for one. settings is a copy, so the caller's map stays
        // as it was.
        if (!settings.contains("mediaFolders")) settings.insert("mediaFolders", tree->Root + ";");
        home.WriteSettings(settings);
        StartProgram();
    }

    // Declared before tree, so it is built first and destroyed last; the tree's folder lies inside
    // it.
    TempAppFolder home;
    std::unique_ptr<ClassicTree> tree;
};

// --- The home list ----------------------------------------------------------------------

struct HomeCase {
    const char* Name;
    QStringList Folders;           // made below the root
    QMap<QString, QString> Options;  // "@" in a value stands for the root
    // Captions and Targets run in parallel: entry n of the list shows Captions[n] and opens
    // Targets[n]. A fixed entry has a word as its target, which can differ from the caption ("Play
    // Bluray" opens "Bluray"); a folder has its full path.
    QStringList Captions;
    QStringList Targets;           // "@" stands for the root
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// HomeCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.Name; }
class HomeListEntries : public ClassicLayout, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(HomeListEntries, FixedEntriesAndOneEntryPerFolder) {
    const HomeCase& c = GetParam();
    // The folders must exist before Start, since the checks read the list as it was built at
    // startup.
    for (const QString& folder : c.Folders) tree->Folder(folder);
    // A plain file lies in the root in all cases and appears in none of the expected lists, so
    // each case also proves that files get no home entry.
    tree->File("notes.txt");
    QMap<QString, QString> settings;
    for (auto it = c.Options.begin(); it != c.Options.end(); ++it) {
        // replace() edits in place and the case is const, so it works on a copy. With root /r,
        // "@/Movies2;@/Kids;" becomes "/r/Movies2;/r/Kids;".
        settings.insert(it.key(), QString(it.value()).replace("@", tree->Root));
    }
    Start(settings);
    EXPECT_EQ(Home(), c.Captions);
    QStringList targets;
    for (const QString& target : c.Targets) targets << QString(target).replace("@", tree->Root);
    // Whole lists are compared, so a wrong order or a duplicate fails as well as a missing entry.
    EXPECT_EQ(ListEntryTargets, targets);
    EXPECT_FALSE(fr_layoutClassic->isHidden());
    EXPECT_EQ(Current(homeList()), c.Captions.first()) << "the first entry is selected";
}

// In TwoMovieFoldersGiveMoviesOnce the single Movies entry opens Kids, the first by name, although
// Movies2 stands first in the setting. In FolderSettingsCompareWithoutCase the setting "@/films/"
// matches the folder Films despite the case and the closing slash, and the target keeps the
// spelling on disk. In AMediaFolderThatIsAMovieFolderIsNotListed neither Films/Inside nor a Movies
// entry appears, because Films is itself the media folder.
INSTANTIATE_TEST_SUITE_P(
    Table, HomeListEntries,
    ::testing::Values(
        HomeCase{"NoOptionsIsOptionsAlone", {}, {}, {"Options"}, {"Options"}},
        HomeCase{"EveryFixedEntryInOrder",
                 {},
                 {{"blurayprogram", "/opt/bd/player"}, {"usesteam", "1"}, {"twitchuser", "someone"}},
                 {"Options", "Play Bluray", "Launch Steam", "Twitch"},
                 {"Options", "Bluray", "Steam", "Twitch"}},
        HomeCase{"SteamOnlyWithOne", {}, {{"usesteam", "0"}}, {"Options"}, {"Options"}},
        HomeCase{"TwoMovieFoldersGiveMoviesOnce",
                 {"Movies2", "Kids", "Docs", "TV"},
                 {{"moviespath", "@/Movies2;@/Kids;"}, {"seriespath", "@/TV;"}},
                 {"Options", "Docs", "Movies", "Series"},
                 {"Options", "@/Docs", "@/Kids", "@/TV"}},
        HomeCase{"FolderSettingsCompareWithoutCase",
                 {"Films", "Shows"},
                 {{"moviespath", "@/films/;"}, {"seriespath", "@/SHOWS;"}},
                 {"Options", "Movies", "Series"},
                 {"Options", "@/Films", "@/Shows"}},
        HomeCase{"HiddenAndVideoNamedFoldersAreLeftOut",
                 {".hidden", "Clip.mkv", "Docs"},
                 {},
                 {"Options", "Docs"},
                 {"Options", "@/Docs"}},
        HomeCase{"AMediaFolderThatIsAMovieFolderIsNotListed",
                 {"Films/Inside", "Other/Docs"},
                 {{"mediaFolders", "@/Films;@/Other;"}, {"moviespath", "@/Films;"}},
                 {"Options", "Docs"},
                 {"Options", "@/Other/Docs"}},
        HomeCase{"AVanishedMediaFolderAddsNothing",
                 {"Docs"},
                 {{"mediaFolders", "@/gone;@;"}},
                 {"Options", "Docs"},
                 {"Options", "@/Docs"}},
        HomeCase{"NamesWithBlanksQuotesAndOtherLetters",
                 {"Tom & Jerry <1>", "L'été \"chaud\"", "Ärger"},
                 {},
                 // Ordered as the file system compares names: by letter codes, case aside.
                 {"Options", "L'été \"chaud\"", "Tom & Jerry <1>", "Ärger"},
                 {"Options", "@/L'été \"chaud\"", "@/Tom & Jerry <1>", "@/Ärger"}}),
    CaseName());

TEST_F(ClassicLayout, EntriesCarryTheIconsTheyAreRoutedBy) {
    tree->Folder("Docs");
    Start({{"blurayprogram", "/opt/bd"}, {"usesteam", "1"}, {"twitchuser", "x"}});
    // In list order: 27 is Options, 2 Play Bluray, 22 Launch Steam, 25 Twitch and 0 an ordinary
    // folder. A changed number here means a changed route for the entry.
    EXPECT_EQ(Icons(homeList()), (QList<int>{27, 2, 22, 25, 0}));
    for (int row = 0; row < homeList()->count(); ++row) {
        EXPECT_FALSE(homeList()->item(row)->icon().isNull()) << row;
    }
    // The list spans the full width from y = 538 down to 1024, which makes it 486 high.
    EXPECT_EQ(homeList()->geometry(), QRect(0, 538, 1920, 1024 - 538));
}

// --- Folder and file lists ----------------------------------------------------------------

TEST_F(ClassicLayout, AFolderWithSubFoldersOnlyShowsTheFolderList) {
    tree->Folder("Docs/Birds");
    tree->Folder("Docs/Alps");
    // Not a video, so it must neither switch the view to the file list nor show up among the
    // folders.
    tree->File("Docs/readme.txt");
    Start();
    SelectHome("Docs");
    Key(Qt::Key_Return);
    EXPECT_FALSE(frm_main->folderList->isHidden());
    EXPECT_TRUE(frm_main->fileList->isHidden());
    EXPECT_EQ(Folders(), (QStringList{"..", "Alps", "Birds"}));
    // ListEntryTargets is shared by the lists: once Docs is open it describes the folder list.
    // mid(1) skips the target of "..".
    EXPECT_EQ(ListEntryTargets.mid(1), (QStringList{tree->Path("Docs/Alps"), tree->Path("Docs/Birds")}));
    EXPECT_EQ(Current(frm_main->folderList), "..");
    EXPECT_TRUE(frm_main->folderList->hasFocus());
    // The home list is emptied, not just hidden, since its rows would no longer match
    // ListEntryTargets.
    EXPECT_TRUE(Home().isEmpty());
    EXPECT_TRUE(frm_main->pnl_info->isHidden());
    EXPECT_EQ(LastEnteredName, "Docs");
    EXPECT_EQ(PlayFolder, tree->Path("Docs"));
}

TEST_F(ClassicLayout, AFolderWithAVideoFileShowsTheFileListDotDotFirst) {
    tree->File("Docs/b.mkv");
    tree->File("Docs/A.mp4");
    tree->File("Docs/notes.txt");
    // One video directly in the folder decides for the file list, and then the subfolder is not
    // shown at all.
    tree->Folder("Docs/Sub");
    Start();
    SelectHome("Docs");
    Key(Qt::Key_Return);
    EXPECT_TRUE(frm_main->folderList->isHidden());
    EXPECT_FALSE(frm_main->fileList->isHidden());
    EXPECT_EQ(Files(), (QStringList{"..", "A.mp4", "b.mkv"}));
    // Icon 0 marks "..", icon 1 a video file.
    EXPECT_EQ(Icons(frm_main->fileList), (QList<int>{0, 1, 1}));
    EXPECT_EQ(Current(frm_main->fileList), "..");
    EXPECT_TRUE(frm_main->fileList->hasFocus());
    EXPECT_EQ(FontPoints(frm_main->fileList->font()), 22);
    // Row 1 is measured because it is the first real file; row 0 is "..".
    EXPECT_EQ(frm_main->fileList->visualItemRect(frm_main->fileList->item(1)).height(), 128);
}

struct FontCase {
    const char* Name;
    QList<int> Lengths;  // caption lengths of the video files
    int Points;
};
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.Name; }
class FileListFont : public ClassicLayout, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FileListFont, LongNamesShrinkTheFont) {
    int n = 0;
    for (const int length : GetParam().Lengths) {
        // One digit, length - 5 letters and the four characters of ".mkv" add up to length: 84
        // gives "0", 79 times x and ".mkv". The digit keeps names of equal length apart. This
        // holds for lengths from 5 up and for at most ten files in a case.
        const QString stem = QString("%1").arg(n++) + QString(length - 5, 'x');
        tree->File("Docs/" + stem + ".mkv");
    }
    Start();
    SelectHome("Docs");
    Key(Qt::Key_Return);
    // A fatal check, because the font of a list that is not in use would say nothing about the
    // names.
    ASSERT_FALSE(frm_main->fileList->isHidden());
    EXPECT_EQ(FontPoints(frm_main->fileList->font()), GetParam().Points);
}

// The size is still 22 points at 84 characters, 21 at 88, and 1 at 250. With 100 and 130 together
// the result is 13, set by the longer name. 250 stays under the 255 bytes that common file systems
// allow for a name.
INSTANTIATE_TEST_SUITE_P(Table, FileListFont,
                         ::testing::Values(FontCase{"ShortNames", {20, 83}, 22}, FontCase{"JustLonger", {84}, 22},
                                           FontCase{"EightyEight", {88}, 21},
                                           FontCase{"TheLongestDecides", {100, 130}, 13},
                                           FontCase{"VeryLong", {250}, 1}),
                         CaseName());

TEST_F(ClassicLayout, EnterAndDotDotSelectTheEntryTheUserCameFrom) {
    for (const char* folder : {"A/x", "B/x", "C/X", "C/Y", "C/Z/deep"}) tree->Folder(folder);
    Start();
    ASSERT_EQ(Home(), (QStringList{"Options", "A", "B", "C"}));
    SelectHome("C");
    Key(Qt::Key_Return);
    ASSERT_EQ(Folders(), (QStringList{"..", "X", "Y", "Z"}));
    SelectRow(frm_main->folderList, "Z");
    Key(Qt::Key_Return);
    EXPECT_EQ(Folders(), (QStringList{"..", "deep"}));
    // Each step down pushes the row that was left. C is row 3 at home (Options, A, B, C) and Z is
    // row 3 in its folder (.., X, Y, Z), hence 3 twice. Each ".." takes one off again and selects
    // that row.
    EXPECT_EQ(SelectionStack, (QList<int>{3, 3}));

    Key(Qt::Key_Return);  // ".." is selected after entering
    EXPECT_EQ(Folders(), (QStringList{"..", "X", "Y", "Z"}));
    EXPECT_EQ(Current(frm_main->folderList), "Z");
    EXPECT_EQ(SelectionStack, (QList<int>{3}));

    SelectRow(frm_main->folderList, "..");
    Key(Qt::Key_Return);
    // Back at the media folder: the home list is built again.
    EXPECT_FALSE(fr_layoutClassic->isHidden());
    // Leaving the last level must clear all that browsing had set, or the next folder opened would
    // start with an old selection or name.
    EXPECT_TRUE(frm_main->folderList->isHidden());
    EXPECT_EQ(Home(), (QStringList{"Options", "A", "B", "C"}));
    EXPECT_EQ(Current(homeList()), "C");
    EXPECT_TRUE(homeList()->hasFocus());
    EXPECT_TRUE(SelectionStack.isEmpty());
    EXPECT_FALSE(BackPending);
    EXPECT_TRUE(LastEnteredName.isEmpty());
    EXPECT_FALSE(frm_main->pnl_info->isHidden());
}

TEST_F(ClassicLayout, DotDotInTheFileListGoesBackToTheFolderOrHome) {
    // Puts Docs on row 2 behind A, so a return that merely selected the first folder would be
    // noticed.
    tree->Folder("A");
    tree->File("Docs/Part/clip.mkv");
    tree->File("Docs/intro.mkv");
    Start();
    SelectHome("Docs");
    Key(Qt::Key_Return);
    // Only videos directly in Docs count: clip.mkv lies one level deeper and is not listed, nor is
    // its folder Part.
    ASSERT_EQ(Files(), (QStringList{"..", "intro.mkv"}));
    Key(Qt::Key_Return);  // ".."
    EXPECT_TRUE(frm_main->fileList->isHidden());
    EXPECT_EQ(Current(homeList()), "Docs");
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(ClassicLayout, DotDotGoesToTheParentAlsoWhenTheNameRepeatsInThePath) {
    // A occurs twice in the path on purpose. Cutting the path at the first "A" would lead to the
    // media folder instead of A/B, so the parent has to come from the last part.
    tree->Folder("A/B/A/leaf");
    Start();
    SelectHome("A");
    Key(Qt::Key_Return);
    SelectRow(frm_main->folderList, "B");
    Key(Qt::Key_Return);
    SelectRow(frm_main->folderList, "A");
    Key(Qt::Key_Return);
    ASSERT_EQ(PlayFolder, tree->Path("A/B/A"));
    ASSERT_EQ(Folders(), (QStringList{"..", "leaf"}));
    Key(Qt::Key_Return);  // ".."
    EXPECT_EQ(PlayFolder, tree->Path("A/B"));
    EXPECT_EQ(LastEnteredName, "B");
    EXPECT_EQ(Folders(), (QStringList{"..", "A"}));
    EXPECT_EQ(Current(frm_main->folderList), "A");
}

TEST_F(ClassicLayout, TwoFoldersOfOneNameOpenEachTheirOwnAndDotDotComesBackToIt) {
    ClassicTree first(home.Path() + "disk1"), second(home.Path() + "disk2");
    first.Folder("Kids/One");
    second.Folder("Kids/Two");
    // Both disks are named explicitly, which keeps the fixture's own root out of the list.
    Start({{"mediaFolders", first.Root + ";" + second.Root + ";"}});
    ASSERT_EQ(Home(), (QStringList{"Options", "Kids", "Kids"}));
    // Both entries have the caption Kids, so the caption cannot tell them apart; the keys step
    // from row 0 to row 2, the one on the second disk.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    ASSERT_EQ(homeList()->currentRow(), 2);
    Key(Qt::Key_Return);
    EXPECT_EQ(PlayFolder, second.Path("Kids"));
    EXPECT_EQ(Folders(), (QStringList{"..", "Two"}));
    Key(Qt::Key_Return);  // ".."
    EXPECT_EQ(Home(), (QStringList{"Options", "Kids", "Kids"}));
    // The row number is checked, since a return to the wrong Kids would show the same text.
    EXPECT_EQ(homeList()->currentRow(), 2);
    Key(Qt::Key_Left);
    Key(Qt::Key_Return);
    EXPECT_EQ(PlayFolder, first.Path("Kids"));
    EXPECT_EQ(Folders(), (QStringList{"..", "One"}));
}

TEST_F(ClassicLayout, AFolderThatVanishedShowsOnlyTheWayBack) {
    tree->Folder("Docs/Sub");
    Start();
    // Removed only after the start, so the home list still holds an entry for a folder that is
    // gone.
    QDir(tree->Path("Docs")).removeRecursively();
    SelectHome("Docs");
    Key(Qt::Key_Return);
    EXPECT_EQ(Folders(), QStringList{".."});
    EXPECT_TRUE(frm_main->fileList->isHidden());
    Key(Qt::Key_Return);
    // Going back reads the disk again, so the stale Docs entry is dropped.
    EXPECT_EQ(Home(), QStringList{"Options"});
    EXPECT_FALSE(fr_layoutClassic->isHidden());
}

TEST_F(ClassicLayout, AFolderThatCannotBeReadShowsOnlyTheWayBack) {
    // Root passes the permission checks of the file system, so the folder would stay readable for
    // it and the case would prove nothing.
    RUN_AS_UNPRIVILEGED_USER();
    tree->File("Locked/clip.mkv");
    Start();
    // Without the read right the folder cannot be listed, so clip.mkv stays unseen and no file
    // list appears. It comes after Start, while the entry is already in the list.
    QFile::setPermissions(tree->Path("Locked"), QFileDevice::WriteOwner);
    SelectHome("Locked");
    Key(Qt::Key_Return);
    // Given back before the checks, so that the temporary folder can be removed whatever they
    // find.
    QFile::setPermissions(tree->Path("Locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(Folders(), QStringList{".."});
    Key(Qt::Key_Return);
    EXPECT_EQ(Current(homeList()), "Locked");
}

TEST_F(ClassicLayout, AFileIsPlayedByItsExactNameOnce) {
    // Holds markup characters, both kinds of quotes, a letter outside ASCII and a " <1>" of its
    // own, each of which could be altered on the way from the caption to the command line.
    const QString name = "Tom & Jerry <1> 'q' \"d\" Ärger.mkv";
    tree->File("Docs/" + name);
    Start({{"mediaprogram", "/opt/player/mpc-hc.exe"}, {"Exceptionprogram", "/opt/other/vlc"}});
    // Marked before Docs is opened, because the mark becomes part of the caption when the list is
    // filled.
    MarkFilePlayed(name);
    RecordLaunches();
    SelectHome("Docs");
    Key(Qt::Key_Return);
    // The played mark is appended in the same " <...>" form that the name already contains.
    // Cutting the caption at the first " <" would give "Tom & Jerry", so the launch below proves
    // that the real file name is used.
    const QString marked = name + " <" + FormatPlayDate(Today()) + ">";
    ASSERT_EQ(Files(), (QStringList{"..", marked}));
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ASSERT_EQ(Launches.size(), 1u);
    EXPECT_EQ(Launches[0].Program, "/opt/player/mpc-hc.exe");
    EXPECT_EQ(Launches[0].Arguments, (QStringList{tree->Path("Docs/" + name), "/fullscreen"}));
    EXPECT_EQ(PlayFileName, name);
    EXPECT_TRUE(frm_main->Timer->isActive());

    // Ctrl+Enter reaches the dispatcher and the list: one start, with the other program.
    Key(Qt::Key_Return, Qt::ControlModifier);
    // Two in total, not three: the key reaches two handlers, yet only one of them may start the
    // player.
    ASSERT_EQ(Launches.size(), 2u);
    EXPECT_EQ(Launches[1].Program, "/opt/other/vlc");
    EXPECT_EQ(Launches[1].Arguments, (QStringList{tree->Path("Docs/" + name), "/fullscreen"}));
}

TEST_F(ClassicLayout, CtrlEnterOnAHomeEntryOpensItOnce) {
    Start({{"blurayprogram", "/opt/bd/player"}});
    RecordLaunches();
    SelectHome("Play Bluray");
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Launches.size(), 1u);
}

// --- Fixed entries ------------------------------------------------------------------------

TEST_F(ClassicLayout, BlurayAndSteamStartThroughTheLauncher) {
    Start({{"blurayprogram", "/opt/bd/player"}, {"usesteam", "1"}});
    RecordLaunches();
    SelectHome("Play Bluray");
    Key(Qt::Key_Return);
    // Selectable without going back first, because starting a program leaves the home list in
    // place.
    SelectHome("Launch Steam");
    Key(Qt::Key_Return);
    ASSERT_EQ(Launches.size(), 2u);
    EXPECT_EQ(Launches[0].Program, "/opt/bd/player");
    EXPECT_TRUE(Launches[0].Arguments.isEmpty());
    // Steam is not started by a program path: its address goes to xdg-open, the desktop's opener.
    EXPECT_EQ(Launches[1].Program, "xdg-open");
    EXPECT_EQ(Launches[1].Arguments, QStringList{"steam://open/bigpicture"});
    EXPECT_FALSE(fr_layoutClassic->isHidden()) << "the home list stays";
}

TEST_F(ClassicLayout, OptionsOpenFromTheEntryAndBComesBackHome) {
    tree->Folder("Docs");
    Start();
    SelectHome("Options");
    Key(Qt::Key_Return);
    EXPECT_FALSE(frm_main->fr_options->isHidden());
    EXPECT_TRUE(fr_layoutClassic->isHidden());
    EXPECT_TRUE(frm_main->pnl_info->isHidden());
    EXPECT_TRUE(frm_main->OptionsScreen.IsVisible());
    Key(Qt::Key_B);
    EXPECT_TRUE(frm_main->fr_options->isHidden());
    EXPECT_FALSE(fr_layoutClassic->isHidden());
    // The list is built again on return, and captions and targets must match once more, since
    // other screens also write the targets.
    EXPECT_EQ(Home(), (QStringList{"Options", "Docs"}));
    EXPECT_EQ(ListEntryTargets, (QStringList{"Options", tree->Path("Docs")}));
    EXPECT_FALSE(frm_main->pnl_info->isHidden());
}

TEST_F(ClassicLayout, TwitchListsIntoTheFileListAndItsFirstLineLeadsHome) {
    // A Twitch host that knows nobody: nothing is listed.
    FakeWebServer twitch;
    // The address must be in place before Start; it keeps the test off the real Twitch.
    home.WriteServices({{"twitch_api", twitch.BaseUrl()}});
    tree->Folder("Docs");
    Start({{"twitchuser", "someone"}});
    SelectHome("Twitch");
    Key(Qt::Key_Return);
    EXPECT_TRUE(fr_layoutClassic->isHidden());
    EXPECT_FALSE(frm_main->fileList->isHidden());
    EXPECT_EQ(Files(), QStringList{"Loading Channels..."});
    EXPECT_EQ(Icons(frm_main->fileList), QList<int>{8});
    // The loading line is also the way back: its target is "Back", so Enter on it leads home even
    // when no channel is found.
    EXPECT_EQ(ListEntryTargets, QStringList{"Back"});
    // For Twitch this holds a plain word, not a path.
    EXPECT_EQ(PlayFolder, "Twitch");
    EXPECT_TRUE(Home().isEmpty());
    Key(Qt::Key_Return);
    EXPECT_TRUE(frm_main->fileList->isHidden());
    EXPECT_FALSE(fr_layoutClassic->isHidden());
    EXPECT_EQ(Home(), (QStringList{"Options", "Twitch", "Docs"}));
    EXPECT_TRUE(TwitchChannels.empty());
}

TEST_F(ClassicLayout, AChannelPageOpensTheRelayWithTheNameEncoded) {
    FakeWebServer twitch;
    home.WriteServices({{"twitch_relay", "http://relay.example:8000"}, {"twitch_api", twitch.BaseUrl()}});
    Start({{"twitchuser", "someone"}});
    RecordLaunches();
    // Firefox is looked for on the PATH only.
    const QByteArray path = qgetenv("PATH");
    // With only the temporary folder on the PATH, a Firefox installed on the machine cannot be
    // found, and the test decides when one exists.
    qputenv("PATH", home.Path().toUtf8());
    SelectHome("Twitch");
    Key(Qt::Key_Return);
    // Filled by hand because the fake host lists nobody. Row 0 is the loading line, so this
    // channel, number 0 in the vector, belongs to row 1 of the list.
    TwitchChannels = {{"Some One", "some one&x=1", "--Online--"}};
    frm_main->fileList->AddItem("Some One (--Online--)", imgTwitchChannel);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    // Appears between the two key presses: the first finds no Firefox and falls back to xdg-open,
    // the second finds this one. It needs the execute right to count as a program.
    home.WriteFile("firefox", "#!/bin/sh\n");
    QFile::setPermissions(home.File("firefox"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Key(Qt::Key_Return);
    // Restored before the first ASSERT, which would leave the test at once and pass the changed
    // PATH on to later tests.
    qputenv("PATH", path);
    ASSERT_EQ(Launches.size(), 2u);
    // The second field of the channel is sent, not its display name. Its blank becomes %20, "&"
    // becomes %26 and "=" becomes %3D; left as it is, "&x=1" would be read as a second parameter.
    const QString url = "http://relay.example:8000/twitch/index.php?ch=some%20one%26x%3D1";
    EXPECT_EQ(Launches[0].Program, "xdg-open");
    EXPECT_EQ(Launches[0].Arguments, QStringList{url});
    EXPECT_EQ(Launches[1].Program, home.File("firefox"));
    EXPECT_EQ(Launches[1].Arguments, QStringList{url});
}

// --- Keys of the home list ------------------------------------------------------------------

TEST_F(ClassicLayout, CtrlOOpensTheOptionsAndCtrlATheDebugWindow) {
    Start();
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(frm_main->fr_options->isHidden());
    EXPECT_FALSE(homeList()->hasFocus()) << "keys go to the options, not to the list beneath";
    Key(Qt::Key_B);
    ASSERT_TRUE(frm_main->fr_options->isHidden());
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(frm_debug->isHidden());
}

// Remotes and xdotool let Ctrl go before the letter: the letter's key-up then
// carries no Ctrl, and the chord still acts.
struct ChordCase {
    const char* Name;
    Qt::Key Letter;
    // Called after the keys are sent. The table is built before any program runs, so the lambdas
    // must look at the windows when called, not when created.
    std::function<bool()> Acted;
};
class ChordReleasedCtrlFirst : public ClassicLayout, public ::testing::WithParamInterface<ChordCase> {};

TEST_P(ChordReleasedCtrlFirst, ActsOnTheLettersKeyUp) {
    Start();
    QWidget* list = homeList();
    ASSERT_TRUE(list->hasFocus());
    // Three separate events give the order that matters: letter down with Ctrl, Ctrl up, letter up
    // without Ctrl. Code that looks for Ctrl only on the letter's key-up would miss the chord.
    QTest::keyPress(list, GetParam().Letter, Qt::ControlModifier);
    QTest::keyRelease(list, Qt::Key_Control, Qt::NoModifier);
    QTest::keyRelease(list, GetParam().Letter, Qt::NoModifier);
    // Lets work that was queued by the events finish before the result is checked.
    QApplication::processEvents();
    EXPECT_TRUE(GetParam().Acted());
}

// Ctrl+F opens no window, so its effect is seen by the file it writes; the app folder is new for
// each test, so the file cannot be left from an earlier one.
INSTANTIATE_TEST_SUITE_P(
    Table, ChordReleasedCtrlFirst,
    ::testing::Values(ChordCase{"CtrlO", Qt::Key_O, [] { return !frm_main->fr_options->isHidden(); }},
                      ChordCase{"CtrlA", Qt::Key_A, [] { return !frm_debug->isHidden(); }},
                      ChordCase{"CtrlF", Qt::Key_F,
                                [] { return QFileInfo::exists(PathJoin(AppFolder(), "folder-structure.txt")); }}),
    CaseName());

TEST_F(ClassicLayout, TypedLettersDoNotMoveTheHomeList) {
    for (const char* folder : {"Alps", "Birds", "Zoo"}) tree->Folder(folder);
    Start();
    // A Qt list view by default jumps to the entry that starts with the typed letter, which would
    // be Zoo here.
    Key(Qt::Key_Z);
    EXPECT_EQ(Current(homeList()), "Options");
}

TEST_F(ClassicLayout, CtrlFWritesTheFolderAndFileStructure) {
    tree->File("TV/Show/Season 01/e1.mkv");
    tree->File("TV/Show/notes.txt");
    tree->File("Films/Alien.1979.1080p.mkv");
    Start({{"seriespath", tree->Path("TV") + ";"}, {"moviespath", tree->Path("Films") + ";"}});
    Key(Qt::Key_F, Qt::ControlModifier);
    // Sorted, so the checks do not depend on the order in which the folders were walked. Empty
    // parts are skipped because a closing line break would otherwise add one.
    const auto lines = [this](const char* file) {
        QStringList list = QString::fromUtf8(home.ReadFile(file)).split('\n', Qt::SkipEmptyParts);
        list.sort();
        return list;
    };
    // The series folder TV itself is not among the lines, just the folders below it.
    EXPECT_EQ(lines("folder-structure.txt"), (QStringList{tree->Path("TV/Show"), tree->Path("TV/Show/Season 01")}));
    // Files of all kinds count here, so notes.txt is listed beside the videos.
    EXPECT_EQ(lines("file-structure.txt"),
              (QStringList{tree->Path("Films/Alien.1979.1080p.mkv"), tree->Path("TV/Show/Season 01/e1.mkv"),
                           tree->Path("TV/Show/notes.txt")}));
    // Written whole anew.
    QDir(tree->Path("TV/Show")).removeRecursively();
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(lines("folder-structure.txt").isEmpty());
    EXPECT_EQ(lines("file-structure.txt"), QStringList{tree->Path("Films/Alien.1979.1080p.mkv")});
}

// --- Grids ----------------------------------------------------------------------------------

struct GridCase {
    // Serves both as the caption to select and as the suffix of the test's name, so it may hold
    // only letters, digits and underscores.
    const char* Entry;
    TNavigationMode Mode;
};
class ClassicGrid : public ClassicLayout, public ::testing::WithParamInterface<GridCase> {};

TEST_P(ClassicGrid, TheEntryOpensItsGridAndHComesBackToIt) {
    tree->File("Films/Alien.1979.1080p.mkv");
    tree->Folder("TV/Andor/Season 01");
    tree->Folder("Docs");
    Start({{"seriespath", tree->Path("TV") + ";"}, {"moviespath", tree->Path("Films") + ";"}});
    ASSERT_EQ(Home(), (QStringList{"Options", "Docs", "Movies", "Series"}));
    SelectHome(GetParam().Entry);
    Key(Qt::Key_Return);
    TNavigationHandler* grid = NavigationHandlerInst;
    EXPECT_TRUE(grid->Visible);
    EXPECT_EQ(grid->NavigationMode, GetParam().Mode);
    EXPECT_TRUE(fr_layoutClassic->isHidden());
    EXPECT_TRUE(frm_main->pnl_info->isHidden());
    // With one title this is 0, so the value is the index of the last item and not a count of
    // items.
    EXPECT_EQ(grid->GetItemCount(), 0) << "one title";
    Key(Qt::Key_H);
    EXPECT_FALSE(grid->Visible);
    EXPECT_FALSE(fr_layoutClassic->isHidden());
    EXPECT_EQ(Home(), (QStringList{"Options", "Docs", "Movies", "Series"}));
    // The grid is left by a key rather than by "..", but the row is restored from SelectionStack's
    // use all the same: the entry is selected and the stack ends empty.
    EXPECT_EQ(Current(homeList()), GetParam().Entry);
    EXPECT_TRUE(SelectionStack.isEmpty());
    EXPECT_FALSE(frm_main->pnl_info->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Table, ClassicGrid,
                         ::testing::Values(GridCase{"Movies", TNavigationMode::Movies},
                                           GridCase{"Series", TNavigationMode::Series}),
                         [](const auto& info) { return std::string(info.param.Entry); });

// --- Ctrl+U ---------------------------------------------------------------------------------

TEST_F(ClassicLayout, CtrlURefreshesTheLibraryAndBuildsTheHomeAgain) {
    FakeTmdb tmdb;
    TFakeMovie heat;
    heat.Id = 949;
    heat.Title = "Heat";
    heat.ReleaseDate = "1995-12-15";
    heat.Imdb = "tt0113277";
    tmdb.Add(heat);
    // Must come before Start, so that the searches go to the fake service from the beginning.
    tmdb.WriteServices(home);
    tree->File("Films/Alien.1979.1080p.mkv");
    tree->Folder("TV/Andor");
    Start({{"seriespath", tree->Path("TV") + ";"}, {"moviespath", tree->Path("Films") + ";"}});
    ASSERT_EQ(frm_main->lbl_moviecount->text(), "1");
    ASSERT_TRUE(MovieHandlerInst->movieNewestList.empty()) << "no movie has a row yet";
    // Added while the program runs, so only the refresh can bring these into the counters.
    tree->File("Films/Heat.1995.720p.mkv");
    tree->Folder("TV/Severance");
    Key(Qt::Key_U, Qt::ControlModifier);
    // The file name is split before the search: "Heat.1995.720p.mkv" gives the title Heat and the
    // year 1995, and the rest is dropped.
    EXPECT_TRUE(tmdb.Searches().contains("Heat|1995")) << tmdb.Searches().join(", ").toStdString();
    EXPECT_TRUE(prog->isHidden());
    EXPECT_EQ(frm_main->lbl_moviecount->text(), "2");
    EXPECT_EQ(frm_main->lbl_showcount->text(), "2");
    // The counter says 2 and this list 1, because the counter includes Alien, which the fake
    // service does not know and which therefore gets no row.
    ASSERT_EQ(MovieHandlerInst->movieNewestList.size(), 1u) << "the new row has its tile";
    EXPECT_EQ(MovieHandlerInst->movieNewestList.front()->MovieLbl->text(), "Heat (1995)");
    EXPECT_FALSE(MovieHandlerInst->movieNewestList.front()->MovieLbl->isHidden());
    EXPECT_EQ(MovieHandlerInst->LastAddedMovies.size(), 1u) << "the home rows hold the new list's titles";
    EXPECT_EQ(Home(), (QStringList{"Options", "Movies", "Series"}));
}

// The box of a refresh shows while the home list's two rows of icons, the
// counters and the clock stay clear, on the main window.
TEST_F(ClassicLayout, TheUpdatingBoxLeavesTheHomeIconsFree) {
    // Ten folders, "other" and Options make twelve entries, enough to pass the check for more than
    // six.
    for (int i = 1; i <= 10; ++i) tree->Folder(QString("Folder %1").arg(i));
    tree->Folder("other");
    Start();
    ASSERT_GT(homeList()->count(), 6) << "two rows of icons";
    std::vector<QRect> shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Stores a position only when it differs from the last one, so a box that moves during the
        // refresh is checked at each place seen. The test for empty must come first, as back() on
        // an empty vector is undefined.
        if (!prog->isHidden() && (shown.empty() || shown.back() != prog->frameGeometry())) {
            shown.push_back(prog->frameGeometry());
        }
    });
    // An interval of 0 fires whenever the event loop has nothing else to do, so the box is sampled
    // from within the refresh, while Key has not yet returned.
    watch.start(0);
    Key(Qt::Key_U, Qt::ControlModifier);
    watch.stop();
    ASSERT_FALSE(shown.empty()) << "the box showed during the refresh";
    const QRect window = frm_main->frameGeometry();
    for (const QRect& box : shown) {
        EXPECT_TRUE(window.contains(box)) << box.x() << "," << box.y();
        for (int row = 0; row < homeList()->count(); ++row) {
            const QRect entry = homeList()->visualItemRect(homeList()->item(row));
            // visualItemRect counts from the list's viewport and the box from the screen, so the
            // corner is mapped before the two are compared.
            const QRect onScreen(homeList()->viewport()->mapToGlobal(entry.topLeft()), entry.size());
            EXPECT_FALSE(box.intersects(onScreen)) << homeList()->item(row)->text().toStdString();
        }
        for (const QLabel* label : {frm_main->lbl_show, frm_main->lbl_showcount, frm_main->lbl_movie,
                                    frm_main->lbl_moviecount, frm_main->lbl_clock}) {
            // Mapped from the label's own corner (0, 0); its geometry would be relative to its
            // parent and could not be compared with the box.
            const QRect onScreen(label->mapToGlobal(QPoint(0, 0)), label->size());
            EXPECT_FALSE(box.intersects(onScreen)) << label->objectName().toStdString();
        }
    }
}

}  // namespace
