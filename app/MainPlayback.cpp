// The main window's player launch and playback tracking: starting the player,
// keeping its window in front, reading its status page (without waiting for
// the answer) for the tracking, and showing the tracking's marks on the
// screens. The rules themselves are the tracker's (library/PlaybackTracking).
#include "app/Main.h"

#include "app/StatusPage.h"
#include "core/BundledPlayer.h"
#include "core/Dates.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "library/Database.h"
#include "platform/AppFolder.h"
#include "platform/PlayerCommand.h"
#include "platform/PlayerControl.h"
#include "platform/Processes.h"
#include "screens/Confirm.h"
#include "screens/Debug.h"
#include "screens/FileManager.h"
#include "screens/MovieHandler.h"
#include "screens/Progress.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <algorithm>

namespace {
bool Shows(const std::function<bool()>& visible) { return visible && visible(); }

bool Shows(const QWidget* widget) { return widget && !widget->isHidden(); }

bool SameMovie(const TMoviePtr& a, const TMoviePtr& b) {
    return a && b && (a == b || (a->DBId > 0 && a->DBId == b->DBId));
}

// How long a player told to end may take before it is ended by force.
constexpr int PlayerEndWaitMs = 5000;
}  // namespace

// --- Launch ----------------------------------------------------------------------

void Tfrm_main::SetProgramName(const QString& PrLocation) {
    const qsizetype slash = std::max(PrLocation.lastIndexOf('/'), PrLocation.lastIndexOf('\\'));
    PlayerExeName = PrLocation.mid(slash + 1);
}

bool Tfrm_main::PlayTitle(const QString& program, const TPlayedTitle& asked, std::optional<qint64> startPositionMs) {
    TPlayedTitle title = asked;
    title.Program = program;
    // A player whose window is up has started (a launch of its title again
    // is then a new one).
    if (Tracker.Playing() && playerPid_ > 0 && FindMainWindowOfProcess(playerPid_) != NoWindow)
        Tracker.PlayerShown(Tracker.Playback());
    switch (Tracker.StepForLaunch(title, PlayerTakesCommands())) {
        case TLaunchStep::Ignore:
            return true;
        case TLaunchStep::EndPlayerFirst:
            // The newest launch waits for the running player's end.
            pendingLaunch_ = TPendingLaunch{program, title, startPositionMs};
            EndRunningPlayer();
            return true;
        case TLaunchStep::StartAndFollow:
            logging("The player of " + Tracker.Title().FileName + " cannot be told to end: the tracking follows " +
                    title.FileName);
            break;
        case TLaunchStep::Start:
            break;
    }
    return StartPlayer(program, title, startPositionMs);
}

bool Tfrm_main::StartPlayer(const QString& program, const TPlayedTitle& title, std::optional<qint64> startPositionMs) {
    SetProgramName(program);
    QStringList arguments{PathJoin(title.Folder, title.FileName), "/fullscreen"};
    if (startPositionMs) arguments << "/start" << QString::number(*startPositionMs);
    const quint64 playback = Tracker.BeginPlayback(title);
    const TLaunchResult result = LaunchWatched(program, arguments, OnPlayerEnd(playback, title));
    playerProgram_ = program;
    playerPid_ = result.Started ? result.ProcessId : 0;
    if (!result.Started) {
        Tracker.PlayerEnded(playback);
        Timer->stop();
        logging("Error opening file, code: " + result.ErrorCode);
        ShowPlayNotice("Cannot play", title.FileName);
        return false;
    }
    // A fresh countdown for this title: an earlier launch's is over.
    Timer->start(Tracker.CountdownMs);
    return true;
}

// What the end of the player of `playback`, which plays `title`, does.
TProgramEnded Tfrm_main::OnPlayerEnd(quint64 playback, const TPlayedTitle& title) {
    const QPointer<Tfrm_main> self(this);
    return [self, playback, title](const TProgramEnd& end) {
        if (!self) return;
        const bool played = self->Tracker.SeenPlaying(playback);
        self->Tracker.PlayerEnded(playback);
        if (end.Failed) self->TellFailedPlay(title, end.Reason, played);
        self->PlayerEnded(playback);
    };
}

