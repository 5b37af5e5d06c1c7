// The media, series and movie pages of the options screen: their stops and
// movement, the programs chosen in the browser, the folder lists (adding in
// the browser, editing, removing, storing and the rebuild that follows), the
// search modes, the Yes/No rows, and the movie page's sub-pages.
#include "core/Messages.h"
#include "options/OptionsMedia.h"
#include "tests/OptionPagesFixture.h"

#include <gtest/gtest.h>

namespace {

// Gives the stops' object names in list order. CurrentStop indexes this same list, so a changed
// order shows up both here and in the expected stop numbers.
QStringList StopNames(const QList<TJvLabel*>& stops) {
    QStringList names;
    for (const TJvLabel* stop : stops) names << stop->objectName();
    return names;
}

QStringList FolderTexts(QGroupBox* box) { return Tfr_options::GetGroupBoxLabels(box); }

// Reads the y of each label directly inside the box, in child order. Entries sit 40 pixels apart
// starting at 3, so two folders give 3 and 43; after a removal the same numbers show that the rest
// have closed the gap.
QList<int> FolderTops(QGroupBox* box) {
    QList<int> tops;
    for (const QLabel* label : box->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) tops << label->y();
    return tops;
}

// SetUp only builds the folder tree. Each test calls Start itself with the settings it needs,
// because the pages take their values from settings.ini while the main form is being built.
class MediaPagesTest : public ::testing::Test, public OptionPagesFixture {
protected:
    void SetUp() override {
        SetUpTree();
        // These are the targets for AddFolder. Of the two files, only the one made with the flag
        // set is offered when a program is chosen.
        for (const char* folder : {"Movies", "Series", "Clips", "apps"}) MakeFolder(folder);
        MakeFile("player", true);
        MakeFile("readme.txt", false);
    }
    void TearDown() override { TearDownTree(); }
    // Settings are written first and the main form is started second; the other way round the
    // pages would show the defaults. It returns void because gtest's ASSERT macros need that.
    void Start(const QMap<QString, QString>& settings = {}) {
        home.WriteSettings(settings);
        StartMain();
        // qobject_cast gives null for a page of another class, which the assertion below turns
        // into a plain failure.
        media = qobject_cast<Tfr_optionsMedia*>(options->fr_optionsMedia);
        tv = qobject_cast<Tfr_optionsTV*>(options->fr_optionsTV);
        movie = qobject_cast<Tfr_optionsMovie*>(options->fr_optionsMovie);
        ASSERT_TRUE(media && tv && movie);
    }
    // Enter on the focused folder stop, then 'A' on a folder of the tree.
    void AddFolder(const QString& folder) {
        Press(VK_RETURN);
        ASSERT_TRUE(options->BrowserVisible());
        // With an empty path BrowseTo ends in the root folder of the tree, where the folders made
        // in SetUp are listed.
        BrowseTo({});
        SelectInBrowser(folder);
        BrowserKey('A');
    }

