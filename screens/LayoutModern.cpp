/*
 * Keeps the Modern layout's menu and the page beside it in step. Init builds MenuItems and, in the
 * same order, the shared list ListEntryTargets. MenuIndex selects an entry in both, and the
 * entry's word or its LatestFiles decides which page shows and what Enter opens. HomeFocused,
 * MoviesFocused, SeriesFocused and OtherListFocused tell LayoutKeyDown who owns the keys; with
 * none set, the menu moves its own selection. Opening a screen hides the menu and frees its
 * labels, so the way back is another Init, which ConnectModernLayout hands to the other screens as
 * a link.
 */
#include "screens/LayoutModern.h"

#include "screens/YoutubeHandler.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/Debug.h"
#include "screens/ScreenHost.h"
#include "options/OptionsMenu.h"
#include "core/Messages.h"
#include "library/Database.h"
#include "library/FolderScan.h"
#include "library/MoviesUpdate.h"
#include "library/SeriesDatabase.h"
#include "options/OptionsOther.h"
#include "platform/AppFolder.h"
#include "screens/FileManager.h"
#include "screens/FolderManager.h"
#include "screens/MovieHandler.h"
#include "screens/MovieLayout.h"
#include "screens/MoviesModern.h"
#include "screens/OthersModern.h"
#include "screens/SerieHandler.h"
#include "screens/SeriesModern.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <algorithm>

// Set by the constructor and cleared by the destructor. The links made in ConnectModernLayout read
// it at call time, so they must allow for null.
Tfr_layoutModern* fr_layoutModern = nullptr;

namespace {
constexpr int MenuWidth = 500;
constexpr int FirstEntryTop = 16;
constexpr int EntryStep = 60;
// A caption gets 500 - 110 - 10 = 380 pixels, the menu's width less its left edge and right
// margin.
constexpr int IconLeft = 26, CaptionLeft = 110, CaptionMargin = 10;
constexpr int IconWidth = 60, IconHeight = 56;
constexpr int EntryPoints = 36;
constexpr char32_t FolderGlyph = 0xF03D;
constexpr int NewestFileCount = 15;

const QString SolidIcons = QStringLiteral("Font Awesome 5 Free Solid");
const QString BrandIcons = QStringLiteral("Font Awesome 5 Brands Regular");

// Holds a flag for a scope.
class TBusyFlag {
public:
    // The destructor sets the flag to false, not back to its earlier value, so two guards on one
    // flag must not nest. Init ensures this by returning while the flag is set.
    explicit TBusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~TBusyFlag() { flag_ = false; }
    TBusyFlag(const TBusyFlag&) = delete;
    TBusyFlag& operator=(const TBusyFlag&) = delete;

private:
    bool& flag_;
};

bool IsLibraryFolder(const QString& path) { return IsSeriesFolder(path) || IsMovieFolder(path); }

// The word of a built-in entry; a folder entry's path is a full path.
bool IsWord(const TModernItemPtr& item, const char* word) { return item && item->Path == QLatin1String(word); }
}  // namespace

// The files are shared pointers, so the play mark written in the last loop lands in the objects
// that the returned list holds.
TKorluFileList NewestFolderFiles(const QString& folder) {
    TKorluFileList files = GetFolderFiles(folder);
    std::sort(files.begin(), files.end(), [](const TKorluFilePtr& a, const TKorluFilePtr& b) {
        // Only the calendar day counts, not the time. Of two files from one day, "Show S01E03"
        // comes before "Show S01E02" even when the latter was written hours later.
        const QDate dayA = a->LastModified.date(), dayB = b->LastModified.date();
        if (dayA != dayB) return dayA > dayB;
        return QString::compare(a->Name, b->Name, Qt::CaseInsensitive) > 0;
    });
    // The cut comes before the database lookups: of 40 files only 15 are looked up. The size test
    // matters because resize would pad a shorter list with null pointers.
    if (files.size() > size_t(NewestFileCount)) files.resize(NewestFileCount);
    if (myCon().Connected()) {
        for (const TKorluFilePtr& file : files) {
            // The record is found by file name alone, so files with equal names in different
            // folders get the same mark. Without a record, LastPlayed stays as the scan left it.
            if (const TPlayed_DtoPtr record = GetPlayedDto(file->Name)) file->LastPlayed = record->LastPlayed;
        }
    }
    return files;
}

