#pragma once
// The home page of the Modern layout, right of the menu: the row "Movie
// Collections" (one tile per collection, showing the collection's next movie
// to watch) and the row "Continue watching" (one tile per series the user is
// in the middle of, with the episodes left and the date last watched). The
// arrows move a selection border over the tiles and scroll a row at its
// edge; Enter opens the movie page or the episodes screen.
//
// The unit also holds what the movie and series rows share with the page:
// the tile geometry, the badge and name-label styling, and the tile builders.
#include "core/Keys.h"
#include "screens/Controls.h"
#include "library/MovieClass.h"
#include "library/SerieClass.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

class TJvShape;

// The home page has the keys (Right in the menu sets it, Left on a row's
// first tile clears it).
extern bool HomeFocused;

// Geometry of the Modern rows, in frame pixels.
namespace ModernRows {
constexpr int FrameLeft = 500, FrameWidth = 1420, FrameHeight = 1024;
constexpr int TileWidth = 200, TileHeight = 300;
constexpr int FirstLeft = 10, TileStep = 220;
constexpr int FirstTop = 82, RowStep = 415, TitleAbove = 66;
constexpr int LastShownLeft = 1110;  // the sixth tile: the row's right edge
}  // namespace ModernRows

using TNewMovieList = std::vector<TNewMoviePtr>;
using TNewSerieList = std::vector<TNewSeriePtr>;
// A row's tiles; null until the row is first built.
using TNewMovieListPtr = std::shared_ptr<TNewMovieList>;
using TNewSerieListPtr = std::shared_ptr<TNewSerieList>;

// --- Tiles shared by the home page and the movie and series rows --------------------

// The selection border of a tile: 211 x 311 at (left - 6, top - 5), or for a
// continue-watching tile of the home page 216 x 316 at (left - 8, top - 8).
enum class TTileBorder { Movie, Continue };

// A movie tile at (left, top): the poster (loaded from the picture cache when
// the movie has none yet), or the placeholder with `caption` as its name
// label; the hidden border; the last-played badge for a played movie.
TNewMoviePtr CreateMovieTile(QWidget* parent, const TMoviePtr& movie, const QString& caption, int left, int top);
// A series tile at (left, top) for a clone of `serie`. A continue-watching
// tile counts the episodes after the last watched one and dates the tile by
// the last watch. The count badge shows always, or only for a count above 0.
TNewSeriePtr CreateSerieTile(QWidget* parent, const TSeriePtr& serie, bool continueRow, TTileBorder border,
                             bool countAlways, int left, int top);
// The last-played badge of a movie tile, at (banner left + 40, banner top + 5);
// a badge the tile had is replaced. Nothing for a tile whose controls are gone.
void AddMovieDateLabel(const TNewMoviePtr& tile);
// Whether a movie's last-played text is a date to show.
bool ShowsPlayDate(const QString& lastplayed);
// The date badge of a series tile: "Unknown" before 2000-01-01, else "dd-mm-yyyy".
QString SerieDateText(const QDateTime& latest);

// The controls of a tile that exist (banner, border, labels, badges).
QList<QWidget*> TileControls(const TNewMovie& tile);
QList<QWidget*> TileControls(const TNewSerie& tile);
// Frees them; the tile's pointers become null, so a holder of the tile can
// tell that its controls are gone.
void FreeTileControls(TNewMovie& tile);
void FreeTileControls(TNewSerie& tile);
// Moves every control of the tiles by (dx, dy).
template <typename TileList>
void MoveTiles(const TileList& tiles, int dx, int dy) {
    if (!tiles) return;
    for (const auto& tile : *tiles) {
        for (QWidget* control : TileControls(*tile)) control->move(control->x() + dx, control->y() + dy);
    }
}
// Scrolls a row sideways by whole tiles until tile `index` stands between
// the first and the sixth place (a row built anew remembers a tile that may
// lie past its right edge).
template <typename TileList>
void BringTileIntoView(const TileList& tiles, int index) {
    if (!tiles || index < 0 || index >= int(tiles->size())) return;
    const auto* banner = (*tiles)[size_t(index)]->Banner;
    if (!banner) return;
    int dx = 0;
    if (banner->x() > ModernRows::LastShownLeft) dx = ModernRows::LastShownLeft - banner->x();
    if (banner->x() < ModernRows::FirstLeft) dx = ModernRows::FirstLeft - banner->x();
    if (dx != 0) MoveTiles(tiles, dx, 0);
}
// Puts a row that keeps its tiles back at its place: tile i at (10 + 220 i,
// top), the title 66 above, every border hidden.
template <typename TileList>
void PlaceRow(const TileList& tiles, QLabel* title, int top) {
    if (!tiles) return;
    for (size_t i = 0; i < tiles->size(); ++i) {
        const auto& tile = (*tiles)[i];
        if (!tile->Banner) continue;
        const int dx = ModernRows::FirstLeft + int(i) * ModernRows::TileStep - tile->Banner->x();
        const int dy = top - tile->Banner->y();
        for (QWidget* control : TileControls(*tile)) control->move(control->x() + dx, control->y() + dy);
        if (tile->Border) tile->Border->hide();
    }
    if (title) title->move(ModernRows::FirstLeft, top - ModernRows::TitleAbove);
}
// A row title ("Arial" 36, antialiased, in FontColor) at (10, top).
QLabel* CreateRowTitle(QWidget* parent, const QString& caption, int top);
// How many tiles a row has; none before it is first built.
template <typename TileList>
int TileCount(const TileList& tiles) {
    return tiles ? int(tiles->size()) : 0;
}
// Frees the controls of every tile of a row, and the row's title.
template <typename TileList>
void FreeRow(const TileList& tiles, QLabel* title) {
    if (tiles) {
        for (const auto& tile : *tiles) FreeTileControls(*tile);
    }
    delete title;
}
// Shows (and raises) or hides the selection border of tile `index`; nothing
// for an index outside the row or a tile whose controls are gone.
template <typename TileList>
void ShowTileBorder(const TileList& tiles, int index, bool show) {
    if (index < 0 || index >= TileCount(tiles)) return;
    auto* border = (*tiles)[size_t(index)]->Border;
    if (!border) return;
    border->setVisible(show);
    if (show) border->raise();
}

