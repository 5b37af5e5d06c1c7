/*
 * Shows three rows of series tiles from the series handler's lists and moves a selection border
 * through them by key, passing over rows without tiles. CreateFrame builds the rows and starts on
 * the first filled one; ShowFrame rebuilds them if none has a tile and puts the border back. Enter
 * stores the tile in LastOpenedSerie and hands it to the layout, WatchedEpisode marks that series,
 * and the next ShowFrame can then follow it from the second row to the first. Scrolling is judged
 * from the selected banner's position, as no offset is stored.
 */
#include "screens/seriesModern.h"

#include "library/Database.h"
#include "screens/SerieHandler.h"
#include "screens/layoutModern.h"
#include "shell/Controls.h"
#include "shell/Debug.h"
#include "shell/Main.h"

#include <QLabel>

using namespace ModernRows;

bool SeriesFocused = false;
Tfr_seriesModern* fr_seriesModern = nullptr;

namespace {
const char* const RowTitles[Tfr_seriesModern::RowCount] = {"Continue Watching", "Not watched yet",
                                                           "Latest TV show updates"};
constexpr int LastRowTop = FirstTop + 2 * RowStep;

const TSerieList& RowSource(int row) {
    // Outlives the call, since the function returns a reference to it.
    static const TSerieList none;
    if (!SerieHandlerInst) return none;
    switch (row) {
    case 0: return SerieHandlerInst->ContinueWatching;
    case 1: return SerieHandlerInst->LatestUnwatched;
    default: return SerieHandlerInst->LatestUpdates;
    }
}
}  // namespace

Tfr_seriesModern::Tfr_seriesModern(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_seriesModern");
    setGeometry(FrameLeft, 0, FrameWidth, FrameHeight);
    hide();
    SeriesFocused = false;
    fr_seriesModern = this;
}

Tfr_seriesModern::~Tfr_seriesModern() {
    // Left alone when a later frame has already taken the pointer.
    if (fr_seriesModern == this) fr_seriesModern = nullptr;
}

void Tfr_seriesModern::CreateFrame() {
    SeriesFocused = false;
    CurrentRow = 0;
    RowSelections.clear();
    // Without a database the rows stay as they are and RowSelections stays empty.
    if (!myCon().Connected()) return;
    RowSelections = {0, 0, 0};
    if (SerieHandlerInst && SerieHandlerInst->LatestUpdates.empty() && SerieHandlerInst->ContinueWatching.empty() &&
        SerieHandlerInst->LatestUnwatched.empty()) {
        SerieHandlerInst->BuildHomeLists();
    }
    BuildRows(true);
    // The selection starts on the first row with tiles: with row 0 empty and row 1 filled,
    // CurrentRow becomes 1. With no tiles at all it stays 0.
    for (int row = 0; row < RowCount; ++row) {
        if (TileCount(row) == 0) continue;
        CurrentRow = row;
        break;
    }
}

// As on the movies page: kept rows back at their places, empty rows built.
void Tfr_seriesModern::BuildRows(bool onlyEmpty) {
    int left = FirstLeft, top = FirstTop, titleTop = FirstTop - TitleAbove;
    for (int row = 0; row < RowCount; ++row) {
        if (onlyEmpty && TileCount(row) > 0) {
            PlaceRow(Rows[size_t(row)], Titles[size_t(row)], top);
            top += RowStep;
            titleTop += RowStep;
            continue;
        }
        BuildRow(row, left, top, titleTop);
    }
}

// Overwrites the row's list without freeing old tile controls; BuildRows gets here for rows that
// are empty or, from ShowFrame, when no row has a tile.
void Tfr_seriesModern::BuildRow(int row, int& left, int& top, int& titleTop) {
    auto tiles = std::make_shared<TNewSerieList>();
    for (const TSeriePtr& serie : RowSource(row)) {
        if (!serie) continue;
        tiles->push_back(CreateSerieTile(this, serie, row == 0, TTileBorder::Movie, false, left, top));
        left += TileStep;
    }
    Rows[size_t(row)] = tiles;
    delete Titles[size_t(row)].data();
    // left has not moved when no tile was made, so the next row still starts at FirstLeft, and at
    // this row's height.
    if (tiles->empty()) return;
    Titles[size_t(row)] = CreateRowTitle(this, RowTitles[row], titleTop);
    left = FirstLeft;
    top += RowStep;
    titleTop += RowStep;
}

