#pragma once
// Movie collections: named groups of library movies (the parts of a film
// series), always in release order. They are loaded once at start-up, kept in
// memory for the run and written to the tables collections and
// collection_movie at every change. The collections editor shows and edits
// them; the movie page and the home rows read them.
#include "screens/Controls.h"
#include "options/OptionsMenu.h"
#include "library/MovieClass.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class Tfr_filesort;

// The editor row that shows a collection: its panel and the three cells.
// Made by the editor; empty until then.
struct TCollectionComponents {
    QPointer<QFrame> Panel;
    QPointer<TJvLabel> Name;
    QPointer<TJvLabel> Edit;
    QPointer<TJvLabel> Delete;
};

// One collection.
class TCollectionItem {
public:
    int Id = 0;          // row id in table collections; 0 until it is saved
    QString Name;        // the collection's name, as the editor's Name cell shows it
    QList<int> Movies;   // ids of table movies, by ascending release date
    TCollectionComponents Components;
};
using TCollectionItemPtr = std::shared_ptr<TCollectionItem>;
using TCollectionList = std::vector<TCollectionItemPtr>;

// Every collection in the order of the loading query, new ones appended.
extern TCollectionList CollectionList;

// Loads every collection and its movies (start-up step "Loading Collections";
// the splash shows each collection's name while it is visible). A failing
// read is logged and leaves the collections read so far.
void LoadCollections();
// The movie ids of a collection in ascending release date.
QList<int> LoadCollectionMovies(int CollectionId);

const TCollectionList& GetCollections();
// The first collection with that id; null when none.
TCollectionItemPtr FindCollection(int CollectionId);

// The next / previous movie of a collection. MovieIndex is a position in the
// collection's Movies; it moves on by one unless it is already at the last
// position (at 0 for the previous one), and the answer is the library movie
// at the new position. Null (and MovieIndex unchanged) for an unknown
// collection, an empty one, a position outside the list or a movie that is no
// longer in the library.
TMoviePtr GetCollectionNextMovie(int CollectionId, int& MovieIndex);
TMoviePtr GetCollectionPreviousMovie(int CollectionId, int& MovieIndex);
// The database id of the collection's last movie (the latest release); -1
// for an unknown or empty collection or a last movie not in the library.
int GetCollectionLastMovieId(int CollectionId);
// Whether any collection holds the movie.
bool IsMoviePartOfCollection(int movieId);

// The library movie of a database id (the movie list's look-up); null when
// the library has none.
TMoviePtr GetCollectionMovie(int movieId);

// Writes. Each changes the table and the collections in memory alike; a
// failing statement is logged.

// Appends a collection that is still being named (Id 0, no movies).
TCollectionItemPtr AddCollectionItem();
// Saves a collection appended by AddCollectionItem under `name`: its row is
// inserted and it takes the new row's id. An empty name, or an insert that
// fails, drops the item from CollectionList and gives false, so that no
// collection is left in memory without its own row.
bool SaveNewCollection(const TCollectionItemPtr& item, const QString& name);
// AddCollectionItem and SaveNewCollection in one; null when it was not saved.
TCollectionItemPtr CreateCollection(const QString& name);
// Renames a saved collection; an empty name changes nothing (false).
bool RenameCollection(const TCollectionItemPtr& item, const QString& name);
// Deletes a collection with its movie rows, in one transaction, and drops it
// from CollectionList.
void RemoveCollection(const TCollectionItemPtr& item);
// Adds a movie to a collection (the list is read again in release order) or
// takes it out.
void IncludeCollectionMovie(const TCollectionItemPtr& item, int movieId);
void ExcludeCollectionMovie(const TCollectionItemPtr& item, int movieId);

// ---------------------------------------------------------------- the editor

// One of the 18 movie rows of the editor. Movie is the movie shown (not
// owned); null on a row without movie, whose captions are empty.
struct TCollectionMovie {
    QPointer<QFrame> Panel;
    QPointer<TJvLabel> Name;     // the movie's imdbName
    QPointer<TJvLabel> Include;  // check mark: in the collection; plus sign: not
    TMoviePtr Movie;
};

// The focused cell of the selected collection row.
enum TCollectionColumn { ccName, ccEdit, ccDelete };

// What the on-screen keyboard is naming; KeepPage only while a movie is
// taken out of the collection (the movie rows stay on their page).
enum class TNamingState { None, New, Rename, KeepPage };

// The Classic layout's newest tiles, which the rebuild after the release-date
// update frees and makes again. Filled by the Classic layout; empty parts do
// nothing.
struct TCollectionEditorLinks {
    std::function<void()> DestroyNewest;  // Tfr_layoutClassic.DestroyNewest
    std::function<void()> LoadNewest;     // Tfr_layoutClassic.LoadNewest
};
extern TCollectionEditorLinks CollectionEditorLinks;

