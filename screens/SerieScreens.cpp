// The screen side of the series handler: the tiles of the banner grid in its
// mode Series, the series keys across grid, seasons and episodes, and the
// seasons view with its two layouts.
#include "screens/SerieHandler.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/ScreenHost.h"
#include "options/OptionsMenu.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "library/AppTypes.h"
#include "library/ImageCache.h"
#include "library/MoviesUpdate.h"
#include "platform/AppFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <algorithm>

namespace {
// Colour of the series and season captions on their placeholders.
constexpr TColor SerieCaptionColor = 65899;
constexpr int SerieTileWidth = 282;
constexpr int SerieTileHeight = 393;
constexpr int SerieLabelFontSize = 46;
constexpr int SeasonLabelFontHeight = 74;
constexpr int DesignScreenHeight = 1080;

// Per layout of the seasons view.
struct TSeasonLayout {
    // Must equal the number of slots that Init makes for the layout, since LoadSeasonBanners
    // subtracts it from the season count to find the start of the last page.
    int Slots;
    int Step;           // one scroll step
    // Derived from the resting banner top of 20 less one Step: 20 - 60 = -40 for wide, 20 - 136 =
    // -116 for tall. SeasonsScrolled compares against this exact value, so it has to change
    // together with Step and with the slot geometry in Init.
    int ScrolledTop;    // slot 0's banner top after one step up
    // The frame top that Init gives the last slot, 10 + pitch * (Slots - 1): 10 + 160 * 6 = 970
    // for wide and 10 + 598 = 608 for tall.
    int RestFrameTop;   // the last slot's frame top at rest
    int Page;
};
// At rest the last slot runs off the 1080 pixel high screen. Wide slot 6 ends at 980 + 140 = 1120
// and tall slot 1 at 618 + 578 = 1196, and one Step up (60 or 136) brings either to 1060, which
// leaves a margin of 20.
constexpr TSeasonLayout WideLayout{7, 60, -40, 970, 7};
constexpr TSeasonLayout TallLayout{2, 136, -116, 608, 2};

// Loading clears the slots it does not fill, so this test also tells a slot that holds a season,
// by its poster or placeholder, from an empty one.
bool HasPicture(const TJvImage* image) { return image && !image->pixmap().isNull() && image->pixmap().width() != 0; }

// The height of a picture held as bytes, without decoding it; 0 when empty.
int PictureHeight(const TPicture& picture) {
    if (picture.IsEmpty()) return 0;
    QByteArray bytes = picture.Bytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only the image header is read for the size. Bytes that no image reader recognises give an
    // invalid size with height -1, so they never match a real banner height.
    return QImageReader(&buffer).size().height();
}

TVisSeriePtr AsVisSerie(const TNavigationItemPtr& item) { return std::dynamic_pointer_cast<TVisSerie>(item); }

// IsWideLayout and LoadTheSeasonBanner both look up the cached file under this name, so both have
// to build it here to find the same picture.
QString SeasonPictureName(const TSerie& serie, const TSeason& season) { return serie.Folder + "-" + season.Name; }
}  // namespace

// --- Start-up ------------------------------------------------------------------------------

void TSerieHandler::Init(TScreenHost* mainWindow) {
    DisplayMode = TDisplayMode::Series;
    SourceOpen = TSerieSourceOpen::Handler;
    // Without a main window only the two modes are reset. VisSeries and the slot lists stay
    // unfilled, and code that walks the tiles, such as LoadSerieBanners, needs them.
    if (!mainWindow) return;
    // The source goes through the global instance on each call instead of capturing this, so it
    // yields null when there is no handler.
    SetSelectedSerieSource([] { return SerieHandlerInst ? SerieHandlerInst->serieSelected : TSeriePtr(); });
    mainWindow->OptionsLinks.SeriesCount = [this] { return static_cast<int>(seriesList.size()); };

    VisSeries = std::make_shared<TNavigationItemList>();
    for (int slot = 0; slot < TNavigationHandler::SlotCount; ++slot) {
        auto tile = std::make_shared<TVisSerie>();
        auto* label = new QLabel(mainWindow);
        // Six tiles to a row. Slot 7, for example, is column 1 of row 1: x = 40 + 312 + 8 = 360
        // and y = 20 + 413 + 10 = 443.
        label->setGeometry(40 + 312 * (slot % 6) + 8, 20 + 413 * (slot / 6) + 10, 260, 388);
        label->setFont(DesignFont("Tahoma", PointsToPixels(36), true));
        SetFontColor(label, SerieCaptionColor);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->hide();
        tile->Name = label;
        VisSeries->push_back(tile);
    }

    // Makes one layout's slots in a single column. Each frame is 20 pixels larger than its banner
    // and starts 10 pixels further up and left, so it shows evenly on all four sides. Frames keep
    // their picture for good; selecting a season only shows or hides them.
    const auto makeSlots = [mainWindow](std::vector<TVisSeasonPtr>& visList, int count, int width, int height, int pitch,
                              const QString& bannerName, const QString& borderName, const char* border) {
        visList.clear();
        for (int n = 0; n < count; ++n) {
            auto slot = std::make_shared<TVisSeason>();
            slot->Banner = mainWindow->CreateImage(height, width, 50, 20 + pitch * n, false,
                                                 bannerName + QString::number(n), mainWindow);
            slot->Banner->hide();
            slot->Border = mainWindow->CreateImage(height + 20, width + 20, 40, 10 + pitch * n, true,
                                                 borderName + QString::number(n), mainWindow);
            slot->Border->SetPicture(ResourceImage(border));
            // Beneath the main window's panels, each frame over its banner.
            slot->Border->lower();
            // The widget lowered last ends up lowest, so the banner has to be lowered after its
            // frame to lie beneath it.
            slot->Banner->lower();
            visList.push_back(slot);
        }
    };
    makeSlots(VisSeasons, TallLayout.Slots, 400, 578, 598, "seasonBanner_", "seasonBorder", "BORDER_2");
    makeSlots(VisWideSeasons, WideLayout.Slots, 758, 140, 160, "seasonWideBanner_", "seasonWideBorder_", "BORDER");

    VisEpisodes.clear();
    for (int n = 0; n < 5; ++n) {
        auto row = std::make_shared<TVisEpisode>();
        row->Banner = mainWindow->CreateImage(225, 400, 50, 20 + 245 * n, false, "episodeBanner_" + QString::number(n),
                                            mainWindow);
        row->Banner->hide();
        row->Banner->lower();
        auto* caption = new QLabel(mainWindow);
        caption->setGeometry(400 + 60, row->Banner->y() + 92, 600, 32);
        caption->setFont(DesignFont("Tahoma", PointsToPixels(32), true));
        SetFontColor(caption, FontColor);
        caption->hide();
        row->Name = caption;
        VisEpisodes.push_back(row);
    }

    if (NavigationHandlerInst) NavigationHandlerInst->SetClient(TNavigationMode::Series, GridClient());
    mainWindow->SerieScreen.Visible = [this] { return visible; };
    mainWindow->SerieScreen.KeyDown = [this](TKey& key, TShiftState shift) { SeriesKeyDown(key, shift); };
    // Sets PlayFolder as the first step of PressedEnter does, but opens no view. With a season the
    // name is appended to PlayFolder, so PlayFolder must hold the series' location at that moment.
    mainWindow->EnterLinks.SerieEnter = [this](bool alternate) {
        const TSeriePtr serie = serieSelected;
        if (!seriesList.empty() && serie && DisplayMode == TDisplayMode::Series) {
            PlayFolder = serie->GetLocation();
        } else if (serie && GetCurrentSeason(*serie) && DisplayMode == TDisplayMode::Seasons) {
            PlayFolder = PathJoin(PlayFolder, GetCurrentSeason(*serie)->Name);
        } else if (serie && GetCurrentEpisode(*serie) && DisplayMode == TDisplayMode::Episodes) {
            PlayEpisode(TScreenHost::PlayerProgram(alternate));
        }
    };
    mainWindow->EnterLinks.SerieEpisodeChosen = [this] {
        return serieSelected && DisplayMode == TDisplayMode::Episodes && GetCurrentEpisode(*serieSelected);
    };
    mainWindow->Playback.EpisodeWatched = [this](const TEpisodePtr& episode) { SetEpisodeWatched(episode); };
}

