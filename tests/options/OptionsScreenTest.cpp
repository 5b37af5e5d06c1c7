// The options screen's root: category keys, closing and reopening, the
// page conventions (stops, Yes/No rows, folder labels), the browser on a real
// folder tree, and the helpers of the id editors.
#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "tests/Fixtures.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A page that records what the root asks of it.
class FakePage : public TOptionPage {
public:
    // Starts hidden, so a page found visible later was put on screen by the root. The geometry
    // fills a 1920 wide screen to the right of the category column: 302 + 1618 = 1920.
    FakePage(const QString& name, QWidget* parent) : TOptionPage(parent) {
        setObjectName(name);
        setGeometry(302, 0, 1618, 1080);
        hide();
    }
    // Shows itself but never hides itself again; taking the previous page off the screen is left
    // to the root, which is what VisiblePages checks.
    void CreateFrame() override {
        Calls << "CreateFrame";
        show();
    }
    // Copies CurrentStop during the call, so a test can tell that the root reset the stop before
    // activating the page and not afterwards.
    void Activate() override {
        Calls << "Activate";
        StopAtActivate = CurrentStop;
    }
    // The key is logged before the hook runs, so it counts even if the hook returns early.
    // Clearing InCategory on Left is how a page gives the keys back to the category column.
    void MediaKeyDown(TKey Key) override {
        Keys << Key;
        if (OnKey) OnKey(Key);
        if (Key == VK_LEFT) InCategory = false;
    }
    void SetOptionColor() override { Calls << "SetOptionColor"; }
    QString GetActiveObjectName() override { return ActiveName; }
    void BrowserSelectItem() override { Calls << "BrowserSelectItem:" + SelectedEntryPath(); }
    void BrowserSelectFile() override { Calls << "BrowserSelectFile:" + SelectedEntryPath(); }
    void BrowserAddItem() override { Calls << "BrowserAddItem:" + SelectedEntryPath(); }

    // Works out the path at the moment the root calls the page. The recorded call therefore also
    // shows that the selected row and BrowserPath were still in place then. Gives an empty string
    // when there is no browser or no current row.
    static QString SelectedEntryPath() {
        return OptionsBrowser && OptionsBrowser->currentItem()
                   ? Tfr_options::BrowserEntryPath(OptionsBrowser->currentItem()->text())
                   : QString();
    }

    QStringList Calls;
    QList<TKey> Keys;
    QString ActiveName;
    // Stays -1 until Activate runs, which keeps "not activated" apart from stop 0.
    int StopAtActivate = -1;
    std::function<void(TKey)> OnKey;
};

// An id editor that records where the root moves its focus.
class FakeIdEditor : public TIdEditorPage {
public:
    using TIdEditorPage::TIdEditorPage;
    void Init() override { ++Inits; }
    void SetOptionColor() override {}
    // MoveMediaOptions(-2, true) ends on this same number in the test below, so changing it
    // changes that expectation too.
    int GetOptionCount() override { return 14; }
    // Records the target and leaves CurrentStop alone, so several moves in one test are each
    // counted from the same starting stop.
    void SelectNewItem(int newsel) override { Targets << newsel; }
    QList<int> Targets;
    int Inits = 0;
};

// The main window with an options screen whose pages are fakes.
class OptionsScreenTest : public ::testing::Test {
protected:
    // Replaces the options screen that the main window made with one whose page slots are filled
    // by fakes. The slots and both id editors have to be set before CreateOptions, because it puts
    // the pages into CategoryList and calls Init on the editors.
    void SetUp() override {
        SetThemeColors(false);
        LayoutKind = TKorluLayout::Classic;
        frm_main = new Tfrm_main();
        delete frm_main->fr_options;
        options = new Tfr_options(frm_main);
        frm_main->fr_options = options;
        const char* names[] = {"fr_optionsMedia", "fr_optionsTV", "fr_optionsMovie", "fr_optionsGamepad",
                               "fr_optionsOther"};
        // Runs parallel to the names above. The index is also the category number used throughout
        // the tests: 0 Media, 1 TV, 2 Movie, 3 Gamepad, 4 Other.
        TOptionPage** pageSlots[] = {&options->fr_optionsMedia, &options->fr_optionsTV, &options->fr_optionsMovie,
                                 &options->fr_optionsGamepad, &options->fr_optionsOther};
        for (int i = 0; i < 5; ++i) {
            pages[i] = new FakePage(names[i], options);
            *pageSlots[i] = pages[i];
        }
        options->fr_optionsTVIds = tvIds = new FakeIdEditor(options);
        options->fr_optionsMovieIds = movieIds = new FakeIdEditor(options);
        options->CreateOptions();
        // The dispatcher passes no keys to a hidden options screen, so without this Press would
        // have no effect.
        options->show();
    }
    void TearDown() override {
        // The options screen and its fakes go with the main window through Qt's parent ownership,
        // so they are not deleted one by one. The layout and the entry list are globals and are
        // reset by hand, or one test's values would reach the next.
        delete frm_main;
        LayoutKind = TKorluLayout::Classic;
        ListEntryTargets.clear();
    }