// --- The YouTube frame -------------------------------------------------------------------


// --- The menu ----------------------------------------------------------------------------

Tfr_layoutModern::Tfr_layoutModern(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_layoutModern");
    setGeometry(0, 0, MenuWidth, ModernRows::FrameHeight);
    // The frame stays hidden until Init has something to show.
    hide();
    fr_layoutModern = this;
}

Tfr_layoutModern::~Tfr_layoutModern() {
    // The test keeps the pointer intact when a newer instance has already taken it over.
    if (fr_layoutModern == this) fr_layoutModern = nullptr;
}

void Tfr_layoutModern::Init() {
    // Messages run while the menu is built, so a key or link could start Init again in the middle.
    // A second run would clear MenuItems under the first one.
    if (building_) return;
    TBusyFlag busy(building_);
    // The labels of an earlier build go first, and the list of targets is the
    // menu's own again: Enter on an entry reads its target by position.
    LayoutDestroy();
    ListEntryTargets.clear();
    show();
    raise();
    if (ScreenHostInst) ScreenHostInst->pnl_info->show();
    MenuItems.clear();
    NextMenuTop = FirstEntryTop;

    // The fourth argument becomes the entry's Path, which IsWord compares with case; the fifth
    // goes to ListEntryTargets. The two can differ in spelling, as "tvshows" and "TVShows" do, so
    // they cannot be swapped.
    AddEntry(0xF015, SolidIcons, "Home", "home", "Home");
    // The entry depends on the list as it is now, so the handlers must have built their lists
    // before Init runs. A list filled later shows up in the menu only after the next Init.
    if (MovieHandlerInst && !MovieHandlerInst->movieList.empty()) AddEntry(0xF008, SolidIcons, "Movies", "movies", "Movies");
    if (SerieHandlerInst && !SerieHandlerInst->seriesList.empty()) {
        AddEntry(0xF26C, SolidIcons, "TV Shows", "tvshows", "TVShows");
    }
    if (!GetOption("blurayprogram", "").isEmpty()) AddEntry(0xF51F, SolidIcons, "Play Bluray", "bluray", "Bluray");
    if (GetOption("useyoutube", "0") == "1") AddEntry(0xF167, BrandIcons, "Youtube", "youtube", "Youtube");
    if (GetOption("usesteam", "0") == "1") AddEntry(0xF1B6, BrandIcons, "Open Steam", "steam", "Steam");
    if (!GetOption("twitchuser", "").isEmpty()) AddEntry(0xF1E8, BrandIcons, "Open Twitch", "twitch", "Twitch");
    LetMessagesRun();

    // The loop walks a copy, because messages run inside it and a change to MediaFolderList would
    // otherwise invalidate the iteration.
    for (const QString& folder : QStringList(MediaFolderList)) {
        if (IsLibraryFolder(folder)) continue;
        // LoadFolder takes its folder from the shared PlayFolder, so after Init that variable
        // holds the last folder scanned here.
        PlayFolder = folder;
        LoadFolder();
        LetMessagesRun();
    }
    AddEntry(0xF013, SolidIcons, "Settings", "settings", "Settings");

    // While a page has the keys, the menu shows no highlight and its index is left alone.
    if (!HomeFocused && !MoviesFocused && !SeriesFocused) {
        // The menu may have shrunk since the last build: with index 8 and only 7 entries left, the
        // selection moves to 6. Home and Settings are added unconditionally, so the upper bound
        // cannot drop below zero.
        MenuIndex = std::clamp(MenuIndex, 0, int(MenuItems.size()) - 1);
        HighlightSelected();
    }
    ShowSelectedContent();
}

