#pragma once
// The movies page of the Modern layout: three rows of movie tiles, "Latest
// movie updates", "Watch suggestions" and "Recently watched movies", from the
// movie handler's home lists. The arrows move a selection border, scroll a
// row sideways at its edge and the rows up and down; Enter opens the movie
// page.
#include "screens/homeModern.h"
#include "shell/Keys.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <array>

class QLabel;

// The movies page has the keys.
extern bool MoviesFocused;

class Tfr_moviesModern : public QFrame {
    Q_OBJECT
public:
    static constexpr int RowCount = 3;

    explicit Tfr_moviesModern(QWidget* parent = nullptr);
    ~Tfr_moviesModern() override;

    // Resets the focus and selections and, with a database, builds every row
    // that has no tile (the handler's home lists first, when it has none).
    void CreateFrame();
    // Frees every tile and title; the rows are empty until built again.
    void DestroyFrame();
    // Builds all three rows again from the handler's lists (after a watched mark).
    void ReloadMovieLists();
    // Moves the selection border in the current row; -1: the row's remembered tile.
    void SelectBanner(int Index);
    void DoKeyDown(TKey& Key, TShiftState Shift);
    bool HasFilledList() const;
    void CreateMovieDateLabel(const TNewMoviePtr& NewMovie);
    // The remembered tile of the current row; null when the row has none.
    TNewMoviePtr GetSelectedMovie() const;

    std::array<TNewMovieListPtr, RowCount> Rows;
    std::array<QPointer<QLabel>, RowCount> Titles;
    QList<int> RowSelections;
    int CurrentRow = 0;

private:
    void BuildRows(bool onlyEmpty);
    void BuildRow(int row, const TMovieList& movies, const QString& title, int& left, int& top, int& titleTop);
    void FreeRows();
    int TileCount(int row) const;
    int Remembered(int row) const;
    void ShowBorder(int row, int index, bool show) const;
    TJvImage* SelectedBanner() const;
    void ScrollAllRows(int dy);
};

extern Tfr_moviesModern* fr_moviesModern;
