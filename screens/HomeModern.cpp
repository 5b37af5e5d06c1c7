/*
 * Builds a home page with two rows of picture tiles, movie collections above series to continue,
 * and moves a selection through them with the keys. HomeCreate builds the rows and resets the
 * selection, ShowFrame refills an emptied series row and puts the page on screen, and HomeDestroy
 * frees the tiles. CurrentRow and RowSelections hold the selection: each row remembers its own
 * tile, and SelectBanner stores it after moving the border. When the collections row is empty the
 * series row takes its place, so its position depends on RowCount(0) wherever it is built or
 * placed.
 */
#include "screens/HomeModern.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/Debug.h"
#include "screens/ScreenHost.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "screens/LayoutModern.h"
#include "screens/MovieHandler.h"
#include "screens/SerieHandler.h"

#include <QFile>
#include <QFontMetrics>

using namespace ModernRows;

// ShowFrame touches the selection only while this is set; building the page and BackToMenu clear
// it.
bool HomeFocused = false;
Tfr_homeModern* fr_homeModern = nullptr;

namespace {
constexpr int BadgeHeight = 30;
constexpr int BadgePoints = 18;
constexpr int TitlePoints = 36;
// Three pixels stay free on each side for the box that AddCollectionCaption draws around the
// label, so the box is at most as wide as the tile.
constexpr int CaptionMaxWidth = TileWidth - 6;

QFont LabelFont(int points) {
    QFont font = DesignFont("Arial", PointsToPixels(points));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

TJvImage* CreateTileImage(QWidget* parent, int left, int top, int width, int height, bool hidden) {
    auto* image = new TJvImage(parent);
    image->setGeometry(left, top, width, height);
    image->setVisible(!hidden);
    return image;
}

// The frame is larger than the tile and starts hidden until ShowBorder turns it on. For a Continue
// tile it stands out 8 pixels all round; otherwise it is 6 on the left and 11 - 6 = 5 on the
// right, 5 at the top and 6 at the bottom.
TJvImage* CreateBorder(QWidget* parent, TTileBorder kind, int left, int top) {
    TJvImage* border = kind == TTileBorder::Continue
                           ? CreateTileImage(parent, left - 8, top - 8, TileWidth + 16, TileHeight + 16, true)
                           : CreateTileImage(parent, left - 6, top - 5, TileWidth + 11, TileHeight + 11, true);
    border->SetPicture(ResourceImage("BORDER_MOVIE"));
    return border;
}

QPixmap Placeholder() { return QPixmap::fromImage(ResourceImage("DEF_SEASON")); }

// The poster of a movie from the picture cache, when the movie has none yet.
void LoadPosterFromCache(TMovie& movie) {
    if (!movie.banner || !movie.banner->IsEmpty() || movie.DBId <= 0) return;
    const QString path = CachedImagePath(TImageKind::MoviePoster, QString::number(movie.DBId));
    if (!QFile::exists(path)) return;
    // The picture is handed to the movie only after it has loaded, so an unreadable file leaves
    // the banner empty and CreateMovieTile falls back to the placeholder.
    auto poster = NewPicture();
    if (poster->LoadFromFile(path)) movie.banner = poster;
}

// A badge at (left, top) with its text; the box as wide as the label + 6.
void CreateBadge(QWidget* parent, const QString& text, int left, int top, QLabel*& label, QWidget*& back) {
    auto* shape = new TJvShape(parent);
    label = new QLabel(text, parent);
    // This sizes the label to its text but keeps the box width, so the box can be fitted only
    // afterwards: a label 90 wide gives a box 96 wide, 3 pixels on each side. The label is raised
    // last so that it lies on the box.
    Tfr_homeModern::SetDateLabelSettings(label, shape, left, top);
    shape->resize(label->width() + 6, BadgeHeight);
    shape->show();
    label->show();
    label->raise();
    back = shape;
}

template <typename T>
void FreeControl(T*& control) {
    delete control;
    control = nullptr;
}
}  // namespace

// --- Tiles -------------------------------------------------------------------------------

bool ShowsPlayDate(const QString& lastplayed) {
    return !lastplayed.isEmpty() && lastplayed != "*" && lastplayed != "Never";
}

QString SerieDateText(const QDateTime& latest) {
    // Dates before 2000 count as not set: 31-12-1999 gives "Unknown", while 01-01-2000 is shown as
    // it is.
    if (!latest.isValid() || latest.date() < QDate(2000, 1, 1)) return "Unknown";
    return latest.toString("dd-MM-yyyy");
}

TNewMoviePtr CreateMovieTile(QWidget* parent, const TMoviePtr& movie, const QString& caption, int left, int top) {
    auto tile = std::make_shared<TNewMovie>();
    tile->Movie = movie;
    // Runs first because the choice between poster and placeholder below depends on movie->banner,
    // which must not be null here. The poster goes into the movie object itself, not into a copy.
    LoadPosterFromCache(*movie);
    tile->Banner = CreateTileImage(parent, left, top, TileWidth, TileHeight, false);
    if (movie->banner->IsEmpty()) {
        tile->Banner->SetPicture(Placeholder());
        tile->Lbl = new QLabel(parent);
        Tfr_homeModern::SetBannerLabelSettings(tile->Lbl, caption, left, top);
        tile->Lbl->show();
    } else {
        tile->Banner->SetPicture(movie->banner->ToPixmap(QSize(TileWidth, TileHeight)));
        // The tile keeps its own copy at its size; the file is read again when needed.
        movie->banner->ReleaseBytes();
    }
    tile->Border = CreateBorder(parent, TTileBorder::Movie, left, top);
    if (ShowsPlayDate(movie->lastplayed)) AddMovieDateLabel(tile);
    return tile;
}

void AddMovieDateLabel(const TNewMoviePtr& tile) {
    if (!tile || !tile->Movie || !tile->Banner) return;
    // The old badge goes first, so the call can be repeated after another play. The place is taken
    // from the banner as it stands now, which stays right after the row has been scrolled.
    FreeControl(tile->DateLabel);
    FreeControl(tile->DateBack);
    QWidget* parent = tile->Banner->parentWidget();
    CreateBadge(parent, tile->Movie->lastplayed, tile->Banner->x() + 40, tile->Banner->y() + 5, tile->DateLabel,
                tile->DateBack);
}

TNewSeriePtr CreateSerieTile(QWidget* parent, const TSeriePtr& serie, bool continueRow, TTileBorder border,
                             bool countAlways, int left, int top) {
    auto tile = std::make_shared<TNewSerie>();
    const TSeriePtr clone = serie->Clone();
    tile->Serie = clone;
    // In the Continue row the badges tell about watching: the remaining episodes counted for
    // LastWatchedEpi, and the date of the last watching. Other tiles keep what the clone brought
    // along. Without a handler the count is 0.
    if (continueRow) {
        clone->UnwatchedEps = SerieHandlerInst ? SerieHandlerInst->GetRemainingEpisodeCount(clone, clone->LastWatchedEpi) : 0;
        clone->Update->Latest = clone->LastWatchedDate;
    }
    tile->Banner = CreateTileImage(parent, left, top, TileWidth, TileHeight, false);
    const QString bannerFile = CachedImagePath(TImageKind::SeriesBanner, clone->Folder);
    auto banner = NewPicture();
    if (QFile::exists(bannerFile) && banner->LoadFromFile(bannerFile)) {
        // The clone's own picture: the library's series keeps what it had.
        clone->Banner = banner;
        tile->Banner->SetPicture(banner->ToPixmap(QSize(TileWidth, TileHeight)));
        banner->ReleaseBytes();
    } else {
        tile->Banner->SetPicture(Placeholder());
        tile->Lbl = new QLabel(parent);
        Tfr_homeModern::SetBannerLabelSettings(tile->Lbl, clone->Folder, left, top);
        tile->Lbl->show();
    }
    tile->NewCount = clone->UnwatchedEps;
    tile->Border = CreateBorder(parent, border, left, top);

    if (countAlways || tile->NewCount > 0) {
        const int right = left + TileWidth;
        // The label starts further left the more digits it has: 25 pixels from the right edge for
        // 7, 40 for 42, 55 for 120. The box then adds 5 pixels on each side. With countAlways a 0
        // is shown as well.
        const int labelLeft = right - (tile->NewCount >= 100 ? 55 : tile->NewCount >= 10 ? 40 : 25);
        auto* shape = new TJvShape(parent);
        shape->SetBrushColor(clBlack);
        shape->SetShape(stRoundRect);
        tile->NewCountLbl = new QLabel(QString::number(tile->NewCount), parent);
        tile->NewCountLbl->setFont(LabelFont(BadgePoints));
        SetFontColor(tile->NewCountLbl, clWindow);
        tile->NewCountLbl->adjustSize();
        tile->NewCountLbl->move(labelLeft, top + 8);
        shape->setGeometry(labelLeft - 5, top + 5, tile->NewCountLbl->width() + 10, BadgeHeight);
        shape->show();
        tile->NewCountLbl->show();
        tile->NewCountLbl->raise();
        tile->CountBack = shape;
    }
    CreateBadge(parent, SerieDateText(clone->Update->Latest), left + 40, top + TileHeight - 35, tile->DateLabel,
                tile->DateBack);
    return tile;
}

QList<QWidget*> TileControls(const TNewMovie& tile) {
    QList<QWidget*> controls;
    // This list and FreeTileControls name the same controls, and a new control of the tile belongs
    // in both, or it would be missing here or never be freed there. Unset controls are skipped, so
    // callers get no null pointers.
    for (QWidget* control : std::initializer_list<QWidget*>{tile.Banner, tile.Border, tile.Lbl, tile.DateBack,
                                                            tile.DateLabel, tile.BottomBack, tile.BottomLabel}) {
        if (control) controls << control;
    }
    return controls;
}

QList<QWidget*> TileControls(const TNewSerie& tile) {
    QList<QWidget*> controls;
    for (QWidget* control : std::initializer_list<QWidget*>{tile.Banner, tile.Border, tile.Lbl, tile.CountBack,
                                                            tile.NewCountLbl, tile.DateBack, tile.DateLabel}) {
        if (control) controls << control;
    }
    return controls;
}

// The controls are children of the widget they were created in, so this has to run while that
// widget still exists: deleting it deletes them too and would leave these pointers dangling.
void FreeTileControls(TNewMovie& tile) {
    FreeControl(tile.Banner);
    FreeControl(tile.Border);
    FreeControl(tile.Lbl);
    FreeControl(tile.DateLabel);
    FreeControl(tile.DateBack);
    FreeControl(tile.BottomLabel);
    FreeControl(tile.BottomBack);
}

void FreeTileControls(TNewSerie& tile) {
    FreeControl(tile.Banner);
    FreeControl(tile.Border);
    FreeControl(tile.Lbl);
    FreeControl(tile.NewCountLbl);
    FreeControl(tile.CountBack);
    FreeControl(tile.DateLabel);
    FreeControl(tile.DateBack);
}

QLabel* CreateRowTitle(QWidget* parent, const QString& caption, int top) {
    auto* title = new QLabel(caption, parent);
    title->setFont(LabelFont(TitlePoints));
    SetFontColor(title, FontColor);
    title->adjustSize();
    title->move(FirstLeft, top);
    title->show();
    return title;
}

// --- Styling -----------------------------------------------------------------------------

void Tfr_homeModern::SetDateLabelSettings(QLabel* lbl, TJvShape* shape, int Left, int Top) {
    shape->SetBrushColor(clBlack);
    shape->SetShape(stRoundRect);
    shape->setGeometry(Left, Top, shape->width(), BadgeHeight);
    lbl->setFont(LabelFont(BadgePoints));
    SetFontColor(lbl, clWindow);
    lbl->adjustSize();
    lbl->move(Left + 3, Top + 3);
}

void Tfr_homeModern::SetBannerLabelSettings(QLabel* lbl, const QString& Caption, int Left, int Top) {
    lbl->setWordWrap(true);
    lbl->setAlignment(Qt::AlignCenter);
    lbl->setFont(LabelFont(BadgePoints));
    SetFontColor(lbl, HighlightColor);
    lbl->setGeometry(Left + 16, Top + 100, 168, 150);
    SetFittedText(lbl, Caption, TTextFit::ShrinkThenShorten);
}

// --- The page ----------------------------------------------------------------------------

Tfr_homeModern::Tfr_homeModern(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_homeModern");
    setGeometry(FrameLeft, 0, FrameWidth, FrameHeight);
    hide();
    HomeFocused = false;
    fr_homeModern = this;
}

Tfr_homeModern::~Tfr_homeModern() {
    // A page created later may have registered itself already; its pointer must survive the end of
    // this one.
    if (fr_homeModern == this) fr_homeModern = nullptr;
}

void Tfr_homeModern::HomeCreate() {
    HomeFocused = false;
    RowSelections.clear();
    // Without a database no row is built and RowSelections stays empty, which Remembered reads as
    // tile 0.
    if (!myCon().Connected()) return;
    RowSelections = {0, 0};
    CreateHomeMedia();
    PlaceRows();
    CurrentRow = RowCount(0) == 0 && RowCount(1) > 0 ? 1 : 0;
}

void Tfr_homeModern::CreateHomeMedia() {
    int left = FirstLeft;
    int top = 0;
    if (!CollectionTiles || CollectionTiles->empty()) {
        top = FirstTop;
        BuildCollectionsRow(left, top);
    }
    if (!ContinueTiles || ContinueTiles->empty()) {
        ContinueTiles = std::make_shared<TNewSerieList>();
        // top is still 0 when the collections row was kept from before, so it needs a start here.
        // With collection tiles present, kept or new, the series row goes to FirstTop + RowStep;
        // without them it stays at FirstTop.
        if (top == 0) top = FirstTop;
        if (RowCount(0) > 0) top = FirstTop + RowStep;
        BuildContinueRow(left, top);
    }
}

void Tfr_homeModern::BuildCollectionsRow(int& left, int& top) {
    CollectionTiles = std::make_shared<TNewMovieList>();
    if (!MovieHandlerInst) return;
    for (const TMovieCollectionPtr& collection : MovieHandlerInst->MovieCollections) {
        // A collection none of whose movies is in the library has nothing to open.
        if (!collection || !collection->NextMovie) continue;
        const TNewMoviePtr tile = CreateMovieTile(this, collection->NextMovie, collection->Name, left, top);
        tile->CollectionId = collection->Id;
        tile->CollectionIndex = collection->NextMovieIndex;
        AddCollectionCaption(*tile, collection->Name);
        CollectionTiles->push_back(tile);
        left += TileStep;
    }
    // left and top go back unchanged for an empty row, so the next row takes this place and no
    // title stands alone.
    if (CollectionTiles->empty()) return;
    delete CollectionsTitle.data();
    CollectionsTitle = CreateRowTitle(this, "Movie Collections", top - TitleAbove);
    top += RowStep;
    left = FirstLeft;
}

// The collection's name in a badge at the foot of the tile, wrapped and
// pushed up when it is wider than the tile.
void Tfr_homeModern::AddCollectionCaption(TNewMovie& tile, const QString& name) {
    auto* box = new TJvShape(this);
    auto* label = new QLabel(name, this);
    // The place 0, 0 is temporary: the call is needed here for the font and the measured size,
    // from which the real place is worked out.
    SetDateLabelSettings(label, box, 0, 0);
    label->setAlignment(Qt::AlignCenter);
    const QFontMetrics metrics(label->font());
    const int bannerBottom = tile.Banner->y() + TileHeight;
    const int lineHeight = label->height();
    const bool wraps = metrics.horizontalAdvance(name) > CaptionMaxWidth;
    label->resize(std::min(label->width(), CaptionMaxWidth), lineHeight);
    int labelTop = bannerBottom - lineHeight - 9 + 3;
    if (wraps) {
        label->setWordWrap(true);
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, CaptionMaxWidth, 10000),
                                                   Qt::TextWordWrap | Qt::AlignCenter, name);
        label->resize(CaptionMaxWidth, std::max(lineHeight, wrapped.height()));
        labelTop = std::min(labelTop, bannerBottom - 3 - label->height());
    }
    const int labelLeft = tile.Banner->x() + (TileWidth - label->width()) / 2;
    label->move(labelLeft, labelTop);
    box->setGeometry(labelLeft - 3, labelTop - 3, label->width() + 6, label->height() + 6);
    box->show();
    label->show();
    label->raise();
    tile.BottomBack = box;
    tile.BottomLabel = label;
    // The name on a tile without a picture keeps above the caption.
    if (tile.Lbl && tile.Lbl->geometry().bottom() >= box->y()) {
        // The label is cut off where the caption box starts, then fitted again because its text
        // was sized for the taller label.
        tile.Lbl->resize(tile.Lbl->width(), std::max(0, box->y() - tile.Lbl->y()));
        FitLabelText(tile.Lbl);
    }
}