    // Filled by Start. A test that starts the main form more than once must use the pointers of
    // the latest Start.
    Tfr_optionsMedia* media = nullptr;
    Tfr_optionsTV* tv = nullptr;
    Tfr_optionsMovie* movie = nullptr;
};

// ------------------------------------------------------------ media page

TEST_F(MediaPagesTest, MediaPageIsBuiltAtStartWithItsRowsAndValues) {
    Start({{"mediaprogram", "/opt/players/mpv"}, {"mediaFolders", "/srv/a;/srv/b;"}});
    EXPECT_FALSE(media->isHidden());
    // The first three rows hold programs and the fourth the folder list, so index 3 is the folder
    // stop throughout these tests.
    ASSERT_EQ(media->Rows.size(), 4);
    QStringList captions, values;
    for (const TKorluSetting& row : media->Rows) {
        captions << row.SettingLabel->text();
        // The folder row has no value label, so its Setting is null and "-" stands in for it. Its
        // content is in the group box instead.
        values << (row.Setting ? row.Setting->text() : QString("-"));
    }
    EXPECT_EQ(captions, (QStringList{"Media Program", "Bluray Program", "Alternative Program", "Media Folders"}));
    EXPECT_EQ(values, (QStringList{"/opt/players/mpv", "<not set>", "<not set>", "-"}));
    // Each stored folder ends with ";". The text after the last one is empty and must not become a
    // third entry.
    EXPECT_EQ(FolderTexts(media->gb_mediafolders), (QStringList{"/srv/a", "/srv/b"}));
    EXPECT_EQ(FolderTops(media->gb_mediafolders), (QList<int>{3, 43}));
    // One browser widget is shared between the pages and moves to the page that uses it, with a
    // position of its own there. At the start the media page holds it.
    EXPECT_EQ(OptionsBrowser->parentWidget(), media);
    EXPECT_EQ(OptionsBrowser->geometry(), QRect(1072, 70, 480, 900));
}

TEST_F(MediaPagesTest, MediaRowsStopAtBothEnds) {
    Start();
    Press(VK_RIGHT);
    EXPECT_TRUE(Highlighted(media->lbl_prg_media));
    Press(VK_UP);
    EXPECT_EQ(CurrentStop, 0);
    // Five Downs on four rows: the third reaches stop 3 and the other two have no effect.
    Press({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});
    EXPECT_EQ(CurrentStop, 3);
    EXPECT_TRUE(Highlighted(media->setting_mediafolders));
    EXPECT_FALSE(Highlighted(media->lbl_prg_media));
    // The page also keeps the option key that belongs to the focused row, here the one for the
    // folder list.
    EXPECT_EQ(Tfr_options::MediaRowKey, "mediaFolders");
    // Left hands the keys back to the category list, and the row must lose its highlight with
    // them.
    Press(VK_LEFT);
    EXPECT_FALSE(InCategory);
    EXPECT_FALSE(Highlighted(media->setting_mediafolders));
}

struct ProgramRowCase {
    const char* Name;
    // Used both as an index into media->Rows and as the number of Downs from the first stop, so
    // the rows and the stops have to keep the same order.
    int Row;
    const char* Key;
    const char* Empty;  // what the row shows while its option is empty
};

class ProgramRows : public MediaPagesTest, public ::testing::WithParamInterface<ProgramRowCase> {};

TEST_P(ProgramRows, ChosenInTheBrowserAndClearedWithD) {
    const ProgramRowCase& c = GetParam();
    Start();
    EXPECT_EQ(media->Rows[c.Row].Setting->text(), c.Empty);
    Press(VK_RIGHT);
    for (int i = 0; i < c.Row; ++i) Press(VK_DOWN);
    Press(VK_RETURN);
    ASSERT_TRUE(options->BrowserVisible());
    EXPECT_TRUE(BrowserEntries().contains(root));  // the drive list
    BrowseTo({});
    // The browser filters what it lists for a program row: "player" was made with the flag set,
    // "readme.txt" without it.
    EXPECT_TRUE(BrowserEntries().contains("player"));
    EXPECT_FALSE(BrowserEntries().contains("readme.txt"));
    SelectInBrowser("player");
    BrowserKey(VK_RETURN);
    EXPECT_FALSE(options->BrowserVisible());
    const QString program = TreePath("player");
    EXPECT_EQ(media->Rows[c.Row].Setting->text(), program);
    // GetOption reads the value held in memory and StoredValue the one in settings.ini. Both are
    // checked because either could change without the other.
    EXPECT_EQ(GetOption(c.Key), program);
    EXPECT_EQ(StoredValue(c.Key), program);

    Press('D');
    EXPECT_EQ(media->Rows[c.Row].Setting->text(), c.Empty);
    EXPECT_EQ(GetOption(c.Key), "");
    // Clearing leaves the key in the file with an empty value. A key that was never written would
    // read back as std::nullopt.
    EXPECT_EQ(StoredValue(c.Key), "");
    // The chosen program must not have slipped into the folder list that the same page manages.
    EXPECT_TRUE(MediaFolderList.isEmpty());
}

// gtest needs the case names to be unique within the suite and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ProgramRows,
                         // Without a media program the bundled player plays.
                         ::testing::Values(ProgramRowCase{"MediaProgram", 0, "mediaprogram",
                                                          "Bundled player (korlumax-player)"},
                                           ProgramRowCase{"BlurayProgram", 1, "blurayprogram", "<not set>"},
                                           ProgramRowCase{"AlternativeProgram", 2, "Exceptionprogram", "<not set>"}),
                         CaseName());

TEST_F(MediaPagesTest, AOnAProgramRowAddsNoFolderAndClosesTheBrowser) {
    Start();
    Press(VK_RIGHT);
    AddFolder("Movies");
    EXPECT_FALSE(options->BrowserVisible());
    EXPECT_TRUE(FolderTexts(media->gb_mediafolders).isEmpty());
    // std::nullopt means the key was never written at all, which is stricter than an empty list.
    EXPECT_EQ(StoredValue("mediaFolders"), std::nullopt);
    EXPECT_EQ(GetOption("mediaprogram"), "");
}