// The bundled player takes the exit command (and, having been started here,
// can be ended); another program may keep running beside the next one.
bool Tfrm_main::PlayerTakesCommands() const {
    return QFileInfo(playerProgram_).fileName() == BundledPlayerName && IsWatchedProgramRunning(playerPid_);
}

// The running player ends before the next title starts: its last position
// is read first and stored under its own title.
void Tfrm_main::EndRunningPlayer() {
    const quint64 playback = Tracker.Playback();
    if (endingPlayback_ == playback) return;  // on its way
    endingPlayback_ = playback;
    logging("Ending the player of " + Tracker.Title().FileName + " to start the next title");
    if (GetOption("useresume", "0") == "1") {
        PollPlayerStatus([this, playback] { SendExitToPlayer(playback); });
    } else {
        SendExitToPlayer(playback);
    }
}

void Tfrm_main::SendExitToPlayer(quint64 playback) {
    if (endingPlayback_ != playback) return;  // it has ended meanwhile
    const qint64 pid = playerPid_;
    const TWindowHandle window = FindMainWindowOfProcess(pid);
    // Still starting (no window yet), or deaf to the command: asked to end.
    if (!TakesPlayerCommands(window) || !SendCommandToPlayer(window, PlayerExitCommand)) EndWatchedProgram(pid, false);
    QTimer::singleShot(PlayerEndWaitMs, this, [this, playback, pid] {
        if (endingPlayback_ == playback) EndWatchedProgram(pid, true);
    });
}

// The player of `playback` has ended: a launch that waited for it starts.
void Tfrm_main::PlayerEnded(quint64 playback) {
    if (playback != endingPlayback_) return;
    endingPlayback_ = 0;
    if (!pendingLaunch_) return;
    const TPendingLaunch launch = *std::exchange(pendingLaunch_, std::nullopt);
    Guarded("PlayTitle", [&] { PlayTitle(launch.Program, launch.Title, launch.StartPositionMs); });
}

// The notice says that the file cannot be played: not said of a file the
// player was seen playing (it ended with an error after that).
void Tfrm_main::TellFailedPlay(const TPlayedTitle& title, const QString& reason, bool seenPlaying) {
    logging("Error playing " + PathJoin(title.Folder, title.FileName) + ": " + reason);
    if (!seenPlaying) ShowPlayNotice("Cannot play", title.FileName);
}

void Tfrm_main::PlayMediaFile(const QString& option, int focusId) {
    SetProgramName(option);
    QListWidget* list = Playback.fileList;
    if (!list || focusId < 0 || focusId >= list->count()) return;
    PlayFileName = StripPlayedMark(list->item(focusId)->text());
    PlayTitle(option, TPlayedTitle::OfFile(PlayFolder, PlayFileName), FileStartPosition(PlayFileName));
}

void Tfrm_main::PlayMediaFile(const QString& option, const QString& path, const QString& filename) {
    PlayTitle(option, TPlayedTitle::OfFile(path, filename), FileStartPosition(filename));
}

// --- A player left playing by an earlier run ----------------------------------------

namespace {
// The main windows of running bundled players: the player's window class,
// owned by a process of korlumax-player.
std::vector<TWindowInfo> BundledPlayerWindows() {
    std::vector<TWindowInfo> found;
    for (const TWindowInfo& window : WindowBackend()->TopLevelWindows()) {
        if (window.ProcessId <= 0 || !window.Visible || window.Owned ||
            window.ClassName.compare(PlayerWindowClass, Qt::CaseInsensitive) != 0)
            continue;
        if (SameExecutableName(QFileInfo(ProcessExecutable(window.ProcessId)).fileName(), BundledPlayerName))
            found.push_back(window);
    }
    return found;
}
}  // namespace