    // Goes through the main window's dispatcher instead of calling the options screen, so the
    // routing of keys is part of what each test covers.
    void Press(TKey key) { frm_main->ApplicationMessage(key, {}); }
    void Press(const QList<TKey>& keys) {
        for (TKey key : keys) Press(key);
    }
    // Reads each page's own hidden flag. isVisible would also need every ancestor to be on screen,
    // and most tests never show the main window.
    QList<int> VisiblePages() const {
        QList<int> visible;
        for (int i = 0; i < 5; ++i) {
            if (!pages[i]->isHidden()) visible << i;
        }
        return visible;
    }
    static QColor LabelColor(const TJvLabel* label) { return FontColorOf(label); }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so it outlives
    // the main window. Tests read the written settings.ini back through it.
    TempAppFolder home;
    Tfr_options* options = nullptr;
    FakePage* pages[5] = {};
    FakeIdEditor* tvIds = nullptr;
    FakeIdEditor* movieIds = nullptr;
};

TEST_F(OptionsScreenTest, BuildsFiveCategoriesAndShowsTheMediaPage) {
    ASSERT_EQ(options->CategoryList.size(), 5);
    const QStringList captions{"Media", "Tv Show", "Movie", "Gamepad", "Other"};
    for (int i = 0; i < 5; ++i) {
        const TOptionItem& item = options->CategoryList[i];
        EXPECT_EQ(item.lbl->text(), captions[i]);
        // Labels stand 60 pixels apart from the top, so "Other" at index 4 is at y = 240.
        EXPECT_EQ(item.lbl->pos(), QPoint(40, 60 * i));
        EXPECT_EQ(item.lbl->parentWidget(), options);
        EXPECT_EQ(item.frame, pages[i]);
        // No category is highlighted until the first Up or Down.
        EXPECT_EQ(LabelColor(item.lbl), ToQColor(FontColor));
        EXPECT_EQ(item.lbl->ShadowColor, FontColor);
        EXPECT_EQ(item.lbl->font().family(), "Comic Sans MS");
        EXPECT_EQ(item.lbl->font().pixelSize(), 48);  // 36 points
    }
    EXPECT_EQ(VisiblePages(), QList<int>{0});
    EXPECT_EQ(pages[0]->Calls, QStringList{"CreateFrame"});
    // Both editors are initialised while the screen is built, before their categories have been
    // opened.
    EXPECT_EQ(tvIds->Inits, 1);
    EXPECT_EQ(movieIds->Inits, 1);
    EXPECT_EQ(OptionList.size(), 30u);  // the store is loaded
}

// One row of the key table. Each case starts on Media with the keys in the column, then compares
// the category and the InCategory flag after the last key.
struct CategoryKeyCase {
    const char* Name;
    QList<TKey> Keys;
    int Category;
    bool InCategory;
};

class CategoryKeys : public OptionsScreenTest, public ::testing::WithParamInterface<CategoryKeyCase> {};

TEST_P(CategoryKeys, MoveShowAndEnter) {
    const CategoryKeyCase& c = GetParam();
    Press(c.Keys);
    EXPECT_EQ(CurrentCategory, c.Category);
    EXPECT_EQ(InCategory, c.InCategory);
    EXPECT_EQ(VisiblePages(), QList<int>{c.Category});
    EXPECT_FALSE(options->isHidden());
}

// In PageGivesKeysBackWithLeft, Right enters Media, Left reaches the fake page and clears
// InCategory, and Down then moves the column from 0 to 1. In UpAndDownGoToThePageInside the same
// Down leaves the category at 1, because the page gets the key.
INSTANTIATE_TEST_SUITE_P(
    Table, CategoryKeys,
    ::testing::Values(CategoryKeyCase{"UpOnMediaWrapsToOther", {VK_UP}, 4, false},
                      CategoryKeyCase{"DownOnOtherWrapsToMedia", {VK_UP, VK_DOWN}, 0, false},
                      CategoryKeyCase{"DownMovesOne", {VK_DOWN}, 1, false},
                      CategoryKeyCase{"FiveDownsComeRound", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, 0, false},
                      CategoryKeyCase{"EnterDoesNothing", {VK_RETURN}, 0, false},
                      CategoryKeyCase{"LeftDoesNothing", {VK_DOWN, VK_LEFT}, 1, false},
                      CategoryKeyCase{"RightEntersThePage", {VK_DOWN, VK_RIGHT}, 1, true},
                      CategoryKeyCase{"UpAndDownGoToThePageInside", {VK_DOWN, VK_RIGHT, VK_DOWN, VK_UP}, 1, true},
                      CategoryKeyCase{"PageGivesKeysBackWithLeft", {VK_RIGHT, VK_LEFT, VK_DOWN}, 1, false}),
    CaseName());