// Rows kept from before may have been scrolled: with the selections back at
// their first tiles, the rows go back to their places too.
void Tfr_homeModern::PlaceRows() {
    int top = FirstTop;
    if (RowCount(0) > 0) {
        PlaceRow(CollectionTiles, CollectionsTitle, top);
        top += RowStep;
    }
    if (RowCount(1) > 0) PlaceRow(ContinueTiles, ContinueTitle, top);
}

// ContinueTiles must exist before the call; CreateHomeMedia and ShowFrame both see to that. left
// and top are copies, since no row follows this one.
void Tfr_homeModern::BuildContinueRow(int left, int top) {
    if (!SerieHandlerInst) return;
    for (const TSeriePtr& serie : SerieHandlerInst->ContinueWatching) {
        if (!serie) continue;
        ContinueTiles->push_back(CreateSerieTile(this, serie, true, TTileBorder::Continue, true, left, top));
        left += TileStep;
    }
    if (ContinueTiles->empty()) return;
    delete ContinueTitle.data();
    ContinueTitle = CreateRowTitle(this, "Continue watching", top - TitleAbove);
}

void Tfr_homeModern::HomeDestroy() {
    FreeRow(CollectionTiles, CollectionsTitle.data());
    CollectionTiles = std::make_shared<TNewMovieList>();
    DestroySeries();
}

