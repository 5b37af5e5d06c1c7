/*
 * Keeps 18 tiles on screen as a window over a longer list and turns keys into moves of the
 * highlight or of the window. KeyDown passes a move to SelectNewItem, which loads a new window
 * through LoadItemBanners where needed, then scrolls the pictures and reports the highlighted tile
 * to the current mode's client. The position is not stored: it is read back from the visible
 * border and from the item that tile holds. Load makes the tile images, RemoveVisItems frees them,
 * and NavLocked drops keys while either runs.
 */
#include "screens/NavigationHandler.h"

#include "screens/AppTheme.h"
#include "screens/ScreenHost.h"
#include "core/Messages.h"

#include <QPixmap>
#include <utility>

namespace {
constexpr int Columns = 6;
constexpr int LastSlot = TNavigationHandler::SlotCount - 1;

bool InRowA(int slot) { return slot >= 0 && slot < 6; }
bool InRowB(int slot) { return slot >= 6 && slot < 12; }
bool InRowC(int slot) { return slot >= 12 && slot < 18; }

// The number of items in the list's last row of six.
int LastRowCount(int last) {
    // `last` is an index, so the count is last + 1: for last = 13 there are 14 items and the last
    // row holds 2. A remainder of 0 means a full row of 6. The moves below use last - r as the end
    // of the row before it, here 11.
    const int r = (last + 1) % Columns;
    return r == 0 ? Columns : r;
}

void MoveBy(QWidget* control, int dy) {
    if (control) control->move(control->x(), control->y() + dy);
}
}  // namespace

TNavigationHandler::TNavigationHandler() : VisItems(std::make_shared<TNavigationItemList>()) {}

TNavigationHandler::~TNavigationHandler() = default;

void TNavigationHandler::SetClient(TNavigationMode mode, TNavigationClient client) {
    clients_[static_cast<int>(mode)] = std::move(client);
}

const TNavigationClient* TNavigationHandler::CurrentClient() const {
    if (NavigationMode == TNavigationMode::None) return nullptr;
    return &clients_[static_cast<int>(NavigationMode)];
}

TNavigationItemPtr TNavigationHandler::Tile(int slot) const {
    if (!VisItems || slot < 0 || slot >= static_cast<int>(VisItems->size())) return nullptr;
    return (*VisItems)[slot];
}

bool TNavigationHandler::IsTileEmpty(int slot) const {
    const TNavigationItemPtr tile = Tile(slot);
    if (!tile || !tile->Banner) return true;
    const QPixmap picture = tile->Banner->pixmap();
    return picture.isNull() || picture.width() == 0;
}

// Grid callbacks of the current mode.

int TNavigationHandler::GetListIndex(int slot) const {
    const TNavigationClient* client = CurrentClient();
    if (!client || !client->ListIndex) return -1;
    const TNavigationItemPtr tile = Tile(slot);
    return tile ? client->ListIndex(tile) : 0;
}

std::shared_ptr<void> TNavigationHandler::GetSelectedObject() const {
    const TNavigationClient* client = CurrentClient();
    return client && client->SelectedObject ? client->SelectedObject() : nullptr;
}

int TNavigationHandler::GetSelectedSlot() const {
    const TNavigationClient* client = CurrentClient();
    return client && client->SelectedSlot ? client->SelectedSlot() : 0;
}

int TNavigationHandler::GetItemCount() const {
    const TNavigationClient* client = CurrentClient();
    return client && client->ItemCount ? client->ItemCount() : 0;
}

bool TNavigationHandler::IsItemEqual(const TNavigationItemPtr& navitem, TItemPosition pos, int index) const {
    const TNavigationClient* client = CurrentClient();
    return client && client->IsEqual && navitem ? client->IsEqual(navitem, pos, index) : false;
}

// The highlight lives in the visibility of the 18 borders.