// Up wraps from 0 to 4 and Down wraps back, so the test sees the highlight both set on and removed
// from category 4. It also means that a page must bear repeated CreateFrame calls.
TEST_F(OptionsScreenTest, MovingHighlightsTheNewCategoryOnly) {
    Press(VK_UP);
    EXPECT_EQ(LabelColor(options->CategoryList[4].lbl), ToQColor(HighlightColor));
    EXPECT_EQ(options->CategoryList[4].lbl->ShadowColor, HighlightColor);
    Press(VK_DOWN);
    EXPECT_EQ(LabelColor(options->CategoryList[4].lbl), ToQColor(FontColor));
    EXPECT_EQ(options->CategoryList[4].lbl->ShadowColor, FontColor);
    EXPECT_EQ(LabelColor(options->CategoryList[0].lbl), ToQColor(HighlightColor));
    // Showing a page again runs its CreateFrame again.
    EXPECT_EQ(pages[0]->Calls, (QStringList{"CreateFrame", "CreateFrame"}));
}

TEST_F(OptionsScreenTest, RightActivatesThePageAtStopZero) {
    // A stale stop, as a page used earlier could leave behind. The fake would record 7 if Right
    // did not reset it first.
    CurrentStop = 7;
    Press({VK_DOWN, VK_DOWN, VK_RIGHT});
    EXPECT_EQ(pages[2]->StopAtActivate, 0);
    EXPECT_EQ(pages[2]->Calls, (QStringList{"CreateFrame", "Activate"}));
    Press({VK_RETURN, 'B'});
    EXPECT_EQ(pages[2]->Keys, (QList<TKey>{VK_RETURN, 'B'}));
    EXPECT_FALSE(options->isHidden());  // 'B' went to the page
}

// The key table checks just the category state after Enter; this also checks that no page received
// the key or was built again.
TEST_F(OptionsScreenTest, EnterInTheColumnTouchesNoPage) {
    Press(VK_RETURN);
    for (FakePage* page : pages) EXPECT_TRUE(page->Keys.isEmpty());
    EXPECT_EQ(pages[0]->Calls, QStringList{"CreateFrame"});
}

// The links log their calls in order. ClassicInit also logs the size of ListEntryTargets, so
// "classic:0" shows that the list was emptied before the classic screen was initialised.
// ModernInit is linked to show that it is not called here.
TEST_F(OptionsScreenTest, BClosesClassicAndReopeningContinues) {
    QStringList calls;
    frm_main->OptionsLinks.ClearClassicHomeList = [&] { calls << "home"; };
    frm_main->OptionsLinks.ClearFileList = [&] { calls << "files"; };
    frm_main->OptionsLinks.ClassicInit = [&] {
        calls << QString("classic:%1").arg(ListEntryTargets.size());
    };
    frm_main->OptionsLinks.ModernInit = [&] { calls << "modern"; };
    ListEntryTargets = QStringList{"D:/Movies"};
    Press({VK_DOWN, VK_DOWN, 'B'});
    EXPECT_TRUE(options->isHidden());
    EXPECT_EQ(calls, (QStringList{"home", "files", "classic:0"}));
    EXPECT_EQ(CurrentCategory, 2);
    EXPECT_EQ(VisiblePages(), QList<int>{2});

    // Shown again without another CreateOptions, so the category has to survive in
    // CurrentCategory: Down continues from 2 to 3.
    options->show();
    Press(VK_DOWN);
    EXPECT_EQ(CurrentCategory, 3);
    EXPECT_EQ(VisiblePages(), QList<int>{3});
}

TEST_F(OptionsScreenTest, BClosesModernWithItsInit) {
    // Set after the screen was built, which works because the layout is looked at when the screen
    // closes.
    LayoutKind = TKorluLayout::Modern;
    QStringList calls;
    frm_main->OptionsLinks.ClearClassicHomeList = [&] { calls << "home"; };
    frm_main->OptionsLinks.ModernInit = [&] { calls << "modern"; };
    ListEntryTargets = QStringList{"kept"};
    Press('B');
    EXPECT_TRUE(options->isHidden());
    EXPECT_EQ(calls, QStringList{"modern"});
    // Unlike the classic layout, closing here leaves the entry list and the classic home list
    // untouched.
    EXPECT_EQ(ListEntryTargets, QStringList{"kept"});
}

TEST_F(OptionsScreenTest, ThemeKeepsTheCurrentCategoryHighlighted) {
    Press({VK_UP, VK_RIGHT});
    // SetThemeColors changes the global colours and ApplyThemeToAll carries them to the widgets.
    // The expectations below read the globals after the switch, so they compare with the new
    // theme's values.
    SetThemeColors(true);
    ApplyThemeToAll();
    EXPECT_EQ(LabelColor(options->CategoryList[4].lbl), ToQColor(HighlightColor));
    EXPECT_EQ(LabelColor(options->CategoryList[0].lbl), ToQColor(FontColor));
    // Hidden pages are told as well as the one on show; otherwise they would come up later in the
    // old colours.
    for (FakePage* page : pages) EXPECT_TRUE(page->Calls.contains("SetOptionColor"));
    SetThemeColors(false);
}

