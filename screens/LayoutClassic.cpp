/*
 * Runs the classic home screen: a full-frame icon list of fixed entries and media folders, with
 * the newest episode and film tiles on the same frame. Init fills the list, and each row has its
 * target, a tag or a full path, at the same index in ListEntryTargets. Enter goes through
 * EnterFolder, which first finds out which list is on screen and then acts on the row's icon. The
 * newest tiles are kept by the series and movie handlers; this frame parents, shows and destroys
 * them. Going into a folder pushes its row on SelectionStack, from which setFocusList later
 * restores the selection.
 */
#include "screens/LayoutClassic.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/Debug.h"
#include "screens/ScreenHost.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "screens/Progress.h"
#include "core/Dates.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "library/Database.h"
#include "library/MoviesDatabase.h"
#include "library/MoviesUpdate.h"
#include "platform/AppFolder.h"
#include "platform/Launcher.h"
#include "screens/FileManager.h"
#include "screens/FolderManager.h"
#include "screens/MovieHandler.h"
#include "screens/SerieHandler.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>

Tfr_layoutClassic* fr_layoutClassic = nullptr;

namespace {
constexpr int FrameWidth = 1920, FrameHeight = 1024;
// The list takes the lower 1024 - 538 = 486 pixels, which is two full grid rows of 200 and part of
// a third.
constexpr int HomeListTop = 538;
constexpr int HomeListFontPx = 29;
// Newest episodes aired this many days back or later come first.
constexpr int NewestEpisodeDays = 60;
// The first query in LoadNewest has the same number written into its LIMIT, so change both
// together.
constexpr int NewestTiles = 5;

// Column 0 has to stay the episode ID, because LoadNewest reads it by position. The aliases ss, se
// and ses must be joined by each query that uses this text: se is the series reached through the
// season, ses the one the episode names itself.
const char* const NewestEpisodeColumns =
    "SELECT e.ID, e.EPISODENAME, e.LASTPLAYED, ss.NAME, se.NAME, ses.NAME, e.SeasonNr FROM episodes e ";

// Without a screen host no caption counts as taken.
bool HomeCaptionTaken(const QString& caption) { return ScreenHostInst && ScreenHostInst->ListContainsFolder(caption); }

// One line per entry, each file written whole.
bool WriteLines(const QString& path, const QStringList& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const QString& line : lines) file.write((line + '\n').toUtf8());
    // QSaveFile replaces the target only here, and commit also fails when an earlier write failed,
    // so the writes above need no check of their own. On failure a previous file stays as it was.
    return file.commit();
}
}  // namespace

// The frame starts hidden, and Init shows it once the list is filled. The list is a child of the
// frame, so its callbacks, which capture this, go away with it.
Tfr_layoutClassic::Tfr_layoutClassic(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_layoutClassic");
    setGeometry(0, 0, FrameWidth, FrameHeight);
    homeList = new TKorluList(this);
    homeList->setObjectName("homeList");
    homeList->setGeometry(0, HomeListTop, FrameWidth, FrameHeight - HomeListTop);
    homeList->setViewMode(QListView::IconMode);
    homeList->setFlow(QListView::LeftToRight);
    homeList->setWrapping(true);
    homeList->setMovement(QListView::Static);
    homeList->setResizeMode(QListView::Adjust);
    homeList->setIconSize(QSize(128, 128));
    homeList->setGridSize(QSize(300, 200));
    homeList->setWordWrap(true);
    homeList->setFont(DesignFont("Tahoma", HomeListFontPx, true));
    homeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    homeList->TypeAhead = false;
    if (ScreenHostInst) homeList->Images = &ScreenHostInst->img2;
    homeList->OnKeyDown = [this](TKey& key, TShiftState shift) { Guarded("homeListKeyDown", [&] { homeListKeyDown(key, shift); }); };
    homeList->OnKeyUp = [this](TKey& key, TShiftState shift) { Guarded("homeListKeyUp", [&] { homeListKeyUp(key, shift); }); };
    homeList->OnDblClick = [this] { Guarded("homeListDblClick", [this] { homeListDblClick(); }); };
    hide();

    fr_layoutClassic = this;
    // A handler that does not exist yet gets no parent here; LoadNewest moves tiles with another
    // parent onto this frame.
    if (SerieHandlerInst) SerieHandlerInst->NewestParent = this;
    if (MovieHandlerInst) MovieHandlerInst->NewestParent = this;
}

Tfr_layoutClassic::~Tfr_layoutClassic() {
    // A newer frame may already have taken the global pointer, so it is cleared only if it still
    // points here.
    if (fr_layoutClassic == this) fr_layoutClassic = nullptr;
}