// --- Grid callbacks ----------------------------------------------------------------------------

bool TSerieHandler::SearchByCaption() const {
    // The grid is filled and tiles are located by the panel's caption, while SearchByQuery, used
    // for the count and the comparisons, goes by SearchQuery. Both demand a filled Results link,
    // which is why CurrentCount and CurrentEntry may call it without a test of their own.
    const QString caption = Search.SearchCaption ? Search.SearchCaption() : QString();
    return Search.Results && (!caption.isEmpty() || SearchMode == TSerieSearchMode::Unplayed);
}

bool TSerieHandler::SearchByQuery() const {
    return Search.Results && (!SearchQuery.isEmpty() || SearchMode != TSerieSearchMode::All);
}

int TSerieHandler::CurrentCount(bool searching) const {
    return searching ? static_cast<int>(Search.Results().size()) : static_cast<int>(seriesList.size());
}

int TSerieHandler::CurrentEntry(bool searching, int position) const {
    // Turns a position in the shown list into an index in seriesList. With search results {4, 9},
    // position 1 gives 9. Results can outlast a change of the series list: if that list holds only
    // 9 series, index 9 is out of range and the answer is -1.
    if (position < 0 || position >= CurrentCount(searching)) return -1;
    const int index = searching ? Search.Results().at(position) : position;
    return index >= 0 && index < static_cast<int>(seriesList.size()) ? index : -1;
}

TNavigationClient TSerieHandler::GridClient() {
    TNavigationClient client;
    client.Select = [this](const TNavigationItemPtr& tile) { SelectSerie(tile); };
    client.LoadBanners = [this](int start) { LoadSerieBanners(start); };
    client.ListIndex = [this](const TNavigationItemPtr& tile) { return GetVisSerieIndex(tile); };
    client.ItemCount = [this] { return GetSerieCount(); };
    client.SelectedSlot = [this] { return GetSelectedSerieVisIndex(); };
    client.IsEqual = [this](const TNavigationItemPtr& tile, TItemPosition pos, int index) {
        return IsSerieEqual(tile, pos, index);
    };
    client.SelectedObject = [this]() -> std::shared_ptr<void> { return serieSelected; };
    client.SearchQuery = [this] { return SearchQuery; };
    client.OpenItem = [this](bool alternate) {
        // Enter on a tile without series leaves the grid as it is.
        if (!serieSelected) {
            if (NavigationHandlerInst) NavigationHandlerInst->Visible = true;
            return;
        }
        Guarded("PressedEnter", [&] { PressedEnter(alternate); });
        // The mode is the outcome of PressedEnter. Opening moves it to Seasons or Episodes; if it
        // is still Series, no view was opened and the keys must go back to the grid.
        if (DisplayMode == TDisplayMode::Series) {
            // The series could not be opened: the grid keeps the keys.
            visible = false;
            if (NavigationHandlerInst) NavigationHandlerInst->Visible = true;
        } else {
            visible = true;
        }
    };
    client.UpdateItem = [this] { PressedCtrlU(); };
    return client;
}

void TSerieHandler::SelectSerie(const TNavigationItemPtr& navItem) {
    const TVisSeriePtr tile = AsVisSerie(navItem);
    // An empty tile clears the selection, and OpenItem relies on that null to leave the grid
    // alone.
    serieSelected = tile ? tile->Serie : nullptr;
}

void TSerieHandler::LoadSerieBanners(int index) {
    const bool searching = SearchByCaption();
    const int count = CurrentCount(searching);
    int slot = 0;
    // Positions and slots advance separately, so a result without a valid series is skipped
    // without leaving a gap. With 20 series and index 12, positions 12 to 19 fill slots 0 to 7,
    // and slots 8 to 17 are emptied below.
    for (int position = std::max(0, index); position < count && slot < TNavigationHandler::SlotCount; ++position) {
        const int serieIndex = CurrentEntry(searching, position);
        if (serieIndex < 0) continue;
        LoadTheSerieBanner(AsVisSerie((*VisSeries)[slot]), serieIndex);
        ++slot;
    }
    for (; slot < static_cast<int>(VisSeries->size()); ++slot) {
        const TVisSeriePtr tile = AsVisSerie((*VisSeries)[slot]);
        if (tile->Banner) tile->Banner->Clear();
        if (tile->Name) {
            tile->Name->clear();
            tile->Name->hide();
        }
        // A tile that kept its old series could still be selected and opened although it shows
        // nothing.
        tile->Serie = nullptr;
    }
}