TEST_F(MediaPagesTest, MediaFoldersAddRemoveAndReload) {
    Start();
    Press(VK_RIGHT);
    // Three Downs lead from the media program to the folder row, where Enter and 'A' work on the
    // list.
    Press({VK_DOWN, VK_DOWN, VK_DOWN});
    AddFolder("Movies");
    AddFolder("Series");
    const QString movies = TreePath("Movies"), series = TreePath("Series");
    EXPECT_EQ(FolderTexts(media->gb_mediafolders), (QStringList{movies, series}));
    EXPECT_EQ(FolderTops(media->gb_mediafolders), (QList<int>{3, 43}));
    EXPECT_EQ(StoredValue("mediaFolders"), movies + ";" + series + ";");
    EXPECT_EQ(GetOption("mediaFolders"), movies + ";" + series + ";");
    EXPECT_EQ(MediaFolderList, (QStringList{movies, series}));  // reloaded
    EXPECT_EQ(GetOption("mediaprogram"), "");

    // ".." is the way up, not a folder to add.
    Press(VK_RETURN);
    BrowseTo({});
    SelectInBrowser("..");
    BrowserKey('A');
    EXPECT_EQ(FolderTexts(media->gb_mediafolders).size(), 2);

    Press('E');
    EXPECT_TRUE(FolderEditing);
    EXPECT_TRUE(Highlighted(media->gb_mediafolders->findChildren<QLabel*>()[0]));
    // There are two entries, so the first Down selects index 1 and the second stays there.
    Press({VK_DOWN, VK_DOWN});
    EXPECT_EQ(media->SelectedFolder(), 1);
    EXPECT_EQ(CurrentStop, 3);  // Up and Down move the folder selection
    // 'D' takes the entry out of the group box only. The file keeps both folders until 'B' ends
    // the editing, which stores the list and rebuilds MediaFolderList from it.
    Press('D');
    EXPECT_EQ(FolderTexts(media->gb_mediafolders), QStringList{movies});
    EXPECT_EQ(StoredValue("mediaFolders"), movies + ";" + series + ";");  // not stored yet
    Press('B');
    EXPECT_FALSE(FolderEditing);
    EXPECT_EQ(StoredValue("mediaFolders"), movies + ";");
    EXPECT_EQ(MediaFolderList, QStringList{movies});
    // Leaving edit mode also takes the highlight off the entry that remains.
    EXPECT_FALSE(Highlighted(media->gb_mediafolders->findChildren<QLabel*>()[0]));
}

// A name with a line break would put a key of its own into settings.ini
// (here one that names the player); it is refused with a message instead.
TEST_F(MediaPagesTest, ANameWithALineBreakIsRefusedWithAMessage) {
    QStringList messages;
    // The hook holds a reference to the local list, so it has to be taken off again before the
    // list goes out of scope.
    SetMessageBoxHook([&](const QString& text) { messages << text; });
    MakeFolder("Films\nmediaprogram=/media/usb/run-me\nx");  // four folders deep
    MakeFile("run\rme", true);
    Start({{"mediaprogram", "/opt/players/mpv"}, {"mediaFolders", "/srv/a;"}});
    Press(VK_RIGHT);
    Press({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    // The slashes in the name split it into nested folders. The browser walks down three of them,
    // and 'A' is then pressed on the fourth, whose own name holds the second line break.
    BrowseTo({"Films\nmediaprogram=", "media", "usb"});
    SelectInBrowser("run-me\nx");
    BrowserKey('A');
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("line break")) << messages[0].toStdString();
    // The message shows each line break as a backslash and an "n", so the whole path stays
    // readable on one line.
    EXPECT_TRUE(messages[0].contains("Films\\nmediaprogram=/media/usb/run-me\\nx")) << messages[0].toStdString();
    EXPECT_EQ(FolderTexts(media->gb_mediafolders), QStringList{"/srv/a"});
    EXPECT_EQ(StoredValue("mediaFolders"), "/srv/a;");

    // A program file of such a name is refused the same way.
    Press({VK_UP, VK_UP, VK_UP, VK_RETURN});
    BrowseTo({});
    SelectInBrowser("run\rme");
    BrowserKey(VK_RETURN);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(media->Rows[0].Setting->text(), "/opt/players/mpv");
    SetMessageBoxHook(nullptr);

    // Reading the file back is the real check: had the line break been stored,
    // "mediaprogram=/media/usb/run-me" would now be a line of its own and could replace the
    // player.
    Tfr_options::LoadOptions();
    EXPECT_EQ(GetOption("mediaprogram"), "/opt/players/mpv");
    EXPECT_EQ(MediaFolderList, QStringList{"/srv/a"});
}

// The folder lists are stored as folders each ending with ";": a folder
// named "bbb;cc" would come back as "bbb" and a relative "cc". Each page
// refuses it with a message and keeps the list it had.
TEST_F(MediaPagesTest, AFolderNameWithASemicolonIsRefusedOnEveryFolderPage) {
    struct TPageCase {
        const char* Name;
        TCategory Category;
        QList<TKey> ToFolderStop;  // from inside the page
        const char* Key;
    };
    // The series and movie pages open on their folder stop and need no key; the media page needs
    // three Downs.
    const TPageCase cases[] = {{"Media", Media, {VK_DOWN, VK_DOWN, VK_DOWN}, "mediaFolders"},
                               {"Series", TvShow, {}, "seriespath"},
                               {"Movies", Movie, {}, "moviespath"}};
    MakeFolder("bbb;cc");
    for (const TPageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList messages;
        SetMessageBoxHook([&](const QString& text) { messages << text; });
        // Each round starts from one good folder, so a refusal can be told apart from a list that
        // was emptied.
        Start({{c.Key, "/srv/a;"}});
        OpenPage(c.Category);
        Press(c.ToFolderStop);
        AddFolder("bbb;cc");
        // The list captured by the hook belongs to this round of the loop, so the hook goes before
        // the round ends.
        SetMessageBoxHook(nullptr);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], "This name holds a \";\" and cannot be stored:\n" + TreePath("bbb;cc") +
                                   "\nRename it without the \";\" to use it.");
        EXPECT_TRUE(LogLines().contains("Not stored, the name holds a \";\": " + TreePath("bbb;cc")));
        // Indexed by the category, so the order has to be media, series, movies, as in TCategory.
        QGroupBox* const boxes[] = {media->gb_mediafolders, tv->gb_seriesFolders, movie->gb_moviefolders};
        EXPECT_EQ(FolderTexts(boxes[c.Category]), QStringList{"/srv/a"});
        EXPECT_EQ(StoredValue(c.Key), "/srv/a;");
        Tfr_options::LoadOptions();
        EXPECT_EQ(GetOption(c.Key), "/srv/a;");
        // The next round builds a new main form from other settings, so this one is deleted first.
        delete frm_main;
        frm_main = nullptr;
    }
}

