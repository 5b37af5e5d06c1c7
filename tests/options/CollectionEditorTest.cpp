// The collections editor as real widgets on the main window, driven by key
// codes through the key dispatcher and the options screen, on both back-ends:
// opening it from the movie page and going back, naming and renaming through
// the on-screen keyboard, the collection rows' focus, the movie rows with the
// search box and their include marks, paging, deleting through the confirm
// box, the release-date requirement with its fetch from a fake TMDB, and the
// movie page and collection look-ups after the edits.
#include "screens/AppTheme.h"
#include "screens/Confirm.h"
#include "core/Logging.h"
#include "library/MoviesUpdate.h"
#include "options/OptionsMedia.h"
#include "options/OptionsMovieCollections.h"
#include "screens/MovieLayout.h"
#include "tests/FakeTmdb.h"
#include "tests/MovieFixtures.h"

#include <QScrollArea>

namespace {

const QString Check = QString(QChar(0xF00C));
const QString Plus = QString(QChar(0xF067));

// A movie file in the movie folder with its row: the row's name is the one
// the movie list gives the file. An empty Released leaves the row without a date.
struct TFilm {
    int Id;
    QString File;
    QString ImdbName;
    QString Released;  // "yyyy-MM-dd"
};

class CollectionEditor : public MovieDatabaseTest {
protected:
    void TearDown() override {
        delete frm_confirm;
        PageMovie.reset();
        PageCollectionId = PageCollectionIndex = -1;
        MoviePageLinks = TMoviePageLinks();
        CollectionList.clear();
        CollectionEditorLinks = TCollectionEditorLinks();
        SetThemeColors(false);
        MovieDatabaseTest::TearDown();
    }

    void AddFilm(const TFilm& film) {
        tree->File("a", film.File);
        QStringList sql{MovieRowSql(film.Id, CleanMovieName(TMovieHandler::ListFileName(film.File), true), film.ImdbName)};
        if (!film.Released.isEmpty()) {
            sql << QString("UPDATE movies SET ReleaseDate = '%1' WHERE Id = %2").arg(film.Released).arg(film.Id);
        }
        db->Run(sql);
    }
    // Films "Film 1" ... "Film n" (ids from 1), released a year apart.
    void AddFilms(int count) {
        for (int i = 1; i <= count; ++i) {
            AddFilm({i, QString("Film%1.%2.720p.mkv").arg(i, 2, 10, QChar('0')).arg(1960 + i),
                     QString("Film %1 (%2)").arg(i).arg(1960 + i), QString("%1-01-01").arg(1960 + i)});
        }
    }
    void AddCollection(int id, const QString& name, const QList<int>& movies = {}) {
        QStringList sql{QString("INSERT INTO collections (Id, Name) VALUES (%1, '%2')").arg(id).arg(name)};
        for (int movie : movies) {
            sql << QString("INSERT INTO collection_movie (Collection, Movie) VALUES (%1, %2)").arg(id).arg(movie);
        }
        db->Run(sql);
    }

    // The main window over the movie folder, the confirm box, the collections
    // loaded as at start-up, the options screen shown at its Media category.
    void StartEditor() {
        Start({"a"});
        frm_confirm = new Tfrm_confirm();
        options = frm_main->fr_options;
        editor = qobject_cast<Tfr_optionsMovieCollections*>(options->fr_optionsMovieCollections);
        moviePage = qobject_cast<Tfr_optionsMovie*>(options->fr_optionsMovie);
        ASSERT_TRUE(editor);
        ASSERT_TRUE(moviePage);
        editor->LoadCollections();
        options->show();
    }
    // From the category column: the movie page, Up to its last stop, Enter.
    void OpenEditor() {
        Press(VK_DOWN);
        Press(VK_DOWN);
        Press(VK_RIGHT);
        Press(VK_UP);
        ASSERT_EQ(moviePage->Stops.value(CurrentStop), moviePage->setting_moviecollections);
        Press(VK_RETURN);
        ASSERT_FALSE(editor->isHidden());
    }
    // Back from the editor to the category column and out of the options.
    void CloseOptions() {
        Press('B');
        Press(VK_LEFT);
        Press('B');
        ASSERT_TRUE(options->isHidden());
    }
    void ReopenEditor() {
        options->show();
        Press(VK_RIGHT);
        Press(VK_UP);
        Press(VK_RETURN);
        ASSERT_FALSE(editor->isHidden());
    }