void Tfr_seriesModern::DestroyFrame() {
    for (size_t row = 0; row < Rows.size(); ++row) {
        if (Rows[row]) {
            for (const TNewSeriePtr& tile : *Rows[row]) FreeTileControls(*tile);
        }
        delete Titles[row].data();
        // The empty list lets HasFilledList report false, so ShowFrame builds the rows again.
        Rows[row] = std::make_shared<TNewSerieList>();
    }
}

void Tfr_seriesModern::ShowFrame() {
    if (!HasFilledList()) BuildRows(false);
    // A series opened from row 1 and since watched may now also stand in row 0; the selection then
    // follows it there. If row 0 does not hold it, the selection stays in row 1.
    if (SeriesFocused && CurrentRow == 1 && LastOpenedSerie && LastOpenedSerie->Serie &&
        LastOpenedSerie->Serie->LastWatchedEpi > 0) {
        const int dbId = LastOpenedSerie->Serie->DbId;
        for (int index = 0; index < TileCount(0); ++index) {
            // Compared by DbId, as the tiles may have been built anew since the series was opened.
            // A match at index 3 gives CurrentRow 0 and RowSelections[0] 3.
            if ((*Rows[0])[size_t(index)]->Serie->DbId != dbId) continue;
            CurrentRow = 0;
            while (RowSelections.size() < RowCount) RowSelections << 0;
            RowSelections[0] = index;
            BringTileIntoView(Rows[0], index);
            ShowBorder(0, index, true);
            break;
        }
    } else if (SeriesFocused && CurrentRow == 0) {
        ShowBorder(0, Remembered(0), true);
    }
    // Rows built anew show no border: the page that has the keys shows where they are.
    if (SeriesFocused && !BorderShown(CurrentRow)) SelectBanner(-1);
    show();
}

void Tfr_seriesModern::HideFrame() { hide(); }

bool Tfr_seriesModern::HasFilledList() const {
    for (int row = 0; row < RowCount; ++row) {
        if (TileCount(row) > 0) return true;
    }
    return false;
}

void Tfr_seriesModern::WatchedEpisode(int EpisodeId) {
    // ShowFrame tests this value for being above 0. Before Enter has opened a series there is
    // nothing to mark.
    if (LastOpenedSerie && LastOpenedSerie->Serie) LastOpenedSerie->Serie->LastWatchedEpi = EpisodeId;
}

int Tfr_seriesModern::TileCount(int row) const {
    const TNewSerieListPtr& tiles = Rows[size_t(row)];
    return tiles ? int(tiles->size()) : 0;
}

int Tfr_seriesModern::Remembered(int row) const { return RowSelections.value(row, 0); }

void Tfr_seriesModern::ShowBorder(int row, int index, bool show) const {
    // Covers empty rows too, so callers need not check for tiles.
    if (index < 0 || index >= TileCount(row)) return;
    TJvImage* border = (*Rows[size_t(row)])[size_t(index)]->Border;
    if (!border) return;
    border->setVisible(show);
    if (show) border->raise();
}

bool Tfr_seriesModern::BorderShown(int row) const {
    for (int index = 0; index < TileCount(row); ++index) {
        const TJvImage* border = (*Rows[size_t(row)])[size_t(index)]->Border;
        // isHidden tells whether the border itself was hidden. isVisible would also be false while
        // the frame is hidden, and ShowFrame asks before it calls show().
        if (border && !border->isHidden()) return true;
    }
    return false;
}

void Tfr_seriesModern::SelectBanner(int Index) {
    if (Index == -1) {
        Index = Remembered(CurrentRow);
        // From an empty row the selection goes to the first tile of row 1 or, when that is empty
        // too, of row 2. If that row has no tiles either, the range check below ends the call.
        if (TileCount(CurrentRow) == 0) {
            CurrentRow = TileCount(1) > 0 ? 1 : 2;
            Index = 0;
        }
    }
    if (Index < 0 || Index >= TileCount(CurrentRow)) return;
    // Done while RowSelections still names the old tile; once the new index is stored, the old
    // border could no longer be found.
    ShowBorder(CurrentRow, Remembered(CurrentRow), false);
    BringTileIntoView(Rows[size_t(CurrentRow)], Index);
    ShowBorder(CurrentRow, Index, true);
    while (RowSelections.size() < RowCount) RowSelections << 0;
    RowSelections[CurrentRow] = Index;
}