void Tfrm_main::FollowRunningPlayer() {
    if (Tracker.Playing()) return;
    const std::vector<TWindowInfo> windows = BundledPlayerWindows();
    if (windows.empty()) return;
    TMPCStatus status;
    bool positionRead = false;
    const bool answered = ReadPlayerStatus(status, positionRead) && !status.FileName.isEmpty();
    // The player names its window after its file: the one whose status page
    // answers on the port. Without its page it plays no title of ours.
    const auto answering = std::find_if(windows.cbegin(), windows.cend(), [&](const TWindowInfo& window) {
        return answered && window.Title == status.FileName;
    });
    const bool known = answering != windows.cend();
    const TWindowInfo& window = known ? *answering : windows.front();
    const QString program = ProcessExecutable(window.ProcessId);
    TPlayedTitle title = known ? TitleOfPlayingFile(status) : TPlayedTitle::OfFile(QString(), window.Title);
    title.Program = program;
    const quint64 playback = Tracker.FollowPlayback(title);
    if (!WatchRunningProgram(window.ProcessId, BundledPlayerName, OnPlayerEnd(playback, title))) {
        Tracker.PlayerEnded(playback);
        return;
    }
    SetProgramName(program);
    playerProgram_ = program;
    playerPid_ = window.ProcessId;
    logging("Following the player of " + title.FileName + " left playing by an earlier run");
    if (known && GetOption("useresume", "0") == "1") Tracker.StatusRead(playback, status, positionRead);
}

// A film of the movie list is known by its file; any other file is kept by
// its play record, when it has one.
TPlayedTitle Tfrm_main::TitleOfPlayingFile(const TMPCStatus& status) const {
    const QString folder = QDir::cleanPath(status.FileDir);
    if (MovieHandlerInst) {
        for (const TMoviePtr& movie : MovieHandlerInst->movieList) {
            if (movie && movie->HasFilename(status.FileName) &&
                QDir::cleanPath(MovieFileFolder(*movie, status.FileName)) == folder)
                return TPlayedTitle::OfFilm(movie, status.FileDir, status.FileName);
        }
    }
    return TPlayedTitle::OfFile(status.FileDir, status.FileName);
}

// --- Status page -----------------------------------------------------------------

// The poll holds nothing: the answer (or the failure) comes later, and the
// tracker takes it for the playback that was on when it was asked.
void Tfrm_main::PollPlayerStatus(const std::function<void()>& then) {
    ++statusPollsInFlight_;
    const quint64 playback = Tracker.Playback();
    IdHTTP().GetAsync(PlayerStatusUrl(), PlayerStatusRequest(), this,
                      [this, playback, then](const THttpOutcome& outcome) {
                          --statusPollsInFlight_;
                          Guarded("TimerActive", [&] {
                              TMPCStatus status;
                              bool positionRead = false;
                              if (ReadStatusReply(outcome, status, positionRead)) {
                                  Tracker.StatusRead(playback, status, positionRead);
                              } else {
                                  failedPoll_ = playback;
                              }
                          });
                          if (then) Guarded("TimerActive", then);
                      });
}

// A poll that failed because the player was ending is no error: the failure
// is told at the next tick, and only while the player still runs.
void Tfrm_main::ReportPollFailure() {
    const quint64 playback = std::exchange(failedPoll_, 0);
    if (playback == 0 || playback != Tracker.Playback() || !Tracker.Playing()) return;
    if (IsProcessRunning(PlayerExeName)) logging("Error connecting to MPC-HC!");
}

// --- TimerActive -----------------------------------------------------------------

void Tfrm_main::TimerActiveTimer() {
    if (!GetOption("codeedit", "").isEmpty()) return;
    const TWindowSearchSession windowSearches;
    ReportPollFailure();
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
    if (!Tracker.PollDue() || StatusPollPending()) return;
    PollPlayerStatus();
}

// No player or browser: our own window (or the one of ours that shows on top
// of it) comes forward. The main window stays on top meanwhile, so the window
// manager lets a window of ours take the front from another program.
void Tfrm_main::BringOwnWindowForward() {
    QString title = "frm_main";
    if (Shows(Playback.MovieInfoVisible)) title = "MovieInfo";
    if (Shows(frm_debug)) title = "Korlumax Debug Window";
    if (Shows(prog)) title = "Updating!";
    // The confirm box (a question, or a notice such as "Cannot play") is
    // above every window of ours, whichever screen is up.
    if (Shows(frm_confirm)) title = frm_confirm->windowTitle();
    FrontWindow = FindWindowByTitle(title);
    // A box of ours that waits for an answer stays above the window it came
    // from, as an owned window does: raising the main window over it would
    // hide it while it still takes every key.
    if (const QWidget* box = QApplication::activeModalWidget()) FrontWindow = TWindowHandle(box->window()->winId());
    if (FrontWindow == NoWindow || GetForegroundWindow() == FrontWindow) return;
    const TWindowHandle main = FindWindowByTitle("frm_main");
    SetWindowStayOnTop(main, true);
    SetForegroundWindow(FrontWindow);
    SetWindowStayOnTop(main, false);
    // Start-up's steps stay in sight over the main window.
    KeepSplashInFront();
}