void Tfr_layoutModern::AddEntry(char32_t glyph, const QString& iconFont, const QString& caption, const QString& path,
                                const QString& word) {
    // NextMenuTop holds the top of the last entry, not of the next one. The first entry therefore
    // stays at 16, and the following ones land at 76, 136 and so on.
    if (!MenuItems.empty()) NextMenuTop += EntryStep;
    auto item = std::make_shared<TModernItem>();
    item->Path = path;

    // The frame is the parent and owns the label; the entry keeps just a QPointer, which turns
    // null when the label is deleted.
    auto* icon = new QLabel(QString::fromUcs4(&glyph, 1), this);
    icon->setFont(IconFont(iconFont, PointsToPixels(EntryPoints)));
    icon->setAlignment(Qt::AlignCenter);
    icon->setGeometry(IconLeft, NextMenuTop, IconWidth, IconHeight);
    SetFontColor(icon, FontColor);
    icon->show();
    item->Icon = icon;

    // The caption in the rest of the menu's width; a folder's name may be any length.
    auto* label = new QLabel(this);
    label->setFont(DesignFont("Arial", PointsToPixels(EntryPoints)));
    SetFontColor(label, FontColor);
    label->setGeometry(CaptionLeft, NextMenuTop, MenuWidth - CaptionLeft - CaptionMargin, IconHeight);
    SetFittedText(label, caption, TTextFit::ShrinkThenShorten);
    label->show();
    item->Lbl = label;

    MenuItems.push_back(item);
    // Both lists grow together here, because OpenFolderEntry uses the menu index to read
    // ListEntryTargets. An entry added to one alone would shift the targets of those after it.
    ListEntryTargets.append(word);
}

void Tfr_layoutModern::AddMenuItem(const QString& Path, const QString& Caption) {
    // The path serves as both Path and target, so the two agree for a folder entry.
    AddEntry(FolderGlyph, SolidIcons, Caption, Path, Path);
}

void Tfr_layoutModern::LoadFolder() {
    if (PlayFolder.isEmpty()) return;
    // A copy, since messages run in the loop below and may lead to code that changes PlayFolder.
    const QString folder = PlayFolder;
    // NoDot drops "." but lets ".." through, which is why the loop has to deal with it.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (IsVideoFile(name)) {
            // A folder full of videos adds no entries, yet the window still has to respond while
            // it is walked.
            LetMessagesRun();
            continue;
        }
        const QString path = PathJoin(folder, name);
        if (name == "..") {
            // Only while a folder is browsed, and never when it names a file.
            if (LastEnteredName.isEmpty() || QFileInfo(path).isFile()) continue;
        }
        // Init leaves out media folders that are series or movie folders; this does the same for
        // those that lie one level deeper.
        if (IsLibraryFolder(path)) continue;
        QString caption = name;
        // Just the caption changes: "holiday" shows as "Holiday", while the path keeps the
        // spelling on disk.
        if (!caption.isEmpty()) caption[0] = caption[0].toUpper();
        AddMenuItem(path, caption);
        // AddMenuItem has just appended the entry, so back() is the right one. The pointer is set
        // even when no files are found, because a non-null LatestFiles is what marks a folder
        // entry elsewhere. The list is a snapshot that lasts until the next Init.
        MenuItems.back()->LatestFiles = std::make_shared<TKorluFileList>(NewestFolderFiles(path));
        LetMessagesRun();
    }
}

void Tfr_layoutModern::LayoutDestroy() {
    // MenuItems and MenuIndex stay, so the selection survives until Init builds the labels again.
    // A repeated call does no harm: the pointers are null by then, and deleting null does nothing.
    for (const TModernItemPtr& item : MenuItems) {
        delete item->Lbl.data();
        delete item->Icon.data();
    }
}

QString Tfr_layoutModern::SelectedPath() const {
    if (MenuIndex < 0 || MenuIndex >= int(MenuItems.size())) return QString();
    return MenuItems[size_t(MenuIndex)]->Path;
}

void Tfr_layoutModern::SetEntryColor(int index, TColor color) const {
    // Callers pass MenuIndex unchecked, and before the first Init there are no entries for it to
    // match.
    if (index < 0 || index >= int(MenuItems.size())) return;
    SetFontColor(MenuItems[size_t(index)]->Lbl, color);
    SetFontColor(MenuItems[size_t(index)]->Icon, color);
}

void Tfr_layoutModern::HighlightSelected() { SetEntryColor(MenuIndex, HighlightColor); }

void Tfr_layoutModern::HideContentFrames() const {
    if (fr_homeModern) fr_homeModern->HideFrame();
    if (fr_moviesModern) fr_moviesModern->hide();
    if (fr_seriesModern) fr_seriesModern->HideFrame();
    if (fr_othersModern) fr_othersModern->hide();
    if (fr_youtube) fr_youtube->hide();
}

