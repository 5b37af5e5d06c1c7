#pragma once
// The banner grid: a window of 18 picture tiles in six columns and three rows
// over one list of the library, with one tile highlighted. The grid owns no
// list and knows nothing of series or movies: it asks the handler of its
// current mode through that handler's TNavigationClient.
#include "screens/Controls.h"
#include "core/Keys.h"
#include "library/AppTypes.h"

#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

enum class TNavigationMode { None, Series, Movies, Channels, YtVideos };

// Which list item an equality test compares a tile with.
enum class TItemPosition { First, Last, Position };

// One tile. Banner and Border are made by the grid on every Load and freed by
// RemoveVisItems; Name belongs to the handler (the grid only moves and hides
// it); LblBack, the backdrop of a caption, belongs to the YouTube handler
// (the grid moves and hides it with Name). A pointer turns null once its
// control is freed. The handlers derive their tiles from this and add the
// item shown (nil on an empty tile).
class TNavigationItem {
public:
    virtual ~TNavigationItem() = default;
    QPointer<TJvImage> Banner;
    QPointer<TJvImage> Border;
    QPointer<QLabel> Name;
    QPointer<QWidget> LblBack;
};
using TNavigationItemPtr = std::shared_ptr<TNavigationItem>;
using TNavigationItemList = std::vector<TNavigationItemPtr>;
using TNavigationItemListPtr = std::shared_ptr<TNavigationItemList>;

// What a list handler gives the grid for one mode (SetClient). The first
// seven are the grid callbacks; "the current list" is the handler's search
// results while a search is active, else its whole list.
struct TNavigationClient {
    // Remember the item of the tile as the selected object (nil for an empty
    // tile). In mode YtVideos the handler selects by the tile's list index.
    std::function<void(const TNavigationItemPtr& tile)> Select;
    // Fill the handler's 18 tiles from list index `start` on: item, picture
    // (or placeholder) and caption; tiles past the end get no picture, an
    // empty hidden caption and no item. May let messages run.
    std::function<void(int start)> LoadBanners;
    // Position of the tile's item in the current list; 0 for a tile without
    // item, -1 when the item is not in the current list.
    std::function<int(const TNavigationItemPtr& tile)> ListIndex;
    // Index of the last item of the current list; -1 when it is empty.
    std::function<int()> ItemCount;
    // The slot (0..17) whose tile shows the selected object; 0 when none.
    std::function<int()> SelectedSlot;
    // Whether the tile shows the current list's first item, last item or the
    // item at `index` (Position, index >= 0); false for a tile without item.
    std::function<bool(const TNavigationItemPtr& tile, TItemPosition pos, int index)> IsEqual;
    // The selected object; null when there is none.
    std::function<std::shared_ptr<void>()> SelectedObject;

    // Besides the callbacks:
    std::function<QString()> SearchQuery;   // the handler's search text
    // Enter (Ctrl+Enter: alternate) on the highlighted tile. The grid has
    // already hidden itself, except in mode YtVideos; the handler shows its
    // own screen and opens the item.
    std::function<void(bool alternate)> OpenItem;
    std::function<void()> UpdateItem;       // Ctrl+U, modes Series and Movies
    std::function<void()> BeforeLoad;       // Channels: fetch the subscribed channels
    std::function<void()> AfterLoad;        // Channels: apply the channel settings
};

// The search panel with its on-screen keyboard, as the grid uses it. Filled
// by the panel's unit; while empty the panel counts as hidden.
struct TSearchPanelLink {
    std::function<bool()> Visible;
    std::function<void(TKey key, TShiftState shift)> SortKeyDown;
    std::function<void(bool)> ShowFr;
    std::function<void()> Hide;
    std::function<void(const QString&)> SetSearchCaption;  // lbl_search
    std::function<void(const QString&)> SetModeCaption;    // lbl_mode
    bool IsVisible() const { return Visible && Visible(); }
};

class TNavigationHandler {
public:
    TNavigationHandler();
    ~TNavigationHandler();
    TNavigationHandler(const TNavigationHandler&) = delete;
    TNavigationHandler& operator=(const TNavigationHandler&) = delete;

    static constexpr int SlotCount = 18;

    TNavigationItemListPtr VisItems;   // the tiles shown; slot n is item n
    TNavigationMode NavigationMode = TNavigationMode::None;
    bool Visible = false;              // the grid takes the keys
    int BanTopStart = 20;              // first row top at the start of the list
    int BanMoveBottom = -169;          // first row top at the end of the list
    int BanMoveTop = -79;              // first row top otherwise
    int BanWidth = 282;
    int BanHeight = 393;
    bool NavLocked = false;            // a move or load is under way: keys are dropped

    // The handler that answers for a mode (Series, Movies, Channels, YtVideos).
    void SetClient(TNavigationMode mode, TNavigationClient client);

    void Load(const TNavigationItemListPtr& itemlist);
    void KeyDown(TKey key, TShiftState shift);
    void SelectNewItem(TNavigation nav);
    void LoadItemBanners(TNavigation nav, int itemCount);
    void RemoveVisItems();
    void GoHome();
    int GetVisItemSelected() const;

    // Whether the grid shows `tiles` now. Work that waited (a web request lets
    // keys run) redraws its grid only while this holds: the user may have
    // gone home or opened an item meanwhile, and the tiles' captions would
    // then stand over that screen.
    bool Shows(const TNavigationItemListPtr& tiles) const;
    // Reloads the window of `tiles` (LoadItemBanners(Reload)) when the grid
    // still shows them; returns whether it did.
    bool ReloadShown(const TNavigationItemListPtr& tiles, int itemCount);

    void SetBannerSize();
    void CreateTileImages();
    void MoveUp();
    void OpenItem(bool alt);
    void UpdateItem();
    void MoveRow(TNavigation nav, int s, int idx, int last);
    void MovePage(TNavigation nav, int s, int idx, int last);
    void ScrollGrid();

    // The grid callbacks of the current mode (mode None: -1, nil, 0, 0, false).
    int GetListIndex(int slot) const;
    std::shared_ptr<void> GetSelectedObject() const;
    int GetSelectedSlot() const;
    int GetItemCount() const;
    bool IsItemEqual(const TNavigationItemPtr& navitem, TItemPosition pos, int index) const;

    // The tile of a slot; null when the list has no such tile.
    TNavigationItemPtr Tile(int slot) const;
    // A tile is empty when its banner holds no picture.
    bool IsTileEmpty(int slot) const;

    // Neighbours of the grid, filled by their units once they exist.
    TSearchPanelLink SearchPanel;
    std::function<void(const QString& focusEntry)> ClassicHome;  // homeList cleared, Init, setFocusList
    std::function<void()> ModernHome;                            // Tfr_layoutModern.Init
    std::function<void()> ConfirmSerieImages;                    // Ctrl+D in mode Series

private:
    const TNavigationClient* CurrentClient() const;
    void ShowBorder(int slot, bool show) const;
    void MoveHighlight(int from, int to) const;
    int LastPictureTile() const;
    void HighlightLastPictureTile(int s) const;
    void ReportSelection();
    void SetSearchCaption(const QString& text) const;
    void ReleaseTileImages(TNavigationItemList& tiles, bool letMessagesRun);

    TNavigationClient clients_[5];
    // How far ScrollGrid has moved the Name labels of `scrolledTiles_` since
    // their tiles were made; undone when the tile images go.
    int nameOffset_ = 0;
    std::weak_ptr<TNavigationItemList> scrolledTiles_;
};
