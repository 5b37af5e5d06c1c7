#pragma once
// The TV shows page of the Modern layout: three rows of series tiles,
// "Continue Watching", "Not watched yet" and "Latest TV show updates", from
// the series handler's home lists. The keys move as on the movies page but
// step over rows without tiles; Enter opens the series on its episodes screen.
#include "core/Keys.h"
#include "screens/HomeModern.h"

#include <QFrame>

// The TV shows page has the keys.
extern bool SeriesFocused;

class Tfr_seriesModern : public QFrame, public TModernRows<TNewSerieList, 3> {
    Q_OBJECT
public:
    explicit Tfr_seriesModern(QWidget* parent = nullptr);
    ~Tfr_seriesModern() override;

    // Resets the focus and selections and, with a database, builds every row
    // that has no tile; the first row with tiles becomes the current one.
    void CreateFrame();
    void DestroyFrame();
    // Builds the rows when none has a tile, selects what the focus asks for
    // (after an episode watched: the series in "Continue Watching") and shows the page.
    void ShowFrame();
    void HideFrame();
    void SelectBanner(int Index);
    void DoKeyDown(TKey& Key, TShiftState Shift);
    // An episode of LastOpenedSerie was marked watched.
    void WatchedEpisode(int EpisodeId);

    // The tile last opened from a row of the home or TV shows page.
    TNewSeriePtr LastOpenedSerie;

private:
    void BuildRows(bool onlyEmpty);
    // The keys go back to the menu.
    void BackToMenu();
    bool BorderShown(int row) const;
    int NearestFilledRow(int from, int step) const;
};

extern Tfr_seriesModern* fr_seriesModern;