// Does without the fixture on purpose: the main window keeps the options screen and pages it built
// itself, so the real wiring is tested and not the fakes.
TEST(OptionsScreenWiring, DispatcherDrivesTheBuiltScreen) {
    TempAppFolder home;
    SetThemeColors(false);
    frm_main = new Tfrm_main();
    Tfr_options* options = frm_main->fr_options;
    EXPECT_FALSE(options->findChild<QWidget*>("fr_optionsMedia")->isHidden());
    frm_main->ApplicationMessage(VK_DOWN, {});  // hidden screen: no key
    EXPECT_EQ(CurrentCategory, 0);
    options->show();
    frm_main->ApplicationMessage(VK_DOWN, {});
    EXPECT_EQ(CurrentCategory, 1);
    EXPECT_FALSE(options->findChild<QWidget*>("fr_optionsTV")->isHidden());
    EXPECT_TRUE(options->findChild<QWidget*>("fr_optionsMedia")->isHidden());
    // An empty page gives the keys back with Left.
    frm_main->ApplicationMessage(VK_RIGHT, {});
    EXPECT_TRUE(InCategory);
    frm_main->ApplicationMessage(VK_LEFT, {});
    frm_main->ApplicationMessage(VK_DOWN, {});
    EXPECT_FALSE(InCategory);
    EXPECT_EQ(CurrentCategory, 2);
    delete frm_main;
}

// Page conventions.

TEST_F(OptionsScreenTest, YesNoRowFromEmptyShowsYesAndStoresOne) {
    // The row must start from a stored empty string and not from the fallback, so that the first
    // call is seen to treat empty as No and turn it into Yes.
    ASSERT_EQ(GetOption("usebackdrops", "<none>"), "");
    TJvLabel label;
    // Each call flips the stored value, updates the label, writes settings.ini and returns the new
    // state. From empty that gives "1" and Yes, then "0" and No.
    EXPECT_TRUE(Tfr_options::SetBoolOptionLabel(&label, "usebackdrops"));
    EXPECT_EQ(label.text(), "Yes");
    EXPECT_EQ(GetOption("usebackdrops"), "1");
    EXPECT_TRUE(home.ReadFile("settings.ini").contains("usebackdrops=1"));
    EXPECT_FALSE(Tfr_options::SetBoolOptionLabel(&label, "usebackdrops"));
    EXPECT_EQ(label.text(), "No");
    EXPECT_EQ(GetOption("usebackdrops"), "0");
    EXPECT_TRUE(home.ReadFile("settings.ini").contains("usebackdrops=0"));
}

TEST_F(OptionsScreenTest, NavListFollowsTheOrderWords) {
    QWidget page;
    const auto label = [&page](const char* name, const char* hint, QWidget* parent = nullptr) {
        auto* l = new TJvLabel(name, parent ? parent : &page);
        l->setObjectName(name);
        l->Hint = hint;
        return l;
    };
    // Labels are created in an order that differs from the order words, so a result in child order
    // would fail. A label is a stop when its hint holds "nav"; the word in the hint decides its
    // place.
    label("lbl_editids", "editidnav");
    label("lbl_search_option", "searchnav");
    label("setting_search_option", "search");  // no "nav": not a stop
    TJvLabel* hidden = label("setting_series_folder", "foldernav");
    // A hidden label is still collected, and it comes first because "folder" is the first order
    // word.
    hidden->hide();
    auto* group = new TGroupBox(&page);
    group->Hint = "nav";
    label("lbl_dbuser", "dbuserkeynav", group);
    label("lbl_dbhost", "dbhostkeynav", group);
    // This hint contains the order word "dbhost" but no "nav", so the missing "nav" alone keeps
    // the label out.
    label("setting_dbhost", "lbl_dbhost", group);
    auto* plainGroup = new TGroupBox(&page);  // no "nav": not searched
    label("lbl_other", "dbhostnav", plainGroup);

    QList<TJvLabel*> stops;
    Tfr_options::CreateFrameNavList(&page, stops, {"folder", "search", "dbhost", "dbuser", "editid"});
    QStringList names;
    for (TJvLabel* stop : stops) names << stop->objectName();
    EXPECT_EQ(names, (QStringList{"setting_series_folder", "lbl_search_option", "lbl_dbhost", "lbl_dbuser",
                                  "lbl_editids"}));
    // Collecting the stops also styles them: these labels were made with no font or shadow set,
    // yet come back with both.
    EXPECT_EQ(stops.first()->font().pixelSize(), 48);
    EXPECT_EQ(stops.first()->ShadowColor, FontColor);
}

