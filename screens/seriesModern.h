#pragma once
// The TV shows page of the Modern layout: three rows of series tiles,
// "Continue Watching", "Not watched yet" and "Latest TV show updates", from
// the series handler's home lists. The keys move as on the movies page but
// step over rows without tiles; Enter opens the series on its episodes screen.
#include "screens/homeModern.h"
#include "shell/Keys.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <array>

class QLabel;

// The TV shows page has the keys.
extern bool SeriesFocused;

class Tfr_seriesModern : public QFrame {
    Q_OBJECT
public:
    static constexpr int RowCount = 3;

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
    bool HasFilledList() const;
    // An episode of LastOpenedSerie was marked watched.
    void WatchedEpisode(int EpisodeId);

    std::array<TNewSerieListPtr, RowCount> Rows;
    std::array<QPointer<QLabel>, RowCount> Titles;
    QList<int> RowSelections;
    int CurrentRow = 0;
    // The tile last opened from a row of the home or TV shows page.
    TNewSeriePtr LastOpenedSerie;

private:
    void BuildRows(bool onlyEmpty);
    void BuildRow(int row, int& left, int& top, int& titleTop);
    int TileCount(int row) const;
    int Remembered(int row) const;
    void ShowBorder(int row, int index, bool show) const;
    bool BorderShown(int row) const;
    TJvImage* SelectedBanner() const;
    void ScrollAllRows(int dy);
    int NearestFilledRow(int from, int step) const;
};

extern Tfr_seriesModern* fr_seriesModern;