void Tfr_homeModern::DestroySeries() {
    FreeRow(ContinueTiles, ContinueTitle.data());
    // An empty list instead of null lets HasFilledList still count the collections, and ShowFrame
    // fills the row again when there are series to continue.
    ContinueTiles = std::make_shared<TNewSerieList>();
}

void Tfr_homeModern::ShowFrame() {
    const bool continueEmpty = !ContinueTiles || ContinueTiles->empty();
    if (myCon().Connected() && continueEmpty && SerieHandlerInst && !SerieHandlerInst->ContinueWatching.empty()) {
        if (!ContinueTiles) ContinueTiles = std::make_shared<TNewSerieList>();
        BuildContinueRow(FirstLeft, RowCount(0) > 0 ? FirstTop + RowStep : FirstTop);
    }
    // Coming back from the series screens may already have moved an empty
    // "Continue watching" up to row 0: a page with no tile at all gives the
    // keys back to the menu whichever row is current.
    if (HomeFocused && RowCount(0) == 0 && RowCount(1) == 0) {
        BackToMenu();
    } else if (HomeFocused && CurrentRow == 1) {
        if (RowCount(1) == 0) {
            CurrentRow = 0;
            SelectBanner(0);
        } else {
            // The tiles may just have been rebuilt with hidden borders, so the remembered one is
            // lit again.
            ShowBorder(1, Remembered(1), true);
        }
    }
    show();
}