    // The on-screen keyboard.
    Tfr_filesort& Keyboard() const { return *frm_main->fr_filesort; }
    bool KeyboardShown() const { return !Keyboard().isHidden(); }
    void HighlightKey(const QString& hint) {
        if (Keyboard().SpaceBarHighlighted()) Press(VK_HOME);
        for (int i = 0; i < Tfr_filesort::KeyCount; ++i) {
            if (Keyboard().KeyHint(i) == hint) {
                Keyboard().ShowBorder(i);
                return;
            }
        }
        FAIL() << "no key " << hint.toStdString();
    }
    // Types capitals, digits and blanks.
    void Type(const QString& text) {
        for (const QChar c : text) {
            if (c == ' ') {
                HighlightKey("caps");
                Press(VK_RIGHT);
            } else {
                HighlightKey(QString(c));
            }
            Press(VK_RETURN);
        }
    }
    void Erase(int count) {
        for (int i = 0; i < count; ++i) {
            HighlightKey("back");
            Press(VK_RETURN);
        }
    }
    // Up on the first key row closes the docked panel.
    void CloseKeyboard() {
        HighlightKey("Q");
        Press(VK_UP);
        ASSERT_FALSE(KeyboardShown());
    }
    // Enter on "Create new collection", the name typed, the keyboard closed.
    void CreateByKeys(const QString& name) {
        while (editor->InCollectionList) Press(VK_UP);
        Press(VK_RETURN);
        ASSERT_TRUE(KeyboardShown());
        Type(name);
        CloseKeyboard();
    }

    QStringList RowNames() const {
        QStringList names;
        for (const TCollectionItemPtr& item : CollectionList) {
            names << (item->Components.Name ? item->Components.Name->text() : QString("<no row>"));
        }
        return names;
    }
    int RowPanels() const {
        int panels = 0;
        for (const QFrame* panel : editor->sb_optCollections->widget()->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
            panels += panel->property("CollectionRow").toBool();
        }
        return panels;
    }
    // The movie rows that show a movie: name and mark ("in" or "out").
    QStringList MovieRowTexts() const {
        QStringList rows;
        for (const TCollectionMovie& row : editor->MovieRows) {
            if (!row.Movie) continue;
            rows << row.Name->text() + (row.Include->text() == Check ? " in" : row.Include->text() == Plus ? " out" : " ?");
        }
        return rows;
    }
    // The highlighted cell of the collection list as (row, column); (-1, -1) when none.
    std::pair<int, int> HighlightedCell() const {
        std::pair<int, int> found{-1, -1};
        int shown = 0;
        for (int row = 0; row < int(CollectionList.size()); ++row) {
            const TCollectionComponents& cells = CollectionList[row]->Components;
            const TJvLabel* columns[] = {cells.Name, cells.Edit, cells.Delete};
            for (int column = 0; column < 3; ++column) {
                if (columns[column] && Highlighted(columns[column])) {
                    found = {row, column};
                    ++shown;
                }
            }
        }
        return shown > 1 ? std::pair<int, int>{-2, -2} : found;
    }
    int HighlightedMovieRow() const {
        int found = -1;
        for (int i = 0; i < editor->MovieRows.size(); ++i) {
            if (Highlighted(editor->MovieRows[i].Name)) found = found == -1 ? i : -2;
        }
        return found;
    }
    bool SearchBoxFocused() const { return editor->edit_search->DisabledColor == SelBackColor; }
    static bool Highlighted(const QWidget* label) { return label && FontColorOf(label) == ToQColor(HighlightColor); }
    bool Shown(const QWidget* control) const { return !control->isHidden(); }

    TRows StoredNames() const { return db->Rows("SELECT Name FROM collections ORDER BY Id"); }
    TRows StoredMovies(int collection) const {
        return db->Rows("SELECT Movie FROM collection_movie WHERE Collection = :c ORDER BY Movie", {{"c", collection}});
    }

    Tfr_options* options = nullptr;
    Tfr_optionsMovieCollections* editor = nullptr;
    Tfr_optionsMovie* moviePage = nullptr;
};

// ------------------------------------------------------------------ opening and leaving

TEST_P(CollectionEditor, OpensFromTheMoviePageAndBGoesBackToItsStop) {
    AddFilms(2);
    AddCollection(4, "Pair", {1, 2});
    AddCollection(5, "Empty");
    StartEditor();
    int homeDropped = 0;
    frm_main->Playback.HomeDestroy = [&] { ++homeDropped; };
    OpenEditor();

    EXPECT_EQ(RowNames(), (QStringList{"Pair", "Empty"}));
    EXPECT_EQ(RowPanels(), 2);
    EXPECT_EQ(editor->CollectionStops, (QList<TJvLabel*>{editor->option_newcollection, editor->lbl_requirement_btn}));
    EXPECT_EQ(CurrentStop, 0);
    EXPECT_TRUE(Highlighted(editor->option_newcollection));
    EXPECT_TRUE(Shown(editor->sb_optCollections));
    EXPECT_FALSE(Shown(editor->sb_optMovielist));
    EXPECT_FALSE(Shown(editor->lbl_requirement_text));
    for (const QWidget* label : {editor->lbl_prev, editor->lbl_pgcount, editor->lbl_next}) EXPECT_FALSE(Shown(label));

    // 'B' from a selected row: the row loses its colours, the movie page its
    // collections stop gets the focus back.
    Press(VK_DOWN);
    Press(VK_RIGHT);
    Press('B');
    EXPECT_TRUE(editor->isHidden());
    EXPECT_FALSE(editor->InCollectionList);
    EXPECT_EQ(editor->SelectedColumn, ccName);
    EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{-1, -1}));
    EXPECT_FALSE(Highlighted(editor->option_newcollection));
    EXPECT_EQ(CurrentStop, moviePage->Stops.size() - 1);
    EXPECT_TRUE(Highlighted(moviePage->setting_moviecollections));
    EXPECT_EQ(homeDropped, 1);
    // The keys belong to the movie page again: Down wraps to its first stop.
    Press(VK_DOWN);
    EXPECT_EQ(CurrentStop, 0);
    EXPECT_TRUE(Highlighted(moviePage->setting_movies_folder));
    // Opened again, it starts on its stop with the rows as they were.
    Press(VK_UP);
    Press(VK_RETURN);
    EXPECT_FALSE(editor->isHidden());
    EXPECT_TRUE(Highlighted(editor->option_newcollection));
    EXPECT_EQ(RowPanels(), 2);
}