TJvImage* Tfr_seriesModern::SelectedBanner() const {
    const int index = Remembered(CurrentRow);
    if (index < 0 || index >= TileCount(CurrentRow)) return nullptr;
    return (*Rows[size_t(CurrentRow)])[size_t(index)]->Banner;
}

void Tfr_seriesModern::ScrollAllRows(int dy) {
    for (size_t row = 0; row < Rows.size(); ++row) {
        MoveTiles(Rows[row], 0, dy);
        if (Titles[row]) Titles[row]->move(Titles[row]->x(), Titles[row]->y() + dy);
    }
}

// The nearest row from `from` in direction `step` that has tiles; -1 when none.
int Tfr_seriesModern::NearestFilledRow(int from, int step) const {
    for (int row = from + step; row >= 0 && row < RowCount; row += step) {
        if (TileCount(row) > 0) return row;
    }
    return -1;
}

void Tfr_seriesModern::DoKeyDown(TKey& Key, TShiftState Shift) {
    const int sel = Remembered(CurrentRow);
    const TJvImage* banner = SelectedBanner();
    switch (Key) {
    case VK_LEFT:
        // At the left edge the row first moves one step right, bringing the previous tile to
        // FirstLeft before it is selected.
        if (banner && banner->x() == FirstLeft && sel - 1 >= 0) MoveTiles(Rows[size_t(CurrentRow)], TileStep, 0);
        // On the first tile, or in a row without tiles, the keys go back to the menu.
        if (sel == 0 || !banner) {
            ShowBorder(CurrentRow, sel, false);
            SeriesFocused = false;
            if (fr_layoutModern) fr_layoutModern->HighlightSelected();
        } else {
            SelectBanner(sel - 1);
        }
        break;
    case VK_RIGHT:
        if (!banner) break;
        if (banner->x() == LastShownLeft && sel + 1 < TileCount(CurrentRow)) {
            MoveTiles(Rows[size_t(CurrentRow)], -TileStep, 0);
        }
        // Past the last tile SelectBanner returns at once and the border stays.
        SelectBanner(sel + 1);
        break;
    case VK_UP: {
        // Empty rows are passed over: from row 2 with row 1 empty, this gives row 0.
        const int row = NearestFilledRow(CurrentRow, -1);
        ShowBorder(CurrentRow, sel, false);
        if (row >= 0) CurrentRow = row;
        // With no filled row above, CurrentRow is unchanged and this shows the border hidden just
        // before.
        SelectBanner(-1);
        if (const TJvImage* now = SelectedBanner(); now && now->y() < 0) ScrollAllRows(RowStep);
        break;
    }
    case VK_DOWN: {
        const int row = NearestFilledRow(CurrentRow, 1);
        ShowBorder(CurrentRow, sel, false);
        if (row >= 0) CurrentRow = row;
        SelectBanner(-1);
        const TJvImage* now = SelectedBanner();
        // Matches only while the rows are unscrolled and all three have a place, so pressing Down
        // again on the last row does not scroll further.
        if (CurrentRow == RowCount - 1 && now && now->y() == LastRowTop) ScrollAllRows(-RowStep);
        break;
    }
    case VK_RETURN: {
        if (sel < 0 || sel >= TileCount(CurrentRow)) break;
        const TNewSeriePtr tile = (*Rows[size_t(CurrentRow)])[size_t(sel)];
        // Set before the layout opens the series, so that WatchedEpisode finds the right one from
        // then on.
        LastOpenedSerie = tile;
        if (fr_layoutModern) fr_layoutModern->SelectTVShow(tile);
        break;
    }
    case 'A':
        if (Shift == TShiftState(ssCtrl) && frm_debug) {
            frm_debug->show();
            frm_debug->raise();
        }
        break;
    default:
        break;
    }
}
