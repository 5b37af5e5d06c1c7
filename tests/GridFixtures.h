#pragma once
// What the tests read off the banner grid on the main window.
#include "screens/Controls.h"
#include "app/Main.h"
#include "screens/NavigationHandler.h"
#include "library/MoviesUpdate.h"

#include <QTimer>

// The grid's tile images on the main window: the grid makes them without
// names, while the screens' own images (season slots, episode rows, the movie
// page) carry theirs.
inline int GridTileImages() {
    int count = 0;
    for (const TJvImage* image : frm_main->findChildren<TJvImage*>(Qt::FindDirectChildrenOnly))
        count += image->objectName().isEmpty();
    return count;
}

// How many tiles show their selection border.
inline int VisibleBorders(const TNavigationHandler& grid) {
    int count = 0;
    for (const auto& tile : *grid.VisItems) count += tile->Border && !tile->Border->isHidden();
    return count;
}

// The first of the 18 slots without a tile; 18 when every slot has one.
inline int FirstEmptySlot(const TNavigationHandler& grid) {
    for (int slot = 0; slot < 18; ++slot) {
        if (grid.IsTileEmpty(slot)) return slot;
    }
    return 18;
}

// Right and Left in turn through the dispatcher every `ms` milliseconds while
// a library refresh runs, as a user presses them while it works.
class TGridKeysDuringRefresh {
public:
    explicit TGridKeysDuringRefresh(int ms) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!RefreshRunning()) return;
            frm_main->ApplicationMessage(presses_ % 2 ? VK_LEFT : VK_RIGHT, {});
            ++presses_;
        });
        timer_.start(ms);
    }
    int Presses() const { return presses_; }

private:
    QTimer timer_;
    int presses_ = 0;
};