// The rows of tiles of the movies and the TV shows page: each row's tiles
// and title, the tile each row remembers and the row that has the keys.
template <typename TileList, int Count>
class TModernRows {
public:
    static constexpr int RowCount = Count;
    using TTilePtr = typename TileList::value_type;

    std::array<std::shared_ptr<TileList>, Count> Rows;
    std::array<QPointer<QLabel>, Count> Titles;
    QList<int> RowSelections;
    int CurrentRow = 0;

    bool HasFilledList() const {
        for (int row = 0; row < RowCount; ++row) {
            if (TileCount(row) > 0) return true;
        }
        return false;
    }

protected:
    static constexpr int LastRowTop = ModernRows::FirstTop + 2 * ModernRows::RowStep;  // mostly below the frame

    // Builds the rows from the top with `makeTile(row, item, left, top)` over
    // the items of `source(row)`: a row that keeps its tiles goes back to its
    // place (it may have been scrolled), an empty one is built there. An
    // empty row takes no place.
    template <typename Source, typename MakeTile>
    void BuildRows(QWidget* parent, bool onlyEmpty, const char* const (&titles)[Count], Source source,
                   MakeTile makeTile) {
        using namespace ModernRows;
        int left = FirstLeft, top = FirstTop, titleTop = FirstTop - TitleAbove;
        for (int row = 0; row < RowCount; ++row) {
            if (onlyEmpty && TileCount(row) > 0) {
                PlaceRow(Rows[size_t(row)], Titles[size_t(row)], top);
                top += RowStep;
                titleTop += RowStep;
                continue;
            }
            auto tiles = std::make_shared<TileList>();
            for (const auto& item : source(row)) {
                if (!item) continue;
                tiles->push_back(makeTile(row, item, left, top));
                left += TileStep;
            }
            Rows[size_t(row)] = tiles;
            delete Titles[size_t(row)].data();
            if (tiles->empty()) continue;
            Titles[size_t(row)] = CreateRowTitle(parent, titles[row], titleTop);
            left = FirstLeft;
            top += RowStep;
            titleTop += RowStep;
        }
    }
    // Frees every tile and title; the rows keep their freed tiles until
    // built again.
    void FreeRows() {
        for (size_t row = 0; row < Rows.size(); ++row) FreeRow(Rows[row], Titles[row].data());
    }
    // Frees every tile and title; the rows are empty until built again.
    void EmptyRows() {
        FreeRows();
        for (auto& row : Rows) row = std::make_shared<TileList>();
    }
    int TileCount(int row) const { return ::TileCount(Rows[size_t(row)]); }
    int Remembered(int row) const { return RowSelections.value(row, 0); }
    void ShowBorder(int row, int index, bool show) const { ShowTileBorder(Rows[size_t(row)], index, show); }
    // The remembered tile of the current row; null when the row has none.
    TTilePtr SelectedTile() const {
        const int index = Remembered(CurrentRow);
        if (index < 0 || index >= TileCount(CurrentRow)) return nullptr;
        return (*Rows[size_t(CurrentRow)])[size_t(index)];
    }
    TJvImage* SelectedBanner() const {
        const TTilePtr tile = SelectedTile();
        return tile ? tile->Banner : nullptr;
    }
    // Moves the selection border in the current row to tile `Index`,
    // scrolling the row to show it; nothing for an index outside the row.
    void SelectTile(int Index) {
        if (Index < 0 || Index >= TileCount(CurrentRow)) return;
        ShowBorder(CurrentRow, Remembered(CurrentRow), false);
        BringTileIntoView(Rows[size_t(CurrentRow)], Index);
        ShowBorder(CurrentRow, Index, true);
        while (RowSelections.size() < RowCount) RowSelections << 0;
        RowSelections[CurrentRow] = Index;
    }
    // SelectTile, then the rows come up when the tile stands on the last row
    // at its built place, mostly below the frame (as Down brings them).
    void SelectTileInView(int Index) {
        SelectTile(Index);
        const TJvImage* banner = SelectedBanner();
        if (banner && CurrentRow == RowCount - 1 && banner->y() == LastRowTop) ScrollAllRows(-ModernRows::RowStep);
    }
    void ScrollAllRows(int dy) {
        for (size_t row = 0; row < Rows.size(); ++row) {
            MoveTiles(Rows[row], 0, dy);
            if (Titles[row]) Titles[row]->move(Titles[row]->x(), Titles[row]->y() + dy);
        }
    }
    // Left: at the row's left edge the row scrolls one tile back first. On
    // the first tile, or in a row without tiles, the border goes and the
    // answer is true: the keys go back to the menu.
    bool KeyLeft() {
        const int sel = Remembered(CurrentRow);
        const TJvImage* banner = SelectedBanner();
        if (banner && banner->x() == ModernRows::FirstLeft && sel - 1 >= 0) {
            MoveTiles(Rows[size_t(CurrentRow)], ModernRows::TileStep, 0);
        }
        if (sel == 0 || !banner) {
            ShowBorder(CurrentRow, sel, false);
            return true;
        }
        SelectTile(sel - 1);
        return false;
    }
    // Right: at the row's right edge the row scrolls one tile on first;
    // nothing in a row without tiles.
    void KeyRight() {
        const int sel = Remembered(CurrentRow);
        const TJvImage* banner = SelectedBanner();
        if (!banner) return;
        if (banner->x() == ModernRows::LastShownLeft && sel + 1 < TileCount(CurrentRow)) {
            MoveTiles(Rows[size_t(CurrentRow)], -ModernRows::TileStep, 0);
        }
        SelectTile(sel + 1);
    }
};