TEST_F(OptionsScreenTest, FolderLabelsReadBackInChildOrder) {
    // On the stack although it has a parent. It is destroyed at the end of the test and leaves the
    // options screen's children then, before TearDown deletes that screen.
    QGroupBox group(options);
    const QStringList folders{"/media/films", "/mnt/nas/series", "/home/joe/clips"};
    for (int n = 0; n < folders.size(); ++n) {
        TJvLabel* label = options->CreateGroupBoxLabel(folders[n]);
        EXPECT_EQ(label->x(), 16);
        EXPECT_EQ(label->ShadowColor, FontColor);
        label->setParent(&group);
        label->move(label->x(), 40 * n + 3);
        // setParent hides a widget, so the label has to be shown again after it moves into the
        // group.
        label->show();
    }
    EXPECT_EQ(Tfr_options::GetGroupBoxLabels(&group), folders);
}

// Helpers of the id editors.

struct LeftOverCase {
    const char* Name;
    int Count;
    int Expected;
};

// The expected value is the number of rows on the last page of 15: 31 leaves 1 and 14 leaves 14.
// When nothing is left over the answer is a full 15, for 30 and also for a count of 0.
class LeftOverStartPos : public OptionsScreenTest, public ::testing::WithParamInterface<LeftOverCase> {};

TEST_P(LeftOverStartPos, RowsOnTheLastPage) {
    const int count = GetParam().Count;
    frm_main->OptionsLinks.SeriesCount = [count] { return count; };
    // One more than the series count, so reading the wrong count would give another answer: for 30
    // series the movie count of 31 would yield 1 and not 15.
    frm_main->OptionsLinks.MovieCount = [count] { return count + 1; };
    EXPECT_EQ(Tfr_options::GetLeftOverStartPos(true), GetParam().Expected);
    frm_main->OptionsLinks.MovieCount = [count] { return count; };
    EXPECT_EQ(Tfr_options::GetLeftOverStartPos(false), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LeftOverStartPos,
                         ::testing::Values(LeftOverCase{"Thirty", 30, 15}, LeftOverCase{"ThirtyOne", 31, 1},
                                           LeftOverCase{"None", 0, 15}, LeftOverCase{"Fourteen", 14, 14}),
                         CaseName());

TEST_F(OptionsScreenTest, MoveMediaOptionsTargetsTheEditorOfTheCategory) {
    CurrentStop = 5;
    options->MoveMediaOptions(1, true);  // on "Media": no editor
    EXPECT_TRUE(tvIds->Targets.isEmpty());
    Press(VK_DOWN);  // "TV Show"
    options->MoveMediaOptions(1, true);
    options->MoveMediaOptions(1, false);
    options->MoveMediaOptions(14, true);
    options->MoveMediaOptions(-1, false);
    options->MoveMediaOptions(-2, true);
    // Every call starts from stop 5. With true the move goes up and with false down: 5 - 1 = 4, 5
    // + 1 = 6, and 5 - 14 is held at 0. The values -1 and -2 are no distances: they lead to the
    // first stop and to 14, the fake's option count.
    EXPECT_EQ(tvIds->Targets, (QList<int>{4, 6, 0, 0, 14}));
    EXPECT_TRUE(movieIds->Targets.isEmpty());
    Press(VK_DOWN);  // "Movie"
    options->MoveMediaOptions(3, false);
    EXPECT_EQ(movieIds->Targets, QList<int>{8});
}

// The browser on a real folder tree, with the tree as the home folder (a drive).
class BrowserTest : public OptionsScreenTest {
protected:
    // HOME is switched before the base SetUp, so the screen is built with the tree as home. The
    // path is made canonical because drive entries are compared with root_ as exact text, and a
    // temporary folder may be reached through a symbolic link.
    void SetUp() override {
        oldHome_ = qgetenv("HOME");
        root_ = QDir(tree_.path()).canonicalPath();
        qputenv("HOME", QFile::encodeName(root_));
        // Upper and lower case are mixed to show that sorting ignores case, and the dot names must
        // stay out of the listing. Movies has to exist before a file is put into it below.
        for (const char* folder : {"Movies/Action", "apps", "zeta", ".cache"}) QDir(root_).mkpath(folder);
        MakeFile("player", true);
        MakeFile("Alpha-tool", true);
        MakeFile(".hidden-tool", true);
        MakeFile("notes.txt", false);
        MakeFile("Korlumax.db", false);
        MakeFile("Movies/Korlumax.db.bak", false);
        OptionsScreenTest::SetUp();
        page = pages[0];
        page->ActiveName = "Media Program";
        options->CreateBrowser(1072, 70, 480, page);
    }
    void TearDown() override {
        // The main window goes first, while HOME still names the tree; the real value returns
        // after that.
        OptionsScreenTest::TearDown();
        qputenv("HOME", oldHome_);
    }
    // Every file gets the same content, so the execute permission is what sets player apart from
    // notes.txt. A failed ASSERT here leaves only this helper, and SetUp goes on.
    void MakeFile(const QString& name, bool executable) {
        QFile file(QDir(root_).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) permissions |= QFile::ExeOwner | QFile::ExeUser;
        file.setPermissions(permissions);
    }
    QStringList Entries() const {
        QStringList entries;
        for (int i = 0; i < OptionsBrowser->count(); ++i) entries << OptionsBrowser->item(i)->text();
        return entries;
    }
    QStringList FileEntries() const {
        QStringList files;
        for (int i = 0; i < OptionsBrowser->count(); ++i) {
            if (Tfr_options::BrowserEntryIsFile(i)) files << OptionsBrowser->item(i)->text();
        }
        return files;
    }
    // An empty path fills the browser with the drives; the tree is then entered with a key, as a
    // user would. The ASSERT ends only this helper, so a test carries on with the drive list if
    // the tree is not found.
    void OpenTreeFromDrives() {
        options->FillBrowser(QString());
        const int row = Entries().indexOf(root_);
        ASSERT_GE(row, 0) << "the home folder is a drive";
        OptionsBrowser->setCurrentRow(row);
        EnterInBrowser();
    }
    void EnterInBrowser() { BrowserKey(VK_RETURN); }
    void BrowserKey(TKey key) { options->BrowserKeyDown(key, {}); }
    // The entry must be listed: a missing one gives row -1, which leaves no row selected.
    void Select(const QString& entry) { OptionsBrowser->setCurrentRow(Entries().indexOf(entry)); }

    QTemporaryDir tree_;
    QString root_;
    QByteArray oldHome_;
    FakePage* page = nullptr;
};

TEST_F(BrowserTest, CreatedHiddenOnItsPageAndReplaced) {
    TNFRListBox* first = OptionsBrowser;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), page);
    // The caller gives left, top and width; the height of 900 comes from CreateBrowser.
    EXPECT_EQ(first->geometry(), QRect(1072, 70, 480, 900));
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(options->BrowserVisible());
    options->CreateBrowser(1122, 20, 480, pages[1]);
    // From here the old pointer is compared but not followed, since creating a browser removes the
    // previous one from its page.
    EXPECT_NE(OptionsBrowser.data(), first);
    EXPECT_EQ(page->findChildren<TNFRListBox*>().size(), 0);
    OptionsBrowser->show();
    // True although the new page is itself hidden, so BrowserVisible looks at the list's own state
    // and not at its ancestors.
    EXPECT_TRUE(options->BrowserVisible());
}

