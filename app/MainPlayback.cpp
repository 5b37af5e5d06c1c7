// The main window's player launch and playback tracking: starting the player,
// keeping its window in front, reading its status page (without waiting for
// the answer) for the tracking, and showing the tracking's marks on the
// screens. The rules themselves are the tracker's (library/PlaybackTracking).
#include "app/Main.h"

#include "app/StatusPage.h"
#include "core/Dates.h"
#include "core/Errors.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/Services.h"
#include "library/Database.h"
#include "platform/AppFolder.h"
#include "platform/Processes.h"
#include "screens/Confirm.h"
#include "screens/Debug.h"
#include "screens/FileManager.h"
#include "screens/Progress.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>

namespace {
bool Shows(const std::function<bool()>& visible) { return visible && visible(); }

bool Shows(const QWidget* widget) { return widget && !widget->isHidden(); }

bool SameMovie(const TMoviePtr& a, const TMoviePtr& b) {
    return a && b && (a == b || (a->DBId > 0 && a->DBId == b->DBId));
}

QString StatusUrl() { return ServiceSetting("player_status") + "/variables.html"; }

THttpRequest StatusRequest() {
    THttpRequest request;
    request.ConnectTimeoutMs = MPCStatusTimeoutMs;
    request.TimeoutMs = MPCStatusTimeoutMs;
    request.MaxReplyBytes = MaxStatusPageBytes;
    return request;
}

// False when the request failed or the page is not a player's.
bool ReadStatusReply(const THttpOutcome& outcome, TMPCStatus& status, bool& positionRead) {
    positionRead = false;
    return outcome.Ok && ReadStatusPage(outcome.Reply.Body, status, positionRead);
}
}  // namespace

// --- Launch ----------------------------------------------------------------------

void Tfrm_main::SetProgramName(const QString& PrLocation) {
    const qsizetype slash = std::max(PrLocation.lastIndexOf('/'), PrLocation.lastIndexOf('\\'));
    PlayerExeName = PrLocation.mid(slash + 1);
}

bool Tfrm_main::PlayTitle(const QString& program, const TPlayedTitle& title, std::optional<qint64> startPositionMs) {
    SetProgramName(program);
    QStringList arguments{PathJoin(title.Folder, title.FileName), "/fullscreen"};
    if (startPositionMs) arguments << "/start" << QString::number(*startPositionMs);
    const quint64 playback = Tracker.BeginPlayback(title);
    const QPointer<Tfrm_main> self(this);
    const TLaunchResult result = LaunchWatched(program, arguments, [self, playback, title](const TProgramEnd& end) {
        if (!self) return;
        const bool played = self->Tracker.SeenPlaying(playback);
        self->Tracker.PlayerEnded(playback);
        if (end.Failed) self->TellFailedPlay(title, end.Reason, played);
    });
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

// --- Status page -----------------------------------------------------------------

TMPCStatus Tfrm_main::GetMPCStatus(bool* positionRead) {
    THttpOutcome outcome;
    try {
        outcome.Reply = IdHTTP().Get(StatusUrl(), StatusRequest());
        outcome.Ok = true;
    } catch (const std::exception& e) {
        outcome.Error = ExceptionMessage(e);
    }
    TMPCStatus status;
    bool position = false;
    if (!ReadStatusReply(outcome, status, position)) logging("Error connecting to MPC-HC!");
    if (positionRead) *positionRead = position;
    return status;
}

// The poll holds nothing: the answer (or the failure) comes later, and the
// tracker takes it for the playback that was on when it was asked.
void Tfrm_main::PollPlayerStatus() {
    statusPollInFlight_ = true;
    const quint64 playback = Tracker.Playback();
    IdHTTP().GetAsync(StatusUrl(), StatusRequest(), this, [this, playback](const THttpOutcome& outcome) {
        statusPollInFlight_ = false;
        Guarded("TimerActive", [&] {
            TMPCStatus status;
            bool positionRead = false;
            if (!ReadStatusReply(outcome, status, positionRead)) {
                logging("Error connecting to MPC-HC!");
                return;
            }
            Tracker.StatusRead(playback, status, positionRead);
        });
    });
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
    if (!Tracker.PollDue() || statusPollInFlight_) return;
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