int TNavigationHandler::GetVisItemSelected() const {
    for (int slot = 0; slot < SlotCount; ++slot) {
        const TNavigationItemPtr tile = Tile(slot);
        // isHidden tells the border's own state; isVisible would also be false while a parent
        // window is hidden, and the highlight would seem lost.
        if (tile && tile->Border && !tile->Border->isHidden()) return slot;
    }
    // Slot 0 also stands for no border at all, as after MoveUp hides it for the search panel.
    return 0;
}

void TNavigationHandler::ShowBorder(int slot, bool show) const {
    const TNavigationItemPtr tile = Tile(slot);
    if (tile && tile->Border) tile->Border->setVisible(show);
}

// Hides before it shows, so that from == to, as with First on slot 0, leaves the border on.
void TNavigationHandler::MoveHighlight(int from, int to) const {
    ShowBorder(from, false);
    ShowBorder(to, true);
}

// Looks at the pictures, so a new window must be loaded before this is asked; with no picture at
// all it gives slot 0.
int TNavigationHandler::LastPictureTile() const {
    for (int slot = LastSlot; slot >= 0; --slot) {
        if (!IsTileEmpty(slot)) return slot;
    }
    return 0;
}

void TNavigationHandler::HighlightLastPictureTile(int s) const {
    ShowBorder(s, false);
    ShowBorder(LastPictureTile(), true);
}

void TNavigationHandler::SetSearchCaption(const QString& text) const {
    if (SearchPanel.SetSearchCaption) SearchPanel.SetSearchCaption(text);
}

// Tiles on the screen.

void TNavigationHandler::SetBannerSize() {
    switch (NavigationMode) {
    case TNavigationMode::Series:
    case TNavigationMode::Movies:
        BanWidth = 282;
        BanHeight = 393;
        BannerRowTop = 20;
        break;
    case TNavigationMode::Channels:
        BanWidth = 282;
        BanHeight = 282;
        BannerRowTop = 20;
        break;
    case TNavigationMode::YtVideos:
        BanWidth = 282;
        BanHeight = 212;
        BannerRowTop = 320;
        break;
    case TNavigationMode::None:
        break;
    }
}

void TNavigationHandler::CreateTileImages() {
    SetBannerSize();
    BannerColumnLeft = 40;
    if (!ScreenHostInst || !VisItems) return;
    const QPixmap border = QPixmap::fromImage(ResourceImage("BORDER_MOVIE"));
    int position = 0;
    for (const TNavigationItemPtr& tile : *VisItems) {
        tile->Banner = ScreenHostInst->CreateImage(BanHeight, BanWidth, BannerColumnLeft, BannerRowTop, false, QString(),
                                             ScreenHostInst);
        tile->Border = ScreenHostInst->CreateImage(BanHeight + 15, BanWidth + 15, BannerColumnLeft - 8, BannerRowTop - 8,
                                             true, QString(), ScreenHostInst);
        tile->Border->SetPicture(border);
        ++position;
        // After the sixth tile a new row starts. With movie sizes the columns lie 282 + 30 = 312
        // apart and the rows 393 + 20 = 413 apart, at 20, 433 and 846.
        if (position % Columns == 0) {
            BannerRowTop += BanHeight + 20;
            BannerColumnLeft = 40;
        } else {
            BannerColumnLeft += BanWidth + 30;
        }
    }
    // Pictures lie beneath the main window's panels and screens (the search
    // panel opens over the tiles), each frame over its own banner.
    for (auto tile = VisItems->rbegin(); tile != VisItems->rend(); ++tile) {
        (*tile)->Border->lower();
        (*tile)->Banner->lower();
    }
}

