// The main window's player launch and playback tracking: starting the player,
// keeping its window in front, reading its status page for resume positions,
// and the watched marks.
#include "app/Main.h"

#include "core/BundledPlayer.h"
#include "screens/Debug.h"
#include "screens/FileManager.h"
#include "screens/Progress.h"
#include "app/StatusPage.h"
#include "core/Dates.h"
#include "core/Errors.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "core/Services.h"
#include "library/Database.h"
#include "platform/AppFolder.h"
#include "platform/Processes.h"

#include <QListWidget>
#include <QRegularExpression>

namespace {
// A movie counts as watched once less than this is left to play.
constexpr qint64 WatchedBeforeEndMs = 600000;
// Ticks TimerActive waits after a launch (or a key) before it reads the status page.
constexpr int PollDelayTicks = 5;

bool Shows(const std::function<bool()>& visible) { return visible && visible(); }

bool Shows(const QWidget* widget) { return widget && !widget->isHidden(); }

// Last selected item of a list (the highest selected row), -1 when none is.
int LastSelectedRow(const QListWidget* list) {
    for (int row = list->count() - 1; row >= 0; --row) {
        if (list->item(row)->isSelected()) return row;
    }
    return -1;
}
}  // namespace

// --- Launch ----------------------------------------------------------------------

void Tfrm_main::SetProgramName(const QString& PrLocation) {
    const qsizetype slash = std::max(PrLocation.lastIndexOf('/'), PrLocation.lastIndexOf('\\'));
    PlayerExeName = PrLocation.mid(slash + 1);
}

TLaunchResult Tfrm_main::LaunchPlayer(const QString& program, const QString& folder, const QString& fileName,
                                      std::optional<qint64> startPositionMs) {
    SetProgramName(program);
    if (!Timer->isActive()) Timer->start();
    QStringList arguments{PathJoin(folder, fileName), "/fullscreen"};
    if (startPositionMs) arguments << "/start" << QString::number(*startPositionMs);
    return LaunchProgram(program, arguments);
}

bool Tfrm_main::NoteMovieStart(const TLaunchResult& result, int DBId) {
    if (!result.Started) {
        logging("Error opening file, code: " + result.ErrorCode);
        return false;
    }
    PlayingDbId = DBId;
    StatusPollDelay = 0;
    return true;
}

void Tfrm_main::NoteEpisodeStart(int Id) {
    PlayingDbId = Id;
    StatusPollDelay = 0;
}

namespace {
// The resume position of a file with a play record, when resuming is on.
std::optional<qint64> ResumePositionOf(const QString& fileName) {
    if (GetOption("useresume", "0") != "1" || !myCon().Connected()) return std::nullopt;
    const TPlayed_DtoPtr record = GetPlayedDto(fileName);
    if (!record) return std::nullopt;
    return record->PlayPosition;
}
}  // namespace

void Tfrm_main::PlayMediaFile(const QString& option, int focusId) {
    SetProgramName(option);
    QListWidget* list = Playback.fileList;
    if (!list || focusId < 0 || focusId >= list->count()) return;
    PlayFileName = StripPlayedMark(list->item(focusId)->text());
    LaunchPlayer(option, PlayFolder, PlayFileName, ResumePositionOf(PlayFileName));
}

void Tfrm_main::PlayMediaFile(const QString& option, const QString& path, const QString& filename) {
    LaunchPlayer(option, path, filename, ResumePositionOf(filename));
}

// --- Status page -----------------------------------------------------------------

TMPCStatus Tfrm_main::GetMPCStatus(bool* positionRead) {
    TMPCStatus status;
    bool position = false;
    try {
        THttpRequest request;
        request.ConnectTimeoutMs = MPCStatusTimeoutMs;
        request.TimeoutMs = MPCStatusTimeoutMs;
        request.MaxReplyBytes = MaxStatusPageBytes;
        const THttpReply reply = IdHTTP().Get(ServiceSetting("player_status") + "/variables.html", request);
        if (!ReadStatusPage(reply.Body, status, position)) throw EKorlumaxError("not a status page");
    } catch (const std::exception&) {
        logging("Error connecting to MPC-HC!");
    }
    if (positionRead) *positionRead = position;
    return status;
}

// --- TimerActive -----------------------------------------------------------------

void Tfrm_main::TimerActiveTimer() {
    if (!GetOption("codeedit", "").isEmpty()) return;
    PlayerWindow = FindMpcWindow();
    const bool player = PlayerWindow != NoWindow;
    if (!player) PlayerWindow = FindBrowserWindow();
    if (PlayerWindow == NoWindow) {
        BringOwnWindowForward();
        return;
    }
    if (GetForegroundWindow() != PlayerWindow) SetForegroundWindow(PlayerWindow);
    if (!player) return;

    if (GetOption("useresume", "0") != "1") return;
    if (StatusPollDelay <= PollDelayTicks) {
        ++StatusPollDelay;
        return;
    }
    bool positionRead = false;
    const TMPCStatus status = GetMPCStatus(&positionRead);
    if (status.FileName.isEmpty() || status.DurationMS == 0 || !positionRead) return;
    StorePlayerPosition(status);
}