void TSerieHandler::LoadTheSerieBanner(const TVisSeriePtr& navItem, int SerieIndex) {
    if (!navItem || SerieIndex < 0 || SerieIndex >= static_cast<int>(seriesList.size())) return;
    const TSeriePtr serie = seriesList[static_cast<size_t>(SerieIndex)];
    navItem->Serie = serie;
    navItem->Index = SerieIndex;
    // The caption goes back to its full size first, because SetSerieLabel shrinks from the font
    // the label has now. Without the reset a reused tile would get smaller text with every long
    // name.
    if (navItem->Name) {
        navItem->Name->hide();
        navItem->Name->clear();
        QFont font = navItem->Name->font();
        font.setPixelSize(PointsToPixels(SerieLabelFontSize));
        navItem->Name->setFont(font);
    }
    const QSize size(SerieTileWidth, SerieTileHeight);
    QPixmap picture;
    bool failed = false;
    // The picture comes from memory, else from the cached file, which is then kept in the series
    // for the next load. If neither gives one, the placeholder with the folder name is shown.
    if (!serie->Banner->IsEmpty()) {
        picture = serie->Banner->ToPixmap(size);
    } else {
        const QString file = CachedImagePath(TImageKind::SeriesBanner, serie->Folder);
        if (QFileInfo::exists(file)) {
            auto banner = NewPicture();
            if (banner->LoadFromFile(file)) picture = banner->ToPixmap(size);
            if (!picture.isNull()) {
                serie->Banner = banner;
            } else {
                // A cached file that does not load or decode is deleted, so later loads go
                // straight to the placeholder instead of failing and logging again.
                failed = true;
                logging("Error loading banner for " + serie->Folder);
                serie->Banner = NewPicture();
                QFile::remove(file);
            }
        }
    }
    // Emptying the picture also makes the next load try the cached file, which is looked at only
    // when memory holds nothing.
    if (picture.isNull() && !failed && !serie->Banner->IsEmpty()) {
        // A picture held in memory that does not decode: shown like a missing one.
        serie->Banner = NewPicture();
    }
    if (!picture.isNull()) {
        if (navItem->Banner) navItem->Banner->SetPicture(picture);
        return;
    }
    if (navItem->Banner) navItem->Banner->SetPicture(ResourceImage("DEF_SEASON"));
    SetSerieLabel(navItem, SerieIndex);
}

void TSerieHandler::SetSerieLabel(const TVisSeriePtr& navItem, int SerieIndex) {
    if (!navItem || !navItem->Name || SerieIndex < 0 || SerieIndex >= static_cast<int>(seriesList.size())) return;
    const QString text = seriesList[static_cast<size_t>(SerieIndex)]->Folder;
    navItem->Name->show();
    navItem->Name->raise();
    if (text.size() > 10) {
        int size = FontPoints(navItem->Name->font());
        // Names of up to 10 characters keep their size. Longer ones lose a point for each
        // character beyond 12: starting from 46 points, 20 characters give 46 - 8 = 38, and 50
        // characters would give 8 and are held at 16.
        const int down = text.size() - 12;
        size -= down < 0 ? 4 : down;
        // A very long name would bring the formula to nothing and below.
        size = std::max(size, MinSerieLabelFontSize);
        QFont font = navItem->Name->font();
        font.setPixelSize(PointsToPixels(size));
        navItem->Name->setFont(font);
    }
    // The size follows the name's length; a name that does not fit at it is
    // broken and shortened.
    SetFittedText(navItem->Name, text, TTextFit::Shorten);
}

int TSerieHandler::GetVisSerieIndex(const TNavigationItemPtr& visSerie) const {
    const TVisSeriePtr tile = AsVisSerie(visSerie);
    // An empty tile answers 0, the same as the first position, while a series that is not in the
    // current list answers -1. Callers that must tell an empty tile apart have to look at its
    // Serie.
    if (!tile || !tile->Serie) return 0;
    const bool searching = SearchByCaption();
    int found = -1;
    for (int position = 0; position < CurrentCount(searching); ++position) {
        const int index = CurrentEntry(searching, position);
        // The result is a position in the list as shown, not an index in seriesList, and the
        // comparison goes by folder name. If a folder occurs twice, the later position wins.
        if (index >= 0 && seriesList[static_cast<size_t>(index)]->Folder == tile->Serie->Folder) found = position;
    }
    return found;
}

// Gives the last valid position, not the number of series: 19 for 20 series and -1 for an empty
// list. Code that uses the client's ItemCount has to reckon with that.
int TSerieHandler::GetSerieCount() const { return CurrentCount(SearchByQuery()) - 1; }

int TSerieHandler::GetSelectedSerieVisIndex() const {
    // Slot 0 is the answer both without a selection and when the selected series is on none of the
    // tiles.
    if (!serieSelected) return 0;
    int slot = 0;
    for (int i = 0; i < static_cast<int>(VisSeries->size()); ++i) {
        const TVisSeriePtr tile = AsVisSerie((*VisSeries)[i]);
        if (tile && tile->Serie && tile->Serie->Folder == serieSelected->Folder) slot = i;
    }
    return slot;
}

bool TSerieHandler::IsSerieEqual(const TNavigationItemPtr& navitem, TItemPosition pos, int Index) const {
    const TVisSeriePtr tile = AsVisSerie(navitem);
    if (!tile || !tile->Serie) return false;
    const bool searching = SearchByQuery();
    // Index counts only when pos is neither First nor Last; those two override it with the ends of
    // the current list. In an empty list Last becomes -1, which CurrentEntry rejects, so the
    // result is false.
    int position = Index;
    if (pos == TItemPosition::First) position = 0;
    if (pos == TItemPosition::Last) position = CurrentCount(searching) - 1;
    const int index = CurrentEntry(searching, position);
    if (index < 0) return false;
    const TSeriePtr& reference = seriesList[static_cast<size_t>(index)];
    // Series without a row all have the row id 0: those are the same only
    // when they are the same series.
    return reference == tile->Serie || (reference->DbId != 0 && reference->DbId == tile->Serie->DbId);
}

// --- Keys ---------------------------------------------------------------------------------------

void TSerieHandler::SeriesKeyDown(TKey key, TShiftState shift) {
    // While the search panel shows it takes every key, even if it has no handler for them, so no
    // key reaches the view behind it.
    if (NavigationHandlerInst && NavigationHandlerInst->SearchPanel.IsVisible()) {
        if (NavigationHandlerInst->SearchPanel.SortKeyDown) NavigationHandlerInst->SearchPanel.SortKeyDown(key, shift);
        return;
    }
    // An exact match: Ctrl together with Shift or Alt does not count. For Enter this flag picks
    // the alternate player when an episode is played.
    const bool onlyCtrl = shift == TShiftState(ssCtrl);
    switch (key) {
    case VK_UP: PressedUp(); return;
    case VK_DOWN: PressedDown(); return;
    case VK_PRIOR: PressedPageUp(); return;
    case VK_NEXT: PressedPageDown(); return;
    case VK_END: PressedEnd(); return;
    case VK_HOME: PressedHome(); return;
    case VK_RIGHT: PressedRight(); return;
    case VK_LEFT: PressedLeft(); return;
    case 'U':
        if (onlyCtrl) PressedCtrlU();
        return;
    case VK_RETURN: PressedEnter(onlyCtrl); return;
    default: return;
    }
}