TEST_F(BrowserTest, DriveListThenFoldersFirstThenPrograms) {
    options->FillBrowser(QString());
    EXPECT_TRUE(BrowserPath.isEmpty());
    EXPECT_EQ(Entries().value(0), "/");
    EXPECT_EQ(OptionsBrowser->currentRow(), 0);
    OpenTreeFromDrives();
    EXPECT_EQ(BrowserPath, root_);
    // Folders come before files and each group is sorted without regard to case. notes.txt and
    // Korlumax.db are left out because they are not executable.
    EXPECT_EQ(Entries(), (QStringList{"..", "apps", "Movies", "zeta", "Alpha-tool", "player"}));
    EXPECT_EQ(FileEntries(), (QStringList{"Alpha-tool", "player"}));
    EXPECT_EQ(OptionsBrowser->currentRow(), 0);
}

TEST_F(BrowserTest, FolderRowListsFoldersOnly) {
    // The browser was created while the row was "Media Program", so this also shows that the row
    // is asked for at each fill and not at creation.
    page->ActiveName = "Media Folders";
    OpenTreeFromDrives();
    EXPECT_EQ(Entries(), (QStringList{"..", "apps", "Movies", "zeta"}));
}

TEST_F(BrowserTest, DatabaseRowListsTheDatabaseFileOnly) {
    Press({VK_UP});  // "Other"
    pages[4]->ActiveName = "Database location";
    options->CreateBrowser(1122, 10, 480, pages[4]);
    OpenTreeFromDrives();
    EXPECT_EQ(Entries(), (QStringList{"..", "apps", "Movies", "zeta", "Korlumax.db"}));
    EXPECT_EQ(FileEntries(), QStringList{"Korlumax.db"});
    Select("Movies");
    EnterInBrowser();
    // Movies holds Korlumax.db.bak, which must not be taken for the database.
    EXPECT_EQ(Entries(), (QStringList{"..", "Action"}));
}

TEST_F(BrowserTest, ProgramRowOnAnotherCategoryListsFoldersOnly) {
    Press(VK_DOWN);  // "TV Show": the page is not asked for its row
    pages[1]->ActiveName = "Media Program";
    options->CreateBrowser(1122, 20, 480, pages[1]);
    OpenTreeFromDrives();
    EXPECT_TRUE(FileEntries().isEmpty());
}