// The collections editor: a sub-page of the options screen, opened from the
// movie page's "Edit Movie Collections" stop. It lists the collections
// (create, rename, delete) and, for an opened collection, its movies or the
// library movies that match the search box, each with its include mark. The
// collections are ordered by release date, so the editor needs every library
// movie to have one; until then it shows only an explanation and "Update",
// which fetches the missing dates from TMDB.
class Tfr_optionsMovieCollections : public TOptionSubPage {
    Q_OBJECT
public:
    static constexpr int MovieRowCount = 18;

    explicit Tfr_optionsMovieCollections(QWidget* parent);

    // The 18 movie rows; once at start (Tfr_options.CreateOptions).
    void Init() override;
    void SetOptionColor() override;
    // Opening: the release-date check, the first time the stops and the
    // theme; shows the page.
    void CreateFrame() override;
    // Every visible stop highlighted; CurrentStop := 0.
    void Activate() override;
    void MediaKeyDown(TKey Key) override { FrameKeyDown(Key); }
    // The page's keys: the keyboard's while it shows, the confirm box's while
    // it shows, else the collection list's or the movie list's.
    void FrameKeyDown(TKey Key);

    // Loads every collection and makes its row (start-up step "Loading Collections").
    void LoadCollections();
    // Makes a row for each collection that has none, drops rows of
    // collections that are gone, and puts the rows in list order.
    void SyncCollectionRows();

    // What the on-screen keyboard edits.
    QString GetCollectionName() const;
    void SetCollectionName(const QString& Name);
    // Ends the naming: a typed name is stored, an empty one cancels.
    void FinalizeCollectionName();
    // Fills the movie rows for the search text, or with the collection's
    // movies while there is none.
    void ShowMovies();

    // After "Yes" in the confirm box: the deleted collection's row goes and
    // the focus moves up.
    void DeleteCollection(const TCollectionItemPtr& deleted);
    // The focused movie row's movie into or out of the opened collection.
    void IncludeMovie();
    void ExcludeMovie();

    // Shows the explanation and "Update" in place of the lists while a
    // library movie has no release date.
    void CheckReleaseDates();
    // Fetches the missing release dates from TMDB and rebuilds the lists.
    void UpdateReleaseDates();

    // The page number of the movie rows (from the position of row 0's movie)
    // and the number of pages of the opened collection.
    int CurrentPage() const;
    int PageCount() const;
    // The opened (or selected) collection; null when none.
    TCollectionItemPtr SelectedItem() const;

    // Designed controls.
    TJvLabel* option_newcollection;
    TJvLabel* lbl_prev;
    TJvLabel* lbl_pgcount;
    TJvLabel* lbl_next;
    TJvLabel* lbl_requirement_text;
    TJvLabel* lbl_requirement_btn;
    QProgressBar* progr_requirement;
    QScrollArea* sb_optCollections;
    QScrollArea* sb_optMovielist;
    QFrame* pnl_search;
    TJvEdit* edit_search;
    TJvLabel* lbl_searchIcon;

    // State.
    QList<TJvLabel*> CollectionStops;
    QList<TCollectionMovie> MovieRows;
    TNamingState NamingState = TNamingState::None;
    bool InCollectionList = false;
    int SelectedCollection = 0;
    TCollectionColumn SelectedColumn = ccName;
    int SelectedMovieRow = -1;
    bool CollectionPageBuilt = false;

private:
    Tfr_filesort* Keyboard() const;
    void LinkKeyboard();
    TJvLabel* FocusedStop() const;
    static bool IsHighlighted(const QWidget* label);
    static void SetLabelColor(QWidget* label, TColor color);
    TJvLabel* Cell(int row, TCollectionColumn column) const;
    void SetCellColor(int row, TCollectionColumn column, TColor color);
    void ScrollToCollection(int row);
    bool RequirementShown() const;

    // Collection rows.
    void CreateCollectionRow(const TCollectionItemPtr& item);
    void FreeCollectionRow(TCollectionItem& item);
    void CollectionListKeyDown(TKey Key);
    void CollectionListEnter();
    void StartNewCollection();
    void StartRename();
    void AskDelete();
    void LeavePage();
    void EndUnfinishedNaming();

    // Movie rows.
    void CreateMovieRow(int index);
    void MovieListKeyDown(TKey Key);
    void OpenCollectionMovies();
    void CloseCollectionMovies();
    void ClearMovieRows();
    void FillMovieRow(int index, const TMoviePtr& movie, bool included);
    bool RowShowsMovie(int index) const;
    void SetMovieRowColor(int index, TColor color);
    void SetSearchFocus(bool focused);
    void ShowCollectionPage(int page);
    void UpdatePageCounter();
    void MoveMovieFocus(int newRow);
    // The opened collection's movies that the library holds, in release order.
    TMovieList ShownMovies() const;

    void RebuildLibraryLists();

    QWidget* collectionsContent_ = nullptr;
    QVBoxLayout* collectionsLayout_ = nullptr;
    TCollectionItemPtr naming_;      // the collection being named
    TCollectionItemPtr opened_;      // the collection whose movies show
    bool updating_ = false;          // the release-date update runs
    bool changed_ = false;           // a collection changed since the page opened
};