// ------------------------------------------------------------------ naming

TEST_P(CollectionEditor, NewCollectionsTakeTheTypedNameAndAnEmptyNameLeavesNothing) {
    AddFilms(1);
    StartEditor();
    OpenEditor();

    struct {
        const char* Name;
        QString Typed;
        int Erased;
        bool Kept;
    } const cases[] = {
        {"TypedName", "ALIEN", 0, true},
        {"NothingTyped", "", 0, false},
        {"TypedAndErased", "AB", 2, false},
        {"NameWithABlank", "MAD MAX", 0, true},
        {"ErasedToAShorterName", "HEATX", 1, true},
    };
    QStringList kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        while (editor->InCollectionList) Press(VK_UP);
        Press(VK_RETURN);
        ASSERT_TRUE(KeyboardShown());
        EXPECT_EQ(Keyboard().y(), 1080 - Tfr_filesort::PanelHeight) << "docked at the bottom";
        EXPECT_EQ(editor->NamingState, TNamingState::New);
        EXPECT_FALSE(Highlighted(editor->option_newcollection));
        ASSERT_EQ(RowPanels(), kept.size() + 1) << "the new row shows while it is named";
        Type(c.Typed);
        Erase(c.Erased);
        const QString name = c.Typed.left(c.Typed.size() - c.Erased);
        EXPECT_EQ(CollectionList.back()->Components.Name->text(), name);
        // Down on the last key row does not close the docked panel.
        HighlightKey("Z");
        Press(VK_DOWN);
        EXPECT_TRUE(KeyboardShown());
        CloseKeyboard();
        EXPECT_EQ(editor->NamingState, TNamingState::None);
        if (c.Kept) kept << name;
        EXPECT_EQ(RowNames(), kept);
        EXPECT_EQ(RowPanels(), kept.size());
        QStringList stored;
        for (const QVariantList& row : StoredNames()) stored << row.value(0).toString();
        EXPECT_EQ(stored, kept);
        for (const TCollectionItemPtr& item : CollectionList) EXPECT_GT(item->Id, 0);
        if (c.Kept) {
            EXPECT_TRUE(editor->InCollectionList);
            EXPECT_EQ(editor->SelectedCollection, kept.size() - 1);
            EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{int(kept.size()) - 1, ccName}));
        } else {
            EXPECT_FALSE(editor->InCollectionList);
            EXPECT_TRUE(Highlighted(editor->option_newcollection));
            EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{-1, -1}));
        }
    }
}

TEST_P(CollectionEditor, RenameStoresTheTypedNameAndAnEmptyOneShowsTheOldNameAgain) {
    AddFilms(1);
    AddCollection(3, "Other");
    AddCollection(4, "ALIEN");
    StartEditor();
    OpenEditor();
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RIGHT);  // the edit cell of "ALIEN"
    ASSERT_EQ(HighlightedCell(), (std::pair<int, int>{1, ccEdit}));

    Press(VK_RETURN);
    ASSERT_TRUE(KeyboardShown());
    EXPECT_EQ(editor->NamingState, TNamingState::Rename);
    Erase(5);
    Type("XENO");
    EXPECT_EQ(RowNames(), (QStringList{"Other", "XENO"}));
    EXPECT_EQ(StoredNames(), (TRows{{"Other"}, {"ALIEN"}})) << "stored when the keyboard closes";
    CloseKeyboard();
    EXPECT_EQ(StoredNames(), (TRows{{"Other"}, {"XENO"}}));
    EXPECT_EQ(CollectionList[1]->Name, "XENO");
    EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{1, ccEdit}));

    // Emptied: the old name comes back, nothing is written.
    Press(VK_RETURN);
    Erase(4);
    EXPECT_EQ(RowNames(), (QStringList{"Other", ""}));
    CloseKeyboard();
    EXPECT_EQ(RowNames(), (QStringList{"Other", "XENO"}));
    EXPECT_TRUE(CollectionList[1]->Components.Name->Hint.isEmpty());
    EXPECT_EQ(StoredNames(), (TRows{{"Other"}, {"XENO"}}));
    EXPECT_EQ(CollectionList[1]->Name, "XENO");
}