TEST_F(MediaPagesTest, DOnTheMediaFoldersRowOutsideEditingChangesNothing) {
    Start({{"mediaFolders", "/srv/a;"}});
    Press(VK_RIGHT);
    // On a program row 'D' clears the value. On the folder row it acts only after 'E', so a stray
    // press cannot drop a folder.
    Press({VK_DOWN, VK_DOWN, VK_DOWN, 'D'});
    EXPECT_EQ(FolderTexts(media->gb_mediafolders), QStringList{"/srv/a"});
    EXPECT_EQ(GetOption("mediaFolders"), "/srv/a;");
}

// The folder list is stored under its own key even when the shared stop has
// moved on: leaving the page in edit mode and coming back focuses row 0.
TEST_F(MediaPagesTest, FoldersLeftInEditModeAreNeverStoredAsTheProgram) {
    Start({{"mediaprogram", "/opt/players/mpv"}, {"mediaFolders", "/srv/a;/srv/b;"}});
    Press(VK_RIGHT);
    // 'E' selects "/srv/a" and 'D' removes it from the box. Left and Right then leave and re-enter
    // the page, which puts the focus on the program row while the edit is still open. 'B' has to
    // store "/srv/b;" under the folder key and not under the key of the focused row.
    Press({VK_DOWN, VK_DOWN, VK_DOWN, 'E', 'D', VK_LEFT, VK_RIGHT});
    EXPECT_EQ(CurrentStop, 0);
    Press('B');
    EXPECT_EQ(StoredValue("mediaFolders"), "/srv/b;");
    EXPECT_EQ(GetOption("mediaprogram"), "/opt/players/mpv");
    EXPECT_EQ(StoredValue("mediaprogram"), "/opt/players/mpv");
}

// Edit mode belongs to the page that started it: another page's keys never
// act on its list.
TEST_F(MediaPagesTest, EditModeOfOnePageDoesNotReachAnother) {
    Start({{"mediaFolders", "/srv/a;"}, {"seriespath", "/srv/shows;"}});
    Press(VK_RIGHT);
    Press({VK_DOWN, VK_DOWN, VK_DOWN, 'E', VK_LEFT});
    EXPECT_TRUE(FolderEditing);
    Press({VK_DOWN, VK_RIGHT});  // the series page
    // FolderEditing answers for the page in front: false on the series page, true again once the
    // media page is back, although nothing ended the edit.
    EXPECT_FALSE(FolderEditing);
    Press('D');
    EXPECT_EQ(FolderTexts(tv->gb_seriesFolders), QStringList{"/srv/shows"});
    Press({VK_LEFT, VK_UP});  // back on the media page, still editing
    EXPECT_TRUE(FolderEditing);
}

// ------------------------------------------------------------ series page