TEST_F(BrowserTest, DotDotGoesUpAndFromTheDriveRootToTheDrives) {
    OpenTreeFromDrives();
    Select("Movies");
    EnterInBrowser();
    EXPECT_EQ(BrowserPath, root_ + "/Movies");
    EXPECT_EQ(Entries(), (QStringList{"..", "Action"}));
    Select("Action");
    EnterInBrowser();
    EXPECT_EQ(Entries(), QStringList{".."});
    EnterInBrowser();  // ".." is selected
    EXPECT_EQ(BrowserPath, root_ + "/Movies");
    // After each fill the first row, "..", is selected again, so repeated Enter climbs one level
    // at a time. The tree is itself a drive, so the last step leads to the drive list and not to
    // its parent folder.
    EnterInBrowser();
    EXPECT_EQ(BrowserPath, root_);
    EXPECT_EQ(Entries().value(0), "..");
    EnterInBrowser();
    EXPECT_TRUE(BrowserPath.isEmpty());
    EXPECT_EQ(Entries().value(0), "/");
    EXPECT_TRUE(Entries().contains(root_));
}

TEST_F(BrowserTest, FileSystemRootGoesUpToTheDrives) {
    options->FillBrowser(QString());
    EnterInBrowser();  // "/"
    EXPECT_EQ(BrowserPath, "/");
    EXPECT_EQ(Entries().value(0), "..");
    Select("tmp");
    EnterInBrowser();
    // Joining "/" and "tmp" must not double the slash, and going up from "/tmp" must give "/" and
    // not an empty path, which would stand for the drive list.
    EXPECT_EQ(BrowserPath, "/tmp");
    OptionsBrowser->setCurrentRow(0);
    EnterInBrowser();
    EXPECT_EQ(BrowserPath, "/");
    EnterInBrowser();
    EXPECT_TRUE(BrowserPath.isEmpty());
}

TEST_F(BrowserTest, FolderThatCannotBeListedStillOffersDotDot) {
    OpenTreeFromDrives();
    options->FillBrowser("vanished");
    EXPECT_EQ(Entries(), QStringList{".."});
    EnterInBrowser();
    // Going up ends in the tree, so the fill had moved BrowserPath into the missing folder. Had it
    // stayed on the tree, ".." would have led to the drives.
    EXPECT_EQ(BrowserPath, root_);
}

TEST_F(BrowserTest, EnterOnAProgramHandsItToTheMediaPage) {
    OpenTreeFromDrives();
    OptionsBrowser->show();
    Select("player");
    EnterInBrowser();
    EXPECT_TRUE(page->Calls.contains("BrowserSelectItem:" + root_ + "/player"));
    EXPECT_TRUE(OptionsBrowser->isHidden());
    EXPECT_EQ(BrowserPath, root_);  // the listing stays until the next fill
}

TEST_F(BrowserTest, EnterOnTheDatabaseHandsItToTheGeneralPage) {
    Press(VK_UP);
    FakePage* other = pages[4];
    other->ActiveName = "Database location";
    options->CreateBrowser(1122, 10, 480, other);
    OpenTreeFromDrives();
    OptionsBrowser->show();
    Select("Korlumax.db");
    EnterInBrowser();
    EXPECT_TRUE(other->Calls.contains("BrowserSelectFile:" + root_ + "/Korlumax.db"));
    EXPECT_TRUE(OptionsBrowser->isHidden());
}

struct BrowserAddCase {
    const char* Name;
    QList<TKey> ToCategory;
    int Page;
    const char* ExpectedCall;  // empty: none
    bool Hidden;
};

class BrowserAddKey : public BrowserTest, public ::testing::WithParamInterface<BrowserAddCase> {};

// 'A' hands over the selected folder itself without opening it, so the expected path ends in
// Movies. Other recorded calls, such as CreateFrame, are filtered out before comparing.
TEST_P(BrowserAddKey, RoutesByCategory) {
    const BrowserAddCase& c = GetParam();
    Press(c.ToCategory);
    FakePage* target = pages[c.Page];
    options->CreateBrowser(1122, 20, 480, target);
    OpenTreeFromDrives();
    OptionsBrowser->show();
    Select("Movies");
    BrowserKey('A');
    const QString call(c.ExpectedCall);
    const QStringList expected = call.isEmpty() ? QStringList{} : QStringList{call + ":" + root_ + "/Movies"};
    QStringList browserCalls;
    for (const QString& call : target->Calls) {
        if (call.startsWith("Browser")) browserCalls << call;
    }
    EXPECT_EQ(browserCalls, expected);
    EXPECT_EQ(OptionsBrowser->isHidden(), c.Hidden);
}