// Frees the tile images of a list. Every control is taken off its tile first,
// so that a key or timer that runs while messages are let through finds
// empty tiles and never a freed control; a Load that runs meanwhile makes new
// controls that this removal leaves alone.
void TNavigationHandler::ReleaseTileImages(TNavigationItemList& tiles, bool letMessagesRun) {
    const bool scrolled = scrolledTiles_.lock().get() == &tiles;
    std::vector<std::pair<QPointer<TJvImage>, QPointer<TJvImage>>> images;
    images.reserve(tiles.size());
    for (const TNavigationItemPtr& tile : tiles) {
        images.emplace_back(std::exchange(tile->Banner, nullptr), std::exchange(tile->Border, nullptr));
        // Captions (and their backdrops) go back to their rest place with the tiles.
        for (QWidget* caption : {static_cast<QWidget*>(tile->Name.data()), tile->LblBack.data()}) {
            if (!caption) continue;
            if (scrolled) MoveBy(caption, -nameOffset_);
            caption->hide();
        }
    }
    // Cleared before messages run below, so that a grid opened meanwhile counts its own scrolling
    // from 0.
    if (scrolled) {
        nameOffset_ = 0;
        scrolledTiles_.reset();
    }
    // A QPointer turns null if its image was deleted while messages ran, so nothing is freed
    // twice.
    const auto free = [](const QPointer<TJvImage>& image) {
        if (!image) return;
        image->setParent(nullptr);
        delete image.data();
    };
    for (const auto& [banner, border] : images) {
        free(banner);
        free(border);
        if (letMessagesRun) LetMessagesRun();
    }
}

void TNavigationHandler::RemoveVisItems() {
    TBusyScope hold(NavLocked);
    // The copy keeps the list alive if a Load that runs during the release puts another in
    // VisItems. VisItems itself is not cleared, so Shows has to look at a Banner.
    const TNavigationItemListPtr tiles = VisItems;
    if (tiles) ReleaseTileImages(*tiles, true);
}

// Opening the grid.

void TNavigationHandler::Load(const TNavigationItemListPtr& itemlist) {
    TBusyScope hold(NavLocked);
    // Images still on screen from an earlier Load would otherwise stay behind
    // for good, a stale frame among them.
    if (VisItems) ReleaseTileImages(*VisItems, false);
    if (itemlist && itemlist != VisItems) ReleaseTileImages(*itemlist, false);
    VisItems = itemlist ? itemlist : std::make_shared<TNavigationItemList>();
    CreateTileImages();
    if (NavigationMode != TNavigationMode::None) {
        BanTopStart = 20;
        BanMoveBottom = -169;
        BanMoveTop = -79;
    }

    const TNavigationClient* client = CurrentClient();
    const bool channels = NavigationMode == TNavigationMode::Channels;
    struct TLoadingShown {
        bool On;
        explicit TLoadingShown(bool on) : On(on) {
            if (On && ScreenHostInst) ScreenHostInst->LoadGif->show();
        }
        ~TLoadingShown() {
            if (On && ScreenHostInst) ScreenHostInst->LoadGif->hide();
        }
    } loading(channels);

    if (client) {
        if (channels && client->BeforeLoad) client->BeforeLoad();
        SetSearchCaption(client->SearchQuery ? client->SearchQuery() : QString());
    }

    // First passes SelectNewItem's early return on slot 0 only because nothing is selected; with a
    // selected object the same call would load nothing, hence the Reload in the other branch.
    if (!GetSelectedObject()) {
        ShowBorder(0, true);
        SelectNewItem(TNavigation::First);
    } else {
        LoadItemBanners(TNavigation::Reload, GetItemCount());
        ShowBorder(GetSelectedSlot(), true);
    }

    if (channels && client && client->AfterLoad) client->AfterLoad();
}

// Keys.