void Tfr_homeModern::HideFrame() { hide(); }

bool Tfr_homeModern::HasFilledList() const {
    return CollectionTiles && ContinueTiles && (!CollectionTiles->empty() || !ContinueTiles->empty());
}

int Tfr_homeModern::RowCount(int row) const {
    return row == 0 ? TileCount(CollectionTiles) : TileCount(ContinueTiles);
}

int Tfr_homeModern::Remembered(int row) const { return RowSelections.value(row, 0); }

void Tfr_homeModern::Remember(int row, int index) {
    while (RowSelections.size() <= row) RowSelections << 0;
    RowSelections[row] = index;
}

void Tfr_homeModern::ShowBorder(int row, int index, bool show) const {
    if (row == 0) {
        ShowTileBorder(CollectionTiles, index, show);
    } else {
        ShowTileBorder(ContinueTiles, index, show);
    }
}

void Tfr_homeModern::SelectBanner(int Index) {
    if (Index == -1) Index = Remembered(CurrentRow);
    if (CurrentRow == 1 && RowCount(1) == 0) {
        CurrentRow = 0;
        Index = 0;
    }
    // An index past either end changes nothing, which is how the Right key stops at the last tile.
    if (Index < 0 || Index >= RowCount(CurrentRow)) return;
    // The old border has to go before Remember overwrites the index that tells where it is.
    ShowBorder(CurrentRow, Remembered(CurrentRow), false);
    if (CurrentRow == 0) {
        BringTileIntoView(CollectionTiles, Index);
    } else {
        BringTileIntoView(ContinueTiles, Index);
    }
    ShowBorder(CurrentRow, Index, true);
    Remember(CurrentRow, Index);
}