void TSerieHandler::PressedUp() {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    if (DisplayMode == TDisplayMode::Seasons) {
        if (!seriesList.empty() && !serie->Seasons.empty() && serie->SeasonSelected > 0) SelectNewSeason(-1);
    } else if (DisplayMode == TDisplayMode::Episodes) {
        if (!GetEpisodeList().empty() && GetCurrentEpisodeIndex(*serie) > 0) SelectNewEpisode(-1);
    }
}

void TSerieHandler::PressedDown() {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    if (DisplayMode == TDisplayMode::Seasons) {
        if (serie->SeasonSelected < static_cast<int>(serie->Seasons.size()) - 1) SelectNewSeason(1);
    } else if (DisplayMode == TDisplayMode::Episodes) {
        if (GetCurrentEpisodeIndex(*serie) < static_cast<int>(GetEpisodeList().size()) - 1) SelectNewEpisode(1);
    }
}

void TSerieHandler::PressedPageUp() {
    if (!serieSelected) return;
    if (DisplayMode == TDisplayMode::Seasons && !serieSelected->Seasons.empty()) {
        // Jumps beyond either end need no check here, because SelectNewSeason turns them into a
        // move to the first or last season.
        SelectNewSeason(-(IsWideLayout() ? WideLayout.Page : TallLayout.Page));
    } else if (DisplayMode == TDisplayMode::Episodes && !GetEpisodeList().empty()) {
        // An episode page is 4, one less than the five rows of the view.
        SelectNewEpisode(-4);
    }
}

void TSerieHandler::PressedPageDown() {
    if (!serieSelected) return;
    if (DisplayMode == TDisplayMode::Seasons && !serieSelected->Seasons.empty()) {
        SelectNewSeason(IsWideLayout() ? WideLayout.Page : TallLayout.Page);
    } else if (DisplayMode == TDisplayMode::Episodes && !GetEpisodeList().empty()) {
        SelectNewEpisode(4);
    }
}

void TSerieHandler::PressedHome() {
    if (!serieSelected) return;
    if (DisplayMode == TDisplayMode::Seasons && !serieSelected->Seasons.empty()) {
        // A step of 0 does not mean "stay": SelectNewSeason reads it as the first season and reads
        // the index of the last season as "go to the end". Other values are relative steps.
        SelectNewSeason(0);
    } else if (DisplayMode == TDisplayMode::Episodes && !GetEpisodeList().empty()) {
        SelectNewEpisode(0);
    }
}

void TSerieHandler::PressedEnd() {
    if (!serieSelected) return;
    if (DisplayMode == TDisplayMode::Seasons && !serieSelected->Seasons.empty()) {
        SelectNewSeason(static_cast<int>(serieSelected->Seasons.size()) - 1);
    } else if (DisplayMode == TDisplayMode::Episodes && !GetEpisodeList().empty()) {
        SelectNewEpisode(static_cast<int>(GetEpisodeList().size()) - 1);
    }
}

void TSerieHandler::PressedRight() {}

void TSerieHandler::PressedEnter(bool alt) {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    // 1. Where the series or season lies, or play the episode.
    if (DisplayMode == TDisplayMode::Series && !seriesList.empty()) {
        PlayFolder = serie->GetLocation();
    } else if (DisplayMode == TDisplayMode::Seasons && GetCurrentSeason(*serie)) {
        // Appends to the series' location that opening the series stored in PlayFolder.
        // PressedLeft sets that location again when it leaves the episodes on the grid path;
        // otherwise the next season would be appended behind the previous one, as in "Show/Season
        // 1/Season 2".
        PlayFolder = PathJoin(PlayFolder, GetCurrentSeason(*serie)->Name);
    } else if (DisplayMode == TDisplayMode::Episodes && GetCurrentEpisode(*serie)) {
        PlayEpisode(TScreenHost::PlayerProgram(alt));
        return;
    }
    // 2.
    EnteredFolder = true;
    BackPending = false;
    // 3. A series folder that holds more than video files opens its seasons.
    if (DisplayMode == TDisplayMode::Series) {
        const QString mediaFolder = TScreenHost::GetMediaFolder(PlayFolder);
        // The folder is empty when the series has no path or its media folder is unknown.
        // SerieHasSeasons then answers false and the season view is skipped.
        const QString folder = serie->Path.isEmpty() || mediaFolder.isEmpty()
                                   ? QString()
                                   : PathJoin(mediaFolder, serie->FolderOnDisk.isEmpty() ? serie->Folder
                                                                                        : serie->FolderOnDisk);
        if (SerieHasSeasons(folder)) {
            if (NavigationHandlerInst) NavigationHandlerInst->RemoveVisItems();
            DisplayMode = TDisplayMode::Seasons;
            // The order matters. LoadSeasons has to come first, as the slots are filled from the
            // season list and ToggleSeasons does nothing while that list is empty.
            // SetSeasonsScreen comes last because ToggleSeasons hides every frame.
            LoadSeasons(serie);
            LoadSeasonBanners(0, serie->SeasonIndex);
            ToggleSeasons();
            SetSeasonsScreen();
            return;
        }
    }
    // 4.
    if (!serie->Seasons.empty() && DisplayMode != TDisplayMode::Seasons) return;
    // 5. The episode view.
    ToggleSeasons();
    // A series without seasons comes here straight from the grid, so the grid tiles still have to
    // go. With a season they went when the season view opened.
    const TSeasonPtr season = GetCurrentSeason(*serie);
    if (!season && NavigationHandlerInst) NavigationHandlerInst->RemoveVisItems();
    DisplayMode = TDisplayMode::Episodes;
    LoadEpisodes();
    // The starting episode is the season's own EpisodeSelected. For a series without seasons the
    // position is taken from SeasonSelected of the series.
    LoadEpisodeBanners(0, season ? season->EpisodeSelected : serie->SeasonSelected);
    ToggleEpisodes(false);
    SetEpisodeScreen();
}

void TSerieHandler::BackToGrid() {
    // The mode and the visible flag are reset even when there is no navigation handler. Loading
    // VisSeries hands back the tiles that RemoveVisItems took away when the series was opened.
    DisplayMode = TDisplayMode::Series;
    visible = false;
    if (!NavigationHandlerInst) return;
    NavigationHandlerInst->Load(VisSeries);
    NavigationHandlerInst->Visible = true;
}