// The keyboard's 'H' hides it without the Up that ends the naming; the
// naming ends at the editor's next key all the same, so no collection stays
// in the list without its own row.
TEST_P(CollectionEditor, AKeyboardClosedByHomeStillEndsTheNaming) {
    AddFilms(1);
    StartEditor();
    OpenEditor();
    Press(VK_RETURN);
    Type("AB");
    Press('H');
    ASSERT_FALSE(KeyboardShown());
    Press(VK_DOWN);
    EXPECT_EQ(editor->NamingState, TNamingState::None);
    ASSERT_EQ(CollectionList.size(), 1u);
    EXPECT_GT(CollectionList[0]->Id, 0);
    EXPECT_EQ(StoredNames(), (TRows{{"AB"}}));

    // An empty one is dropped the same way.
    while (editor->InCollectionList) Press(VK_UP);
    Press(VK_RETURN);
    Press('H');
    Press(VK_DOWN);
    EXPECT_EQ(RowNames(), (QStringList{"AB"}));
    EXPECT_EQ(RowPanels(), 1);
    EXPECT_EQ(StoredNames(), (TRows{{"AB"}}));
}

// ------------------------------------------------------------------ the collection rows

TEST_P(CollectionEditor, DownNeedsACollectionAndTheCellsCycleWithWrap) {
    AddFilms(1);
    StartEditor();
    OpenEditor();
    Press(VK_DOWN);
    EXPECT_FALSE(editor->InCollectionList) << "no collection: Down does nothing";
    EXPECT_TRUE(Highlighted(editor->option_newcollection));
    for (TKey key : {VK_UP, VK_LEFT, VK_RIGHT}) Press(key);
    EXPECT_TRUE(Highlighted(editor->option_newcollection));
    EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{-1, -1}));

    CreateByKeys("A");
    CreateByKeys("B");
    while (editor->InCollectionList) Press(VK_UP);
    struct {
        TKey Key;
        int Row, Column;  // -1, -1: the stop has the focus
    } const steps[] = {
        {VK_DOWN, 0, ccName},   {VK_RIGHT, 0, ccEdit},  {VK_RIGHT, 0, ccDelete}, {VK_RIGHT, 0, ccName},
        {VK_LEFT, 0, ccDelete}, {VK_LEFT, 0, ccEdit},   {VK_DOWN, 1, ccEdit},    {VK_DOWN, 1, ccEdit},
        {VK_LEFT, 1, ccName},   {VK_UP, 0, ccName},     {VK_UP, -1, -1},         {VK_UP, -1, -1},
        {VK_DOWN, 0, ccName},
    };
    int i = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(i++);
        Press(step.Key);
        EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{step.Row, step.Column}));
        EXPECT_EQ(editor->InCollectionList, step.Row >= 0);
        EXPECT_EQ(Highlighted(editor->option_newcollection), step.Row < 0);
    }
}

// ------------------------------------------------------------------ the movie rows

TEST_P(CollectionEditor, SearchListsPrefixesFirstAndEnterIncludesAndExcludes) {
    AddFilm({1, "Them.1954.720p.mkv", "Them! (1954)", "1954-06-16"});
    AddFilm({2, "Theory.Of.Everything.2014.720p.mkv", "The Theory of Everything (2014)", "2014-11-07"});
    AddFilm({3, "Brothers.2009.720p.mkv", "Brothers (2009)", "2009-12-04"});
    AddFilm({4, "Gathering.2000.720p.mkv", "The Gathering (2000)", "2000-03-01"});
    AddFilm({5, "Alien.1979.720p.mkv", "Alien (1979)", "1979-05-25"});
    tree->File("a", "Nowhere.Theatre.1999.720p.mkv");  // no row: never offered
    AddCollection(7, "Mix");
    StartEditor();
    OpenEditor();
    Press(VK_DOWN);
    Press(VK_RETURN);  // the name cell opens the movie list

    EXPECT_TRUE(Shown(editor->sb_optMovielist));
    EXPECT_TRUE(Shown(editor->pnl_search));
    EXPECT_FALSE(Shown(editor->sb_optCollections));
    EXPECT_FALSE(Shown(editor->option_newcollection));
    EXPECT_TRUE(SearchBoxFocused());
    EXPECT_EQ(editor->SelectedMovieRow, -1);
    EXPECT_TRUE(MovieRowTexts().isEmpty());

    Press(VK_RETURN);
    ASSERT_TRUE(KeyboardShown());
    Type("THE");
    EXPECT_EQ(editor->edit_search->text(), "THE");
    EXPECT_EQ(MovieRowTexts(), (QStringList{"Them! (1954) out", "The Theory of Everything (2014) out",
                                            "Brothers (2009) out", "The Gathering (2000) out"}));
    CloseKeyboard();
    EXPECT_TRUE(SearchBoxFocused());

    Press(VK_DOWN);
    EXPECT_FALSE(SearchBoxFocused());
    EXPECT_EQ(HighlightedMovieRow(), 0);
    Press(VK_RETURN);
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(MovieRowTexts(), (QStringList{"Them! (1954) in", "The Theory of Everything (2014) out",
                                            "Brothers (2009) in", "The Gathering (2000) out"}));
    EXPECT_EQ(StoredMovies(7), (TRows{{1}, {3}}));
    EXPECT_EQ(FindCollection(7)->Movies, (QList<int>{1, 3})) << "in release order";
    // Down stops at the last row that shows a movie.
    for (int i = 0; i < 5; ++i) Press(VK_DOWN);
    EXPECT_EQ(HighlightedMovieRow(), 3);

    // Taken out while a search shows: the row stays with the plus sign.
    Press(VK_UP);
    Press(VK_RETURN);
    EXPECT_EQ(MovieRowTexts(), (QStringList{"Them! (1954) in", "The Theory of Everything (2014) out",
                                            "Brothers (2009) out", "The Gathering (2000) out"}));
    EXPECT_EQ(StoredMovies(7), (TRows{{1}}));
    EXPECT_EQ(FindCollection(7)->Movies, (QList<int>{1}));
    EXPECT_EQ(HighlightedMovieRow(), 2);

    // Up from row 0 gives the search box the focus.
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_UP);
    EXPECT_TRUE(SearchBoxFocused());
    EXPECT_EQ(HighlightedMovieRow(), -1);

    // Back to the collection list, the name cell still selected; opened again
    // the rows show the collection, the search box keeps its text.
    Press('B');
    EXPECT_FALSE(Shown(editor->sb_optMovielist));
    EXPECT_FALSE(Shown(editor->pnl_search));
    EXPECT_TRUE(Shown(editor->sb_optCollections));
    EXPECT_TRUE(Shown(editor->option_newcollection));
    EXPECT_FALSE(SearchBoxFocused());
    EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{0, ccName}));
    Press(VK_RETURN);
    EXPECT_EQ(MovieRowTexts(), (QStringList{"Them! (1954) in"}));
    EXPECT_EQ(editor->edit_search->text(), "THE");
}