void Tfr_layoutModern::ShowSelectedContent() const {
    // Hiding comes first so that one page at most is visible; EnterPage finds out which page to
    // enter by looking for the visible one. Entries without a page, such as Settings, leave the
    // area empty.
    HideContentFrames();
    if (MenuIndex < 0 || MenuIndex >= int(MenuItems.size())) return;
    const TModernItemPtr& item = MenuItems[size_t(MenuIndex)];
    if (IsWord(item, "home")) {
        if (fr_homeModern) fr_homeModern->ShowFrame();
    } else if (IsWord(item, "movies")) {
        if (fr_moviesModern) fr_moviesModern->show();
    } else if (IsWord(item, "tvshows")) {
        if (fr_seriesModern) fr_seriesModern->ShowFrame();
    } else if (IsWord(item, "youtube")) {
        if (fr_youtube) fr_youtube->show();
    } else if (item->LatestFiles) {
        if (fr_othersModern) fr_othersModern->ShowFrame(*item->LatestFiles);
    }
}

// --- Keys --------------------------------------------------------------------------------

void Tfr_layoutModern::LayoutKeyDown(TKey& Key, TShiftState Shift) {
    // Tested before building_ and the focus flags, so Alt+F4 also works during a build and while a
    // page has the keys.
    if (Key == VK_F4 && Shift == TShiftState(ssAlt) && ScreenHostInst) ScreenHostInst->Terminate();
    if (building_) return;
    if (HomeFocused) {
        if (fr_homeModern) fr_homeModern->HomeKeyDown(Key, Shift);
        return;
    }
    if (MoviesFocused) {
        if (fr_moviesModern) fr_moviesModern->DoKeyDown(Key, Shift);
        return;
    }
    if (SeriesFocused) {
        if (fr_seriesModern) fr_seriesModern->DoKeyDown(Key, Shift);
        return;
    }
    if (OtherListFocused) return;  // the list takes its keys itself
    // The comparison is exact: Ctrl together with Shift does not count as Ctrl.
    const bool ctrl = Shift == TShiftState(ssCtrl);
    switch (Key) {
    case VK_UP: MoveSelection(-1); break;
    case VK_DOWN: MoveSelection(1); break;
    case VK_RIGHT: EnterPage(); break;
    case VK_RETURN:
        // Enter takes the way through the window; ConnectModernLayout gives the window this
        // class's EnterFolder as a link.
        if (ScreenHostInst) ScreenHostInst->EnterFolder(ctrl);
        break;
    case 'A':
        if (ctrl) ShowDebugWindow();
        break;
    case 'U':
        if (ctrl) RefreshLibrary();
        break;
    default:
        break;
    }
}

void Tfr_layoutModern::MoveSelection(int step) {
    const int count = int(MenuItems.size());
    if (count == 0) return;
    HideContentFrames();
    // The old entry must lose its highlight before MenuIndex changes, or two entries would stay
    // lit.
    SetEntryColor(MenuIndex, FontColor);
    // Wraps at both ends. With 7 entries, up from 0 gives (-1 + 7) % 7 = 6 and down from 6 gives
    // 0. The added count is needed because % keeps the minus sign in C++.
    MenuIndex = ((MenuIndex + step) % count + count) % count;
    HighlightSelected();
    const TModernItemPtr& item = MenuItems[size_t(MenuIndex)];
    if (item->LatestFiles && fr_othersModern) fr_othersModern->ShowFrame(*item->LatestFiles);
    // By the entry's word: a folder named like a built-in entry is still a folder.
    if (IsWord(item, "home")) {
        if (fr_homeModern) {
            // Unlike ShowSelectedContent, a move of the selection calls the page's create method
            // before showing it.
            fr_homeModern->HomeCreate();
            fr_homeModern->ShowFrame();
        }
    } else if (IsWord(item, "movies")) {
        if (fr_moviesModern) {
            fr_moviesModern->CreateFrame();
            fr_moviesModern->show();
        }
    } else if (IsWord(item, "tvshows")) {
        if (fr_seriesModern) {
            fr_seriesModern->CreateFrame();
            fr_seriesModern->ShowFrame();
        }
    } else if (IsWord(item, "youtube")) {
        if (fr_youtube) fr_youtube->show();
    }
}