// Gamepad is reached by two Ups, 0 to 4 to 3; there 'A' hides the browser without calling the
// page.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserAddKey,
    ::testing::Values(BrowserAddCase{"Media", {}, 0, "BrowserAddItem", true},
                      BrowserAddCase{"TvShow", {VK_DOWN}, 1, "BrowserAddItem", true},
                      BrowserAddCase{"Movie", {VK_DOWN, VK_DOWN}, 2, "BrowserAddItem", true},
                      BrowserAddCase{"Gamepad", {VK_UP, VK_UP}, 3, "", true},
                      // The general page hides the browser itself.
                      BrowserAddCase{"Other", {VK_UP}, 4, "BrowserSelectFile", false}),
    CaseName());

TEST_F(BrowserTest, BHidesTheBrowser) {
    OpenTreeFromDrives();
    OptionsBrowser->show();
    BrowserKey('B');
    EXPECT_TRUE(OptionsBrowser->isHidden());
    // Joins the log so that one search covers the three Browser callbacks.
    EXPECT_FALSE(page->Calls.join(',').contains("Browser"));
}

// The same function serves both levels: with an empty BrowserPath an entry is already a full path,
// and inside a folder it is joined to that folder.
TEST_F(BrowserTest, DriveEntryPathIsTheDriveItself) {
    options->FillBrowser(QString());
    EXPECT_EQ(Tfr_options::BrowserEntryPath(root_), root_);
    OpenTreeFromDrives();
    EXPECT_EQ(Tfr_options::BrowserEntryPath("apps"), root_ + "/apps");
}

// Red pixels of a drawn entry; its fill colour at the left edge.
struct TDrawn {
    int RedPixels = 0;
    QColor Fill;
};

TDrawn Draw(Tfr_options* options, int index, bool selected) {
    QImage image(480, 60, QImage::Format_RGB32);
    // Green is neither the text colour nor an expected fill, so a part left unpainted would show
    // up in the Fill check.
    image.fill(Qt::green);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        options->BrowserDrawItem(painter, index, image.rect(), selected);
    }
    TDrawn drawn;
    drawn.Fill = image.pixelColor(image.width() - 1, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Counts pure red only. Blended edge pixels and the dark selection fill (107, 1, 1) do
            // not match, which is why the tests ask for more than 20 pixels and not for an exact
            // number.
            if (image.pixelColor(x, y) == QColor(255, 0, 0)) ++drawn.RedPixels;
        }
    }
    return drawn;
}

TEST_F(BrowserTest, ProgramsDrawnInRedSelectedOrNot) {
    OpenTreeFromDrives();
    const int folder = Entries().indexOf("apps");
    const int program = Entries().indexOf("player");
    const TDrawn plainFolder = Draw(options, folder, false);
    EXPECT_EQ(plainFolder.RedPixels, 0);
    EXPECT_EQ(plainFolder.Fill, ToQColor(BackColor));
    const TDrawn selectedFolder = Draw(options, folder, true);
    EXPECT_EQ(selectedFolder.Fill, QColor(107, 1, 1));
    EXPECT_EQ(selectedFolder.RedPixels, 0);
    EXPECT_GT(Draw(options, program, false).RedPixels, 20);
    const TDrawn selectedProgram = Draw(options, program, true);
    EXPECT_GT(selectedProgram.RedPixels, 20);
    EXPECT_EQ(selectedProgram.Fill, QColor(107, 1, 1));
}

// Keys as the platform delivers them: the Enter that makes a page open the
// browser does not also open the first drive; the next Enter does.
TEST_F(BrowserTest, KeyThatOpensTheBrowserDoesNotActInIt) {
    // Plays a page that opens the browser on Enter. The page keeps getting keys while the browser
    // is open, so without the visibility check the second Enter would fill the drive list again.
    page->OnKey = [this](TKey key) {
        if (key != VK_RETURN || options->BrowserVisible()) return;
        options->FillBrowser(QString());
        OptionsBrowser->setCurrentRow(0);
        OptionsBrowser->show();
        OptionsBrowser->setFocus();
    };
    // The native window exists once the main window is shown; before that windowHandle could be
    // null and the key events would have no target.
    frm_main->show();
    QWindow* window = frm_main->windowHandle();
    ASSERT_TRUE(window);
    Press(VK_RIGHT);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(options->BrowserVisible());
    // Had the first Enter also reached the list, its selected first row would have been opened and
    // the path would be "/".
    EXPECT_TRUE(BrowserPath.isEmpty());
    EXPECT_EQ(Entries().value(0), "/");
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(BrowserPath, "/");
    QTest::keyClick(window, Qt::Key_Down);  // the list's own key
    EXPECT_EQ(OptionsBrowser->currentRow(), 1);
    QTest::keyClick(window, Qt::Key_B);
    EXPECT_FALSE(options->BrowserVisible());
    // Return, Return, Down and B. The Right before them was used by the root to enter the page and
    // is not in the log.
    EXPECT_EQ(page->Keys.size(), 4);  // the page saw every key and left them alone
}
}  // namespace