// --- The home list ---------------------------------------------------------------------

void Tfr_layoutClassic::Init() {
    // BuildHome and LoadFolder only append, so homeList and ListEntryTargets must be of equal
    // length on entry, or rows and targets no longer match.
    BuildHome();
    if (MediaFolderList.isEmpty()) {
        // Lists whatever PlayFolder already holds; LoadFolder returns at once when that is empty.
        LoadFolder();
    } else {
        for (const QString& folder : MediaFolderList) {
            // LoadFolder and addListItem read the folder from PlayFolder, so it is set before each
            // call and stays on the last media folder afterwards. A media folder that is itself a
            // series or movie folder adds no entries.
            PlayFolder = folder;
            if (!IsSeriesFolder(folder) && !IsMovieFolder(folder)) LoadFolder();
        }
    }
    show();
    // The home screen has its bottom bar, however it was reached.
    if (ScreenHostInst) ScreenHostInst->pnl_info->show();
    setFocusList(QString());
}

// Each AddItem is paired with one append to ListEntryTargets, also for the optional entries, which
// keeps the indexes equal whichever options are set.
void Tfr_layoutClassic::BuildHome() {
    homeList->AddItem("Options", imgOptions);
    ListEntryTargets.append("Options");
    if (!GetOption("blurayprogram", "").isEmpty()) {
        homeList->AddItem("Play Bluray", imgBluray);
        ListEntryTargets.append("Bluray");
    }
    if (GetOption("usesteam", "0") == "1") {
        homeList->AddItem("Launch Steam", imgSteam);
        ListEntryTargets.append("Steam");
    }
    if (!GetOption("twitchuser", "").isEmpty()) {
        homeList->AddItem("Twitch", imgTwitch);
        ListEntryTargets.append("Twitch");
    }
    // The newest tiles come from queries, so an open connection without a database name is not
    // enough.
    if (myCon().Connected() && !myCon().Handle().databaseName().isEmpty()) LoadNewest();
}

// Path is a bare folder name. The full path is stored because rows from several media folders
// stand in one list and PlayFolder changes between them.
void Tfr_layoutClassic::addListItem(const QString& Caption, const QString& Path) {
    homeList->AddItem(Caption, imgFolder);
    ListEntryTargets.append(PathJoin(PlayFolder, Path));
}

// Adds the subfolders of PlayFolder to the home list and, once a folder has been entered, its
// videos to the host's file list, then decides from the file list which of the two gets the focus.
void Tfr_layoutClassic::LoadFolder() {
    if (PlayFolder.isEmpty()) return;
    for (const QString& name : ListSubFolders(PlayFolder)) {
        const QString caption = FolderCaption(PathJoin(PlayFolder, name), name, HomeCaptionTaken);
        // An empty caption leaves the folder out. The caption is for display only; the target is
        // built from the real name.
        if (!caption.isEmpty()) addListItem(caption, name);
    }
    if (!ScreenHostInst) return;
    TKorluList* files = ScreenHostInst->fileList;
    if (!LastEnteredName.isEmpty()) {
        const QStringList names = ListVideoFiles(PlayFolder);
        // The marks are fetched once for all names rather than once per file.
        const QHash<QString, QString> marks = FileListMarks(names);
        for (const QString& name : names) files->AddItem(FileListCaption(name, marks), imgVideo);
    }
    // A single row does not count as a file listing. From two rows on, row 1 decides: if it is a
    // video the file list takes over, otherwise neither list changes.
    if (files->count() < 2) {
        files->hide();
        if (!isHidden()) homeList->setFocus();
    } else if (files->ImageIndex(1) == imgVideo) {
        hide();
        files->show();
        files->raise();
        files->setFocus();
        files->SelectRow(0);
    }
}

// A caption selects its first exact match, or row 0 when there is none. An empty list returns
// early and leaves BackPending and the stack untouched for a later call.
void Tfr_layoutClassic::setFocusList(const QString& Caption) {
    if (homeList->count() == 0) return;
    int row = 0;
    if (!Caption.isEmpty()) {
        const QList<QListWidgetItem*> found = homeList->findItems(Caption, Qt::MatchExactly);
        if (!found.isEmpty()) row = homeList->row(found.first());
    } else if (!SelectionStack.isEmpty() && !EnteredFolder) {
        // The list may have shrunk since the row was saved: saved row 7 in a list of 5 gives
        // min(7, 4) = 4. After EnteredFolder the saved row belongs to the list that was left, so
        // it is not used.
        row = std::min(SelectionStack.last(), homeList->count() - 1);
    }
    homeList->SelectRow(row);
    homeList->setFocus();
    // The saved row is dropped after it has been read, so the next step back finds the row of the
    // level above.
    if (BackPending) {
        if (!SelectionStack.isEmpty()) SelectionStack.removeLast();
        BackPending = false;
    }
}

