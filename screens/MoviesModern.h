#pragma once
// The movies page of the Modern layout: three rows of movie tiles, "Latest
// movie updates", "Watch suggestions" and "Recently watched movies", from the
// movie handler's home lists. The arrows move a selection border, scroll a
// row sideways at its edge and the rows up and down; Enter opens the movie
// page.
#include "core/Keys.h"
#include "screens/HomeModern.h"

#include <QFrame>

// The movies page has the keys.
extern bool MoviesFocused;

class Tfr_moviesModern : public QFrame, public TModernRows<TNewMovieList, 3> {
    Q_OBJECT
public:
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
    void CreateMovieDateLabel(const TNewMoviePtr& NewMovie);
    // The remembered tile of the current row; null when the row has none.
    TNewMoviePtr GetSelectedMovie() const;

private:
    void BuildRows(bool onlyEmpty);
};

extern Tfr_moviesModern* fr_moviesModern;