TEST_P(CollectionEditor, EighteenRowsAPageAndTakingOutTheLastOfAPage) {
    AddFilms(20);
    QList<int> nineteen;
    for (int i = 1; i <= 19; ++i) nineteen << i;
    AddCollection(8, "Nineteen", nineteen);
    AddCollection(9, "Eighteen", nineteen.mid(0, 18));
    StartEditor();
    OpenEditor();

    // Eighteen movies: one page, no page controls.
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(MovieRowTexts().size(), 18);
    for (const QWidget* label : {editor->lbl_prev, editor->lbl_pgcount, editor->lbl_next}) EXPECT_FALSE(Shown(label));
    Press('B');

    Press(VK_UP);
    Press(VK_RETURN);
    ASSERT_EQ(MovieRowTexts().size(), 18);
    EXPECT_EQ(MovieRowTexts().first(), "Film 1 (1961) in");
    EXPECT_EQ(MovieRowTexts().last(), "Film 18 (1978) in");
    EXPECT_EQ(editor->lbl_pgcount->text(), "1/2");
    EXPECT_TRUE(Shown(editor->lbl_pgcount));
    EXPECT_TRUE(Shown(editor->lbl_next));
    EXPECT_FALSE(Shown(editor->lbl_prev));

    // Right from row 5: page 2 holds movie 19 alone, the focus moves up to it.
    for (int i = 0; i < 6; ++i) Press(VK_DOWN);
    ASSERT_EQ(HighlightedMovieRow(), 5);
    Press(VK_RIGHT);
    EXPECT_EQ(MovieRowTexts(), (QStringList{"Film 19 (1979) in"}));
    EXPECT_EQ(editor->lbl_pgcount->text(), "2/2");
    EXPECT_TRUE(Shown(editor->lbl_prev));
    EXPECT_FALSE(Shown(editor->lbl_next));
    EXPECT_EQ(HighlightedMovieRow(), 0);
    EXPECT_EQ(editor->SelectedMovieRow, 0);
    Press(VK_RIGHT);
    EXPECT_EQ(MovieRowTexts().size(), 1) << "no page after the last";

    Press(VK_LEFT);
    EXPECT_EQ(MovieRowTexts().size(), 18);
    EXPECT_EQ(editor->lbl_pgcount->text(), "1/2");
    Press(VK_LEFT);
    EXPECT_EQ(editor->lbl_pgcount->text(), "1/2") << "no page before the first";

    // The only movie of page 2 taken out: page 1 shows, a row keeps the focus.
    Press(VK_RIGHT);
    Press(VK_RETURN);
    EXPECT_EQ(StoredMovies(8).size(), 18);
    EXPECT_EQ(FindCollection(8)->Movies, nineteen.mid(0, 18));
    ASSERT_EQ(MovieRowTexts().size(), 18);
    EXPECT_EQ(MovieRowTexts().first(), "Film 1 (1961) in");
    EXPECT_EQ(HighlightedMovieRow(), 0);
    EXPECT_EQ(editor->SelectedMovieRow, 0);
    EXPECT_FALSE(SearchBoxFocused());
    for (const QWidget* label : {editor->lbl_prev, editor->lbl_pgcount, editor->lbl_next}) EXPECT_FALSE(Shown(label));

    // The last row's movie taken out: its row is left empty, the focus moves up.
    for (int i = 0; i < 17; ++i) Press(VK_DOWN);
    ASSERT_EQ(HighlightedMovieRow(), 17);
    Press(VK_RETURN);
    EXPECT_EQ(MovieRowTexts().size(), 17);
    EXPECT_EQ(HighlightedMovieRow(), 16);
    EXPECT_EQ(StoredMovies(8).size(), 17);
}