void Tfr_layoutModern::EnterPage() {
    bool entered = false;
    if (fr_homeModern && !fr_homeModern->isHidden()) {
        // A page without a filled list is refused, and the keys stay with the menu.
        if (!fr_homeModern->HasFilledList()) return;
        fr_homeModern->SelectBanner(-1);
        HomeFocused = entered = true;
    } else if (fr_moviesModern && !fr_moviesModern->isHidden()) {
        if (!fr_moviesModern->HasFilledList()) return;
        fr_moviesModern->SelectBanner(-1);
        MoviesFocused = entered = true;
    } else if (fr_seriesModern && !fr_seriesModern->isHidden()) {
        if (!fr_seriesModern->HasFilledList()) return;
        fr_seriesModern->SelectBanner(-1);
        SeriesFocused = entered = true;
    } else if (fr_othersModern && !fr_othersModern->isHidden() && fr_othersModern->otherlist->count() > 0) {
        OtherListFocused = entered = true;
        fr_othersModern->FocusList();
    }
    // The highlight marks who has the keys, so the menu gives it up here. HighlightSelected brings
    // it back when the keys return. The YouTube frame has no branch above and leaves the menu in
    // charge.
    if (entered) SetEntryColor(MenuIndex, FontColor);
}

// --- Library refresh ------------------------------------------------------------------------

void Tfr_layoutModern::ClearMoviesList() {
    if (MovieHandlerInst && !MovieHandlerInst->movieList.empty()) MovieHandlerInst->ClearMovieList();
}

void Tfr_layoutModern::ClearSeriesList() {
    if (!SerieHandlerInst) return;
    for (const TSeriePtr& serie : SerieHandlerInst->seriesList) {
        for (const TSeasonPtr& season : serie->Seasons) {
            // The picture is replaced before the episode is dropped, so an episode still held
            // elsewhere no longer refers to its old banner.
            for (const TEpisodePtr& episode : season->Episodes) episode->Banner = NewPicture();
            season->Episodes.clear();
        }
    }
    // The handler empties the pictures of the series, its seasons and its own
    // episodes, and the list.
    SerieHandlerInst->ClearSeriesList();
}

void Tfr_layoutModern::RefreshLibrary() {
    // The callback runs later, from inside the refresh, and the frame could be gone by then. The
    // QPointer turns null in that case, where a captured this would dangle.
    const QPointer<Tfr_layoutModern> self(this);
    const bool ran = ::RefreshLibrary(
        [self] {
            if (!self) return;
            // Both lists are emptied before either is built again, and the home lists come last
            // because they follow the rebuilt main lists.
            self->ClearMoviesList();
            self->ClearSeriesList();
            LetMessagesRun();
            if (MovieHandlerInst) MovieHandlerInst->BuildMovieList();
            if (SerieHandlerInst) SerieHandlerInst->BuildSeriesList();
            if (ScreenHostInst) ScreenHostInst->SetCounters();
            if (MovieHandlerInst) MovieHandlerInst->BuildHomeLists();
            if (SerieHandlerInst) SerieHandlerInst->BuildHomeLists();
        },
        true);
    // When the refresh did not run, the callback's lists and the pages are left as they are.
    if (!ran) return;
    // The pages are torn down and created again to match the new lists. The menu's own entries are
    // not rebuilt here.
    if (fr_homeModern) {
        fr_homeModern->HomeDestroy();
        fr_homeModern->HomeCreate();
    }
    if (fr_moviesModern) {
        fr_moviesModern->DestroyFrame();
        fr_moviesModern->CreateFrame();
    }
    if (fr_seriesModern) {
        fr_seriesModern->DestroyFrame();
        fr_seriesModern->CreateFrame();
    }
}

// --- Enter -------------------------------------------------------------------------------