void TNavigationHandler::KeyDown(TKey key, TShiftState shift) {
    if (NavLocked) return;
    if (SearchPanel.IsVisible()) {
        if (SearchPanel.SortKeyDown) SearchPanel.SortKeyDown(key, shift);
        return;
    }
    const bool onlyCtrl = shift == TShiftState(ssCtrl);
    switch (key) {
    case VK_UP: MoveUp(); return;
    case VK_DOWN: SelectNewItem(TNavigation::RowDown); return;
    case VK_PRIOR: SelectNewItem(TNavigation::PageUp); return;
    case VK_NEXT: SelectNewItem(TNavigation::PageDown); return;
    case VK_END: SelectNewItem(TNavigation::Last); return;
    case VK_HOME: SelectNewItem(TNavigation::First); return;
    case VK_RIGHT: SelectNewItem(TNavigation::Next); return;
    case VK_LEFT: SelectNewItem(TNavigation::Previous); return;
    case 'H':
        if (NavigationMode != TNavigationMode::YtVideos) GoHome();
        return;
    case 'U':
        if (onlyCtrl) UpdateItem();
        return;
    case VK_RETURN: OpenItem(onlyCtrl); return;
    case 'D':
        if (onlyCtrl && NavigationMode == TNavigationMode::Series && ConfirmSerieImages) ConfirmSerieImages();
        return;
    default: return;
    }
}

void TNavigationHandler::MoveUp() {
    const int s = GetVisItemSelected();
    const bool libraryMode = NavigationMode == TNavigationMode::Series || NavigationMode == TNavigationMode::Movies;
    if (InRowA(s) && libraryMode) {
        ShowBorder(s, false);
        if (SearchPanel.ShowFr) SearchPanel.ShowFr(true);
    } else {
        SelectNewItem(TNavigation::RowUp);
    }
}

void TNavigationHandler::OpenItem(bool alt) {
    const TNavigationClient* client = CurrentClient();
    if (!client) return;
    if (NavigationMode != TNavigationMode::YtVideos) Visible = false;
    if (client->OpenItem) client->OpenItem(alt);
}

void TNavigationHandler::UpdateItem() {
    if (NavigationMode != TNavigationMode::Series && NavigationMode != TNavigationMode::Movies) return;
    const TNavigationClient* client = CurrentClient();
    if (client && client->UpdateItem) client->UpdateItem();
}

// Moves.

void TNavigationHandler::LoadItemBanners(TNavigation nav, int itemCount) {
    TBusyScope hold(NavLocked);
    int start = 0;
    switch (nav) {
    case TNavigation::RowUp: start = GetListIndex(0) - 6; break;
    case TNavigation::RowDown: start = GetListIndex(6); break;
    case TNavigation::PageUp: start = GetListIndex(0) - 18; break;
    case TNavigation::PageDown: start = GetListIndex(12) + 6; break;
    case TNavigation::Reload: start = GetListIndex(0); break;
    case TNavigation::Last:
        // Rounds the count up to whole rows and steps back three: 41 items take 7 rows, 42 places,
        // so the window starts at 24 and the last item, index 40, lies on slot 16. Up to 18 items
        // start at 0.
        if (itemCount + 1 > SlotCount) start = (itemCount + 1 + Columns - 1) / Columns * Columns - SlotCount;
        break;
    case TNavigation::First:
    case TNavigation::Previous:
    case TNavigation::Next: start = 0; break;
    }
    // Catches moves past the start, such as 6 - 18, and the -1 of a tile whose item has left the
    // list.
    if (start < 0) start = 0;
    const TNavigationClient* client = CurrentClient();
    if (client && client->LoadBanners) client->LoadBanners(start);
}

bool TNavigationHandler::Shows(const TNavigationItemListPtr& tiles) const {
    // The tile images live from Load to RemoveVisItems.
    return tiles && tiles == VisItems && !tiles->empty() && tiles->front()->Banner;
}

bool TNavigationHandler::ReloadShown(const TNavigationItemListPtr& tiles, int itemCount) {
    if (!Shows(tiles)) return false;
    LoadItemBanners(TNavigation::Reload, itemCount);
    return true;
}