TEST_P(CollectionEditor, TakingOutTheOnlyMovieGivesTheSearchBoxTheFocus) {
    AddFilms(2);
    AddCollection(8, "One", {2});
    StartEditor();
    OpenEditor();
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_TRUE(MovieRowTexts().isEmpty());
    EXPECT_TRUE(SearchBoxFocused());
    EXPECT_EQ(editor->SelectedMovieRow, -1);
    EXPECT_EQ(HighlightedMovieRow(), -1);
    EXPECT_TRUE(StoredMovies(8).isEmpty());
    // Enter on the empty row 0 does nothing.
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_TRUE(StoredMovies(8).isEmpty());
    EXPECT_FALSE(KeyboardShown());
}

// ------------------------------------------------------------------ deleting

TEST_P(CollectionEditor, DeleteAsksFirstAndTheListFollows) {
    AddFilms(3);
    AddCollection(4, "First", {1});
    AddCollection(5, "Second", {1, 2});
    AddCollection(6, "Third", {3});
    StartEditor();
    OpenEditor();
    Press(VK_DOWN);
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    ASSERT_EQ(HighlightedCell(), (std::pair<int, int>{0, ccDelete}));

    // Asked, then "No": nothing goes.
    Press(VK_RETURN);
    ASSERT_FALSE(frm_confirm->isHidden());
    EXPECT_EQ(ConfirmMode, cmDeleteCollection);
    EXPECT_EQ(frm_confirm->lbl_question->text(), "Do you want to delete the\r\ncollection from the database?");
    EXPECT_FALSE(frm_confirm->btn_yes->isHidden());
    EXPECT_FALSE(frm_confirm->btn_no_ok->isHidden());
    EXPECT_TRUE(frm_confirm->btn_back->isHidden());
    EXPECT_EQ(frm_confirm->Highlighted(), Tfrm_confirm::TButton::Yes);
    Press(VK_DOWN);  // the box has the keys: the list does not move
    Press(VK_RIGHT);
    Press(VK_RETURN);
    EXPECT_TRUE(frm_confirm->isHidden());
    EXPECT_EQ(RowNames(), (QStringList{"First", "Second", "Third"}));
    EXPECT_EQ(StoredNames(), (TRows{{"First"}, {"Second"}, {"Third"}}));
    EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{0, ccDelete}));

    // "Yes" on the second: its row and movie rows go, the first row's delete
    // cell takes the focus.
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_RETURN);
    EXPECT_EQ(RowNames(), (QStringList{"First", "Third"}));
    EXPECT_EQ(RowPanels(), 2);
    EXPECT_EQ(StoredNames(), (TRows{{"First"}, {"Third"}}));
    EXPECT_TRUE(StoredMovies(5).isEmpty());
    EXPECT_EQ(StoredMovies(4), (TRows{{1}}));
    EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{0, ccDelete}));
    EXPECT_EQ(editor->SelectedCollection, 0);
    EXPECT_TRUE(editor->InCollectionList);

    // The last row (the highest id), then a new collection: on SQLite it
    // takes the id of the deleted second one, and none of its movies.
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_RETURN);
    EXPECT_EQ(RowNames(), (QStringList{"First"}));
    EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{0, ccDelete}));
    CreateByKeys("NEW");
    ASSERT_EQ(CollectionList.size(), 2u);
    const TCollectionItemPtr fresh = CollectionList[1];
    if (!IsMySql()) EXPECT_EQ(fresh->Id, 5);
    EXPECT_TRUE(fresh->Movies.isEmpty());
    EXPECT_TRUE(StoredMovies(fresh->Id).isEmpty());
    EXPECT_EQ(StoredNames(), (TRows{{"First"}, {"NEW"}}));

    // The first while it is selected: the focus returns to "Create new collection".
    Press(VK_UP);
    ASSERT_EQ(HighlightedCell(), (std::pair<int, int>{0, ccDelete}));
    Press(VK_RETURN);
    Press(VK_RETURN);
    EXPECT_EQ(RowNames(), (QStringList{"NEW"}));
    EXPECT_EQ(RowPanels(), 1);
    EXPECT_FALSE(editor->InCollectionList);
    EXPECT_TRUE(Highlighted(editor->option_newcollection));
    EXPECT_EQ(HighlightedCell(), (std::pair<int, int>{-1, -1}));
}

// ------------------------------------------------------------------ release dates