void Tfr_layoutModern::EnterFolder(bool alternate) {
    if (!ScreenHostInst) return;
    // A list lying over the window comes first, then the case of a hidden menu; the selected entry
    // counts only when neither applies.
    if (!ScreenHostInst->fileList->isHidden()) {
        if (FileManagerInst) FileManagerInst->EnterFolder(alternate);
        return;
    }
    if (isHidden()) {
        ScreenHostInst->LoadTvOrMovie(alternate);
        return;
    }
    if (building_ || MenuIndex < 0 || MenuIndex >= int(MenuItems.size())) return;
    // A copy of the shared pointer, so the entry stays alive even if MenuItems is cleared during
    // the calls below.
    const TModernItemPtr item = MenuItems[size_t(MenuIndex)];
    if (IsWord(item, "movies")) {
        if (fr_moviesModern) fr_moviesModern->hide();
        OpenGrid(TNavigationMode::Movies, MovieHandlerInst ? MovieHandlerInst->VisMovies : nullptr);
    } else if (IsWord(item, "tvshows")) {
        if (SerieHandlerInst) {
            SerieHandlerInst->SourceOpen = TSerieSourceOpen::Handler;
            SerieHandlerInst->DisplayMode = TDisplayMode::Series;
        }
        if (fr_seriesModern) {
            fr_seriesModern->HideFrame();
            // The TV shows page is destroyed, not merely hidden as the movies page is;
            // MoveSelection calls CreateFrame when its entry is selected again.
            fr_seriesModern->DestroyFrame();
        }
        OpenGrid(TNavigationMode::Series, SerieHandlerInst ? SerieHandlerInst->VisSeries : nullptr);
    } else if (IsWord(item, "youtube")) {
        // Nothing opens until the YouTube handler gives its channel tiles.
        if (!YoutubeHandlerInst) return;
        if (fr_youtube) fr_youtube->hide();
        OpenGrid(TNavigationMode::Channels, YoutubeHandlerInst->VisChannels);
    } else if (IsWord(item, "settings")) {
        OpenSettings();
    } else if (item->LatestFiles) {
        OpenFolderEntry();
    }
}

// Uses ScreenHostInst without a test, as do OpenSettings and OpenFolderEntry: EnterFolder has
// already returned when it is null.
void Tfr_layoutModern::OpenGrid(TNavigationMode mode, const TNavigationItemListPtr& tiles) {
    hide();
    LayoutDestroy();
    ScreenHostInst->pnl_info->hide();
    // The grid takes its keys through the window.
    ScreenHostInst->setFocus();
    TNavigationHandler* grid = NavigationHandlerInst;
    if (!grid) return;
    grid->NavigationMode = mode;
    // With null tiles no Load happens, and the grid becomes visible with what it held before.
    if (tiles) grid->Load(tiles);
    grid->Visible = true;
}

void Tfr_layoutModern::OpenSettings() {
    hide();
    LayoutDestroy();
    if (fr_homeModern) fr_homeModern->HideFrame();
    ScreenHostInst->fr_options->show();
    ScreenHostInst->fr_options->raise();
    ScreenHostInst->fr_options->setFocus();
    ScreenHostInst->pnl_info->hide();
}

void Tfr_layoutModern::OpenFolderEntry() {
    if (fr_othersModern) fr_othersModern->hide();
    // This holds the full path despite the variable's name. Once it is non-empty, LoadFolder may
    // also list the ".." entry.
    LastEnteredName = MenuItems[size_t(MenuIndex)]->Path;
    SelectionStack.append(MenuIndex);
    EnteredFolder = true;
    BackPending = false;
    // Until now PlayFolder is the last folder Init scanned, so it has to be set before the folder
    // manager loads. LayoutDestroy has no effect on the target, which is a string in a separate
    // list.
    PlayFolder = ListEntryTargets.value(MenuIndex);
    hide();
    LayoutDestroy();
    ScreenHostInst->pnl_info->hide();
    if (FolderManagerInst) {
        FolderManagerInst->LoadFolder();
        FolderManagerInst->SetFocusList();
    }
}

// --- A series from a row ----------------------------------------------------------------

