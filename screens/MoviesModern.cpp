/*
 * Fills three rows of movie tiles from the movie handler's lists and moves one highlight through
 * them by key. CreateFrame resets the selection and builds the rows, ReloadMovieLists frees and
 * rebuilds them, and DestroyFrame empties them. CurrentRow and the selection remembered for each
 * row decide which tile SelectBanner(-1) highlights. Enter passes that tile to the movie handler,
 * and Left can return the keys to the layout's menu.
 */
#include "screens/MoviesModern.h"

#include "screens/Controls.h"
#include "screens/Debug.h"
#include "screens/ScreenHost.h"
#include "library/Database.h"
#include "screens/LayoutModern.h"
#include "screens/MovieHandler.h"

#include <QLabel>

using namespace ModernRows;

bool MoviesFocused = false;
Tfr_moviesModern* fr_moviesModern = nullptr;

namespace {
const char* const RowTitles[Tfr_moviesModern::RowCount] = {"Latest movie updates", "Watch suggestions",
                                                           "Recently watched movies"};

// Returns a reference, so the empty fallback list is static and outlives the call. Any row other
// than 0 or 1 gives the recently watched movies.
const TMovieList& RowSource(int row) {
    static const TMovieList none;
    if (!MovieHandlerInst) return none;
    switch (row) {
    case 0: return MovieHandlerInst->LastAddedMovies;
    case 1: return MovieHandlerInst->Suggestions;
    default: return MovieHandlerInst->RecentlyWatched;
    }
}
}  // namespace

Tfr_moviesModern::Tfr_moviesModern(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_moviesModern");
    setGeometry(FrameLeft, 0, FrameWidth, FrameHeight);
    hide();
    MoviesFocused = false;
    fr_moviesModern = this;
}

Tfr_moviesModern::~Tfr_moviesModern() {
    // A newer frame may already have taken the pointer, so it is cleared only if it still points
    // here.
    if (fr_moviesModern == this) fr_moviesModern = nullptr;
}

void Tfr_moviesModern::CreateFrame() {
    MoviesFocused = false;
    CurrentRow = 0;
    RowSelections.clear();
    if (!myCon().Connected()) return;
    RowSelections = {0, 0, 0};
    // One filled list is enough to skip the build: empty suggestions beside filled latest movies
    // stay empty.
    if (MovieHandlerInst && MovieHandlerInst->LastAddedMovies.empty() && MovieHandlerInst->Suggestions.empty() &&
        MovieHandlerInst->RecentlyWatched.empty()) {
        MovieHandlerInst->BuildHomeLists();
    }
    BuildRows(true);
}

void Tfr_moviesModern::BuildRows(bool onlyEmpty) {
    TModernRows::BuildRows(this, onlyEmpty, RowTitles, RowSource,
                           [this](int, const TMoviePtr& movie, int left, int top) {
                               return CreateMovieTile(this, movie, movie->imdbName, left, top);
                           });
}

void Tfr_moviesModern::DestroyFrame() { EmptyRows(); }

void Tfr_moviesModern::ReloadMovieLists() {
    FreeRows();
    BuildRows(false);
    // The highlight is restored if the frame has the keys or is not hidden; either one is enough.
    if (!MoviesFocused && isHidden()) return;
    SelectBanner(-1);
}

void Tfr_moviesModern::SelectBanner(int Index) {
    if (Index == -1) {
        SelectTileInView(Remembered(CurrentRow));
        return;
    }
    SelectTile(Index);
}

TNewMoviePtr Tfr_moviesModern::GetSelectedMovie() const { return SelectedTile(); }

void Tfr_moviesModern::CreateMovieDateLabel(const TNewMoviePtr& NewMovie) { AddMovieDateLabel(NewMovie); }

// On a row without tiles (every movie played leaves "Watch suggestions"
// empty) nothing is highlighted: Left gives the keys back to the menu, Up and
// Down go on to the next row, Right and Enter do nothing.
void Tfr_moviesModern::DoKeyDown(TKey& Key, TShiftState Shift) {
    const int sel = Remembered(CurrentRow);
    switch (Key) {
    case VK_LEFT:
        if (KeyLeft()) {
            MoviesFocused = false;
            if (fr_layoutModern) fr_layoutModern->HighlightSelected();
        }
        break;
    case VK_RIGHT:
        KeyRight();
        break;
    case VK_UP:
        if (CurrentRow > 0) {
            // The border goes off before CurrentRow changes, because sel belongs to the row being
            // left.
            ShowBorder(CurrentRow, sel, false);
            --CurrentRow;
            SelectBanner(-1);
            // A negative y means the banner starts above the frame's top edge, so the rows are
            // shifted by one step.
            if (const TJvImage* now = SelectedBanner(); now && now->y() < 0) ScrollAllRows(RowStep);
        }
        break;
    case VK_DOWN:
        if (CurrentRow < RowCount - 1) {
            ShowBorder(CurrentRow, sel, false);
            ++CurrentRow;
            SelectBanner(-1);
        }
        break;
    case VK_RETURN:
        if (const TNewMoviePtr tile = GetSelectedMovie(); tile && MovieHandlerInst) {
            MovieHandlerInst->SelectMovieModern(tile, TMovieSourceOpen::SourceMoviesHome);
        }
        break;
    case 'A':
        // The match is exact: Ctrl+Shift+A does not open the window.
        if (Shift == TShiftState(ssCtrl)) ShowDebugWindow();
        break;
    default:
        break;
    }
}