class Tfr_homeModern : public QFrame {
    Q_OBJECT
public:
    explicit Tfr_homeModern(QWidget* parent = nullptr);
    ~Tfr_homeModern() override;

    // Clears HomeFocused and the selections; with a database, builds the
    // rows and starts on "Continue watching" when only that row has tiles.
    void HomeCreate();
    // Builds each row that has no tile.
    void CreateHomeMedia();
    // Frees both rows; the next HomeCreate, CreateHomeMedia or ShowFrame builds them anew.
    void HomeDestroy();
    void DestroySeries();
    void ShowFrame();
    void HideFrame();
    // Moves the selection border in the current row; -1: the row's remembered tile.
    void SelectBanner(int Index);
    void HomeKeyDown(TKey& Key, TShiftState Shift);
    // Both rows exist and one of them has a tile.
    bool HasFilledList() const;
    // The last-played badge of a collection tile (also after the watched mark).
    void CreateMovieDateLabel(const TNewMoviePtr& NewMovie);
    // The remembered tile of the collections row; null when there is none.
    TNewMoviePtr GetSelectedMovie() const;

    // The badge: a black rounded box 30 high at (Left, Top) and a small light
    // label at (Left + 3, Top + 3); the caller sets the box's width.
    static void SetDateLabelSettings(QLabel* lbl, TJvShape* shape, int Left, int Top);
    // The name on a tile without picture: wrapped and centred in 168 x 150
    // at (Left + 16, Top + 100), in HighlightColor.
    static void SetBannerLabelSettings(QLabel* lbl, const QString& Caption, int Left, int Top);

    TNewMovieListPtr CollectionTiles;  // row 0
    TNewSerieListPtr ContinueTiles;    // row 1
    QPointer<QLabel> CollectionsTitle;
    QPointer<QLabel> ContinueTitle;
    QList<int> RowSelections;
    int CurrentRow = 0;

private:
    void BuildCollectionsRow(int& left, int& top);
    void BuildContinueRow(int left, int top);
    void PlaceRows();
    void AddCollectionCaption(TNewMovie& tile, const QString& name);
    int RowCount(int row) const;
    int Remembered(int row) const;
    void Remember(int row, int index);
    void ShowBorder(int row, int index, bool show) const;
    int SelectedBannerLeft() const;
    void ScrollCurrentRow(int dx);
    void BackToMenu();
};

extern Tfr_homeModern* fr_homeModern;