// --- The tracking's marks on the screens ------------------------------------------

void Tfrm_main::ConnectPlaybackMarks() {
    TPlaybackMarks& marks = Tracker.Marks;
    marks.FilmWatched = [this](const TMoviePtr& movie) { MarkFilmOnScreens(movie); };
    marks.EpisodeWatched = [this](const TEpisodePtr& episode) {
        if (Playback.EpisodeWatched) Playback.EpisodeWatched(episode);
    };
    marks.FilePlayed = [this](const QString& folder, const QString& fileName) { MarkFileOnLists(folder, fileName); };
    marks.FilmPositionRead = [this](const TMoviePtr& movie) {
        if (PageShows(movie) && Playback.SetPlayTime) Playback.SetPlayTime(movie->PlayPosition, movie->PlayLength);
    };
    marks.FilmPlayedThrough = [this](const TMoviePtr& movie) { FilmPlayedThrough(movie); };
}

bool Tfrm_main::PageShows(const TMoviePtr& movie) const {
    return Shows(Playback.MoviePageVisible) && Playback.GetMovie && SameMovie(Playback.GetMovie(), movie);
}

// Watched to the end: marked, the home rows made anew, and on the page that
// shows it the collection's next movie comes up with Play selected.
void Tfrm_main::FilmPlayedThrough(const TMoviePtr& movie) {
    if (Playback.SetMovieWatched) Playback.SetMovieWatched(movie);
    if (Playback.HomeDestroy) Playback.HomeDestroy();
    if (!PageShows(movie)) return;
    if (Playback.SetNextMovie) Playback.SetNextMovie();
    if (Playback.SetLayoutButtons) Playback.SetLayoutButtons();
    if (Playback.SelectPlayButton) Playback.SelectPlayButton();
}

// The watched countdown's mark of a film: its tile on the Modern page that
// shows it gets the date badge.
void Tfrm_main::MarkFilmOnScreens(const TMoviePtr& movie) {
    if (Playback.SetMovieWatched) Playback.SetMovieWatched(movie);
    if (!Shows(Playback.ModernMenuVisible)) return;
    std::function<TNewMoviePtr()> selected;
    std::function<void(const TNewMoviePtr&)> addDateLabel;
    if (Shows(Playback.HomeModernVisible)) {
        selected = Playback.HomeSelectedMovie;
        addDateLabel = Playback.HomeCreateMovieDateLabel;
    } else if (Shows(Playback.MoviesModernVisible)) {
        selected = Playback.MoviesSelectedMovie;
        addDateLabel = Playback.MoviesCreateMovieDateLabel;
    } else {
        return;
    }
    const TNewMoviePtr tile = selected ? selected() : nullptr;
    if (!tile || !SameMovie(tile->Movie, movie)) return;
    const QString lastPlayed = tile->Movie->lastplayed;
    if (!lastPlayed.isEmpty() && lastPlayed != "*" && lastPlayed != "Never" && addDateLabel) addDateLabel(tile);
}

// A file marked played today: the lists that show it take the mark.
void Tfrm_main::MarkFileOnLists(const QString& folder, const QString& fileName) {
    if (Playback.FileWatched) Playback.FileWatched(folder, fileName);
    QListWidget* list = Playback.fileList;
    if (!Shows(list) || PlayFolder != folder) return;
    const QString caption = fileName + " <" + FormatPlayDate(Today()) + ">";
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (StripPlayedMark(item->text()).trimmed() == fileName) item->setText(caption);
    }
}

// --- Timer: the watched mark ------------------------------------------------------

void Tfrm_main::TimerTimer() {
    Timer->stop();
    Tracker.CountdownEnded(IsProcessRunning(PlayerExeName));
}

// --- The embedded server ---------------------------------------------------------

void Tfrm_main::IdHTTPServerCommandGet(const httplib::Request& ARequestInfo, httplib::Response& AResponseInfo) {
    if (ServerCommandGet) ServerCommandGet(ARequestInfo, AResponseInfo);
}