void TSerieHandler::BackToModernPages() {
    // The home media are built again only if no list is filled, and an unset HomeHasFilledList
    // counts as not filled. The banner selection is reset only when the series was opened from the
    // home page.
    if (!(Modern.HomeHasFilledList && Modern.HomeHasFilledList())) {
        if (Modern.HomeCreateHomeMedia) Modern.HomeCreateHomeMedia();
        if (SourceOpen == TSerieSourceOpen::Home && Modern.HomeSelectBanner) Modern.HomeSelectBanner(-1);
    }
    visible = false;
    if (Modern.LayoutInit) Modern.LayoutInit();
}

void TSerieHandler::PressedLeft() {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    const bool fromGrid = SourceOpen == TSerieSourceOpen::Handler;
    // An empty season or series folder leaves the view as well: the keys
    // would have no way back otherwise.
    if (DisplayMode == TDisplayMode::Episodes) {
        // Left goes back one level. Episodes lead to the seasons if the series has any, and
        // otherwise to where it was opened from: the grid or the Modern pages. Seasons lead
        // directly to that starting point.
        ToggleEpisodes(true);
        if (!fromGrid) {
            if (serie->Seasons.empty()) {
                BackToModernPages();
            } else {
                DisplayMode = TDisplayMode::Seasons;
                // The slots are filled before ToggleSeasons shows them. The grid path below needs
                // no such load, since its slots are still filled from when PressedEnter opened the
                // season view.
                LoadSeasonBanners(0, serie->SeasonIndex);
                ToggleSeasons();
                SetSeasonsScreen();
                visible = true;
            }
        } else {
            PlayFolder = serie->GetLocation();
            if (!serie->Seasons.empty()) {
                DisplayMode = TDisplayMode::Seasons;
                // PressedEnter hid the seasons with the same call, so this one flips them back to
                // shown. SetSeasonsScreen then has to restore the frame, which ToggleSeasons hides
                // in both directions.
                ToggleSeasons();
                SetSeasonsScreen();
            } else {
                BackToGrid();
            }
        }
    } else if (DisplayMode == TDisplayMode::Seasons) {
        ToggleSeasons();
        if (!fromGrid) {
            BackToModernPages();
        } else {
            PlayFolder = serie->GetLocation();
            BackToGrid();
        }
    }
}

void TSerieHandler::PressedCtrlU() {
    const TSeriePtr serie = serieSelected;
    if (DisplayMode == TDisplayMode::Series) {
        if (!NavigationHandlerInst) return;
        const TNavigationItemPtr tile = NavigationHandlerInst->Tile(NavigationHandlerInst->GetVisItemSelected());
        if (!tile || !tile->Banner) return;
        // With a banner at 950, 950 + 153 = 1103 passes the screen height of 1080, so the box
        // opens at 797.
        const int bannerTop = tile->Banner->y();
        // The box goes beside the tile, higher up when it would leave the screen.
        const int top = bannerTop + 153 < DesignScreenHeight ? bannerTop : bannerTop - 153;
        if (ConfirmUpdateBanner) ConfirmUpdateBanner(top, tile->Banner->x());
    } else if (DisplayMode == TDisplayMode::Seasons && serie) {
        const std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
        const int s = GetVisSeasonSelected();
        // With no frame or an empty framed slot there is no season to refresh.
        if (s < 0 || !visList[static_cast<size_t>(s)]->Season) return;
        const TSeasonPtr season = visList[static_cast<size_t>(s)]->Season;
        // The scope object lives until the end of this branch, so it covers the redraw as well as
        // the fetch. If it did not start, nothing has been changed yet.
        TRefreshScope refreshing;
        if (!refreshing.Started()) return;
        // Read before the refresh, because a new picture for the first season can change the
        // layout and with it the slot list that GetVisSeasonList returns.
        const bool wasWide = IsWideLayout();
        // A refresh starts from cleared flags: the season's, and the series'
        // test for wide banners and its TMDB object.
        season->Update = std::make_shared<TUpdate>();
        season->Update->Banner = true;
        season->Update->NewBanner = true;
        serie->Update->CheckedWideBanners = false;
        serie->Update->SerieJSON.reset();
        // Emptying the season's picture afterwards makes IsWideLayout and LoadTheSeasonBanner read
        // the cached file again instead of showing the old picture from memory.
        if (Refresh.UpdateSeasonsFromTmdb) Refresh.UpdateSeasonsFromTmdb(season, serie);
        // The slots show the same seasons again, the refreshed one with its
        // new picture, so the frame stays on the selected season.
        season->Banner = NewPicture();
        // Keys ran during the refresh: a view the user has left meanwhile is
        // not drawn again over the screen that shows now.
        if (!visible || DisplayMode != TDisplayMode::Seasons || serieSelected != serie) return;
        if (IsWideLayout() == wasWide) {
            // SeasonIndex is the season in slot 0, so each season returns to the slot it had and
            // the frame needs no move.
            LoadSeasonBanners(0, serie->SeasonIndex);
            ToggleSeasonLabels();
            return;
        }
        // Old wide banners gave way to posters (or back): the view changes
        // to the other layout's slots, framed on the same season.
        LoadSeasonBanners(0, serie->SeasonSelected);
        // The slots of the new layout are still hidden, so this shows them and hides those of the
        // old one.
        ToggleSeasons();
        SetSeasonsScreen();
        ToggleSeasonLabels();
        // The start may have been pulled back to fill the page. With 8 seasons and season 7
        // selected, the wide layout starts at 8 - 7 = 1, and SeasonIndex must follow what slot 0
        // really holds.
        if (const TVisSeasonPtr& first = GetVisSeasonList().front(); first->Season) serie->SeasonIndex = first->Index;
    }
}

bool TSerieHandler::SerieHasSeasons(const QString& folder) {
    if (folder.isEmpty()) return false;
    const QDir dir(folder);
    if (!dir.exists()) return false;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // One entry that is neither a dot file, Thumbs.db nor a video is enough, so a subfolder or a
    // text file beside the episodes makes this true. An empty folder gives false.
    return std::any_of(names.begin(), names.end(), [](const QString& name) {
        return !name.startsWith('.') && name != "Thumbs.db" && !IsVideoFile(name);
    });
}

// --- Seasons view -------------------------------------------------------------------------------

bool TSerieHandler::IsWideLayout() {
    // The first season alone decides for the whole view, and no seasons or no picture means tall.
    // The call may load that season's picture from the cache, so it is not a pure query.
    const TSeriePtr serie = serieSelected;
    if (!serie || serie->Seasons.empty()) return false;
    const TSeasonPtr& first = serie->Seasons.front();
    if (first->Banner->IsEmpty()) {
        const QString file = CachedImagePath(TImageKind::SeasonPoster, SeasonPictureName(*serie, *first));
        if (QFileInfo::exists(file)) {
            auto picture = NewPicture();
            if (picture->LoadFromFile(file)) first->Banner = picture;
        }
    }
    // The wide slots are 140 pixels high as well. A poster of 400 x 578 gives 578 here and so
    // selects the tall layout.
    return PictureHeight(*first->Banner) == 140;
}