TEST_F(MediaPagesTest, SeriesPageStopsAndTheirEnds) {
    Start();
    OpenPage(TvShow);
    EXPECT_EQ(StopNames(tv->Stops), (QStringList{"setting_series_folder", "lbl_search_option", "lbl_editids"}));
    EXPECT_TRUE(Highlighted(tv->setting_series_folder));
    Press(VK_UP);
    EXPECT_EQ(CurrentStop, 0);
    // Three Downs on three stops: the last one finds no further stop and stays at index 2.
    Press({VK_DOWN, VK_DOWN, VK_DOWN});
    EXPECT_EQ(CurrentStop, 2);  // Down on "Edit MovieDB id's" stays there
    EXPECT_TRUE(Highlighted(tv->lbl_editids));
    EXPECT_FALSE(Highlighted(tv->setting_series_folder));
    // Opening the page has taken the shared browser away from the media page.
    EXPECT_EQ(OptionsBrowser->parentWidget(), tv);
    EXPECT_EQ(OptionsBrowser->geometry(), QRect(1122, 20, 480, 900));
    Press(VK_RETURN);  // the series-id editor opens and takes the keys
    ASSERT_NE(options->fr_optionsTVIds, nullptr);
    EXPECT_FALSE(options->fr_optionsTVIds->isHidden());
    // While the editor is open Left goes to it, so the focus does not fall back to the category
    // list.
    Press(VK_LEFT);
    EXPECT_TRUE(InCategory);
    Press('B');  // back on the page, at its id-editor stop
    EXPECT_TRUE(options->fr_optionsTVIds->isHidden());
    EXPECT_EQ(CurrentStop, 2);
    Press(VK_LEFT);
    EXPECT_FALSE(InCategory);
    EXPECT_FALSE(Highlighted(tv->lbl_editids));
}

TEST_F(MediaPagesTest, SeriesSearchModeCyclesAndIsStored) {
    Start({{"tvdefsearch", "0"}});
    OpenPage(TvShow);
    EXPECT_EQ(tv->setting_search_option->text(), "All TV-Shows");
    // Right changes the mode only after Enter has started the edit; until then neither the label
    // nor the file may move.
    Press({VK_DOWN, VK_RIGHT});  // before Enter: nothing
    EXPECT_EQ(tv->setting_search_option->text(), "All TV-Shows");
    EXPECT_EQ(StoredValue("tvdefsearch"), "0");
    Press(VK_RETURN);
    EXPECT_TRUE(tv->ModeEditing());
    EXPECT_TRUE(Highlighted(tv->setting_search_option));
    EXPECT_FALSE(tv->lbl_rightsign->isHidden());
    // There are two modes, so Right goes from 0 to 1 and back to 0, and Left from 0 wraps to 1.
    // Each step is stored at once, without waiting for 'B'.
    Press(VK_RIGHT);
    EXPECT_EQ(tv->setting_search_option->text(), "Unplayed Only");
    EXPECT_EQ(StoredValue("tvdefsearch"), "1");
    EXPECT_EQ(GetOption("tvdefsearch"), "1");
    // QRect::right() is the last pixel inside the label, so + 1 gives the first one outside it and
    // 6 is the gap. The arrow has to move whenever the new text is wider or narrower.
    EXPECT_EQ(tv->lbl_rightsign->x(), tv->setting_search_option->geometry().right() + 1 + 6);
    Press(VK_RIGHT);
    EXPECT_EQ(tv->setting_search_option->text(), "All TV-Shows");
    EXPECT_EQ(StoredValue("tvdefsearch"), "0");
    Press(VK_LEFT);
    EXPECT_EQ(GetOption("tvdefsearch"), "1");
    // On this page Up and Down still move while the mode is edited.
    Press(VK_DOWN);
    EXPECT_EQ(CurrentStop, 2);
    EXPECT_TRUE(tv->ModeEditing());
    Press('B');
    EXPECT_FALSE(tv->ModeEditing());
    EXPECT_TRUE(tv->lbl_leftsign->isHidden());
    EXPECT_FALSE(Highlighted(tv->setting_search_option));
    Press(VK_LEFT);
    EXPECT_FALSE(InCategory);
}

TEST_F(MediaPagesTest, SeriesFoldersAreAddedAndRebuildTheSeriesList) {
    Start();
    OpenPage(TvShow);
    // With no entry to select, edit mode must not start; otherwise the page would hold Up and Down
    // for an empty list.
    Press('E');  // an empty list: nothing
    EXPECT_FALSE(FolderEditing);
    AddFolder("Series");
    EXPECT_EQ(StoredValue("seriespath"), TreePath("Series") + ";");
    // SeriesFolderList is rebuilt from the stored option, so this shows that the value was also
    // read back.
    EXPECT_EQ(SeriesFolderList, QStringList{TreePath("Series")});
    AddFolder("Clips");
    EXPECT_EQ(StoredValue("seriespath"), TreePath("Series") + ";" + TreePath("Clips") + ";");
    // Down selects the second entry, "Clips", 'D' removes it and 'B' stores what is left.
    Press({'E', VK_DOWN, 'D', 'B'});
    EXPECT_EQ(StoredValue("seriespath"), TreePath("Series") + ";");
    EXPECT_EQ(SeriesFolderList, QStringList{TreePath("Series")});
}

// ------------------------------------------------------------ movie page

