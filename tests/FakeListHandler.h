#pragma once
// A list handler for driving the real banner grid in tests: its items are
// their own list indices 0..Count-1. It answers the grid callbacks as the
// library handlers do and records what the grid asks of it.
#include "app/Main.h"
#include "screens/NavigationHandler.h"

#include <QLabel>
#include <QPixmap>
#include <functional>
#include <memory>
#include <vector>

class FakeListHandler {
public:
    struct TFakeTile : TNavigationItem {
        int Item = -1;  // -1: the tile shows no item
    };

    // Makes the 18 tiles once, each with a caption label on the main window
    // placed like the series captions (X 48 + 312 per column, Y 30 + 413 per row).
    explicit FakeListHandler(int count = 0) : Count(count), Tiles(std::make_shared<TNavigationItemList>()) {
        QPixmap picture(12, 16);
        picture.fill(Qt::red);
        Picture = picture;
        for (int slot = 0; slot < TNavigationHandler::SlotCount; ++slot) {
            auto tile = std::make_shared<TFakeTile>();
            auto* name = new QLabel(frm_main);
            name->setGeometry(48 + 312 * (slot % 6), 30 + 413 * (slot / 6), 260, 388);
            name->hide();
            tile->Name = name;
            Tiles->push_back(tile);
        }
    }

    static int ItemOf(const TNavigationItemPtr& tile) {
        return tile ? static_cast<const TFakeTile&>(*tile).Item : -1;
    }
    TFakeTile& TileAt(int slot) const { return static_cast<TFakeTile&>(*(*Tiles)[slot]); }

    TNavigationClient Client() {
        TNavigationClient client;
        client.Select = [this](const TNavigationItemPtr& tile) {
            const int item = ItemOf(tile);
            Selected = item >= 0 ? std::make_shared<int>(item) : nullptr;
            Reported.push_back(item);
        };
        client.LoadBanners = [this](int start) { LoadBanners(start); };
        client.ListIndex = [this](const TNavigationItemPtr& tile) {
            const int item = ItemOf(tile);
            if (item < 0) return 0;
            return item < Count ? item : -1;
        };
        client.ItemCount = [this] { return Count - 1; };
        client.SelectedSlot = [this] {
            int slot = 0;
            if (!Selected) return 0;
            for (int i = 0; i < TNavigationHandler::SlotCount; ++i) {
                if (TileAt(i).Item == *Selected) slot = i;
            }
            return slot;
        };
        client.IsEqual = [this](const TNavigationItemPtr& tile, TItemPosition pos, int index) {
            int reference = index;
            if (pos == TItemPosition::First) reference = 0;
            if (pos == TItemPosition::Last) reference = Count - 1;
            if (reference < 0 || reference >= Count) return false;
            return ItemOf(tile) == reference;
        };
        client.SelectedObject = [this]() -> std::shared_ptr<void> { return Selected; };
        client.SearchQuery = [this] { return Query; };
        client.OpenItem = [this](bool alternate) { Opened.push_back(alternate); };
        client.UpdateItem = [this] { ++Updates; };
        client.BeforeLoad = [this] {
            ++BeforeLoads;
            LoadingShownBefore = frm_main->LoadGif && !frm_main->LoadGif->isHidden();
        };
        client.AfterLoad = [this] {
            ++AfterLoads;
            LoadingShownAfter = frm_main->LoadGif && !frm_main->LoadGif->isHidden();
        };
        return client;
    }

    void LoadBanners(int start) {
        Loads.push_back(start);
        for (int slot = 0; slot < TNavigationHandler::SlotCount; ++slot) {
            TFakeTile& tile = TileAt(slot);
            const int item = start + slot;
            if (item < Count) {
                tile.Item = item;
                if (tile.Banner) tile.Banner->SetPicture(Picture);
                if (tile.Name) {
                    tile.Name->setText(QString::number(item));
                    tile.Name->show();
                }
            } else {
                tile.Item = -1;
                if (tile.Banner) tile.Banner->Clear();
                if (tile.Name) {
                    tile.Name->clear();
                    tile.Name->hide();
                }
            }
        }
        if (DuringLoad) DuringLoad();
    }

    int Count = 0;
    TNavigationItemListPtr Tiles;
    QPixmap Picture;
    std::shared_ptr<int> Selected;
    std::vector<int> Reported;  // items reported as selected (-1: an empty tile)
    std::vector<int> Loads;     // window starts the grid asked for
    std::function<void()> DuringLoad;
    QString Query;
    std::vector<bool> Opened;   // OpenItem calls with their alternate flag
    int Updates = 0;
    int BeforeLoads = 0;
    int AfterLoads = 0;
    bool LoadingShownBefore = false;
    bool LoadingShownAfter = false;
};