// --- Enter -------------------------------------------------------------------------------

void Tfr_layoutClassic::EnterFolder(bool alternate) {
    // Visibility decides who gets Enter: the file list first, then, with this frame hidden, the
    // folder list or the host's grid, and last the home list itself.
    if (!ScreenHostInst) return;
    if (!ScreenHostInst->fileList->isHidden()) {
        if (FileManagerInst) FileManagerInst->EnterFolder(alternate);
        return;
    }
    if (isHidden()) {
        TKorluList* folders = ScreenHostInst->folderList;
        if (folders->isHidden()) {
            // With the home, file and folder lists all hidden, the host opens the series or movie.
            ScreenHostInst->LoadTvOrMovie(alternate);
        } else if (folders->currentItem() && folders->currentItem()->text() == "..") {
            if (FolderManagerInst) FolderManagerInst->EnterFolder();
        }
        return;
    }
    const int index = homeList->currentRow();
    if (index < 0) return;
    // The icon decides, not the caption, so a media folder that happens to be called "Options"
    // still opens as a folder.
    switch (homeList->ImageIndex(index)) {
    case imgBluray:
        LaunchProgram(GetOption("blurayprogram", ""), {});
        break;
    case imgSteam:
        OpenWithDesktop("steam://open/bigpicture");
        break;
    case imgTwitch:
        OpenTwitch();
        break;
    case imgOptions:
        OpenOptions();
        break;
    case imgHome:
        ScreenHostInst->ReturnHome();
        break;
    case imgFolder:
        OpenHomeFolder(index);
        break;
    default:
        break;
    }
}

void Tfr_layoutClassic::OpenHomeFolder(int index) {
    LastEnteredName = homeList->item(index)->text();
    // The entry itself, not the first one with its caption: two media
    // folders may each hold a folder of the same name.
    SelectionStack.append(index);
    // Keeps setFocusList from applying or removing the row just pushed while the entered folder's
    // list is being filled.
    EnteredFolder = true;
    BackPending = false;
    // value() gives an empty path for an index without a target instead of failing.
    PlayFolder = ListEntryTargets.value(index);
    if (IsSeriesFolder(PlayFolder)) {
        OpenGrid(true);
    } else if (IsMovieFolder(PlayFolder)) {
        OpenGrid(false);
    } else {
        if (FolderManagerInst) {
            FolderManagerInst->LoadFolder();
            FolderManagerInst->SetFocusList();
        }
        homeList->clear();
    }
}

// Uses ScreenHostInst unchecked; EnterFolder has tested it before coming here through
// OpenHomeFolder.
void Tfr_layoutClassic::OpenGrid(bool series) {
    ScreenHostInst->RemoveNewest();
    hide();
    ScreenHostInst->pnl_info->hide();
    // The hidden list had the focus; the grid takes its keys through the window.
    ScreenHostInst->setFocus();
    TNavigationHandler* grid = NavigationHandlerInst;
    if (!grid) return;
    if (series) {
        grid->NavigationMode = TNavigationMode::Series;
        if (SerieHandlerInst) grid->Load(SerieHandlerInst->VisSeries);
    } else {
        grid->NavigationMode = TNavigationMode::Movies;
        if (MovieHandlerInst) grid->Load(MovieHandlerInst->VisMovies);
    }
    grid->Visible = true;
}

void Tfr_layoutClassic::OpenTwitch() {
    TKorluList* files = ScreenHostInst->fileList;
    // Both lists and the targets are cleared together, so the placeholder row and its "Back"
    // target below both start at index 0.
    homeList->clear();
    files->clear();
    ListEntryTargets.clear();
    ScreenHostInst->RemoveNewest();
    ScreenHostInst->pnl_info->hide();
    // A tag instead of a path: while channels are listed, PlayFolder names no folder on disk.
    PlayFolder = "Twitch";
    hide();
    files->show();
    files->raise();
    files->AddItem("Loading Channels...", imgHome);
    ListEntryTargets.append("Back");
    // Lets the placeholder row be painted before the channels are fetched.
    LetMessagesRun();
    ScreenHostInst->ListTwitchFollows(GetOption("twitchuser", ""));
    files->setFocus();
    files->SelectRow(0);
}