// The answer is worked out on each call. A reference kept across a change of the first season's
// picture can point to the list of the layout that is no longer shown.
std::vector<TVisSeasonPtr>& TSerieHandler::GetVisSeasonList() { return IsWideLayout() ? VisWideSeasons : VisSeasons; }

int TSerieHandler::GetVisSeasonSelected() {
    const std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
    for (size_t i = 0; i < visList.size(); ++i) {
        // The frame itself is the record of the selection. isHidden tells whether the frame was
        // hidden explicitly, whereas isVisible would also be false when a parent is hidden.
        if (!visList[i]->Border->isHidden()) return static_cast<int>(i);
    }
    return -1;
}

int TSerieHandler::GetVisSeasonIndex(int vsIndex) {
    const std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
    if (!serieSelected || vsIndex < 0 || vsIndex >= static_cast<int>(visList.size())) return 0;
    const TSeasonPtr& season = visList[static_cast<size_t>(vsIndex)]->Season;
    // 0 also stands for no frame, an empty slot or a season no longer in the list, so a caller
    // cannot tell these from the first season.
    if (!season) return 0;
    const TSeasonList& seasons = serieSelected->Seasons;
    for (size_t i = 0; i < seasons.size(); ++i) {
        if (seasons[i]->Name == season->Name) return static_cast<int>(i);
    }
    return 0;
}

int TSerieHandler::GetVisSeasonSelectedIndex() {
    const std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
    int last = -1;
    for (size_t i = 0; i < visList.size(); ++i) {
        if (!visList[i]->Border->isHidden()) last = static_cast<int>(i);
    }
    return last < 0 ? 0 : GetVisSeasonIndex(last);
}

int TSerieHandler::GetSelectedSeasonVisIndex() {
    const TSeriePtr serie = serieSelected;
    const std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
    // -1 covers both a selection outside the season list and a selected season that is not loaded
    // into any slot.
    if (!serie || serie->SeasonSelected < 0 || serie->SeasonSelected >= static_cast<int>(serie->Seasons.size())) {
        return -1;
    }
    const QString name = serie->Seasons[static_cast<size_t>(serie->SeasonSelected)]->Name;
    for (size_t i = 0; i < visList.size(); ++i) {
        if (visList[i]->Season && visList[i]->Season->Name == name) return static_cast<int>(i);
    }
    return -1;
}

bool TSerieHandler::LastSeasonVisible() {
    const TSeriePtr serie = serieSelected;
    if (!serie || serie->Seasons.empty()) return false;
    const TSeasonPtr& last = serie->Seasons.back();
    const std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
    // Slot 0 is left out on purpose of the search. LoadSeasonBanners pulls its start back near the
    // end of the list, so the last season lands in slot 0 only if it is the sole one; for a single
    // season the answer is false.
    for (size_t i = 1; i < visList.size(); ++i) {
        if (visList[i]->Season == last) return true;
    }
    return false;
}

void TSerieHandler::PlaceSeasonLabel(const TVisSeasonPtr& slot) const {
    if (!slot->Season || !slot->Season->SeasonLabel) return;
    QLabel* label = slot->Season->SeasonLabel;
    // Centres the caption's height on the banner: in the tall layout slot 0 gives 20 + 289 - 37 =
    // 272. It has to be placed again whenever the slot moves or gets another season.
    const int top = slot->Banner->y() + qRound(slot->Banner->height() / 2.0 - SeasonLabelFontHeight / 2.0);
    label->move(slot->Banner->x(), top);
}

void TSerieHandler::MoveVisSeasonList(int dy) {
    for (const TVisSeasonPtr& slot : GetVisSeasonList()) {
        slot->Banner->move(slot->Banner->x(), slot->Banner->y() + dy);
        slot->Border->move(slot->Border->x(), slot->Border->y() + dy);
        PlaceSeasonLabel(slot);
    }
}

bool TSerieHandler::SeasonsScrolled() {
    const TSeasonLayout& layout = IsWideLayout() ? WideLayout : TallLayout;
    // An exact comparison, which works because the slots are moved only by whole steps or back to
    // the resting top of 20. A move by another distance would make a scrolled list look
    // unscrolled.
    return GetVisSeasonList().front()->Banner->y() == layout.ScrolledTop;
}

void TSerieHandler::ScrollSeasons(bool up) {
    const TSeasonLayout& layout = IsWideLayout() ? WideLayout : TallLayout;
    MoveVisSeasonList(up ? -layout.Step : layout.Step);
}

bool TSerieHandler::LastSlotAtRestAndFilled() {
    const TSeasonLayout& layout = IsWideLayout() ? WideLayout : TallLayout;
    const TVisSeasonPtr& last = GetVisSeasonList().back();
    // The frame top shows whether the list is at rest: after one step up the wide frame is at 910
    // instead of 970. This keeps callers from scrolling up a second time.
    return last->Border->y() == layout.RestFrameTop && HasPicture(last->Banner);
}

void TSerieHandler::MoveSeasonFrame(int from, int to) {
    std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
    const int count = static_cast<int>(visList.size());
    // -1 is allowed for from: when no frame shows, only the new one appears.
    if (from >= 0 && from < count) {
        visList[static_cast<size_t>(from)]->Border->hide();
        visList[static_cast<size_t>(from)]->Selected = false;
    }
    if (to >= 0 && to < count) {
        visList[static_cast<size_t>(to)]->Border->show();
        visList[static_cast<size_t>(to)]->Selected = true;
    }
}