void TNavigationHandler::SelectNewItem(TNavigation nav) {
    // The lock matters because LoadBanners may let messages run: a second key would otherwise move
    // from a slot and index that are changing.
    TBusyScope hold(NavLocked);
    const int last = GetItemCount();
    if (last < 0) return;
    const int s = GetVisItemSelected();
    const int idx = GetListIndex(s);
    const int r = LastRowCount(last);

    switch (nav) {
    case TNavigation::RowUp:
    case TNavigation::RowDown: MoveRow(nav, s, idx, last); break;
    case TNavigation::PageUp:
    case TNavigation::PageDown: MovePage(nav, s, idx, last); break;
    default:
        if (s == 0 && nav == TNavigation::Previous) return;
        if (s == 0 && nav == TNavigation::First && GetSelectedObject()) return;
        if (s == LastSlot && (nav == TNavigation::Next || nav == TNavigation::Last)) return;
        switch (nav) {
        case TNavigation::Previous:
            if (s % Columns != 0) {
                MoveHighlight(s, s - 1);
            } else if (s == 6 && idx > 6) {
                LoadItemBanners(TNavigation::RowUp, last);
                MoveHighlight(6, 11);
            } else if ((s == 6 && idx == 6) || (s == 12 && idx == last - r + 1)) {
                // Here the row above is already on screen, as the list's first row or as the row
                // before its last one, so no load is needed.
                MoveHighlight(s, s - 1);
            }
            break;
        case TNavigation::Next:
            if (IsTileEmpty(s + 1)) return;
            if (s % Columns != Columns - 1) {
                MoveHighlight(s, s + 1);
            } else if (s == 11 && idx != last - r) {
                // The next item starts the row below, which becomes the middle row: item 11 on
                // slot 11 is followed by item 12, which is on slot 6 once the window starts at 6.
                LoadItemBanners(TNavigation::RowDown, last);
                MoveHighlight(11, 6);
            } else if (idx == 5 || idx == last - r) {
                MoveHighlight(s, s + 1);
            }
            break;
        case TNavigation::First:
            LoadItemBanners(TNavigation::First, last);
            MoveHighlight(s, 0);
            break;
        case TNavigation::Last:
            LoadItemBanners(TNavigation::Last, last);
            HighlightLastPictureTile(s);
            break;
        default: break;
        }
        break;
    }
    // Runs after the move, because the items that slots 0 and 17 show now decide the scroll
    // position.
    ScrollGrid();
    // Needed even when the highlight kept its slot: a row load has put another item under it.
    ReportSelection();
}

// The highlight stays on the middle row while the window moves under it, except near the two ends
// of the list, where the highlight itself moves to or from the top or bottom row.
void TNavigationHandler::MoveRow(TNavigation nav, int s, int idx, int last) {
    const int r = LastRowCount(last);
    if (nav == TNavigation::RowUp) {
        if (InRowA(s)) return;
        const bool atListStart = InRowB(s) && idx >= 6 && idx <= 11;
        const bool inLastRow = InRowC(s) && idx > last - r && idx <= last;
        if (atListStart || inLastRow) {
            MoveHighlight(s, s - 6);
        } else {
            LoadItemBanners(TNavigation::RowUp, last);
        }
        return;
    }
    if (InRowC(s)) return;
    // With no tile below, the highlight takes the last one there is: from slot 11 with pictures up
    // to slot 13 it goes to 13.
    const bool atEnd = IsTileEmpty(s + 6) || IsItemEqual(Tile(LastSlot), TItemPosition::Last, -1);
    if (atEnd) {
        HighlightLastPictureTile(s);
    } else if ((InRowA(s) && idx >= 0 && idx <= 5) || (s >= 6 && s <= 10 && last - r - 6 <= idx && idx <= last - r)) {
        // The second case is the row before the last. With last = 40 it is items 30 to 35, so item
        // 32 on slot 8 goes to item 38 on slot 14. Slot 11 is left out because the test above has
        // taken it: below it is either an empty tile or the last item.
        MoveHighlight(s, s + 6);
    } else {
        LoadItemBanners(TNavigation::RowDown, last);
    }
}