// Hides the home list, the newest tiles and the bottom bar, whereas Ctrl+O in homeListKeyUp puts
// the options on top and leaves them in place.
void Tfr_layoutClassic::OpenOptions() {
    ScreenHostInst->RemoveNewest();
    hide();
    ScreenHostInst->fr_options->show();
    ScreenHostInst->fr_options->raise();
    ScreenHostInst->fr_options->setFocus();
    ScreenHostInst->pnl_info->hide();
}

// --- Newest tiles ------------------------------------------------------------------------

void Tfr_layoutClassic::LoadNewest() {
    // Tiles are kept in the handlers between visits, so the queries run only when a handler has
    // none; kept tiles are just parented and shown again. DestroyNewest must come first to get
    // fresh ones.
    TSerieHandler* series = SerieHandlerInst;
    if (series && series->newestEpisodes.empty()) {
        try {
            // Episodes aired in the last 60 days first; the date is a bound
            // "yyyy-MM-dd" text, as the air dates are stored.
            const QString since = FormatTmdbDate(Today().addDays(-NewestEpisodeDays));
            // The text comparison follows the calendar because year, month and day stand in that
            // order with fixed widths. Among the matches the highest IDs win, not the latest air
            // dates.
            QSqlQuery recent = OpenQuery(QString(NewestEpisodeColumns) +
                                             "LEFT JOIN seasons ss ON e.SeasonId = ss.ID "
                                             "LEFT OUTER JOIN series se ON ss.Series = se.ID "
                                             "LEFT OUTER JOIN series ses ON e.Serie = ses.ID "
                                             "WHERE e.AIRDATE >= :since ORDER BY e.id DESC LIMIT 0,5",
                                         {TQueryParam("since", since)});
            while (recent.next()) series->GetNewestEpData(recent);
            if (series->newestEpisodes.size() < size_t(NewestTiles)) {
                // Fills the remaining places without regard to air date. With 3 tiles present 2
                // are missing, and at most 3 of these 20 rows can repeat them, so the limit leaves
                // enough spare rows.
                QSqlQuery latest = OpenQuery(QString(NewestEpisodeColumns) +
                                             "LEFT JOIN seasons ss ON e.SeasonId = ss.ID "
                                             "LEFT JOIN series se ON ss.Series = se.ID "
                                             "LEFT OUTER JOIN series ses ON e.Serie = ses.ID "
                                             "ORDER BY e.id DESC LIMIT 0,20");
                while (series->newestEpisodes.size() < size_t(NewestTiles) && latest.next()) {
                    // This query has no date condition and so returns the recent episodes again.
                    if (series->NewestContainsId(latest.value(0).toInt())) continue;
                    series->GetNewestEpData(latest);
                }
            }
        } catch (const std::exception&) {
            // Tiles made before the error stay and are shown below, and the films are still
            // loaded.
            logging("Error loading newest TV Shows.");
        }
    }
    if (series) {
        for (const TVisEpisodePtr& tile : series->newestEpisodes) {
            for (QWidget* part : {static_cast<QWidget*>(tile->Banner), static_cast<QWidget*>(tile->Name)}) {
                if (!part) continue;
                // Qt hides a widget when its parent changes, so show() has to come after
                // setParent.
                if (part->parentWidget() != this) part->setParent(this);
                part->show();
            }
        }
    }

    TMovieHandler* movies = MovieHandlerInst;
    if (!movies) return;
    // New film tiles are left to AddMovieNewest; the else branch brings back kept ones.
    if (movies->movieNewestList.empty()) {
        // Adds only what the list lacks: films whose files came since it was built.
        if (!MovieFolderList.isEmpty()) movies->BuildMovieList();
        movies->AddMovieNewest(GetNewestMovieDtos());
    } else {
        for (const TMoviePtr& tile : movies->movieNewestList) {
            for (QWidget* part : {static_cast<QWidget*>(tile->MovieLbl), static_cast<QWidget*>(tile->img)}) {
                if (!part) continue;
                if (part->parentWidget() != this) part->setParent(this);
                part->show();
            }
        }
    }
}