void TSerieHandler::SelectNewSeason(int diff) {
    const TSeriePtr serie = serieSelected;
    if (!serie || serie->Seasons.empty()) return;
    // diff is a relative step except for two values: 0 means the first season and L the last. A
    // real step of L cannot be mistaken, since from any season it reaches or passes the end.
    const bool wide = IsWideLayout();
    const bool tall = !wide;
    const int L = static_cast<int>(serie->Seasons.size()) - 1;
    const int s = GetVisSeasonSelected();
    const int c = GetVisSeasonIndex(s);
    // Stored in SeasonIndex after the slots are reloaded, so that a later LoadSeasonBanners(0,
    // SeasonIndex) can start from the same season.
    const auto slot0Index = [this] { return GetVisSeasonList().front()->Index; };

    // 1., 2.
    if ((diff < 0 && c == 0) || (diff > 0 && c == L)) return;
    // With 10 seasons, L is 9. Page up from season 3 would reach 3 - 7 = -4 and becomes 0, the
    // first season; page down from season 5 would reach 12 and becomes 9, the last.
    if (diff < 0 && c + diff < 0) {
        diff = 0;
    } else if (diff != L && c + diff > L) {
        diff = L;
    }

    if (diff == 0) {  // 3. the first season
        if (SeasonsScrolled()) ScrollSeasons(false);
        if ((wide && c >= 5) || (tall && c >= 1)) {
            LoadSeasonBanners(0, -1);
            serie->SeasonIndex = slot0Index();
        }
        SelectNewVisSeason(0);
    } else if (diff == L) {  // 4. the last season
        // The last season is loaded first, because SelectNewVisSeason can only frame a slot that
        // is filled. The scroll up then brings the last slot, cut off at rest, fully onto the
        // screen.
        if (!LastSeasonVisible()) {
            LoadSeasonBanners(L, -1);
            serie->SeasonIndex = slot0Index();
        }
        SelectNewVisSeason(L);
        if (LastSlotAtRestAndFilled()) ScrollSeasons(true);
    } else if (wide && ((c < 4 && c + diff <= 3) || (c > 4 && c + diff <= 6) || (LastSeasonVisible() && L <= 6))) {
        // 5.
        if (SeasonsScrolled() && c + diff <= 3) ScrollSeasons(false);
        // Here the slots keep their seasons and only the frame moves. From season 2 in slot 2, one
        // step down frames slot 3.
        SelectNewVisSeason(diff);
    } else if (tall && diff < 0 && s >= 1 && c + diff <= 0) {  // 6.
        // A step that would pass the first season has already become 0, so this one lands exactly
        // on it. From season 1 in slot 1, a step of -1 loads from season 0, moves the frame to
        // slot 0 and brings a scrolled list back to rest.
        if (c >= 1) {
            LoadSeasonBanners(diff, -1);
            serie->SeasonIndex = slot0Index();
        }
        SelectNewVisSeason(diff);
        if (SeasonsScrolled()) ScrollSeasons(false);
    } else if (LastSeasonVisible() && diff > 0 && ((wide && s >= 3) || (tall && s == 0))) {  // 7.
        // The end of the list is already loaded, so the frame moves instead of the seasons. With
        // 10 seasons the wide slots hold 3 to 9, and going from season 6 to 7 moves the frame from
        // slot 3 to 4. The list then scrolls up once if it was at rest.
        SelectNewVisSeason(diff);
        if (LastSlotAtRestAndFilled()) ScrollSeasons(true);
    } else {  // 8.
        if (tall && SeasonsScrolled()) {
            ScrollSeasons(false);
            // From the last of five seasons, framed in slot 1 of the scrolled tall list, one step
            // up needs no reload: slot 0 already holds season 3 and just gets the frame.
            SelectNewVisSeason(0);
            if (diff < -1) LoadSeasonBanners(diff, -1);
        } else {
            // The seasons move on beneath a frame that stays where it is. With 20 seasons in the
            // wide layout and season 3 framed in slot 3, one step down loads from season 1, and
            // slot 3 now shows season 4.
            LoadSeasonBanners(diff, -1);
        }
        const TSeasonLayout& layout = wide ? WideLayout : TallLayout;
        // A tall page down that ends on the last season: with five seasons, going from 2 to 4
        // would start at 4 but is pulled back to 3. The frame in slot 0 would be on season 3, so
        // it moves to slot 1, which holds season 4.
        if (c + diff == L && GetVisSeasonList().back()->Border->y() == layout.RestFrameTop && diff == 2) {
            MoveSeasonFrame(0, 1);
            ScrollSeasons(true);
        }
        // Read from the framed slot only after the reload and any frame move, because both change
        // which season is framed.
        serie->SeasonSelected = GetVisSeasonSelectedIndex();
        serie->SeasonIndex = slot0Index();
        ToggleSeasonLabels();
    }
}

void TSerieHandler::SelectNewVisSeason(int diff) {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    // Moves the frame within the seasons already loaded and loads none itself, so callers reload
    // beforehand where needed. diff has the same meaning as in SelectNewSeason, but is counted in
    // slots.
    std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
    const int count = static_cast<int>(visList.size());
    const int L = static_cast<int>(serie->Seasons.size()) - 1;
    const int s = GetVisSeasonSelected();
    if (s == 0 && diff < 0) return;
    if (s + diff > count && !LastSeasonVisible()) return;
    if (diff == 0 || (diff < -1 && s + diff < 1)) {
        MoveSeasonFrame(s, 0);
    } else if (diff == L) {
        // Finds the last filled slot by walking up from the bottom. With three seasons in the wide
        // layout, slots 6 to 3 are empty and the frame goes to slot 2.
        int j = count - 1;
        while (j > 0 && !HasPicture(visList[static_cast<size_t>(j)]->Banner)) --j;
        if (j != s) MoveSeasonFrame(s, j);
    } else {
        const int target = s + diff;
        // The frame must not rest on an empty slot, since GetVisSeasonIndex would take it for
        // season 0.
        if (target < 0 || target >= count || !HasPicture(visList[static_cast<size_t>(target)]->Banner)) return;
        MoveSeasonFrame(s, target);
    }
    ToggleSeasonLabels();
    // Derived from the frame, so it has to follow the move above.
    serie->SeasonSelected = GetVisSeasonSelectedIndex();
}

void TSerieHandler::LoadSeasonBanners(int diff, int index) {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    const bool wide = IsWideLayout();
    const int seasons = static_cast<int>(serie->Seasons.size());
    const int L = seasons - 1;
    int W = 0;
    // An index of 0 or more is the season wanted in slot 0 and makes diff irrelevant. With -1 the
    // start is worked out from diff and the season slot 0 holds now.
    if (index >= 0) {
        W = index;
    } else {
        const int first = GetVisSeasonIndex(0);
        // These are the steps up that the keys use: one season, a tall page and a wide page. Other
        // negative steps start from season 0.
        if (diff == -1 || diff == -2 || diff == -7) {
            W = first + diff;
        } else if (diff >= 1 && diff <= 7) {
            W = first + diff;
        } else if (diff == 0 || seasons <= 2) {
            W = 0;
        } else if (diff == L) {
            W = seasons - (wide ? WideLayout.Slots : TallLayout.Slots);
        } else {
            W = 0;
        }
    }
    // Fills the page at the end of the list: with 10 seasons in the wide layout a start of 9
    // becomes 3, which shows 3 to 9. A start below L is kept, so starting at 5 fills five slots
    // and leaves two empty.
    if (W >= L) W = seasons - (wide ? WideLayout.Slots : TallLayout.Slots);
    // Catches lists shorter than a page, such as 3 - 7 = -4, and steps up past the first season.
    if (W < 0) W = 0;
    LoadSeasonBannersIntoVis(W);
}