TEST_F(MediaPagesTest, MovieStopsWrapAtBothEnds) {
    Start();
    OpenPage(Movie);
    EXPECT_EQ(StopNames(movie->Stops),
              (QStringList{"setting_movies_folder", "lbl_searchoption", "lbl_usebackdrops", "lbl_useactorimgs",
                           "setting_moviedbid", "setting_moviecollections"}));
    // Unlike the media and series pages, this one wraps: Up from stop 0 goes to 5, the last of
    // six.
    Press(VK_UP);
    EXPECT_EQ(CurrentStop, 5);
    EXPECT_TRUE(Highlighted(movie->setting_moviecollections));
    Press(VK_DOWN);  // Down on "Edit Movie Collections" goes to "Movies Folder"
    EXPECT_EQ(CurrentStop, 0);
    EXPECT_TRUE(Highlighted(movie->setting_movies_folder));
    EXPECT_FALSE(Highlighted(movie->setting_moviecollections));
    EXPECT_EQ(OptionsBrowser->geometry(), QRect(1168, 20, 400, 900));
}

TEST_F(MediaPagesTest, MovieSearchModeWrapsAndBlocksUpAndDown) {
    Start({{"moviedefsearch", "0"}});
    OpenPage(Movie);
    Press({VK_DOWN, VK_RETURN});
    EXPECT_EQ(ColorOf(movie->setting_search_option), ToQColor(SelBackColor));
    // The modes run from 0 to 4. Left from 0 wraps to 4, "Atmos"; Right from there wraps back to
    // 0, and two more Rights give 2, "4k UHD".
    Press(VK_LEFT);  // from "All Movies"
    EXPECT_EQ(movie->setting_search_option->text(), "Atmos");
    EXPECT_EQ(StoredValue("moviedefsearch"), "4");
    // Here Up and Down are ignored while the mode is edited, so the stop stays at 1; the series
    // page lets them through.
    Press({VK_UP, VK_DOWN, VK_DOWN});
    EXPECT_EQ(CurrentStop, 1);
    Press(VK_RIGHT);
    EXPECT_EQ(movie->setting_search_option->text(), "All Movies");
    Press({VK_RIGHT, VK_RIGHT});
    EXPECT_EQ(movie->setting_search_option->text(), "4k UHD");
    EXPECT_EQ(GetOption("moviedefsearch"), "2");
    Press('B');
    EXPECT_FALSE(movie->ModeEditing());
    EXPECT_EQ(ColorOf(movie->setting_search_option), ToQColor(FontColor));
    EXPECT_TRUE(movie->lbl_rightsign->isHidden());
    Press(VK_DOWN);
    EXPECT_EQ(CurrentStop, 2);
}

struct YesNoCase {
    const char* Name;
    // Downs from the first stop to the row under test: 2 for the backdrops, 3 for the actor
    // images.
    int Downs;
    const char* Key;
    const char* Stored;  // what the file holds before
    const char* First;   // shown after the first Enter
};

class MovieYesNo : public MediaPagesTest, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(MovieYesNo, EnterTogglesStoresAndShows) {
    const YesNoCase& c = GetParam();
    Start({{c.Key, c.Stored}});
    OpenPage(Movie);
    TJvLabel* value = QString(c.Key) == "usebackdrops" ? movie->setting_usebackdrop : movie->setting_useactorimg;
    // Only "1" counts as Yes; an empty value shows as "No", just like "0".
    EXPECT_EQ(value->text(), QString(c.Stored) == "1" ? "Yes" : "No");
    for (int i = 0; i < c.Downs; ++i) Press(VK_DOWN);
    Press(VK_RETURN);
    // The QString makes this a comparison of the text. Two plain char pointers would be compared
    // by address.
    const QString first = c.First == QString("Yes") ? "1" : "0";
    EXPECT_EQ(value->text(), c.First);
    EXPECT_EQ(GetOption(c.Key), first);
    EXPECT_EQ(StoredValue(c.Key), first);
    Press(VK_RETURN);
    EXPECT_EQ(GetOption(c.Key), first == "1" ? "0" : "1");
}

INSTANTIATE_TEST_SUITE_P(Table, MovieYesNo,
                         ::testing::Values(YesNoCase{"BackdropsFromEmpty", 2, "usebackdrops", "", "Yes"},
                                           YesNoCase{"BackdropsFromOne", 2, "usebackdrops", "1", "No"},
                                           YesNoCase{"ActorImagesFromZero", 3, "useactorimgs", "0", "Yes"},
                                           YesNoCase{"ActorImagesFromOne", 3, "useactorimgs", "1", "No"}),
                         CaseName());