// Deletes the tiles and also empties the series and movie lists behind them, so a caller that goes
// on using those lists has to build them again, as RebuildAfterRefresh does.
void Tfr_layoutClassic::DestroyNewest() {
    if (TSerieHandler* series = SerieHandlerInst) {
        // The tiles are taken out of the handler first because LetMessagesRun below may run other
        // code, which then finds an empty list instead of half-deleted tiles.
        const std::vector<TVisEpisodePtr> tiles = std::exchange(series->newestEpisodes, {});
        for (const TVisEpisodePtr& tile : tiles) {
            delete tile->Banner;
            // Whoever still holds the tile finds null instead of a deleted control.
            tile->Banner = nullptr;
            delete tile->Name;
            tile->Name = nullptr;
            tile->Episode.reset();
            LetMessagesRun();
        }
        for (const TSeriePtr& serie : series->seriesList) {
            for (const TSeasonPtr& season : serie->Seasons) {
                // The episode lets go of its picture even if something else still holds the
                // episode.
                for (const TEpisodePtr& episode : season->Episodes) episode->Banner = NewPicture();
                season->Episodes.clear();
            }
        }
        series->ClearSeriesList();
    }
    if (TMovieHandler* movies = MovieHandlerInst) {
        const TMovieList tiles = std::exchange(movies->movieNewestList, {});
        for (const TMoviePtr& tile : tiles) {
            delete tile->MovieLbl;
            tile->MovieLbl = nullptr;
            delete tile->img;
            tile->img = nullptr;
        }
        movies->ClearMovieList();
    }
    BannerRowTop = 20;
}

// --- Keys --------------------------------------------------------------------------------

void Tfr_layoutClassic::homeListKeyDown(TKey& Key, TShiftState Shift) {
    if (!ScreenHostInst) return;
    // The host does the shared list keys and calls back into this frame's EnterFolder for Enter.
    ScreenHostInst->ListKeyDown(Key, Shift, [this](bool alternate) { EnterFolder(alternate); });
}

void Tfr_layoutClassic::homeListKeyUp(TKey& Key, TShiftState Shift) {
    if (!ScreenHostInst) return;
    // An exact match: Ctrl together with Shift or Alt does nothing here.
    if (Shift == TShiftState(ssCtrl)) {
        switch (Key) {
        case 'A':
            ShowDebugWindow();
            break;
        case 'O':
            ScreenHostInst->fr_options->show();
            ScreenHostInst->fr_options->raise();
            // Keys go to the options now, not to the list beneath them.
            ScreenHostInst->fr_options->setFocus();
            break;
        case 'F':
            WriteStructureFiles();
            break;
        case 'U':
            RefreshLibrary();
            break;
        default:
            break;
        }
    }
    // Every released key is used up, whether or not it matched a shortcut.
    Key = 0;
}

void Tfr_layoutClassic::homeListDblClick() {
    if (ScreenHostInst) ScreenHostInst->EnterFolder(false);
}

// --- Ctrl+F, Ctrl+U ----------------------------------------------------------------------

void Tfr_layoutClassic::WriteStructureFiles() {
    // GetStructure adds to these shared lists, so without clearing them a second Ctrl+F would
    // write the earlier lines again.
    StructureFolders.clear();
    StructureFiles.clear();
    for (const QString& folder : SeriesFolderList) TScreenHost::GetStructure(folder);
    for (const QString& folder : MovieFolderList) TScreenHost::GetStructure(folder);
    if (!WriteLines(PathJoin(AppFolder(), "folder-structure.txt"), StructureFolders)) {
        logging("Error writing folder-structure.txt");
    }
    if (!WriteLines(PathJoin(AppFolder(), "file-structure.txt"), StructureFiles)) {
        logging("Error writing file-structure.txt");
    }
}

void Tfr_layoutClassic::RefreshLibrary() {
    // The refresh may finish after this frame is gone; the QPointer is null by then and the
    // rebuild is skipped.
    const QPointer<Tfr_layoutClassic> self(this);
    ::RefreshLibrary([self] {
        if (self) self->RebuildAfterRefresh();
    });
}

void Tfr_layoutClassic::RebuildAfterRefresh() {
    // Must come before LoadNewest, which would otherwise find the old tiles and show them again
    // without a query.
    DestroyNewest();
    LoadNewest();
    LetMessagesRun();
    // The home rows are built with the lists again: they hold the lists' titles.
    if (MovieHandlerInst) {
        // LoadNewest has built the movie list again when there are movie folders.
        if (MovieHandlerInst->movieList.empty()) MovieHandlerInst->BuildMovieList();
        MovieHandlerInst->BuildHomeLists();
    }
    if (SerieHandlerInst) {
        // Built without a test, unlike the movies, because LoadNewest does not build the series
        // list itself.
        SerieHandlerInst->BuildSeriesList();
        SerieHandlerInst->BuildHomeLists();
    }
    // Comes last, when both libraries have been built again.
    if (ScreenHostInst) ScreenHostInst->SetCounters();
}