void TSerieHandler::LoadSeasonBannersIntoVis(int index) {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
    const int L = static_cast<int>(serie->Seasons.size()) - 1;
    size_t slot = 0;
    for (int season = index; season <= L && slot < visList.size(); ++season, ++slot) {
        LoadTheSeasonBanner(season, static_cast<int>(slot));
    }
    for (; slot < visList.size(); ++slot) {
        const TVisSeasonPtr& empty = visList[slot];
        // HasPicture reads the cleared banner as "no season here", which keeps the frame from
        // moving to this slot.
        empty->Banner->Clear();
        empty->Season = nullptr;
        empty->Selected = false;
    }
}

void TSerieHandler::LoadTheSeasonBanner(int SeasonIndex, int VisIndex) {
    const TSeriePtr serie = serieSelected;
    if (!serie || SeasonIndex < 0 || SeasonIndex >= static_cast<int>(serie->Seasons.size())) return;
    const bool wide = IsWideLayout();
    std::vector<TVisSeasonPtr>& visList = wide ? VisWideSeasons : VisSeasons;
    if (VisIndex < 0 || VisIndex >= static_cast<int>(visList.size())) return;
    const TVisSeasonPtr& slot = visList[static_cast<size_t>(VisIndex)];
    const TSeasonPtr season = serie->Seasons[static_cast<size_t>(SeasonIndex)];
    QPixmap picture;
    if (!season->Banner->IsEmpty()) {
        picture = season->Banner->ToPixmap();
    } else {
        const QString file = CachedImagePath(TImageKind::SeasonPoster, SeasonPictureName(*serie, *season));
        if (QFileInfo::exists(file)) {
            auto banner = NewPicture();
            if (banner->LoadFromFile(file)) {
                season->Banner = banner;
                picture = banner->ToPixmap();
            }
        }
    }
    if (!picture.isNull()) {
        // The name captions the placeholder only: a poster that came since shows bare.
        delete season->SeasonLabel.data();
    } else {
        picture = QPixmap::fromImage(ResourceImage(wide ? "DEF_SEASON_WIDE" : "DEF_SEASON"));
        // The label belongs to the season, not to the slot: it is made once and follows the season
        // to whichever slot shows it. It stays hidden until ToggleSeasons or ToggleSeasonLabels
        // shows it.
        if (!season->SeasonLabel) {
            auto* label = new QLabel(ScreenHostInst);
            SetFontColor(label, SerieCaptionColor);
            QFont font = DesignFont("Tahoma", SeasonLabelFontHeight, true);
            label->setFont(font);
            label->setAlignment(Qt::AlignCenter);
            label->resize(slot->Banner->width(), SeasonLabelFontHeight);
            SetFittedText(label, season->Name, TTextFit::ShrinkThenShorten);
            label->hide();
            season->SeasonLabel = label;
        }
    }
    slot->Banner->SetPicture(picture);
    slot->Season = season;
    slot->Index = SeasonIndex;
    // Needs the new season in the slot, because the label is found through it.
    PlaceSeasonLabel(slot);
}

void TSerieHandler::ToggleSeasons() {
    const TSeriePtr serie = serieSelected;
    if (!serie || serie->Seasons.empty()) return;
    std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
    const int top = visList.front()->Banner->y();
    // Brings a scrolled list back to rest in either layout: -40 moves by 60 and -116 by 136, both
    // to 20. SetSeasonsScreen and SelectNewSeason can then start from the resting position.
    if (top < 0) MoveVisSeasonList(-top + 20);
    // Flips the view: shown when it was hidden, hidden when it showed.
    const bool show = visList.front()->Banner->isHidden();
    // Both lists are walked so that after a change of layout the slots of the other one disappear
    // too. No frame is left afterwards, so a caller that shows the view must follow with
    // SetSeasonsScreen.
    for (std::vector<TVisSeasonPtr>* list : {&VisSeasons, &VisWideSeasons}) {
        const bool current = list == &visList;
        for (const TVisSeasonPtr& slot : *list) {
            slot->Banner->setVisible(current && show);
            slot->Border->hide();
            slot->Selected = false;
            if (current && slot->Season && slot->Season->SeasonLabel) {
                slot->Season->SeasonLabel->setVisible(show);
                if (show) slot->Season->SeasonLabel->raise();
            }
        }
    }
    if (!show) {
        // A season that has left the slots is not reached by the loop above, so its label has to
        // be hidden through the season list.
        for (const TSeasonPtr& season : serie->Seasons) {
            if (season->SeasonLabel) season->SeasonLabel->hide();
        }
    }
}

void TSerieHandler::ToggleSeasonLabels() {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    // Despite the name nothing is flipped: all labels are hidden and those of the seasons in the
    // slots are shown. It is needed after a reload, when labels of seasons that left would stay on
    // the screen. It does not test whether the view shows, so call it only while it does.
    for (const TSeasonPtr& season : serie->Seasons) {
        if (season->SeasonLabel) season->SeasonLabel->hide();
    }
    for (const TVisSeasonPtr& slot : GetVisSeasonList()) {
        if (!slot->Season || !slot->Season->SeasonLabel) continue;
        PlaceSeasonLabel(slot);
        slot->Season->SeasonLabel->show();
        slot->Season->SeasonLabel->raise();
    }
}

void TSerieHandler::SetSeasonsScreen() {
    const TSeriePtr serie = serieSelected;
    if (!serie || serie->Seasons.empty()) return;
    std::vector<TVisSeasonPtr>& visList = GetVisSeasonList();
    // A stored selection can lie beyond a list that has become shorter: 5 with three seasons
    // becomes 2.
    const int selected = std::clamp(serie->SeasonSelected, 0, static_cast<int>(serie->Seasons.size()) - 1);
    const QString name = serie->Seasons[static_cast<size_t>(selected)]->Name;
    for (const TVisSeasonPtr& slot : visList) {
        if (slot->Season && slot->Season->Name == name) {
            // Only adds a frame and removes none, so the frames have to be hidden beforehand, as
            // ToggleSeasons does. If the selected season is in no slot, no frame shows.
            slot->Border->show();
            slot->Selected = true;
        }
    }
    if (!IsWideLayout() && GetSelectedSeasonVisIndex() == 1 && LastSeasonVisible() &&
        visList.back()->Border->y() == TallLayout.RestFrameTop) {
        // With the last season framed in the lower tall slot, the view opens scrolled up, as
        // SelectNewSeason leaves it, so that the poster is not cut off at the bottom.
        ScrollSeasons(true);
    }
}
