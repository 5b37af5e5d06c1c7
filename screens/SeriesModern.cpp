/*
 * Builds and drives a page of three tile rows filled from the lists of SerieHandlerInst.
 * CreateFrame has the lists built if all are empty, creates the tiles and picks the starting row;
 * ShowFrame rebuilds when no row has tiles and puts the border where the keys are. DoKeyDown then
 * moves CurrentRow and the selection remembered for each row. SeriesFocused tells whether the page
 * has the keys, and LastOpenedSerie links Enter, WatchedEpisode and the next ShowFrame.
 */
#include "screens/SeriesModern.h"

#include "screens/Controls.h"
#include "screens/Debug.h"
#include "screens/ScreenHost.h"
#include "library/Database.h"
#include "screens/LayoutModern.h"
#include "screens/SerieHandler.h"

#include <QLabel>

using namespace ModernRows;

bool SeriesFocused = false;
Tfr_seriesModern* fr_seriesModern = nullptr;

namespace {
// The order must match the cases in RowSource, since both are indexed by the same row number.
const char* const RowTitles[Tfr_seriesModern::RowCount] = {"Continue Watching", "Not watched yet",
                                                           "Latest TV show updates"};

// The result is a reference, so the empty list is static: it must outlive the call when there is
// no series handler.
const TSerieList& RowSource(int row) {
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
    if (fr_seriesModern == this) fr_seriesModern = nullptr;
}

// The lists have to be filled before BuildRows reads them, and the rows built before
// NearestFilledRow counts tiles. Without a connection it stops early, with row 0 current and no
// selections.
void Tfr_seriesModern::CreateFrame() {
    SeriesFocused = false;
    CurrentRow = 0;
    RowSelections.clear();
    if (!myCon().Connected()) return;
    RowSelections = {0, 0, 0};
    if (SerieHandlerInst && SerieHandlerInst->LatestUpdates.empty() && SerieHandlerInst->ContinueWatching.empty() &&
        SerieHandlerInst->LatestUnwatched.empty()) {
        SerieHandlerInst->BuildHomeLists();
    }
    BuildRows(true);
    if (const int first = NearestFilledRow(-1, 1); first >= 0) CurrentRow = first;
}

void Tfr_seriesModern::BuildRows(bool onlyEmpty) {
    TModernRows::BuildRows(this, onlyEmpty, RowTitles, RowSource,
                           [this](int row, const TSeriePtr& serie, int left, int top) {
                               return CreateSerieTile(this, serie, row == 0, TTileBorder::Movie, false, left, top);
                           });
}

void Tfr_seriesModern::DestroyFrame() { EmptyRows(); }

void Tfr_seriesModern::ShowFrame() {
    if (!HasFilledList()) BuildRows(false);
    // The last episode of the only series on the page was watched: nothing
    // is left to select, the menu takes the keys.
    if (SeriesFocused && !HasFilledList()) BackToMenu();
    // If the page was empty, BackToMenu has cleared SeriesFocused and no selection below runs.
    // With row 1 current and a watched episode recorded, the last opened series is looked up by
    // DbId in row 0; if it is there the selection moves to it, otherwise row 1 stays current.
    if (SeriesFocused && CurrentRow == 1 && LastOpenedSerie && LastOpenedSerie->Serie &&
        LastOpenedSerie->Serie->LastWatchedEpi > 0) {
        const int dbId = LastOpenedSerie->Serie->DbId;
        for (int index = 0; index < TileCount(0); ++index) {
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

void Tfr_seriesModern::BackToMenu() {
    SeriesFocused = false;
    if (fr_layoutModern) fr_layoutModern->HighlightSelected();
}

void Tfr_seriesModern::WatchedEpisode(int EpisodeId) {
    if (LastOpenedSerie && LastOpenedSerie->Serie) LastOpenedSerie->Serie->LastWatchedEpi = EpisodeId;
}

bool Tfr_seriesModern::BorderShown(int row) const {
    for (int index = 0; index < TileCount(row); ++index) {
        const TJvImage* border = (*Rows[size_t(row)])[size_t(index)]->Border;
        if (border && !border->isHidden()) return true;
    }
    return false;
}

void Tfr_seriesModern::SelectBanner(int Index) {
    if (Index != -1) {
        SelectTile(Index);
        return;
    }
    Index = Remembered(CurrentRow);
    // A row without tiles hands the selection to the first tile of the first row that has some.
    if (TileCount(CurrentRow) == 0) {
        const int first = NearestFilledRow(-1, 1);
        if (first < 0) return;
        CurrentRow = first;
        Index = 0;
    }
    SelectTileInView(Index);
}

// The nearest row from `from` in direction `step` that has tiles; -1 when
// none. From -1 downwards: the first row that has tiles.
int Tfr_seriesModern::NearestFilledRow(int from, int step) const {
    // With tiles in rows 0 and 2 only, going from 0 with step 1 skips row 1 and returns 2; from 2
    // it reaches 3, leaves the loop and returns -1.
    for (int row = from + step; row >= 0 && row < RowCount; row += step) {
        if (TileCount(row) > 0) return row;
    }
    return -1;
}

void Tfr_seriesModern::DoKeyDown(TKey& Key, TShiftState Shift) {
    // Read before CurrentRow changes, because Up and Down use it to hide the border in the row
    // being left.
    const int sel = Remembered(CurrentRow);
    switch (Key) {
    case VK_LEFT:
        if (KeyLeft()) BackToMenu();
        break;
    case VK_RIGHT:
        KeyRight();
        break;
    case VK_UP: {
        const int row = NearestFilledRow(CurrentRow, -1);
        ShowBorder(CurrentRow, sel, false);
        // With no filled row above, CurrentRow stays and SelectBanner(-1) selects the same tile
        // again after its border was hidden.
        if (row >= 0) CurrentRow = row;
        SelectBanner(-1);
        // A negative y means the selected tile starts above the top of the frame, so the rows are
        // scrolled by one step.
        if (const TJvImage* now = SelectedBanner(); now && now->y() < 0) ScrollAllRows(RowStep);
        break;
    }
    case VK_DOWN: {
        const int row = NearestFilledRow(CurrentRow, 1);
        ShowBorder(CurrentRow, sel, false);
        if (row >= 0) CurrentRow = row;
        SelectBanner(-1);
        break;
    }
    case VK_RETURN:
        if (const TNewSeriePtr tile = SelectedTile()) {
            LastOpenedSerie = tile;
            if (fr_layoutModern) fr_layoutModern->SelectTVShow(tile);
        }
        break;
    case 'A':
        if (Shift == TShiftState(ssCtrl)) ShowDebugWindow();
        break;
    default:
        break;
    }
}