void Tfr_layoutModern::SelectTVShow(const TNewSeriePtr& selSerie) {
    TSerieHandler* handler = SerieHandlerInst;
    if (!handler || !selSerie || !selSerie->Serie) return;
    const TSeriePtr serie = selSerie->Serie;
    handler->LoadSeasons(serie);
    // Without seasons, the episodes are loaded with a null season and then read from the series
    // itself.
    if (serie->Seasons.empty()) handler->LoadEpisodesFromDB(nullptr, serie);

    TSeasonPtr chosen;
    QDateTime lastWatch(QDate(1950, 1, 1), QTime(0, 0));
    for (size_t index = 0; index < serie->Seasons.size(); ++index) {
        const TSeasonPtr& season = serie->Seasons[index];
        // The first season in list order with something unwatched wins, and just its episodes are
        // loaded. With the first two seasons watched and the third not, SeasonSelected becomes 2.
        if (!SeasonHasUnwatched(season->SeasonId, lastWatch)) continue;
        handler->LoadEpisodesFromDB(season, serie);
        serie->SeasonSelected = int(index);
        serie->SeasonIndex = int(index);
        chosen = season;
        break;
    }
    if (!serie->Seasons.empty() && !chosen) {
        // Every season watched: the season selected before opens, with its episodes.
        serie->SeasonSelected = std::clamp(serie->SeasonSelected, 0, int(serie->Seasons.size()) - 1);
        chosen = serie->Seasons[size_t(serie->SeasonSelected)];
        handler->LoadEpisodesFromDB(chosen, serie);
    }
    if (!chosen && serie->Episodes.empty()) return;  // nothing to show: the page keeps the keys
    if (fr_seriesModern) fr_seriesModern->LastOpenedSerie = selSerie;

    int episode = 0;
    if (chosen) {
        chosen->EpisodeSelected = handler->GetWatchNextEpisode(chosen, serie->LastWatchedEpi);
        episode = chosen->EpisodeSelected;
    } else {
        // A series without season folders keeps its episode in SeasonSelected.
        auto own = std::make_shared<TSeason>();
        own->Episodes = serie->Episodes;
        serie->SeasonSelected = handler->GetWatchNextEpisode(own, serie->LastWatchedEpi);
        episode = serie->SeasonSelected;
    }

    if (fr_seriesModern) fr_seriesModern->HideFrame();
    if (fr_homeModern) fr_homeModern->HideFrame();
    if (ScreenHostInst) ScreenHostInst->pnl_info->hide();
    hide();
    LayoutDestroy();

    handler->visible = true;
    // With neither flag set, SourceOpen keeps its earlier value. The flags themselves are not
    // cleared here.
    if (HomeFocused) {
        handler->SourceOpen = TSerieSourceOpen::Home;
    } else if (SeriesFocused) {
        handler->SourceOpen = TSerieSourceOpen::SeriesHome;
    }
    // The calls below are given no series, so the handler's selected series and display mode are
    // set ahead of them.
    handler->serieSelected = serie;
    handler->DisplayMode = TDisplayMode::Episodes;
    handler->LoadEpisodeBanners(0, episode);
    handler->ToggleEpisodes(false);
    handler->SetEpisodeScreen();
}

// --- The frames and their places ---------------------------------------------------------

void CreateModernFrames(TScreenHost* mainWindow) {
    // The results of new are not kept: the main window is the parent and deletes the frames. The
    // menu makes itself known through fr_layoutModern in its constructor.
    new Tfr_layoutModern(mainWindow);
    new Tfr_homeModern(mainWindow);
    new Tfr_moviesModern(mainWindow);
    new Tfr_seriesModern(mainWindow);
    new Tfr_othersModern(mainWindow);
}

void CreateModernLayout() {
    if (fr_homeModern) fr_homeModern->HomeCreate();
    if (fr_moviesModern) fr_moviesModern->CreateFrame();
    if (fr_seriesModern) fr_seriesModern->CreateFrame();
    // Init comes after the pages because it shows the selected one as it stands, without creating
    // it.
    if (fr_layoutModern) fr_layoutModern->Init();
    if (YoutubeHandlerInst) YoutubeHandlerInst->LoadSavedChannels();
}

namespace {
// Unlike isVisible, isHidden ignores the parents, so a frame that has been shown counts even while
// the main window itself is not on screen.
bool Shows(const QWidget* frame) { return frame && !frame->isHidden(); }

void ModernInit() {
    if (fr_layoutModern) fr_layoutModern->Init();
}

void ModernKeyDown(TKey& key, TShiftState shift) {
    // The key is captured by reference, so a change made by the handler reaches the caller.
    if (fr_layoutModern) Guarded("LayoutKeyDown", [&] { fr_layoutModern->LayoutKeyDown(key, shift); });
}
}  // namespace