TEST_P(CollectionEditor, UpdateFetchesTheMissingDatesAndShowsTheList) {
    FakeTmdb tmdb;
    tmdb.WriteServices(*home);
    tmdb.Add({501, "Alien", "1979-05-25", "tt1"});
    tmdb.Add({502, "Aliens", "1986-07-18", "tt2"});
    AddFilm({1, "Alien.1979.720p.mkv", "Alien (1979)", ""});
    AddFilm({2, "Aliens.1986.720p.mkv", "Aliens (1986)", ""});
    AddFilm({3, "Heat.1995.720p.mkv", "Heat (1995)", "1995-12-15"});
    StartEditor();
    OpenEditor();

    EXPECT_TRUE(Shown(editor->lbl_requirement_text));
    EXPECT_TRUE(Shown(editor->lbl_requirement_btn));
    EXPECT_TRUE(Highlighted(editor->lbl_requirement_btn));
    EXPECT_EQ(editor->lbl_requirement_text->font().pixelSize(), 32);
    for (const QWidget* hidden : {static_cast<QWidget*>(editor->option_newcollection),
                                  static_cast<QWidget*>(editor->sb_optCollections), static_cast<QWidget*>(editor->pnl_search),
                                  static_cast<QWidget*>(editor->sb_optMovielist)}) {
        EXPECT_FALSE(Shown(hidden)) << hidden->objectName().toStdString();
    }
    for (TKey key : {VK_DOWN, VK_UP, VK_LEFT, VK_RIGHT}) Press(key);
    EXPECT_TRUE(Highlighted(editor->lbl_requirement_btn));
    EXPECT_FALSE(editor->InCollectionList);

    Press(VK_RETURN);
    EXPECT_EQ(db->Rows("SELECT Id, ReleaseDate FROM movies ORDER BY Id"),
              (TRows{{1, "1979-05-25"}, {2, "1986-07-18"}, {3, "1995-12-15"}}));
    EXPECT_EQ(tmdb.CountPathsStartingWith("/3/find/"), 2) << "only the movies without a date";
    EXPECT_FALSE(Shown(editor->lbl_requirement_text));
    EXPECT_FALSE(Shown(editor->lbl_requirement_btn));
    EXPECT_FALSE(Shown(editor->progr_requirement));
    EXPECT_TRUE(Shown(editor->option_newcollection));
    EXPECT_TRUE(Shown(editor->sb_optCollections));
    EXPECT_TRUE(Highlighted(editor->option_newcollection));
    EXPECT_FALSE(Highlighted(editor->lbl_requirement_btn));
    // The lists were built again from the new rows.
    ASSERT_EQ(handler->movieList.size(), 3u);
    for (const TMoviePtr& movie : handler->movieList) EXPECT_TRUE(movie->ReleaseDate.isValid()) << movie->moviestr.toStdString();
    EXPECT_EQ(GetMovieDtoById(1)->ReleaseDate, QDate(1979, 5, 25));

    CreateByKeys("ALIEN");
    EXPECT_EQ(StoredNames(), (TRows{{"ALIEN"}}));
}

TEST_P(CollectionEditor, AMovieTmdbGivesNoDateForKeepsTheRequirementAndCreatesNothing) {
    FakeTmdb tmdb;
    tmdb.WriteServices(*home);
    tmdb.Add({501, "Alien", "1979-05-25", "tt1"});
    tmdb.Add({502, "Undated", "", "tt2"});  // TMDB's empty "release_date"
    AddFilm({1, "Alien.1979.720p.mkv", "Alien (1979)", ""});
    AddFilm({2, "Undated.2001.720p.mkv", "Undated (2001)", ""});
    StartEditor();
    OpenEditor();
    ResetLog();
    Press(VK_RETURN);

    EXPECT_EQ(db->Rows("SELECT Id, ReleaseDate FROM movies ORDER BY Id"), (TRows{{1, "1979-05-25"}, {2, QVariant()}}));
    const QStringList log = LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& line) {
        return line.startsWith("Error getting the release date of Undated (2001): ");
    })) << log.join('\n').toStdString();
    EXPECT_TRUE(Shown(editor->lbl_requirement_text));
    EXPECT_TRUE(Shown(editor->lbl_requirement_btn));
    EXPECT_FALSE(Shown(editor->option_newcollection));
    EXPECT_FALSE(Shown(editor->progr_requirement));
    EXPECT_TRUE(Highlighted(editor->lbl_requirement_btn)) << "ready for another try";
    EXPECT_FALSE(Highlighted(editor->option_newcollection));

    // Enter tries again and makes no collection behind the hidden list.
    Press(VK_RETURN);
    EXPECT_EQ(tmdb.CountPathsStartingWith("/3/find/tt2"), 2);
    EXPECT_EQ(tmdb.CountPathsStartingWith("/3/find/tt1"), 1);
    EXPECT_FALSE(KeyboardShown());
    EXPECT_TRUE(CollectionList.empty());
    EXPECT_EQ(StoredNames(), TRows{});
}

// ------------------------------------------------------------------ what reads the collections