// No player or browser: our own window (or the one of ours that shows on top
// of it) comes forward. The main window stays on top meanwhile, so the window
// manager lets a window of ours take the front from another program.
void Tfrm_main::BringOwnWindowForward() {
    QString title = "frm_main";
    if (Shows(Playback.MovieInfoVisible)) title = "MovieInfo";
    if (Shows(frm_debug)) title = "Korlumax Debug Window";
    if (Shows(prog)) title = "Updating!";
    FrontWindow = FindWindowByTitle(title);
    if (FrontWindow == NoWindow || GetForegroundWindow() == FrontWindow) return;
    const TWindowHandle main = FindWindowByTitle("frm_main");
    SetWindowStayOnTop(main, true);
    SetForegroundWindow(FrontWindow);
    SetWindowStayOnTop(main, false);
}

void Tfrm_main::StorePlayerPosition(const TMPCStatus& status) {
    if (Shows(Playback.MoviePageVisible)) {
        const TMoviePtr movie = Playback.GetMovie ? Playback.GetMovie() : nullptr;
        if (!movie) return;
        if (Playback.SetPlayTime) Playback.SetPlayTime(status.PositionMS, status.DurationMS);
        StoreMoviePosition(movie, status);
    } else if (Shows(Playback.SeriesScreenVisible)) {
        // An episode's position is not kept.
    } else {
        StoreFilePosition(status);
    }
}

void Tfrm_main::StoreFilePosition(const TMPCStatus& status) {
    PlayingDbId = 0;
    if (!myCon().Connected()) return;
    if (const TPlayed_DtoPtr record = GetPlayedDto(status.FileName)) {
        record->PlayPosition = status.PositionMS;
        record->PlayLength = status.DurationMS;
        PlayingDbId = record->Id;
    }
    if (PlayingDbId > 0 && status.PositionMS > 0)
        SavePlayPosition(ResumeKindPlayed, PlayingDbId, status.PositionMS, status.DurationMS);
}

namespace {
// After a key the played id is 0: the store changes no row.
void SaveMoviePosition(int id, qint64 position, qint64 length) {
    if (id > 0 && myCon().Connected()) SavePlayPosition(ResumeKindMovie, id, position, length);
}
}  // namespace

void Tfrm_main::StoreMoviePosition(const TMoviePtr& movie, const TMPCStatus& status) {
    if (movie->PlayPosition >= 0) SaveMoviePosition(PlayingDbId, status.PositionMS, status.DurationMS);
    if (movie->PlayPosition == -1) return;
    if (status.PositionMS <= status.DurationMS - WatchedBeforeEndMs) return;
    SaveMoviePosition(PlayingDbId, -1, status.DurationMS);
    movie->PlayPosition = -1;
    if (Playback.SetMovieWatched) Playback.SetMovieWatched(movie);
    if (Playback.HomeDestroy) Playback.HomeDestroy();
    if (Playback.SetNextMovie) Playback.SetNextMovie();
    if (Playback.SetLayoutButtons) Playback.SetLayoutButtons();
    if (Playback.SelectPlayButton) Playback.SelectPlayButton();
}

// --- Timer: the watched mark ------------------------------------------------------

void Tfrm_main::TimerTimer() {
    Timer->stop();
    if (!IsProcessRunning(PlayerExeName)) return;
    if (Shows(Playback.fileList)) {
        MarkFileListItemPlayed();
    } else if (Shows(Playback.SeriesScreenVisible)) {
        if (Playback.SetEpisodeWatched) Playback.SetEpisodeWatched();
    } else if (Shows(Playback.MovieListVisible)) {
        const TMoviePtr movie = Playback.movieSelected ? Playback.movieSelected() : nullptr;
        if (movie && Playback.SetMovieWatched) Playback.SetMovieWatched(movie);
    } else if (Shows(Playback.ModernMenuVisible)) {
        MarkModernSelectionWatched();
    }
}

void Tfrm_main::MarkFileListItemPlayed() {
    // Without a database the mark cannot be kept; the list is left as it is.
    if (!myCon().Connected()) return;
    MarkFilePlayed(PlayFileName);
    QListWidget* list = Playback.fileList;
    if (list->count() == 0) return;
    const int row = std::max(LastSelectedRow(list), 0);
    QListWidgetItem* item = list->item(row);
    const QString name = StripPlayedMark(item->text()).trimmed();
    item->setText(name + " <" + FormatPlayDate(Today()) + ">");
    list->setCurrentRow(row);
    item->setSelected(true);
}

void Tfrm_main::MarkModernSelectionWatched() {
    std::function<TNewMoviePtr()> selected;
    std::function<void(const TNewMoviePtr&)> addDateLabel;
    if (Shows(Playback.HomeModernVisible)) {
        selected = Playback.HomeSelectedMovie;
        addDateLabel = Playback.HomeCreateMovieDateLabel;
    } else if (Shows(Playback.MoviesModernVisible)) {
        selected = Playback.MoviesSelectedMovie;
        addDateLabel = Playback.MoviesCreateMovieDateLabel;
    } else {
        if (Shows(Playback.OthersModernVisible) && Playback.WatchedFile) Playback.WatchedFile();
        return;
    }
    const TNewMoviePtr tile = selected ? selected() : nullptr;
    if (!tile || !tile->Movie) return;
    if (Playback.SetMovieWatched) Playback.SetMovieWatched(tile->Movie);
    const QString lastPlayed = tile->Movie->lastplayed;
    if (!lastPlayed.isEmpty() && lastPlayed != "*" && lastPlayed != "Never" && addDateLabel) addDateLabel(tile);
}

// --- The embedded server ---------------------------------------------------------

void Tfrm_main::IdHTTPServerCommandGet(const httplib::Request& ARequestInfo, httplib::Response& AResponseInfo) {
    if (ServerCommandGet) ServerCommandGet(ARequestInfo, AResponseInfo);
}