TNewMoviePtr Tfr_homeModern::GetSelectedMovie() const {
    const int index = Remembered(0);
    if (index < 0 || index >= RowCount(0)) return nullptr;
    return (*CollectionTiles)[size_t(index)];
}

void Tfr_homeModern::CreateMovieDateLabel(const TNewMoviePtr& NewMovie) { AddMovieDateLabel(NewMovie); }

int Tfr_homeModern::SelectedBannerLeft() const {
    const int index = Remembered(CurrentRow);
    if (index < 0 || index >= RowCount(CurrentRow)) return -1;
    const TJvImage* banner =
        CurrentRow == 0 ? (*CollectionTiles)[size_t(index)]->Banner : (*ContinueTiles)[size_t(index)]->Banner;
    return banner ? banner->x() : -1;
}

void Tfr_homeModern::ScrollCurrentRow(int dx) {
    if (CurrentRow == 0) {
        MoveTiles(CollectionTiles, dx, 0);
    } else {
        MoveTiles(ContinueTiles, dx, 0);
    }
}

void Tfr_homeModern::BackToMenu() {
    HomeFocused = false;
    if (fr_layoutModern) fr_layoutModern->HighlightSelected();
}

void Tfr_homeModern::HomeKeyDown(TKey& Key, TShiftState Shift) {
    const int sel = Remembered(CurrentRow);
    switch (Key) {
    case VK_LEFT:
        // When the selected tile stands in the first column, the whole row moves one step right
        // before the selection goes to its left neighbour.
        if (SelectedBannerLeft() == FirstLeft && sel - 1 >= 0) ScrollCurrentRow(TileStep);
        if (sel == 0) {
            ShowBorder(CurrentRow, sel, false);
            BackToMenu();
        } else {
            SelectBanner(sel - 1);
        }
        break;
    case VK_RIGHT:
        if (RowCount(0) == 0 && RowCount(1) == 0) break;
        // With index 4 of 8 tiles selected in the last shown column, the row first moves one step
        // left, so tile 5 comes to stand in that column and is then selected. On the last tile
        // nothing scrolls.
        if (SelectedBannerLeft() == LastShownLeft && sel + 1 < RowCount(CurrentRow)) ScrollCurrentRow(-TileStep);
        SelectBanner(sel + 1);
        break;
    case VK_UP:
        if (CurrentRow == 1 && RowCount(0) > 0) {
            // SelectBanner clears the border only in the current row, so the row being left is
            // cleared before CurrentRow changes. The -1 then brings back the tile the other row
            // had, such as 3 after going down from 3 and up again.
            ShowBorder(CurrentRow, sel, false);
            CurrentRow = 0;
            SelectBanner(-1);
        }
        break;
    case VK_DOWN:
        if (CurrentRow == 0 && RowCount(1) > 0) {
            ShowBorder(CurrentRow, sel, false);
            CurrentRow = 1;
            SelectBanner(-1);
        }
        break;
    case VK_RETURN:
        // An empty row still remembers 0, so the index is checked before the tile is read.
        if (sel < 0 || sel >= RowCount(CurrentRow)) break;
        if (CurrentRow == 0) {
            if (MovieHandlerInst)
                MovieHandlerInst->SelectMovieModern((*CollectionTiles)[size_t(sel)], TMovieSourceOpen::SourceHome);
        } else if (fr_layoutModern) {
            fr_layoutModern->SelectTVShow((*ContinueTiles)[size_t(sel)]);
        }
        break;
    case 'A':
        // The modifiers must be Ctrl alone; Ctrl+Shift+A does nothing here.
        if (Shift == TShiftState(ssCtrl)) ShowDebugWindow();
        break;
    default:
        break;
    }
}