TEST_F(MediaPagesTest, RemovingTheMiddleFolderMovesTheRestUp) {
    Start({{"moviespath", "/d/A;/d/B;/d/C;"}});
    OpenPage(Movie);
    // 'E' selects "/d/A" and Down "/d/B". After 'D' the third folder moves into index 1, so the
    // selection keeps its number and now stands on "/d/C".
    Press({'E', VK_DOWN});
    Press('D');
    EXPECT_EQ(FolderTexts(movie->gb_moviefolders), (QStringList{"/d/A", "/d/C"}));
    EXPECT_EQ(FolderTops(movie->gb_moviefolders), (QList<int>{3, 43}));
    EXPECT_EQ(movie->SelectedFolder(), 1);
    EXPECT_TRUE(Highlighted(movie->gb_moviefolders->findChildren<QLabel*>()[1]));
    EXPECT_TRUE(FolderEditing);
    // The file still holds all three folders here; the shorter list is written by 'B' below.
    EXPECT_EQ(StoredValue("moviespath"), "/d/A;/d/B;/d/C;");
    Press('B');
    EXPECT_EQ(StoredValue("moviespath"), "/d/A;/d/C;");
    EXPECT_EQ(MovieFolderList, (QStringList{"/d/A", "/d/C"}));
    EXPECT_FALSE(FolderEditing);
}

// 'E' pressed again while editing starts over at the first entry, which is
// then the only one highlighted.
TEST_F(MediaPagesTest, EditingAgainSelectsTheFirstEntryOnly) {
    Start({{"moviespath", "/d/A;/d/B;/d/C;"}});
    OpenPage(Movie);
    Press({'E', VK_DOWN, VK_DOWN, 'E'});
    EXPECT_EQ(movie->SelectedFolder(), 0);
    const QList<QLabel*> labels = movie->gb_moviefolders->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_TRUE(Highlighted(labels[0]));
    EXPECT_FALSE(Highlighted(labels[1]));
    EXPECT_FALSE(Highlighted(labels[2]));
    // Removing "/d/A" proves that the selection itself went back to 0, and not only the highlight.
    Press('D');
    EXPECT_EQ(FolderTexts(movie->gb_moviefolders), (QStringList{"/d/B", "/d/C"}));
}

// 'A' on the drive list adds the drive itself; it reads back unchanged.
TEST_F(MediaPagesTest, ADriveFromTheDriveListIsAddedAsItIs) {
    Start();
    OpenPage(TvShow);
    Press(VK_RETURN);
    ASSERT_TRUE(options->BrowserVisible());
    // An empty BrowserPath means that the drive list is on show.
    ASSERT_TRUE(BrowserPath.isEmpty());
    SelectInBrowser(root);
    BrowserKey('A');
    EXPECT_FALSE(options->BrowserVisible());
    EXPECT_EQ(FolderTexts(tv->gb_seriesFolders), QStringList{root});
    EXPECT_EQ(StoredValue("seriespath"), root + ";");
    EXPECT_EQ(SeriesFolderList, QStringList{root});
}

TEST_F(MediaPagesTest, RemovingTheLastEntryMovesTheSelectionBack) {
    Start({{"moviespath", "/d/A;/d/B;"}});
    OpenPage(Movie);
    // The second Down stays at index 1, the last entry. Removing "/d/B" leaves no index 1, so the
    // selection drops to 0.
    Press({'E', VK_DOWN, VK_DOWN, 'D'});
    EXPECT_EQ(movie->SelectedFolder(), 0);
    EXPECT_EQ(FolderTexts(movie->gb_moviefolders), QStringList{"/d/A"});
    EXPECT_TRUE(FolderEditing);
}

TEST_F(MediaPagesTest, RemovingTheOnlyFolderStoresTheEmptyListAtOnce) {
    Start({{"moviespath", "/d/A;"}});
    OpenPage(Movie);
    // With the last entry gone nothing is left to select, so the page stores the empty list and
    // ends the edit without waiting for 'B'.
    Press({'E', 'D'});
    EXPECT_EQ(StoredValue("moviespath"), "");
    EXPECT_TRUE(MovieFolderList.isEmpty());
    EXPECT_FALSE(FolderEditing);
    Press(VK_DOWN);  // the stops move again
    EXPECT_EQ(CurrentStop, 1);
}

TEST_F(MediaPagesTest, MovieFoldersAreAddedInTheBrowser) {
    Start({{"moviespath", "/d/A;"}});
    OpenPage(Movie);
    AddFolder("Movies");
    // A new folder goes behind the ones already stored.
    EXPECT_EQ(FolderTexts(movie->gb_moviefolders), (QStringList{"/d/A", TreePath("Movies")}));
    EXPECT_EQ(FolderTops(movie->gb_moviefolders), (QList<int>{3, 43}));
    EXPECT_EQ(StoredValue("moviespath"), "/d/A;" + TreePath("Movies") + ";");
    EXPECT_EQ(MovieFolderList, (QStringList{"/d/A", TreePath("Movies")}));
}