void TNavigationHandler::MovePage(TNavigation nav, int s, int idx, int last) {
    const int r = LastRowCount(last);
    if (nav == TNavigation::PageUp) {
        if (s == 0) return;
        // From the middle row, item 29 or less means the window starts at 18 or before, so one
        // page back reaches the start of the list and the highlight goes to the first item.
        if (idx <= 29) {
            MoveHighlight(s, 0);
            if (idx > 6) LoadItemBanners(TNavigation::PageUp, last);
        } else {
            LoadItemBanners(TNavigation::PageUp, last);
            if (InRowC(s)) MoveHighlight(s, s - 6);
        }
        return;
    }
    if (s == LastSlot) return;
    // With last = 40 and r = 5 the limit is 11. Item 8 on slot 8 pages on: the window goes from 0
    // to 18 and slot 8 shows item 26. From 11 on the highlight goes to the last item, and beyond
    // last - r - 6 = 29 the last row is already on screen, so no load is needed.
    if (idx >= last - r - 24) {
        if (idx <= last - r - 6) LoadItemBanners(TNavigation::Last, last);
        HighlightLastPictureTile(s);
    } else {
        LoadItemBanners(TNavigation::PageDown, last);
        if (InRowA(s)) {
            ShowBorder(s, false);
            ShowBorder(IsTileEmpty(s + 6) ? LastPictureTile() : s + 6, true);
        }
    }
}

void TNavigationHandler::ScrollGrid() {
    if (NavigationMode == TNavigationMode::YtVideos) return;
    const TNavigationItemPtr first = Tile(0);
    if (!first || !first->Banner) return;
    const int t0 = first->Banner->y();
    // With movie sizes a top of 20 ends the third row at 1239 and a top of -169 ends it at 1050.
    // Between the two ends of the list, -79 pushes part of the first row off the top.
    int target = BanMoveTop;
    if (IsItemEqual(first, TItemPosition::First, -1)) {
        target = BanTopStart;
    } else if (IsTileEmpty(LastSlot) || IsItemEqual(Tile(LastSlot), TItemPosition::Last, -1)) {
        target = BanMoveBottom;
    }
    if (t0 == target) return;
    const int dy = target - t0;
    for (const TNavigationItemPtr& tile : *VisItems) {
        MoveBy(tile->Banner, dy);
        MoveBy(tile->Border, dy);
        MoveBy(tile->Name, dy);
        MoveBy(tile->LblBack, dy);
    }
    if (scrolledTiles_.lock() != VisItems) nameOffset_ = 0;
    // A Load makes new images but keeps the captions, so their shift adds up until the release: 20
    // to -79 to -169 gives -99 - 90 = -189, and ReleaseTileImages moves them 189 down again.
    nameOffset_ += dy;
    scrolledTiles_ = VisItems;
}

void TNavigationHandler::ReportSelection() {
    const TNavigationClient* client = CurrentClient();
    if (!client || !client->Select) return;
    const TNavigationItemPtr tile = Tile(GetVisItemSelected());
    if (tile) client->Select(tile);
}

// Leaving the grid.

void TNavigationHandler::GoHome() {
    // The tiles go with the panel too: their names would stand over the home screen.
    if (SearchPanel.IsVisible() && SearchPanel.Hide) SearchPanel.Hide();
    RemoveVisItems();
    SetSearchCaption(QString());
    Visible = false;
    BackPending = false;
    LastEnteredName.clear();
    SelectionStack.clear();
    if (ScreenHostInst) ScreenHostInst->pnl_info->show();
    if (LayoutKind == TKorluLayout::Classic) {
        ListEntryTargets.clear();
        QString entry;
        if (NavigationMode == TNavigationMode::Series) entry = "Series";
        if (NavigationMode == TNavigationMode::Movies) entry = "Movies";
        if (ClassicHome) ClassicHome(entry);
    } else if (ModernHome) {
        ModernHome();
    }
    // CreateTileImages left it below the third row, at 20 + 3 * 413 = 1259 for movies.
    BannerRowTop = 20;
}