TEST_P(CollectionEditor, TheMoviePageAndTheNextMovieFollowTheEdits) {
    AddFilm({1, "Alien.1979.720p.mkv", "Alien (1979)", "1979-05-25"});
    AddFilm({2, "Aliens.1986.720p.mkv", "Aliens (1986)", "1986-07-18"});
    AddFilm({3, "Alien3.1992.720p.mkv", "Alien 3 (1992)", "1992-05-22"});
    StartEditor();
    OpenEditor();
    CreateByKeys("ALIEN");
    const int id = CollectionList.at(0)->Id;
    const auto pickInSearch = [&](const QString& imdbName) {
        int row = 0;
        while (row < editor->MovieRows.size() && editor->MovieRows[row].Name->text() != imdbName) ++row;
        ASSERT_LT(row, editor->MovieRows.size()) << imdbName.toStdString();
        Press(VK_DOWN);  // from the search box to row 0
        for (int i = 0; i < row; ++i) Press(VK_DOWN);
        Press(VK_RETURN);
        while (editor->SelectedMovieRow >= 0) Press(VK_UP);
    };
    Press(VK_RETURN);  // the movie list
    Press(VK_RETURN);
    Type("ALIEN");
    CloseKeyboard();
    pickInSearch("Alien (1979)");
    pickInSearch("Alien 3 (1992)");
    EXPECT_EQ(FindCollection(id)->Movies, (QList<int>{1, 3}));
    Press('B');
    CloseOptions();

    const auto showFromCollection = [&](int movieId, int index) {
        auto tile = std::make_shared<TNewMovie>();
        tile->Movie = handler->GetMovieById(movieId);
        tile->CollectionId = id;
        tile->CollectionIndex = index;
        fr_movieLayout->Show(tile, TMovieSourceOpen::SourceHome);
    };
    const auto nextShown = [&] { return !fr_movieLayout->pnl_nextmovie->isHidden(); };
    const auto pressNext = [&] {
        for (int i = 0; i < 8 && PageButtons.value(PageButtonIndex) != fr_movieLayout->pnl_nextmovie; ++i) Press(VK_RIGHT);
        ASSERT_EQ(PageButtons.value(PageButtonIndex), fr_movieLayout->pnl_nextmovie);
        Press(VK_RETURN);
    };

    showFromCollection(1, 0);
    ASSERT_TRUE(nextShown());
    pressNext();
    EXPECT_EQ(PageMovie->DBId, 3);
    EXPECT_EQ(PageCollectionIndex, 1);
    EXPECT_FALSE(nextShown()) << "the last movie of the collection";
    fr_movieLayout->hide();

    // Aliens joins between the two.
    ReopenEditor();
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_RETURN);
    Type("S");
    CloseKeyboard();
    pickInSearch("Aliens (1986)");
    EXPECT_EQ(FindCollection(id)->Movies, (QList<int>{1, 2, 3}));
    int index = 0;
    EXPECT_EQ(GetCollectionNextMovie(id, index), handler->GetMovieById(2));
    EXPECT_EQ(GetCollectionLastMovieId(id), 3);
    Press('B');
    CloseOptions();
    showFromCollection(1, 0);
    pressNext();
    EXPECT_EQ(PageMovie->DBId, 2);
    // Aliens is now the collection's next movie to watch (none was played:
    // the home rows offer the second movie), and the page offers nothing
    // beyond it.
    EXPECT_EQ(handler->GetCollectionLatestMovieId(id), 2);
    EXPECT_FALSE(nextShown());
    fr_movieLayout->hide();

    // Alien 3 taken out: Aliens is the last.
    ReopenEditor();
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_RETURN);
    Erase(6);  // "ALIENS": without a search text the rows show the collection
    CloseKeyboard();
    ASSERT_EQ(MovieRowTexts(), (QStringList{"Alien (1979) in", "Aliens (1986) in", "Alien 3 (1992) in"}));
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(MovieRowTexts(), (QStringList{"Alien (1979) in", "Aliens (1986) in"}));
    EXPECT_EQ(HighlightedMovieRow(), 1);
    EXPECT_EQ(StoredMovies(id), (TRows{{1}, {2}}));
    EXPECT_FALSE(IsMoviePartOfCollection(3));
    EXPECT_EQ(GetCollectionLastMovieId(id), 2);
    index = 1;
    EXPECT_EQ(GetCollectionNextMovie(id, index), handler->GetMovieById(2));
    EXPECT_EQ(index, 1);
    Press('B');
    CloseOptions();
    showFromCollection(1, 0);
    pressNext();
    EXPECT_EQ(PageMovie->DBId, 2);
    EXPECT_FALSE(nextShown());
}

// ------------------------------------------------------------------ theme

// A theme change reaches the editor: rows made after it are readable on the
// editor's background.
TEST_P(CollectionEditor, RowsMadeAfterAThemeChangeFollowIt) {
    AddFilms(1);
    StartEditor();
    OpenEditor();
    Press('B');
    SetThemeColors(true);
    ApplyThemeToAll();
    Press(VK_RETURN);
    CreateByKeys("DARK");
    const TJvLabel* name = CollectionList.at(0)->Components.Name;
    EXPECT_EQ(FontColorOf(CollectionList.at(0)->Components.Edit), ToQColor(clWhite));
    EXPECT_EQ(FontColorOf(name), ToQColor(HighlightColor)) << "selected";
    Press(VK_RIGHT);
    EXPECT_EQ(FontColorOf(name), ToQColor(clWhite));
    EXPECT_EQ(editor->sb_optCollections->palette().color(QPalette::Window), ToQColor(clBlack));
    EXPECT_EQ(editor->palette().color(QPalette::Window), ToQColor(clBlack));
}

INSTANTIATE_DATABASE_TEST(CollectionEditor);

}  // namespace