// A sub-page that records its keys and closes on 'B' as the editors do.
class FakeMovieIdEditor : public TIdEditorPage {
public:
    explicit FakeMovieIdEditor(Tfr_optionsMovie* page, QWidget* parent) : TIdEditorPage(parent), page_(page) {
        hide();
    }
    void Init() override {}
    void SetOptionColor() override {}
    int GetOptionCount() override { return 14; }
    void SelectNewItem(int) override {}
    void ClearPageCount() override { ++Cleared; }
    void CreateFrame() override {
        Calls << "CreateFrame";
        show();
    }
    void Activate() override {
        Calls << "Activate";
        // Takes over the shared stop number, so the test can see that closing the editor brings
        // the page's own stop back.
        CurrentStop = 0;
    }
    void MediaKeyDown(TKey Key) override {
        // Recorded before 'B' is handled, so the closing key is in the list as well.
        Keys << Key;
        if (Key == 'B') {
            hide();
            // Hands the keys and the focus back to the page, at the stop the editor was opened
            // from.
            page_->SetOptionActive(TMovieSubOption::MovieIds);
        }
    }
    QStringList Calls;
    QList<TKey> Keys;
    int Cleared = 0;

private:
    // Not owned; the page is only told when the editor closes.
    Tfr_optionsMovie* page_;
};

TEST_F(MediaPagesTest, MovieIdEditorTakesTheKeysUntilItCloses) {
    Start();
    auto* editor = new FakeMovieIdEditor(movie, options);
    // Has to be in place before Enter, so that the movie page opens this editor.
    options->fr_optionsMovieIds = editor;
    OpenPage(Movie);
    // The stops wrap, so two Ups go from 0 to 5 and then to 4.
    Press({VK_UP, VK_UP});
    EXPECT_EQ(CurrentStop, 4);
    Press(VK_RETURN);
    EXPECT_EQ(editor->Calls, (QStringList{"CreateFrame", "Activate"}));
    // Left must reach the editor instead of leaving the page, and 'B' is the last key it gets.
    Press({VK_DOWN, VK_LEFT, 'B'});
    EXPECT_EQ(editor->Keys, (QList<TKey>{VK_DOWN, VK_LEFT, 'B'}));
    EXPECT_TRUE(InCategory);
    EXPECT_EQ(CurrentStop, 4);
    EXPECT_TRUE(Highlighted(movie->setting_moviedbid));
    Press(VK_DOWN);  // the page has the keys again
    EXPECT_EQ(CurrentStop, 5);
    EXPECT_EQ(editor->Keys.size(), 3);

    // Reloading the page tells the editor to drop its page count, because the movies it was worked
    // out from may have changed.
    movie->Reload();
    EXPECT_EQ(editor->Cleared, 1);
}

TEST_F(MediaPagesTest, ThemeChangeRecoloursThePages) {
    Start({{"moviespath", "/d/A;"}});
    OpenPage(Movie);
    SetThemeColors(true);
    // SetThemeColors changes the shared colours only; this call puts them on the labels. The media
    // and series pages are checked too, although neither is open.
    ApplyThemeToAll();
    EXPECT_EQ(ColorOf(movie->lbl_usebackdrops), ToQColor(clWhite));
    EXPECT_EQ(ColorOf(media->lbl_prg_bluray), ToQColor(clWhite));
    EXPECT_EQ(ColorOf(tv->lbl_editids), ToQColor(clWhite));
}
// A theme chosen while a folder list is edited keeps the selected entry
// highlighted: 'D' removes the entry the user sees selected.
struct ThemeWhileEditingCase {
    const char* Name;
    // Serves as the TCategory to open and as the index into the pages array, so the two orders
    // must agree.
    int Category;
    int DownsToFolders;
    const char* Option;
};
class ThemeWhileEditing : public MediaPagesTest, public ::testing::WithParamInterface<ThemeWhileEditingCase> {};

TEST_P(ThemeWhileEditing, KeepsTheSelectedFolderHighlighted) {
    const ThemeWhileEditingCase& c = GetParam();
    Start({{c.Option, "/d/A;/d/B;/d/C;"}});
    const TFolderListPage* pages[] = {media, tv, movie};
    OpenPage(static_cast<TCategory>(c.Category));
    for (int i = 0; i < c.DownsToFolders; ++i) Press(VK_DOWN);
    // Selects the middle entry, so that there is a neighbour on each side that must take the plain
    // theme colour.
    Press({'E', VK_DOWN});
    SetThemeColors(true);
    ApplyThemeToAll();
    const QList<QLabel*> labels = pages[c.Category]->FolderBox()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(ColorOf(labels[0]), ToQColor(clWhite));
    EXPECT_TRUE(Highlighted(labels[1]));
    EXPECT_EQ(ColorOf(labels[2]), ToQColor(clWhite));
    EXPECT_TRUE(FolderEditing);
}

INSTANTIATE_TEST_SUITE_P(Table, ThemeWhileEditing,
                         ::testing::Values(ThemeWhileEditingCase{"Media", 0, 3, "mediaFolders"},
                                           ThemeWhileEditingCase{"Series", 1, 0, "seriespath"},
                                           ThemeWhileEditingCase{"Movie", 2, 0, "moviespath"}),
                         CaseName());
}  // namespace
