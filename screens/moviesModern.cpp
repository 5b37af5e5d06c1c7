/*
 * Builds three titled rows of movie tiles from the movie handler's lists and steers a selection
 * border through them by key. CreateFrame fills the rows and ReloadMovieLists rebuilds them, both
 * through BuildRows and BuildRow, which lay tiles and titles out from the top down. CurrentRow and
 * RowSelections hold the selection, which DoKeyDown changes through SelectBanner. How far the rows
 * are scrolled is not stored: the key handling reads it from the selected banner's x and y, so
 * tile positions must match the layout constants exactly.
 */
#include "screens/moviesModern.h"

#include "library/Database.h"
#include "screens/MovieHandler.h"
#include "screens/layoutModern.h"
#include "shell/Controls.h"
#include "shell/Debug.h"
#include "shell/Main.h"

#include <QLabel>

using namespace ModernRows;

// Cleared by the constructor, by CreateFrame and when Left leaves the rows for the menu.
bool MoviesFocused = false;
Tfr_moviesModern* fr_moviesModern = nullptr;

namespace {
const char* const RowTitles[Tfr_moviesModern::RowCount] = {"Latest movie updates", "Watch suggestions",
                                                           "Recently watched movies"};
constexpr int LastRowTop = FirstTop + 2 * RowStep;  // 912: the third row, mostly below the frame

const TMovieList& RowSource(int row) {
    // Static, because a reference to it is returned; a local list would be gone by then.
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
    // A frame constructed later has put itself in the pointer; it must stay there when an older
    // one goes.
    if (fr_moviesModern == this) fr_moviesModern = nullptr;
}

void Tfr_moviesModern::CreateFrame() {
    MoviesFocused = false;
    CurrentRow = 0;
    // Cleared ahead of the connection check: without a database the list stays empty, and
    // Remembered then answers 0.
    RowSelections.clear();
    if (!myCon().Connected()) return;
    RowSelections = {0, 0, 0};
    // One filled list is enough to take all three as they are.
    if (MovieHandlerInst && MovieHandlerInst->LastAddedMovies.empty() && MovieHandlerInst->Suggestions.empty() &&
        MovieHandlerInst->RecentlyWatched.empty()) {
        MovieHandlerInst->BuildHomeLists();
    }
    BuildRows(true);
}

// The rows from the top: a row that keeps its tiles goes back to its place
// (it may have been scrolled), an empty one is built there. An empty row
// takes no place.
void Tfr_moviesModern::BuildRows(bool onlyEmpty) {
    // BuildRow advances these by reference, and only for a row that got tiles. With row 0 empty,
    // row 1 stands at FirstTop and row 2 at FirstTop + RowStep instead of LastRowTop.
    int left = FirstLeft, top = FirstTop, titleTop = FirstTop - TitleAbove;
    for (int row = 0; row < RowCount; ++row) {
        if (onlyEmpty && TileCount(row) > 0) {
            PlaceRow(Rows[size_t(row)], Titles[size_t(row)], top);
            top += RowStep;
            titleTop += RowStep;
            continue;
        }
        BuildRow(row, RowSource(row), RowTitles[row], left, top, titleTop);
    }
}

// Replaces the row's list without freeing the controls of its old tiles, so the row must be empty
// or already freed by FreeRows.
void Tfr_moviesModern::BuildRow(int row, const TMovieList& movies, const QString& title, int& left, int& top,
                                int& titleTop) {
    auto tiles = std::make_shared<TNewMovieList>();
    for (const TMoviePtr& movie : movies) {
        // Skipped before left advances, so a null entry leaves no gap.
        if (!movie) continue;
        tiles->push_back(CreateMovieTile(this, movie, movie->imdbName, left, top));
        left += TileStep;
    }
    Rows[size_t(row)] = tiles;
    delete Titles[size_t(row)].data();
    if (tiles->empty()) return;
    Titles[size_t(row)] = CreateRowTitle(this, title, titleTop);
    left = FirstLeft;
    top += RowStep;
    titleTop += RowStep;
}

// Leaves the lists in Rows, still counting the freed tiles; the caller must replace them before
// anything uses a tile.
void Tfr_moviesModern::FreeRows() {
    for (size_t row = 0; row < Rows.size(); ++row) {
        if (Rows[row]) {
            for (const TNewMoviePtr& tile : *Rows[row]) FreeTileControls(*tile);
        }
        delete Titles[row].data();
    }
}

void Tfr_moviesModern::DestroyFrame() {
    FreeRows();
    // Fresh lists bring TileCount to 0, which makes the next CreateFrame build the rows again.
    for (TNewMovieListPtr& row : Rows) row = std::make_shared<TNewMovieList>();
}

void Tfr_moviesModern::ReloadMovieLists() {
    FreeRows();
    BuildRows(false);
    // A hidden page without the keys needs no border; the remembered indexes stay for later.
    if (!MoviesFocused && isHidden()) return;
    SelectBanner(-1);
    // The rows stand at their places again: a selection on the third row
    // brings it up as the Down key did.
    if (const TJvImage* banner = SelectedBanner(); banner && CurrentRow == RowCount - 1 && banner->y() == LastRowTop) {
        ScrollAllRows(-RowStep);
    }
}

bool Tfr_moviesModern::HasFilledList() const {
    for (int row = 0; row < RowCount; ++row) {
        if (TileCount(row) > 0) return true;
    }
    return false;
}

int Tfr_moviesModern::TileCount(int row) const {
    const TNewMovieListPtr& tiles = Rows[size_t(row)];
    return tiles ? int(tiles->size()) : 0;
}

int Tfr_moviesModern::Remembered(int row) const { return RowSelections.value(row, 0); }

void Tfr_moviesModern::ShowBorder(int row, int index, bool show) const {
    if (index < 0 || index >= TileCount(row)) return;
    TJvImage* border = (*Rows[size_t(row)])[size_t(index)]->Border;
    if (!border) return;
    border->setVisible(show);
    if (show) border->raise();
}

// An index outside the row changes nothing, so the key handler may pass sel + 1 on the last tile.
void Tfr_moviesModern::SelectBanner(int Index) {
    if (Index == -1) Index = Remembered(CurrentRow);
    if (Index < 0 || Index >= TileCount(CurrentRow)) return;
    // Must come before the new index is stored, since Remembered still has to name the old tile.
    ShowBorder(CurrentRow, Remembered(CurrentRow), false);
    BringTileIntoView(Rows[size_t(CurrentRow)], Index);
    ShowBorder(CurrentRow, Index, true);
    while (RowSelections.size() < RowCount) RowSelections << 0;
    // The list is padded to three entries first, because operator[] needs an existing one and
    // CreateFrame leaves it empty without a database.
    RowSelections[CurrentRow] = Index;
}

TNewMoviePtr Tfr_moviesModern::GetSelectedMovie() const {
    const int index = Remembered(CurrentRow);
    if (index < 0 || index >= TileCount(CurrentRow)) return nullptr;
    return (*Rows[size_t(CurrentRow)])[size_t(index)];
}

void Tfr_moviesModern::CreateMovieDateLabel(const TNewMoviePtr& NewMovie) { AddMovieDateLabel(NewMovie); }

TJvImage* Tfr_moviesModern::SelectedBanner() const {
    const TNewMoviePtr tile = GetSelectedMovie();
    return tile ? tile->Banner : nullptr;
}

void Tfr_moviesModern::ScrollAllRows(int dy) {
    for (size_t row = 0; row < Rows.size(); ++row) {
        MoveTiles(Rows[row], 0, dy);
        // A row without tiles has no title.
        if (Titles[row]) Titles[row]->move(Titles[row]->x(), Titles[row]->y() + dy);
    }
}

// On a row without tiles (every movie played leaves "Watch suggestions"
// empty) nothing is highlighted: Left gives the keys back to the menu, Up and
// Down go on to the next row, Right and Enter do nothing.
void Tfr_moviesModern::DoKeyDown(TKey& Key, TShiftState Shift) {
    const int sel = Remembered(CurrentRow);
    const TJvImage* banner = SelectedBanner();
    switch (Key) {
    case VK_LEFT:
        // The selected tile stands at the left edge and the one before it a step outside, so the
        // row moves right first. With sel 4, tile 3 comes to FirstLeft.
        if (banner && banner->x() == FirstLeft && sel - 1 >= 0) MoveTiles(Rows[size_t(CurrentRow)], TileStep, 0);
        if (sel == 0 || !banner) {
            ShowBorder(CurrentRow, sel, false);
            MoviesFocused = false;
            if (fr_layoutModern) fr_layoutModern->HighlightSelected();
        } else {
            SelectBanner(sel - 1);
        }
        break;
    case VK_RIGHT:
        if (!banner) break;
        // The mirror case at the right edge; the count check keeps the row from sliding past its
        // last tile.
        if (banner->x() == LastShownLeft && sel + 1 < TileCount(CurrentRow)) {
            MoveTiles(Rows[size_t(CurrentRow)], -TileStep, 0);
        }
        SelectBanner(sel + 1);
        break;
    case VK_UP:
        if (CurrentRow > 0) {
            ShowBorder(CurrentRow, sel, false);
            --CurrentRow;
            SelectBanner(-1);
            // A negative y means the Down key had scrolled this row above the frame's top.
            if (const TJvImage* now = SelectedBanner(); now && now->y() < 0) ScrollAllRows(RowStep);
        }
        break;
    case VK_DOWN:
        if (CurrentRow < RowCount - 1) {
            ShowBorder(CurrentRow, sel, false);
            ++CurrentRow;
            SelectBanner(-1);
            const TJvImage* now = SelectedBanner();
            // The exact match scrolls only once: afterwards the third row stands at 912 - RowStep,
            // and going up one row and down again leaves it there.
            if (CurrentRow == RowCount - 1 && now && now->y() == LastRowTop) ScrollAllRows(-RowStep);
        }
        break;
    case VK_RETURN:
        if (const TNewMoviePtr tile = GetSelectedMovie(); tile && MovieHandlerInst) {
            MovieHandlerInst->SelectMovieModern(tile, TMovieSourceOpen::SourceMoviesHome);
        }
        break;
    case 'A':
        // Compares the whole shift state, so Ctrl must be the only modifier held.
        if (Shift == TShiftState(ssCtrl) && frm_debug) {
            frm_debug->show();
            frm_debug->raise();
        }
        break;
    default:
        break;
    }
}