// The links look up the frames when they are called, not when they are set, so a missing frame
// gives false, null or no action. The handlers are different: each is tested once here, so it must
// exist before this runs or its links stay unset.
void ConnectModernLayout(TScreenHost* mainWindow) {
    mainWindow->LayoutModernScreen.Visible = [] { return Shows(fr_layoutModern); };
    mainWindow->LayoutModernScreen.KeyDown = ModernKeyDown;
    mainWindow->LayoutKeyHandlers.ModernLayoutKeyDown = ModernKeyDown;
    mainWindow->EnterLinks.ModernEnterFolder = [](bool alternate) {
        if (fr_layoutModern) fr_layoutModern->EnterFolder(alternate);
    };
    mainWindow->OptionsLinks.ModernInit = ModernInit;

    TPlaybackScreens& playback = mainWindow->Playback;
    playback.ModernMenuVisible = [] { return Shows(fr_layoutModern); };
    playback.HomeModernVisible = [] { return Shows(fr_homeModern); };
    playback.HomeSelectedMovie = [] { return fr_homeModern ? fr_homeModern->GetSelectedMovie() : nullptr; };
    playback.HomeCreateMovieDateLabel = [](const TNewMoviePtr& tile) {
        if (fr_homeModern) fr_homeModern->CreateMovieDateLabel(tile);
    };
    playback.HomeDestroy = [] {
        if (fr_homeModern) fr_homeModern->HomeDestroy();
    };
    playback.MoviesModernVisible = [] { return Shows(fr_moviesModern); };
    playback.MoviesSelectedMovie = [] { return fr_moviesModern ? fr_moviesModern->GetSelectedMovie() : nullptr; };
    playback.MoviesCreateMovieDateLabel = [](const TNewMoviePtr& tile) {
        if (fr_moviesModern) fr_moviesModern->CreateMovieDateLabel(tile);
    };
    playback.FileWatched = [](const QString& folder, const QString& fileName) {
        if (fr_othersModern) fr_othersModern->WatchedFile(folder, fileName);
    };

    if (NavigationHandlerInst) NavigationHandlerInst->ModernHome = ModernInit;

    MoviePageLinks.HomeHasFilledList = [] { return fr_homeModern && fr_homeModern->HasFilledList(); };
    MoviePageLinks.HomeCreateHomeMedia = [] {
        if (fr_homeModern) fr_homeModern->CreateHomeMedia();
    };
    MoviePageLinks.HomeSelectBanner = [](int index) {
        if (fr_homeModern) fr_homeModern->SelectBanner(index);
    };
    MoviePageLinks.LayoutModernInit = ModernInit;

    if (MovieHandlerInst) {
        TMovieScreenLinks& links = MovieHandlerInst->Screens;
        // Puts the menu away as SelectTVShow does for a series: hidden first, then its labels
        // freed. ModernInit brings it back.
        links.HideModernLayout = [] {
            if (fr_moviesModern) fr_moviesModern->hide();
            if (fr_homeModern) fr_homeModern->HideFrame();
            if (fr_layoutModern) {
                fr_layoutModern->hide();
                fr_layoutModern->LayoutDestroy();
            }
        };
        links.ReloadModernMovieLists = [] {
            if (fr_moviesModern) fr_moviesModern->ReloadMovieLists();
        };
    }

    if (SerieHandlerInst) {
        TSerieModernLink& modern = SerieHandlerInst->Modern;
        modern.HomeHasFilledList = [] { return fr_homeModern && fr_homeModern->HasFilledList(); };
        modern.HomeCreateHomeMedia = [] {
            if (fr_homeModern) fr_homeModern->CreateHomeMedia();
        };
        modern.HomeSelectBanner = [](int index) {
            if (fr_homeModern) fr_homeModern->SelectBanner(index);
        };
        modern.HomeDestroySeries = [] {
            if (fr_homeModern) fr_homeModern->DestroySeries();
        };
        modern.LayoutInit = ModernInit;
        modern.SeriesWatchedEpisode = [](int episodeId) {
            if (fr_seriesModern) fr_seriesModern->WatchedEpisode(episodeId);
        };
        modern.SeriesDestroyFrame = [] {
            if (fr_seriesModern) fr_seriesModern->DestroyFrame();
        };
    }

    // The cast gives null when the page is of another type, and its links then stay unset.
    // fr_options itself is used without a test and must exist by now.
    if (auto* page = qobject_cast<Tfr_optionsOther*>(mainWindow->fr_options->fr_optionsOther)) {
        page->Links.HomeHasFilledList = [] { return fr_homeModern && fr_homeModern->HasFilledList(); };
        // Creates the three pages but not the menu; the options screen has ModernInit as a
        // separate link for that.
        page->Links.CreateModernPages = [] {
            if (fr_homeModern) fr_homeModern->HomeCreate();
            if (fr_moviesModern) fr_moviesModern->CreateFrame();
            if (fr_seriesModern) fr_seriesModern->CreateFrame();
        };
    }
}
