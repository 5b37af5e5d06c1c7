// Player launch and playback tracking of the main window: the launch
// arguments, the watched countdown, the one-second focus keeper, the status
// poll that feeds the tracking and the telling of a failed play. The player's
// status page is a fake web server on 127.0.0.1 read by the real HTTP
// client; windows, running programs, the launcher and the clock are
// stand-ins, except where a test starts a real program.
#include "core/BundledPlayer.h"
#include "screens/Confirm.h"
#include "screens/Debug.h"
#include "app/Main.h"
#include "screens/Progress.h"
#include "core/Dates.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "library/Database.h"
#include "platform/Launcher.h"
#include "platform/PlayerCommand.h"
#include "platform/Processes.h"
#include "platform/WindowSearch.h"
#include "screens/MovieHandler.h"
#include "tests/DatabaseFixture.h"
#include "tests/Fixtures.h"
#include "tests/X11Fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QDialog>
#include <QListWidget>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <httplib.h>
#include <utility>
#include <vector>
namespace {
// --- The player's status page ----------------------------------------------------

using TStatusFields = std::vector<std::pair<QString, QString>>;

// A page in the player's format: one element per value, known by its id.
QByteArray StatusPage(const TStatusFields& fields) {
    QByteArray html =
        "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Status</title></head>\n<body>\n"
        "<h1>Now playing</h1>\n";
    for (const auto& [id, text] : fields) {
        html += "<p id=\"" + id.toUtf8() + "\">" + text.toHtmlEscaped().toUtf8() + "</p>\n";
    }
    return html + "</body>\n</html>\n";
}

QString Clock(qint64 ms) {
    const qint64 s = ms / 1000;
    return QString("%1:%2:%3").arg(s / 3600, 2, 10, QChar('0')).arg(s / 60 % 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
}

TStatusFields Playing(const QString& file, qint64 position, qint64 duration) {
    return {{"file", file},
            {"filepatharg", "%2Fmedia%2Ffilms%2F" + file},
            {"filepath", "/media/films/" + file},
            {"filedir", "/media/films"},
            {"state", "2"},
            {"statestring", "Playing"},
            {"position", QString::number(position)},
            {"positionstring", Clock(position)},
            {"duration", QString::number(duration)},
            {"durationstring", Clock(duration)},
            {"volumelevel", "80"},
            {"muted", "0"},
            {"playbackrate", "1"},
            {"size", "4.2 GB"},
            {"reloadtime", "0"}};
}

// The fields with one value changed (or added).
TStatusFields With(TStatusFields fields, const QString& id, const QString& text) {
    for (auto& field : fields) {
        if (field.first == id) {
            field.second = text;
            return fields;
        }
    }
    fields.emplace_back(id, text);
    return fields;
}

TStatusFields Without(TStatusFields fields, const QString& id) {
    std::erase_if(fields, [&](const auto& field) { return field.first == id; });
    return fields;
}

constexpr qint64 Minute = 60000;
constexpr qint64 TwoHours = 120 * Minute;

// --- Stand-ins ---------------------------------------------------------------------

// The desktop's windows: a list the test sets, the active one, and every
// request to change them.
class TFakeDesktop : public TWindowBackend {
public:
    std::vector<TWindowInfo> Windows;
    TWindowHandle Active = NoWindow;
    QStringList Requests;

    std::vector<TWindowInfo> TopLevelWindows() override { return Windows; }
    TWindowHandle ActiveWindow() override { return Active; }
    void Activate(TWindowHandle window) override {
        Requests << QString("activate %1").arg(window);
        Active = window;
    }
    void SetStayOnTop(TWindowHandle window, bool onTop) override {
        Requests << QString("%1 %2").arg(onTop ? "on top" : "normal").arg(window);
    }
    // A player's window takes the command when PlayerCommand says so.
    std::function<bool(TWindowHandle window, int commandId)> PlayerCommand;
    bool SendPlayerCommand(TWindowHandle window, int commandId) override {
        Requests << QString("command %1 to %2").arg(commandId).arg(window);
        return PlayerCommand && PlayerCommand(window, commandId);
    }

    void Add(TWindowHandle handle, qint64 pid, const QString& className, const QString& title) {
        TWindowInfo info;
        info.Handle = handle;
        info.ProcessId = pid;
        info.ClassName = className;
        info.Title = title;
        info.Visible = true;
        Windows.push_back(info);
    }
    void Remove(TWindowHandle handle) {
        std::erase_if(Windows, [&](const TWindowInfo& w) { return w.Handle == handle; });
    }
};

constexpr TWindowHandle MainWindow = 100;
constexpr TWindowHandle PlayerWin = 200;
constexpr TWindowHandle BrowserWin = 300;
constexpr TWindowHandle OtherWin = 400;

// The screens of later units: visibility flags the test sets, and every call
// the tracking makes, by name.
struct TScreens {
    QStringList Calls;
    bool MovieInfo = false, MoviePage = false, Modern = false, Home = false, MoviesRows = false;
    TMoviePtr PageMovie;
    TNewMoviePtr HomeTile, MoviesTile;
    QString MarkWrites = "09-03-2024";  // what marking a movie watched writes in its lastplayed

    void Install(TPlaybackScreens& p) {
        p.MovieInfoVisible = [this] { return MovieInfo; };
        p.MoviePageVisible = [this] { return MoviePage; };
        p.GetMovie = [this] { return PageMovie; };
        p.SetPlayTime = [this](qint64 position, qint64 length) {
            Calls << QString("SetPlayTime %1 %2").arg(position).arg(length);
        };
        p.SetNextMovie = [this] { Calls << "SetNextMovie"; };
        p.SetLayoutButtons = [this] { Calls << "SetLayoutButtons"; };
        p.SelectPlayButton = [this] { Calls << "SelectPlayButton"; };
        p.SetMovieWatched = [this](const TMoviePtr& movie) {
            Calls << "SetMovieWatched " + movie->imdbName;
            movie->lastplayed = MarkWrites;
        };
        p.EpisodeWatched = [this](const TEpisodePtr& episode) { Calls << "EpisodeWatched " + episode->Filename; };
        p.ModernMenuVisible = [this] { return Modern; };
        p.HomeModernVisible = [this] { return Home; };
        p.HomeSelectedMovie = [this] { return HomeTile; };
        p.HomeCreateMovieDateLabel = [this](const TNewMoviePtr& tile) {
            Calls << "HomeCreateMovieDateLabel " + tile->Movie->imdbName;
        };
        p.HomeDestroy = [this] { Calls << "HomeDestroy"; };
        p.MoviesModernVisible = [this] { return MoviesRows; };
        p.MoviesSelectedMovie = [this] { return MoviesTile; };
        p.MoviesCreateMovieDateLabel = [this](const TNewMoviePtr& tile) {
            Calls << "MoviesCreateMovieDateLabel " + tile->Movie->imdbName;
        };
        p.FileWatched = [this](const QString& folder, const QString& fileName) {
            Calls << "FileWatched " + folder + "/" + fileName;
        };
    }
};

TMoviePtr Movie(const QString& title, int dbId = 0, qint64 position = 0) {
    auto movie = std::make_shared<TMovie>();
    movie->imdbName = title;
    movie->DBId = dbId;
    movie->PlayPosition = position;
    movie->lastplayed = "Never";
    return movie;
}

TNewMoviePtr Tile(const TMoviePtr& movie) {
    auto tile = std::make_shared<TNewMovie>();
    tile->Movie = movie;
    return tile;
}

TEpisodePtr Episode(const QString& fileName, int id = 0) {
    auto episode = std::make_shared<TEpisode>();
    episode->Id = id;
    episode->Filename = fileName;
    return episode;
}

struct TLaunch {
    QString Program;
    QStringList Arguments;
};

const QString Player = "/opt/players/mpc-hc64";

// Everything around the main window that the tracking talks to, in place for
// the life of the object: the status page, the desktop, the running programs,
// the launcher and the clock; and a main window built on the program folder.
class TPlayerWorld {
public:
    explicit TPlayerWorld(const TempAppFolder& home) {
        home.WriteServices({{"player_status", Server.BaseUrl()}});
        SetWindowBackend(Desktop);
        SetProcessSearchHook([this](const QString& name) -> qint64 {
            for (auto it = Running.cbegin(); it != Running.cend(); ++it) {
                if (SameExecutableName(it.key(), name)) return it.value();
            }
            return 0;
        });
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            Launches.push_back({program, arguments});
            return NextLaunch;
        });
        SetFixedNow(QDateTime(QDate(2024, 3, 9), QTime(21, 5, 30)));
        Main = std::make_unique<Tfrm_main>();
        // The tests drive the timers by calling their events.
        Main->TimerActive->stop();
        Main->TimerClock->stop();
        Screens.Install(Main->Playback);
        FileList = std::make_unique<QListWidget>();
        FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        FileList->hide();
        Main->Playback.fileList = FileList.get();
        Desktop->Add(MainWindow, 1, "Korlumax", "frm_main");
        Desktop->Add(OtherWin, 2, "Terminal", "a terminal");
        Desktop->Active = MainWindow;
        PlayFolder.clear();
        PlayFileName.clear();
        PlayerExeName.clear();
    }
    ~TPlayerWorld() {
        // A poll on its way ends before its server and window go.
        (void)QTest::qWaitFor([this] { return !Main->StatusPollPending(); }, 5000);
        Main.reset();
        FileList.reset();
        SetWindowBackend(nullptr);
        SetProcessSearchHook(nullptr);
        SetLauncherHook(nullptr);
        SetFixedNow(QDateTime());
        PlayFolder.clear();
        PlayFileName.clear();
        PlayerExeName.clear();
    }

    void Serve(const TStatusFields& fields) { Serve(StatusPage(fields)); }
    void Serve(const QByteArray& page, const QByteArray& type = "text/html") {
        Server.Route("/variables.html", TFakeReply{200, page, type});
    }
    int Polls() const { return Server.RequestCount("/variables.html"); }

    // The player runs with its window, the one the resume option polls.
    void PlayerRuns() {
        Running.insert("mpc-hc64", 4000);
        Desktop->Add(PlayerWin, 4000, "MediaPlayerClassicW", "Alien (1979).mkv");
    }
    void PlayerEnds() {
        Running.remove("mpc-hc64");
        Desktop->Remove(PlayerWin);
        if (Desktop->Active == PlayerWin) Desktop->Active = NoWindow;
    }
    bool PlayFilm(const TMoviePtr& movie, const QString& fileName = "Alien (1979).mkv") {
        return Main->PlayTitle(Player, TPlayedTitle::OfFilm(movie, "/media/films", fileName));
    }
    bool PlayFile(const QString& fileName) {
        return Main->PlayTitle(Player, TPlayedTitle::OfFile("/media/films", fileName));
    }
    // Polling on: resume on, a file launched and the poll's wait over. False
    // when no poll comes due (the launch did not start).
    bool Polling(const QString& fileName = "a.mkv") {
        Tfr_options::setOption("useresume", "1");
        PlayFile(fileName);
        return PollWaitOver();
    }
    // The ticks a launch (or a key) makes the poll wait go by: whether a
    // poll is then due.
    bool PollWaitOver() {
        for (int tick = 0; tick < TPlaybackTracker::PollDelayTicks + 3; ++tick) {
            if (Main->Tracker.PollDue()) return true;
        }
        return false;
    }
    // Ticks of the focus keeper until one starts a poll (at most `ticks`),
    // then the poll's answer. False when no tick polled.
    bool PollOnce(int ticks = 8) {
        for (int tick = 0; tick < ticks; ++tick) {
            Main->TimerActiveTimer();
            if (Main->StatusPollPending()) {
                return QTest::qWaitFor([this] { return !Main->StatusPollPending(); }, 5000);
            }
        }
        return false;
    }

    FakeWebServer Server;
    std::shared_ptr<TFakeDesktop> Desktop = std::make_shared<TFakeDesktop>();
    QMap<QString, qint64> Running;
    std::vector<TLaunch> Launches;
    TLaunchResult NextLaunch{true, 4000, {}, {}};
    TScreens Screens;
    std::unique_ptr<QListWidget> FileList;
    std::unique_ptr<Tfrm_main> Main;
};

// The status as the program's poll reads it: its request to the status
// page, then its reply handling. `read`: whether the reply was a player's page.
TMPCStatus PolledStatus(bool* positionRead = nullptr, bool* read = nullptr) {
    THttpOutcome outcome;
    bool answered = false;
    QObject context;
    IdHTTP().GetAsync(PlayerStatusUrl(), PlayerStatusRequest(), &context, [&](const THttpOutcome& reply) {
        outcome = reply;
        answered = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000)) << "the poll did not come back";
    TMPCStatus status;
    bool position = false;
    const bool wasRead = ReadStatusReply(outcome, status, position);
    if (positionRead) *positionRead = position;
    if (read) *read = wasRead;
    return status;
}

class Playback : public ::testing::Test {
protected:
    TempAppFolder home;
    TPlayerWorld world{home};
    Tfrm_main& main = *world.Main;
};

// The confirm box of the program, in place for the life of the object.
class TNoticeBox {
public:
    TNoticeBox() : saved_(std::exchange(frm_confirm, &box)) {}
    ~TNoticeBox() { frm_confirm = saved_; }
    bool Shows(const QString& headline, const QString& name) const {
        return !box.isHidden() && box.lbl_question->text() == headline + CrLf + name;
    }
    Tfrm_confirm box;

private:
    Tfrm_confirm* saved_;
};

// A bundled player an earlier run left playing: a stand-in process named
// korlumax-player (or `exeName`) whose window on the desktop has the
// player's class (or `className`) and is named after its file. Told to exit
// through its window, it ends as the player does.
class TLeftPlayer {
public:
    explicit TLeftPlayer(TPlayerWorld& world) : desktop_(world.Desktop) {}
    ~TLeftPlayer() { desktop_->PlayerCommand = nullptr; }

    // Use with ASSERT_NO_FATAL_FAILURE.
    void Start(const QString& fileName, const QString& exeName = BundledPlayerName,
               const QString& className = PlayerWindowClass, bool window = true) {
        ASSERT_NO_FATAL_FAILURE(program_.Start({"--no-window"}, exeName));
        pid_ = program_.Pid();
        if (window) desktop_->Add(PlayerWin, pid_, className, fileName);
        desktop_->PlayerCommand = [this](TWindowHandle target, int commandId) {
            if (target != PlayerWin || commandId != PlayerExitCommand) return false;
            End();
            return true;
        };
    }
    // The player ends (closed by the user, or at its file's end).
    void End() {
        program_.Stop();
        desktop_->Remove(PlayerWin);
    }
    qint64 Pid() const { return pid_; }
    // Whether the stand-in process still runs (an ended one that is not yet
    // reaped does not).
    bool Runs() const { return IsProcessIdRunning(pid_); }

private:
    std::shared_ptr<TFakeDesktop> desktop_;
    TTestProgram program_;
    qint64 pid_ = 0;
};

// The desktop's record of the exit command sent to the player's window.
QString ExitCommandToThePlayer() { return QString("command %1 to %2").arg(PlayerExitCommand).arg(PlayerWin); }

// --- Launch ----------------------------------------------------------------------

struct TProgramNameCase {
    const char* Name;
    QString Location;
    QString ExeName;
};
class ProgramName : public Playback, public ::testing::WithParamInterface<TProgramNameCase> {};

TEST_P(ProgramName, IsTheFileNameOfTheProgram) {
    main.SetProgramName(GetParam().Location);
    EXPECT_EQ(PlayerExeName, GetParam().ExeName);
}

INSTANTIATE_TEST_SUITE_P(
    Launch, ProgramName,
    ::testing::Values(TProgramNameCase{"LinuxPath", "/usr/bin/mpv", "mpv"},
                      TProgramNameCase{"WindowsPath", "C:\\Program Files\\MPC-HC\\mpc-hc64.exe", "mpc-hc64.exe"},
                      TProgramNameCase{"BareName", "vlc", "vlc"},
                      TProgramNameCase{"WineUnderLinux", "/opt/wine/drive_c/MPC-HC\\mpc-hc64.exe", "mpc-hc64.exe"},
                      TProgramNameCase{"Empty", "", ""}),
    CaseName());

// No media program chosen: the bundled player plays; the stored value stays empty.
TEST_F(Playback, AnEmptyMediaProgramIsTheBundledPlayer) {
    Tfr_options::setOption("mediaprogram", "");
    Tfr_options::setOption("Exceptionprogram", "");
    EXPECT_EQ(Tfrm_main::PlayerProgram(false), BundledPlayer());
    EXPECT_EQ(QFileInfo(Tfrm_main::PlayerProgram(false)).fileName(), "korlumax-player");
    EXPECT_EQ(Tfrm_main::PlayerProgram(true), "");  // the alternative program has no stand-in
    EXPECT_EQ(Tfrm_main::GetOption("mediaprogram", "x"), "");
    Tfr_options::setOption("mediaprogram", "/usr/bin/mpv");
    EXPECT_EQ(Tfrm_main::PlayerProgram(false), "/usr/bin/mpv");

    // The program's own: beside its executable.
    const TBundledPlayerFolder besideTheProgram{QString()};
    EXPECT_EQ(BundledPlayer(), QCoreApplication::applicationDirPath() + "/korlumax-player");
}

TEST_F(Playback, LaunchPassesTheFileAndSwitchesAsSeparateArguments) {
    const QString folder = "/media/films/Tom & Jerry; \"$(x)\"";
    EXPECT_TRUE(main.PlayTitle("/opt/players/mpc-hc64.exe", TPlayedTitle::OfFile(folder, "Tom & Jerry <1>.mkv")));
    main.PlayTitle("/usr/bin/mpv", TPlayedTitle::OfFile("/media/films/", "Alien.mkv"), 0);
    // That player has ended: the same title starts again.
    main.Tracker.PlayerEnded(main.Tracker.Playback());
    main.PlayTitle("/usr/bin/mpv", TPlayedTitle::OfFile("/media/films", "Alien.mkv"), 5400123);
    ASSERT_EQ(world.Launches.size(), 3u);
    EXPECT_EQ(world.Launches[0].Program, "/opt/players/mpc-hc64.exe");
    EXPECT_EQ(world.Launches[0].Arguments, QStringList({folder + "/Tom & Jerry <1>.mkv", "/fullscreen"}));
    // Resuming from the very start still says where.
    EXPECT_EQ(world.Launches[1].Arguments, QStringList({"/media/films/Alien.mkv", "/fullscreen", "/start", "0"}));
    EXPECT_EQ(world.Launches[2].Arguments,
              QStringList({"/media/films/Alien.mkv", "/fullscreen", "/start", "5400123"}));
    EXPECT_EQ(PlayerExeName, "mpv");
}

// Every launch arms a fresh countdown for the title it launched. A launch made
// once most of the running countdown is over leaves nearly a whole countdown
// to run: what was left plus the launch's own time (which bounds the time
// since a fresh start) is far above what the old countdown had left.
TEST_F(Playback, EveryLaunchArmsAFreshCountdown) {
    EXPECT_FALSE(main.Timer->isActive());
    ASSERT_TRUE(world.PlayFile("One.mkv"));
    ASSERT_TRUE(main.Timer->isActive());
    EXPECT_EQ(main.Timer->interval(), 90000);
    EXPECT_TRUE(main.Timer->isSingleShot());
    main.Timer->stop();
    main.Tracker.CountdownMs = 1000;
    world.PlayFile("Two.mkv");
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Timer->remainingTime() < 250; }, 10000));
    QElapsedTimer launch;
    launch.start();
    world.PlayFile("Three.mkv");
    const qint64 launchMs = launch.elapsed();
    const int leftMs = main.Timer->remainingTime();
    ASSERT_TRUE(main.Timer->isActive());
    // A coarse timer may be armed up to 5 % early.
    EXPECT_GE(leftMs + launchMs, 900) << "left " << leftMs << " ms after a launch of " << launchMs << " ms";
    EXPECT_EQ(main.Tracker.Title().FileName, "Three.mkv");
    // A launch that does not start leaves no countdown and no title playing.
    world.NextLaunch = TLaunchResult{false, 0, "file not found", "ENOENT"};
    EXPECT_FALSE(world.PlayFile("Four.mkv"));
    EXPECT_FALSE(main.Timer->isActive());
    EXPECT_FALSE(main.Tracker.Playing());
}

// Played as a user would, with the countdown shortened a hundredfold: film A
// is stopped early and film B starts once most of A's countdown has run: B
// is marked a whole countdown after its own start, not when A's would have
// ended, and only once.
TEST_F(Playback, TheCountdownMarksTheTitleLaunchedLast) {
    main.Tracker.CountdownMs = 900;
    world.Running.insert("mpc-hc64", 4000);  // B plays on in the same program
    world.PlayFilm(Movie("Alien (1979)", 1), "Alien.mkv");
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Timer->remainingTime() < 200; }, 10000));
    ASSERT_TRUE(world.Screens.Calls.isEmpty());
    QElapsedTimer sinceB;
    sinceB.start();
    world.PlayFilm(Movie("Heat (1995)", 2), "Heat.mkv");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.Screens.Calls.isEmpty(); }, 10000));
    // A's countdown would have ended within 200 ms of B's launch; a coarse
    // timer may come up to 5 % early.
    EXPECT_GE(sinceB.elapsed(), 855);
    EXPECT_EQ(world.Screens.Calls, QStringList{"SetMovieWatched Heat (1995)"});
    EXPECT_FALSE(main.Timer->isActive()) << "a second countdown runs";
}

// A double press: the same title launched again while its player is still
// starting starts nothing; once the player's window is up, a launch of the
// title is a new one.
TEST_F(Playback, TheSameTitleLaunchedAgainWhileItsPlayerStartsStartsNothing) {
    const TMoviePtr alien = Movie("Alien (1979)", 1);
    ASSERT_TRUE(world.PlayFilm(alien));
    const quint64 playback = main.Tracker.Playback();
    EXPECT_TRUE(world.PlayFilm(alien));
    EXPECT_EQ(world.Launches.size(), 1u);
    EXPECT_EQ(main.Tracker.Playback(), playback);
    world.PlayerRuns();
    world.PlayFilm(alien);
    EXPECT_EQ(world.Launches.size(), 2u);
    EXPECT_NE(main.Tracker.Playback(), playback);
}

// A configured player that cannot be told to end plays on beside the next
// one: the tracking follows the newest launch, and the log says so.
TEST_F(Playback, APlayerWithoutCommandsPlaysOnAndTheTrackingFollowsTheNewest) {
    world.PlayerRuns();
    world.PlayFile("ClipB.mkv");
    const qsizetype before = LogLines().size();
    world.PlayFile("ClipA.mkv");
    EXPECT_EQ(world.Launches.size(), 2u);
    EXPECT_EQ(main.Tracker.Title().FileName, "ClipA.mkv");
    EXPECT_EQ(LogLines().mid(before),
              QStringList{"The player of ClipB.mkv cannot be told to end: the tracking follows ClipA.mkv"});
}

// A player that cannot start: the failure is logged and told, nothing plays
// and nothing is marked.
TEST_F(Playback, PlayerThatCannotStartIsLoggedAndTold) {
    SetLauncherHook(nullptr);
    TNoticeBox notice;
    home.WriteFile("player.sh", "#!/bin/sh\n");  // not executable
    struct {
        QString Program;
        const char* Code;
    } cases[] = {{home.File("no-such-player-7f3a"), "ENOENT"}, {home.File("player.sh"), "EACCES"}};
    for (const auto& c : cases) {
        notice.box.hide();
        const qsizetype before = LogLines().size();
        EXPECT_FALSE(main.PlayTitle(c.Program, TPlayedTitle::OfFilm(Movie("Alien (1979)", 7), home.Path(), "a.mkv")));
        EXPECT_EQ(LogLines().mid(before), QStringList{QString("Error opening file, code: ") + c.Code});
        EXPECT_TRUE(notice.Shows("Cannot play", "a.mkv"));
        EXPECT_FALSE(main.Tracker.Playing());
    }
    world.Running.insert("player.sh", 4000);
    main.TimerTimer();
    EXPECT_TRUE(world.Screens.Calls.isEmpty());
}

// How a player that started ends: an error (with its own message, or only
// its exit code) or a crash is logged with the file and told; a clean end or
// a stop from outside is not. Either way the playback is over.
struct TEndCase {
    const char* Name;
    const char* Script;
    QString Logged;  // "": nothing
};
class PlayerEnd : public Playback, public ::testing::WithParamInterface<TEndCase> {};

TEST_P(PlayerEnd, IsToldWhenItFailed) {
    SetLauncherHook(nullptr);
    TNoticeBox notice;
    home.WriteFile("player", QByteArray("#!/bin/sh\n") + GetParam().Script + "\n");
    QFile::setPermissions(home.File("player"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const qsizetype before = LogLines().size();
    ASSERT_TRUE(main.PlayTitle(home.File("player"), TPlayedTitle::OfFile("/media/clips", "Broken clip.mkv")));
    EXPECT_TRUE(main.Tracker.Playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.Tracker.Playing(); }, 10000));
    const QStringList logged = LogLines().mid(before);
    if (GetParam().Logged.isEmpty()) {
        EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
        EXPECT_TRUE(notice.box.isHidden());
    } else {
        EXPECT_EQ(logged, QStringList{"Error playing /media/clips/Broken clip.mkv: " + GetParam().Logged});
        EXPECT_TRUE(notice.Shows("Cannot play", "Broken clip.mkv"));
    }
    // Its countdown marks nothing.
    world.Running.insert("player", 4000);
    main.TimerTimer();
    EXPECT_TRUE(world.Screens.Calls.isEmpty());
}

// A player seen playing the file that then ends with an error did not fail
// to play it: the log has the line, the screen no notice.
TEST_F(Playback, PlayerThatErrsAfterPlayingTheFileIsOnlyLogged) {
    SetLauncherHook(nullptr);
    TNoticeBox notice;
    home.WriteFile("player", "#!/bin/sh\nsleep 2\necho 'X Error of failed request: BadWindow' >&2\nexit 1\n");
    QFile::setPermissions(home.File("player"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    world.PlayerRuns();
    Tfr_options::setOption("useresume", "1");
    world.Serve(Playing("clip.mkv", 5000, 60000));
    const qsizetype before = LogLines().size();
    ASSERT_TRUE(main.PlayTitle(home.File("player"), TPlayedTitle::OfFile("/media/clips", "clip.mkv")));
    ASSERT_TRUE(world.PollOnce());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.Tracker.Playing(); }, 10000));
    EXPECT_EQ(LogLines().mid(before),
              QStringList{"Error playing /media/clips/clip.mkv: X Error of failed request: BadWindow"});
    EXPECT_TRUE(notice.box.isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Launch, PlayerEnd,
    ::testing::Values(
        TEndCase{"ItsOwnMessage",
                 "echo 'starting' >&2; echo 'korlumax-player: cannot play x: no audio or video in it' >&2; exit 3",
                 "korlumax-player: cannot play x: no audio or video in it"},
        TEndCase{"OnlyAnExitCode", "exit 2", "exit code 2"},
        TEndCase{"Crash", "kill -SEGV $$", "it stopped abnormally (Segmentation fault)"},
        TEndCase{"CleanEnd", "echo 'a warning on the way' >&2; exit 0", ""},
        TEndCase{"StoppedFromOutside", "kill -TERM $$", ""}),
    CaseName());

// --- The file lists -----------------------------------------------------------------

struct TCaptionCase {
    const char* Name;
    QString Caption;
    QString File;
};
class FileListCaption : public Playback, public ::testing::WithParamInterface<TCaptionCase> {};

TEST_P(FileListCaption, PlaysTheFileNameWithoutItsPlayedMark) {
    PlayFolder = "/media/other";
    world.FileList->addItems({"first.mkv", GetParam().Caption});
    main.PlayMediaFile("/usr/bin/mpv", 1);
    EXPECT_EQ(PlayFileName, GetParam().File);
    ASSERT_EQ(world.Launches.size(), 1u);
    EXPECT_EQ(world.Launches[0].Arguments, QStringList({"/media/other/" + GetParam().File, "/fullscreen"}));
    EXPECT_TRUE(main.Timer->isActive());
    EXPECT_EQ(main.Tracker.Title().Kind, TPlayedKind::File);
    EXPECT_EQ(main.Tracker.Title().Folder, "/media/other");
    EXPECT_EQ(main.Tracker.Title().FileName, GetParam().File);
}

INSTANTIATE_TEST_SUITE_P(
    Launch, FileListCaption,
    ::testing::Values(TCaptionCase{"PlainName", "Holiday.mkv", "Holiday.mkv"},
                      TCaptionCase{"DateMark", "Holiday.mkv <24-12-2023>", "Holiday.mkv"},
                      TCaptionCase{"MarkWithoutDate", "Holiday.mkv <*>", "Holiday.mkv"},
                      TCaptionCase{"AngleInTheName", "Best of <2023>.mkv", "Best of <2023>.mkv"},
                      TCaptionCase{"AngleInTheNameAndMark", "a <b> c.mkv <01-02-2024>", "a <b> c.mkv"},
                      TCaptionCase{"NameEndsLikeAMarkWithoutBlank", "clip<01-02-2024>", "clip<01-02-2024>"},
                      TCaptionCase{"OtherDateForm", "clip.mkv <2024-02-01>", "clip.mkv <2024-02-01>"},
                      TCaptionCase{"OnlyTheLastMarkGoes", "x <*> <05-05-2020>", "x <*>"}),
    CaseName());

TEST_F(Playback, FileListEntryThatIsNotThereStartsNothing) {
    world.FileList->addItems({"one.mkv"});
    main.PlayMediaFile("/usr/bin/mpv", 1);
    main.PlayMediaFile("/usr/bin/mpv", -1);
    EXPECT_TRUE(world.Launches.empty());
    main.Playback.fileList = nullptr;
    main.PlayMediaFile("/usr/bin/mpv", 0);
    EXPECT_TRUE(world.Launches.empty());
    EXPECT_FALSE(main.Tracker.Playing());
}

TEST_F(Playback, OtherFolderFileKeepsTheFileListsState) {
    PlayFolder = "/media/other";
    PlayFileName = "kept.mkv";
    main.PlayMediaFile("/usr/bin/vlc", "/media/clips", "Clip <1>.mkv");
    ASSERT_EQ(world.Launches.size(), 1u);
    EXPECT_EQ(world.Launches[0].Program, "/usr/bin/vlc");
    EXPECT_EQ(world.Launches[0].Arguments, QStringList({"/media/clips/Clip <1>.mkv", "/fullscreen"}));
    EXPECT_EQ(PlayFolder, "/media/other");
    EXPECT_EQ(PlayFileName, "kept.mkv");
    EXPECT_EQ(PlayerExeName, "vlc");
    EXPECT_EQ(main.Tracker.Title().Folder, "/media/clips");
}

TEST_F(Playback, PlayerProgramComesFromTheOptions) {
    Tfr_options::setOption("mediaprogram", "/usr/bin/mpv");
    Tfr_options::setOption("Exceptionprogram", "/usr/bin/vlc");
    EXPECT_EQ(Tfrm_main::PlayerProgram(false), "/usr/bin/mpv");
    EXPECT_EQ(Tfrm_main::PlayerProgram(true), "/usr/bin/vlc");
}

// --- The status page -------------------------------------------------------------------

TEST_F(Playback, StatusPageFillsEveryField) {
    world.Serve(With(With(With(Playing("Amélie – 日本 & co.mkv", 5400000, TwoHours), "muted", "1"),
                          "playbackrate", "1.5"),
                     "state", "1"));
    bool positionRead = false;
    const TMPCStatus status = PolledStatus(&positionRead);
    EXPECT_TRUE(positionRead);
    EXPECT_EQ(status.FileName, "Amélie – 日本 & co.mkv");
    EXPECT_EQ(status.FilePath, "/media/films/Amélie – 日本 & co.mkv");
    EXPECT_EQ(status.FileDir, "/media/films");
    EXPECT_EQ(status.State, TMPCState::mpcPaused);
    EXPECT_EQ(status.StateStr, "Playing");
    EXPECT_EQ(status.PositionMS, 5400000);
    EXPECT_EQ(status.PositionStr, "01:30:00");
    EXPECT_EQ(status.DurationMS, TwoHours);
    EXPECT_EQ(status.DurationStr, "02:00:00");
    EXPECT_EQ(status.Volume, 80);
    EXPECT_TRUE(status.Muted);
    EXPECT_DOUBLE_EQ(status.PlaybackRate, 1.5);
    EXPECT_EQ(status.FileSize, "4.2 GB");
    const auto requests = world.Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_EQ(requests[0].Path, "/variables.html");
}

// How one element's text reads into its field.
struct TFieldCase {
    const char* Name;
    QString Id;
    QString Text;  // "<missing>": the page lacks the element
    std::function<QString(const TMPCStatus&)> Field;
    QString Expected;
};
class StatusField : public Playback, public ::testing::WithParamInterface<TFieldCase> {};

TEST_P(StatusField, ReadsAsTheFieldSays) {
    const TStatusFields base = Playing("a.mkv", 1000, 2000);
    world.Serve(GetParam().Text == "<missing>" ? Without(base, GetParam().Id)
                                               : With(base, GetParam().Id, GetParam().Text));
    EXPECT_EQ(GetParam().Field(PolledStatus()), GetParam().Expected);
}

QString PositionOf(const TMPCStatus& s) { return QString::number(s.PositionMS); }
QString DurationOf(const TMPCStatus& s) { return QString::number(s.DurationMS); }
QString VolumeOf(const TMPCStatus& s) { return QString::number(s.Volume); }
QString MutedOf(const TMPCStatus& s) { return s.Muted ? "true" : "false"; }
QString RateOf(const TMPCStatus& s) { return QString::number(s.PlaybackRate); }
QString StateOf(const TMPCStatus& s) { return QString::number(int(s.State)); }
QString FileOf(const TMPCStatus& s) { return s.FileName; }

INSTANTIATE_TEST_SUITE_P(
    Status, StatusField,
    ::testing::Values(
        TFieldCase{"PositionBeyond32Bits", "position", "9000000000", PositionOf, "9000000000"},
        TFieldCase{"PositionWithBlanks", "position", " 1500 ", PositionOf, "1500"},
        TFieldCase{"PositionAsClockText", "position", "01:30:00", PositionOf, "0"},
        TFieldCase{"PositionEmpty", "position", "", PositionOf, "0"},
        TFieldCase{"PositionMissing", "position", "<missing>", PositionOf, "0"},
        TFieldCase{"DurationNotANumber", "duration", "long", DurationOf, "0"},
        TFieldCase{"DurationMissing", "duration", "<missing>", DurationOf, "0"},
        TFieldCase{"VolumeNotANumber", "volumelevel", "loud", VolumeOf, "0"},
        TFieldCase{"MutedOne", "muted", "1", MutedOf, "true"},
        TFieldCase{"MutedTrueIsNotOne", "muted", "true", MutedOf, "false"},
        TFieldCase{"MutedOneWithBlank", "muted", "1 ", MutedOf, "false"},
        TFieldCase{"RateNotANumber", "playbackrate", "fast", RateOf, "1"},
        TFieldCase{"RateMissingStaysZero", "playbackrate", "<missing>", RateOf, "0"},
        TFieldCase{"StateStopped", "state", "0", StateOf, "0"},
        TFieldCase{"StatePlaying", "state", "2", StateOf, "2"},
        TFieldCase{"StateOutOfRangeLeavesStopped", "state", "7", StateOf, "0"},
        TFieldCase{"StateText", "state", "playing", StateOf, "0"},
        TFieldCase{"FileWithEntities", "file", "Tom & Jerry <1>.mkv", FileOf, "Tom & Jerry <1>.mkv"},
        TFieldCase{"FileMissing", "file", "<missing>", FileOf, ""}),
    CaseName());

TEST_F(Playback, StatusPageElementsAreFoundByIdOnAnyTag) {
    world.Serve(QByteArray("<html><body><div id=\"file\"><b>Big</b> Film.mkv</div>"
                           "<span id=\"duration\">7200000</span><ul><li id=\"position\">60000</li></ul>"
                           "<p id=\"SIZE\">ignored: ids compare exactly</p></body></html>"));
    bool positionRead = false;
    const TMPCStatus status = PolledStatus(&positionRead);
    EXPECT_EQ(status.FileName, "Big Film.mkv");
    EXPECT_EQ(status.DurationMS, 7200000);
    EXPECT_EQ(status.PositionMS, 60000);
    EXPECT_TRUE(positionRead);
    EXPECT_EQ(status.FileSize, "");
}

// The player writes the rate in the C locale, whatever the user's number format.
TEST_F(Playback, RateIsReadInTheCLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    world.Serve(With(Playing("a.mkv", 1, 2), "playbackrate", "1.25"));
    const double rate = PolledStatus().PlaybackRate;
    QLocale::setDefault(before);
    EXPECT_DOUBLE_EQ(rate, 1.25);
}

// Pages that cannot be read give an empty record; a failed request, or a
// page too large to be a player's, is no reply at all.
struct TBadPageCase {
    const char* Name;
    std::function<void(TPlayerWorld&, const TempAppFolder&)> Arrange;
    bool Failed;
};
class BadStatusPage : public Playback, public ::testing::WithParamInterface<TBadPageCase> {};

TEST_P(BadStatusPage, GivesAnEmptyRecord) {
    GetParam().Arrange(world, home);
    bool positionRead = true;
    bool read = true;
    const TMPCStatus status = PolledStatus(&positionRead, &read);
    EXPECT_EQ(read, !GetParam().Failed);
    EXPECT_FALSE(positionRead);
    EXPECT_EQ(status.FileName, "");
    EXPECT_EQ(status.PositionMS, 0);
    EXPECT_EQ(status.DurationMS, 0);
    EXPECT_EQ(status.State, TMPCState::mpcStopped);
    EXPECT_EQ(status.PlaybackRate, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Status, BadStatusPage,
    ::testing::Values(
        TBadPageCase{"WebInterfaceOff",
                     [](TPlayerWorld& w, const TempAppFolder&) {
                         w.Server.Route("/variables.html", TFakeReply{404, "Not found", "text/plain"});
                     },
                     true},
        TBadPageCase{"Refused",
                     [](TPlayerWorld&, const TempAppFolder& home) {
                         home.WriteServices({{"player_status", "http://127.0.0.1:1"}});  // nothing listens there
                     },
                     true},
        TBadPageCase{"HangsLongerThanThePollMayWait",
                     [](TPlayerWorld& w, const TempAppFolder&) {
                         TFakeReply slow{200, StatusPage(Playing("a.mkv", 1000, 2000)), "text/html"};
                         slow.DelayMs = MPCStatusTimeoutMs + 1500;
                         w.Server.Route("/variables.html", slow);
                     },
                     true},
        TBadPageCase{"NotHtml",
                     [](TPlayerWorld& w, const TempAppFolder&) {
                         w.Serve("{\"file\": \"a.mkv\", \"position\": 5, \"duration\": 9}", "application/json");
                     },
                     false},
        TBadPageCase{"Binary",
                     [](TPlayerWorld& w, const TempAppFolder&) {
                         QByteArray page(3, '\0');
                         page[1] = '\xff';
                         page[2] = '\xfe';
                         page += "<p id=\"position\"\x01\x02>\xc3(</p";
                         w.Serve(page, "application/octet-stream");
                     },
                     false},
        TBadPageCase{"Empty", [](TPlayerWorld& w, const TempAppFolder&) { w.Serve(QByteArray()); }, false},
        // Half a megabyte of nested ids: no player's page; reading it would
        // hold the screen's timer for most of a minute.
        TBadPageCase{"LargerThanAPlayersPage",
                     [](TPlayerWorld& w, const TempAppFolder&) {
                         w.Serve(QByteArray("<span id=\"file\">").repeated(32000) + "a.mkv" +
                                 "<p id=\"duration\">9</p><p id=\"position\">5</p>");
                     },
                     true}),
    CaseName());

// --- TimerActive: keeping the right window in front -------------------------------------------

TEST_F(Playback, PlayerWindowIsBroughtForward) {
    world.PlayerRuns();
    world.Desktop->Active = OtherWin;
    main.TimerActiveTimer();
    EXPECT_EQ(world.Desktop->Requests, QStringList{"activate 200"});
    main.TimerActiveTimer();  // already in front
    EXPECT_EQ(world.Desktop->Requests, QStringList{"activate 200"});
    EXPECT_EQ(world.Polls(), 0);  // resume is off
}

TEST_F(Playback, BrowserWindowIsBroughtForwardAndNeverPolled) {
    world.Running.insert("firefox-esr", 5000);
    world.Desktop->Add(BrowserWin, 5000, "firefox-esr", "YouTube");
    ASSERT_TRUE(world.Polling());
    main.TimerActiveTimer();
    EXPECT_EQ(world.Desktop->Requests, QStringList{"activate 300"});
    EXPECT_EQ(world.Polls(), 0);
    EXPECT_TRUE(LogLines().contains("Found firefox browser"));
}

struct TOwnWindowCase {
    const char* Name;
    bool MovieInfo, Debug, Updating;
    QString Title;
};
class OwnWindow : public Playback, public ::testing::WithParamInterface<TOwnWindowCase> {};

TEST_P(OwnWindow, ComesForwardWithTheMainWindowOnTopMeanwhile) {
    world.Desktop->Add(501, 1, "Korlumax", "MovieInfo");
    world.Desktop->Add(502, 1, "Korlumax", "Korlumax Debug Window");
    world.Desktop->Add(503, 1, "Korlumax", "Updating!");
    Tfrm_debug debug;
    Tprog box;
    world.Screens.MovieInfo = GetParam().MovieInfo;
    debug.setHidden(!GetParam().Debug);
    box.setHidden(!GetParam().Updating);
    auto* oldDebug = std::exchange(frm_debug, &debug);
    auto* oldProg = std::exchange(prog, &box);
    world.Desktop->Active = OtherWin;
    main.TimerActiveTimer();
    frm_debug = oldDebug;
    prog = oldProg;
    TWindowHandle target = NoWindow;
    for (const auto& w : world.Desktop->Windows) {
        if (w.Title == GetParam().Title) target = w.Handle;
    }
    EXPECT_EQ(world.Desktop->Requests,
              QStringList({"on top 100", QString("activate %1").arg(target), "normal 100"}));
}

INSTANTIATE_TEST_SUITE_P(Focus, OwnWindow,
                         ::testing::Values(TOwnWindowCase{"MainWindow", false, false, false, "frm_main"},
                                           TOwnWindowCase{"MoviePopUp", true, false, false, "MovieInfo"},
                                           TOwnWindowCase{"DebugOverPopUp", true, true, false, "Korlumax Debug Window"},
                                           TOwnWindowCase{"UpdatingWinsOverAll", true, true, true, "Updating!"}),
                         CaseName());

// The confirm box (here the "Cannot play" notice the pop-up's launch
// showed) comes forward over the pop-up and the main window.
TEST_F(Playback, TheNoticeComesForwardOverEveryWindowOfOurs) {
    world.Desktop->Add(501, 1, "Korlumax", "MovieInfo");
    world.Desktop->Add(504, 1, "Korlumax", "Confirm");
    world.Screens.MovieInfo = true;
    TNoticeBox notice;
    ShowPlayNotice("Cannot play", "Alien.mkv");
    ASSERT_TRUE(notice.Shows("Cannot play", "Alien.mkv"));
    world.Desktop->Active = MainWindow;
    main.TimerActiveTimer();
    EXPECT_EQ(world.Desktop->Requests, QStringList({"on top 100", "activate 504", "normal 100"}));
    world.Desktop->Requests.clear();
    main.TimerActiveTimer();
    EXPECT_TRUE(world.Desktop->Requests.isEmpty());
    // Gone, the pop-up is in front again.
    notice.box.hide();
    main.TimerActiveTimer();
    EXPECT_EQ(world.Desktop->Requests, QStringList({"on top 100", "activate 501", "normal 100"}));
}

// A box that waits for the user's answer (a message) stays in front of the
// main window: it is the window brought forward, and left alone while active.
TEST_F(Playback, AModalBoxOfOursComesForwardInsteadOfTheMainWindow) {
    QDialog box;
    box.setModal(true);
    box.show();
    const auto boxWindow = TWindowHandle(box.winId());
    world.Desktop->Add(boxWindow, 1, "Korlumax", "Korlumax");
    world.Desktop->Active = OtherWin;
    main.TimerActiveTimer();
    EXPECT_EQ(world.Desktop->Requests,
              QStringList({"on top 100", QString("activate %1").arg(boxWindow), "normal 100"}));
    world.Desktop->Requests.clear();
    main.TimerActiveTimer();
    EXPECT_TRUE(world.Desktop->Requests.isEmpty());
}

TEST_F(Playback, OwnWindowAlreadyInFrontIsLeftAlone) {
    world.Desktop->Active = MainWindow;
    main.TimerActiveTimer();
    EXPECT_TRUE(world.Desktop->Requests.isEmpty());
}

TEST_F(Playback, WithoutWindowsNothingHappens) {
    SetWindowBackend(MakeNullWindowBackend());
    world.Running.insert("mpc-hc64", 4000);
    ASSERT_TRUE(world.Polling());
    main.TimerActiveTimer();
    EXPECT_EQ(world.Polls(), 0);
    EXPECT_EQ(GetForegroundWindow(), NoWindow);
    SetForegroundWindow(PlayerWin);  // no display: nothing to do, no failure
    SetWindowStayOnTop(PlayerWin, true);
}

TEST_F(Playback, CodeEditBringsNothingForwardAndPollsNothing) {
    Tfr_options::setOption("codeedit", "1");
    world.PlayerRuns();
    world.Desktop->Active = OtherWin;
    ASSERT_TRUE(world.Polling());
    world.Serve(Playing("a.mkv", 1000, 2000));
    EXPECT_FALSE(world.PollOnce(10));
    EXPECT_TRUE(world.Desktop->Requests.isEmpty());
    EXPECT_EQ(world.Polls(), 0);
    world.PlayerEnds();
    main.TimerActiveTimer();
    EXPECT_TRUE(world.Desktop->Requests.isEmpty());
}

// --- The status poll ----------------------------------------------------------------------------

// The first poll after a launch, and after a key during playback.
struct TPollDelayCase {
    const char* Name;
    bool KeyAfterLaunch;
    int FirstPollTick;
};
class PollDelay : public Playback, public ::testing::WithParamInterface<TPollDelayCase> {};

TEST_P(PollDelay, FirstPollComesOnItsTick) {
    world.PlayerRuns();
    Tfr_options::setOption("useresume", "1");
    world.Serve(Playing("a.mkv", 1000, 2000));
    world.PlayFile("a.mkv");
    if (GetParam().KeyAfterLaunch) main.ApplicationMessage(VK_RIGHT, {});
    for (int tick = 1; tick < GetParam().FirstPollTick; ++tick) {
        main.TimerActiveTimer();
        ASSERT_FALSE(main.StatusPollPending()) << "tick " << tick;
    }
    ASSERT_TRUE(world.PollOnce(1));
    EXPECT_EQ(world.Polls(), 1);
    ASSERT_TRUE(world.PollOnce(1));  // then every tick
    EXPECT_EQ(world.Polls(), 2);
}

INSTANTIATE_TEST_SUITE_P(Poll, PollDelay,
                         ::testing::Values(TPollDelayCase{"AfterALaunch", false, 7},
                                           TPollDelayCase{"AfterAKey", true, 8}),
                         CaseName());

// A player nothing was launched in, or whose playback ended, and resume
// off: no poll.
TEST_F(Playback, OnlyAPlaybackWithResumeOnIsPolled) {
    world.PlayerRuns();
    world.Serve(Playing("a.mkv", 1000, 2000));
    Tfr_options::setOption("useresume", "1");
    EXPECT_FALSE(world.PollOnce(10));  // nothing launched
    Tfr_options::setOption("useresume", "0");
    world.PlayFile("a.mkv");
    EXPECT_FALSE(world.PollOnce(10));
    Tfr_options::setOption("useresume", "1");
    main.Tracker.PlayerEnded(main.Tracker.Playback());
    EXPECT_FALSE(world.PollOnce(10));
    EXPECT_EQ(world.Polls(), 0);
}

// A launch that does not start leaves nothing to poll: the wait for the
// first poll ends without one, and no tick polls.
TEST_F(Playback, ALaunchThatDoesNotStartLeavesNoPollDue) {
    world.PlayerRuns();
    world.Serve(Playing("a.mkv", 1000, 2000));
    world.NextLaunch = TLaunchResult{false, 0, "file not found", "ENOENT"};
    EXPECT_FALSE(world.Polling());
    EXPECT_FALSE(world.PollOnce(10));
    EXPECT_EQ(world.Polls(), 0);
}

// A failed poll is told at the next tick, while the player still runs.
TEST_F(Playback, UnreachableStatusPageIsLoggedOncePerPoll) {
    world.PlayerRuns();
    ASSERT_TRUE(world.Polling());
    world.Server.Route("/variables.html", TFakeReply{503, "", "text/plain"});
    const qsizetype before = LogLines().size();
    ASSERT_TRUE(world.PollOnce(1));
    ASSERT_TRUE(world.PollOnce(1));
    main.TimerActiveTimer();
    EXPECT_EQ(LogLines().mid(before), QStringList({"Error connecting to MPC-HC!", "Error connecting to MPC-HC!"}));
}

// A poll that races the player's end (its web interface gone first) is no
// error: nothing is logged once the player has ended, whether its end was
// reported or its process is just gone.
TEST_F(Playback, PollFailingAtThePlayersEndIsNotLogged) {
    world.PlayerRuns();
    ASSERT_TRUE(world.Polling());
    world.Server.Route("/variables.html", TFakeReply{503, "", "text/plain"});
    const qsizetype before = LogLines().size();
    ASSERT_TRUE(world.PollOnce(1));
    world.PlayerEnds();
    main.TimerActiveTimer();
    EXPECT_EQ(LogLines().mid(before), QStringList{});

    world.PlayerRuns();
    world.PlayFile("a.mkv");
    ASSERT_TRUE(world.PollWaitOver());
    const qsizetype again = LogLines().size();
    ASSERT_TRUE(world.PollOnce(1));
    main.Tracker.PlayerEnded(main.Tracker.Playback());
    main.TimerActiveTimer();
    EXPECT_EQ(LogLines().mid(again), QStringList{});
}

// A player whose status page never answers holds nothing up: the tick that
// asks returns while the poll still waits, timers and ticks run meanwhile,
// the ticks in between start no second request, and the poll gives up on
// its own.
TEST_F(Playback, SilentStatusPageHoldsNoTimer) {
    world.PlayerRuns();
    ASSERT_TRUE(world.Polling());
    TReplyGate never;  // opened only when the test ends
    world.Server.Route("/variables.html", never.Held({200, StatusPage(Playing("a.mkv", 1000, 2000)), "text/html"}));
    const qsizetype before = LogLines().size();

    bool firedWhileWaiting = false;
    bool fired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        firedWhileWaiting = main.StatusPollPending();
    });
    main.TimerActiveTimer();
    ASSERT_TRUE(main.StatusPollPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, 10000));
    EXPECT_TRUE(firedWhileWaiting);
    for (int tick = 0; tick < 3 && main.StatusPollPending(); ++tick) {
        QCoreApplication::processEvents();
        main.TimerActiveTimer();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.StatusPollPending(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return never.Reached() > 0; }, 10000));
    EXPECT_EQ(never.Reached(), 1);
    EXPECT_EQ(never.Passed(), 0);
    main.TimerActiveTimer();
    EXPECT_EQ(LogLines().mid(before), QStringList{"Error connecting to MPC-HC!"});
}

// An answer that comes after the next launch belongs to the playback that
// asked: it stores nothing for the new one.
TEST_F(Playback, AnswerOfAnEarlierPlaybackStoresNothing) {
    world.PlayerRuns();
    Tfr_options::setOption("useresume", "1");
    TFakeReply slow{200, StatusPage(Playing("Heat.mkv", 30 * Minute, TwoHours)), "text/html"};
    slow.DelayMs = MPCStatusTimeoutMs / 2;
    world.Server.Route("/variables.html", slow);
    const TMoviePtr heat = Movie("Heat (1995)", 0, 0);
    world.PlayFilm(heat, "Heat.mkv");
    for (int tick = 0; tick < 7 && !main.StatusPollPending(); ++tick) main.TimerActiveTimer();
    ASSERT_TRUE(main.StatusPollPending());
    world.PlayFilm(heat, "Heat.mkv");  // played again from the start
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.StatusPollPending(); }, 5000));
    EXPECT_EQ(heat->PlayPosition, 0);
    EXPECT_TRUE(world.Screens.Calls.isEmpty());
}

// --- A player left playing by an earlier run --------------------------------------------------------

// Only a player of ours is followed: a window of the player's class whose
// process is korlumax-player. Anything else is left alone, and a launch
// starts at once beside it.
struct TNotOursCase {
    const char* Name;
    QString ExeName;
    QString ClassName;
    bool Window;
};
class NotOurPlayer : public Playback, public ::testing::WithParamInterface<TNotOursCase> {};

TEST_P(NotOurPlayer, IsNotFollowedNorEnded) {
    Tfr_options::setOption("useresume", "1");
    world.Serve(Playing("Alien (1979).mkv", 23103, TwoHours));
    TLeftPlayer left(world);
    ASSERT_NO_FATAL_FAILURE(
        left.Start("Alien (1979).mkv", GetParam().ExeName, GetParam().ClassName, GetParam().Window));
    main.FollowRunningPlayer();
    EXPECT_FALSE(main.Tracker.Playing());
    EXPECT_TRUE(world.PlayFile("b.mkv"));
    EXPECT_EQ(world.Launches.size(), 1u);
    const QString requests = world.Desktop->Requests.join('\n');
    EXPECT_FALSE(requests.contains("command")) << requests.toStdString();
    EXPECT_TRUE(left.Runs());
}

INSTANTIATE_TEST_SUITE_P(
    LeftPlayer, NotOurPlayer,
    ::testing::Values(TNotOursCase{"BundledPlayerWithoutWindow", BundledPlayerName, PlayerWindowClass, false},
                      TNotOursCase{"PlayerWindowOfAnotherProgram", "mpc-hc64", PlayerWindowClass, true},
                      TNotOursCase{"BundledPlayerWithAnotherWindow", BundledPlayerName, "Terminal", true}),
    CaseName());

// A player whose status page does not name its file (its web interface
// off, or another player answering on the port) plays no title of ours: it
// is followed all the same, nothing is stored for it, and a launch ends it
// first through its window.
struct TUntitledCase {
    const char* Name;
    std::function<void(TPlayerWorld&)> Page;
    QString Resume;
};
class UntitledLeftPlayer : public Playback, public ::testing::WithParamInterface<TUntitledCase> {};

TEST_P(UntitledLeftPlayer, IsEndedByALaunch) {
    Tfr_options::setOption("useresume", GetParam().Resume);
    GetParam().Page(world);
    TLeftPlayer left(world);
    ASSERT_NO_FATAL_FAILURE(left.Start("Alien (1979).mkv"));
    const qsizetype before = LogLines().size();
    main.FollowRunningPlayer();
    ASSERT_TRUE(main.Tracker.Playing());
    EXPECT_EQ(main.Tracker.Title().Kind, TPlayedKind::File);
    EXPECT_EQ(main.Tracker.Title().FileName, "Alien (1979).mkv");
    EXPECT_EQ(main.Tracker.Title().Folder, "");
    EXPECT_FALSE(main.Timer->isActive());

    EXPECT_TRUE(world.PlayFile("b.mkv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.Launches.size() == 1; }, 10000)) << "b.mkv did not start";
    EXPECT_FALSE(left.Runs());
    EXPECT_TRUE(world.Desktop->Requests.contains(ExitCommandToThePlayer()));
    EXPECT_EQ(world.Launches[0].Arguments, QStringList({"/media/films/b.mkv", "/fullscreen"}));
    EXPECT_EQ(LogLines().mid(before),
              QStringList({"Following the player of Alien (1979).mkv left playing by an earlier run",
                           "Ending the player of Alien (1979).mkv to start the next title"}));
}

INSTANTIATE_TEST_SUITE_P(
    LeftPlayer, UntitledLeftPlayer,
    ::testing::Values(
        TUntitledCase{"WebInterfaceOffResumeOff",
                      [](TPlayerWorld& w) {
                          w.Server.Route("/variables.html", TFakeReply{404, "Not found", "text/plain"});
                      },
                      "0"},
        TUntitledCase{"WebInterfaceOffResumeOn",
                      [](TPlayerWorld& w) {
                          w.Server.Route("/variables.html", TFakeReply{404, "Not found", "text/plain"});
                      },
                      "1"},
        TUntitledCase{"AnotherFileOnThePort",
                      [](TPlayerWorld& w) { w.Serve(Playing("Heat (1995).mkv", 23103, TwoHours)); }, "1"}),
    CaseName());

// --- Films: what the page shows ------------------------------------------------------------------

// The page that shows the playing film follows it; played through, the film
// is marked and the page moves on to the collection's next movie.
TEST_F(Playback, PageThatShowsTheFilmFollowsItToItsEnd) {
    const TMoviePtr movie = Movie("Alien (1979)", 0, 0);
    world.Screens.MoviePage = true;
    world.Screens.PageMovie = movie;
    world.PlayerRuns();
    Tfr_options::setOption("useresume", "1");
    world.PlayFilm(movie);
    world.Serve(Playing("Alien (1979).mkv", 30 * Minute, TwoHours));
    ASSERT_TRUE(world.PollOnce());
    EXPECT_EQ(movie->PlayPosition, 30 * Minute);
    EXPECT_EQ(world.Screens.Calls, QStringList{QString("SetPlayTime %1 %2").arg(30 * Minute).arg(TwoHours)});

    world.Screens.Calls.clear();
    world.Serve(Playing("Alien (1979).mkv", TwoHours - 30000, TwoHours));
    ASSERT_TRUE(world.PollOnce());
    EXPECT_EQ(movie->PlayPosition, -1);
    EXPECT_EQ(world.Screens.Calls,
              QStringList({QString("SetPlayTime %1 %2").arg(TwoHours - 30000).arg(TwoHours),
                           "SetMovieWatched Alien (1979)", "HomeDestroy", "SetNextMovie", "SetLayoutButtons",
                           "SelectPlayButton"}));
}

TEST_F(Playback, PageThatShowsAnotherFilmIsLeftAlone) {
    const TMoviePtr movie = Movie("Alien (1979)", 1, 0);
    world.Screens.MoviePage = true;
    world.Screens.PageMovie = Movie("Heat (1995)", 2, 0);
    world.PlayerRuns();
    Tfr_options::setOption("useresume", "1");
    world.PlayFilm(movie);
    world.Serve(Playing("Alien (1979).mkv", TwoHours - 30000, TwoHours));
    ASSERT_TRUE(world.PollOnce());
    EXPECT_EQ(movie->PlayPosition, -1);
    EXPECT_EQ(world.Screens.Calls, QStringList({"SetMovieWatched Alien (1979)", "HomeDestroy"}));
}

TEST_F(Playback, EpisodeKeepsNoPositionAndShowsNothing) {
    world.PlayerRuns();
    Tfr_options::setOption("useresume", "1");
    main.PlayTitle(Player, TPlayedTitle::OfEpisode(Episode("Show.S01E01.mkv", 4), "/media/tv/Show"));
    world.Serve(Playing("Show.S01E01.mkv", 10 * Minute, 45 * Minute));
    ASSERT_TRUE(world.PollOnce());
    EXPECT_EQ(world.Polls(), 1);
    EXPECT_TRUE(world.Screens.Calls.isEmpty());
}

// --- The watched countdown: the launched title on the screens that show it ------------------------

const TMoviePtr alien = Movie("Alien (1979)", 1);

struct TMarkCase {
    const char* Name;
    std::function<void(TPlayerWorld&)> Launch;
    std::function<void(TScreens&)> Show;
    QStringList Calls;
};
class WatchedCountdown : public Playback, public ::testing::WithParamInterface<TMarkCase> {
protected:
    void Arrange() {
        main.SetProgramName(Player);
        world.Screens.HomeTile = Tile(alien);
        world.Screens.MoviesTile = Tile(alien);
        GetParam().Show(world.Screens);
        GetParam().Launch(world);
    }
};
TEST_P(WatchedCountdown, MarksTheLaunchedTitle) {
    alien->lastplayed = "Never";
    world.Running.insert("mpc-hc64", 4000);
    Arrange();
    main.TimerTimer();
    EXPECT_FALSE(main.Timer->isActive());
    EXPECT_EQ(world.Screens.Calls, GetParam().Calls);
}

TEST_P(WatchedCountdown, PlayerGoneMarksNothing) {
    Arrange();
    main.TimerTimer();
    EXPECT_FALSE(main.Timer->isActive());
    EXPECT_TRUE(world.Screens.Calls.isEmpty());
}

void PlayAlien(TPlayerWorld& w) { w.PlayFilm(alien); }

INSTANTIATE_TEST_SUITE_P(
    Mark, WatchedCountdown,
    ::testing::Values(
        TMarkCase{"FilmOnNoList", PlayAlien, [](TScreens&) {}, {"SetMovieWatched Alien (1979)"}},
        TMarkCase{"FilmFromTheModernHome",
                  PlayAlien,
                  [](TScreens& s) { s.Modern = s.Home = true; },
                  {"SetMovieWatched Alien (1979)", "HomeCreateMovieDateLabel Alien (1979)"}},
        TMarkCase{"FilmFromTheModernRows",
                  PlayAlien,
                  [](TScreens& s) { s.Modern = s.MoviesRows = true; },
                  {"SetMovieWatched Alien (1979)", "MoviesCreateMovieDateLabel Alien (1979)"}},
        // The selection moved on to another movie meanwhile: that one is not marked.
        TMarkCase{"FilmWhileTheHomeShowsAnother",
                  PlayAlien,
                  [](TScreens& s) {
                      s.Modern = s.Home = true;
                      s.HomeTile = Tile(Movie("Heat (1995)", 2));
                  },
                  {"SetMovieWatched Alien (1979)"}},
        TMarkCase{"FilmPagesWithoutTheModernMenu",
                  PlayAlien,
                  [](TScreens& s) { s.Home = s.MoviesRows = true; },
                  {"SetMovieWatched Alien (1979)"}},
        TMarkCase{"MarkWithoutDateGetsNoLabel",
                  PlayAlien,
                  [](TScreens& s) {
                      s.Modern = s.Home = true;
                      s.MarkWrites = "Never";
                  },
                  {"SetMovieWatched Alien (1979)"}},
        TMarkCase{"StarMarkGetsNoLabel",
                  PlayAlien,
                  [](TScreens& s) {
                      s.Modern = s.MoviesRows = true;
                      s.MarkWrites = "*";
                  },
                  {"SetMovieWatched Alien (1979)"}},
        TMarkCase{"Episode",
                  [](TPlayerWorld& w) {
                      w.Main->PlayTitle(Player, TPlayedTitle::OfEpisode(Episode("Show.S01E02.mkv", 402), "/tv/Show"));
                  },
                  [](TScreens& s) { s.Modern = s.Home = true; },
                  {"EpisodeWatched Show.S01E02.mkv"}},
        // (A file's mark needs the database: below.)
        TMarkCase{"EpisodeWithoutRow",
                  [](TPlayerWorld& w) {
                      w.Main->PlayTitle(Player, TPlayedTitle::OfEpisode(Episode("Show.S01E03.mkv"), "/tv/Show"));
                  },
                  [](TScreens&) {},
                  {"EpisodeWatched Show.S01E03.mkv"}}),
    CaseName());

TEST_F(Playback, CountdownWithoutALaunchMarksNothing) {
    world.Running.insert("mpc-hc64", 4000);
    main.SetProgramName(Player);
    world.Screens.Modern = world.Screens.Home = true;
    world.Screens.HomeTile = Tile(Movie("Heat (1995)"));
    main.TimerTimer();
    EXPECT_TRUE(world.Screens.Calls.isEmpty());
}

// --- TimerClock and the server event -------------------------------------------------------------

TEST_F(Playback, ClockShowsHoursAndMinutes) {
    main.TimerClockTimer();
    EXPECT_EQ(main.lbl_clock->text(), "21:05");
    SetFixedNow(QDateTime(QDate(2024, 3, 10), QTime(7, 9, 59)));
    main.TimerClockTimer();
    EXPECT_EQ(main.lbl_clock->text(), "07:09");
}

TEST_F(Playback, ServerRequestsGoToTheYoutubeHandlerOnceItExists) {
    httplib::Request request;
    request.path = "/?code=abc";
    httplib::Response response;
    main.ServerCommandGet = nullptr;
    main.IdHTTPServerCommandGet(request, response);  // nothing to hand it to
    EXPECT_TRUE(response.body.empty());
    main.ServerCommandGet = [](const httplib::Request& req, httplib::Response& res) { res.body = "got " + req.path; };
    main.IdHTTPServerCommandGet(request, response);
    EXPECT_EQ(response.body, "got /?code=abc");
}

// --- With the library database: resume positions and file marks ---------------------------------

class PlaybackDatabase : public DatabaseTest {
protected:
    void SetUp() override {
        if (!SetUpLibrary()) return;
        world = std::make_unique<TPlayerWorld>(*home);
        for (const char* name : {"Alien (1979)", "Heat (1995)"}) {
            db->Run({QString("INSERT INTO movies (Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre,"
                             " Runtime, Picture, Bluray, PlayPosition, PlayLength)"
                             " VALUES ('%1', 'tt1', '%1', '', '', '', '', '', '', '', 0, 0, 0)")
                         .arg(name)});
        }
    }
    void TearDown() override {
        world.reset();
        PlayedDtos.clear();
        DatabaseTest::TearDown();
    }
    Tfrm_main& Main() { return *world->Main; }
    TRows MovieRows() const { return db->Rows("SELECT Id, PlayPosition, PlayLength FROM movies ORDER BY Id"); }
    TRows PlayedRows() const {
        return db->Rows("SELECT Id, Filename, Lastplayed, PlayPosition, PlayLength FROM played ORDER BY Id");
    }
    // The player plays and resume is on.
    void Resuming() {
        world->PlayerRuns();
        Tfr_options::setOption("useresume", "1");
    }
    std::unique_ptr<TPlayerWorld> world;
};

TEST_P(PlaybackDatabase, FileListResumesAFileWithAPlayRecordFromItsPosition) {
    db->Run({"INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength) VALUES ('clip.mkv', '01-01-2024', 0, 90000)",
             "INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength) VALUES ('show.mkv', '01-01-2024', 65000, 90000)",
             "INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength) VALUES ('end.mkv', '01-01-2024', -1, 90000)"});
    LoadPlayedDtos();
    PlayFolder = "/media/other";
    world->FileList->addItems({"Clip.MKV <01-01-2024>", "new.mkv", "End.mkv <01-01-2024>"});

    Tfr_options::setOption("useresume", "1");
    Main().PlayMediaFile("/usr/bin/mpv", 0);
    Main().PlayMediaFile("/usr/bin/mpv", 1);
    Main().PlayMediaFile("/usr/bin/mpv", "/media/shows", "SHOW.mkv");
    Main().PlayMediaFile("/usr/bin/mpv", 2);
    Tfr_options::setOption("useresume", "0");
    Main().PlayMediaFile("/usr/bin/mpv", 0);

    ASSERT_EQ(world->Launches.size(), 5u);
    EXPECT_EQ(world->Launches[0].Arguments, QStringList({"/media/other/Clip.MKV", "/fullscreen", "/start", "0"}));
    EXPECT_EQ(world->Launches[1].Arguments, QStringList({"/media/other/new.mkv", "/fullscreen"}));
    EXPECT_EQ(world->Launches[2].Arguments, QStringList({"/media/shows/SHOW.mkv", "/fullscreen", "/start", "65000"}));
    EXPECT_EQ(world->Launches[3].Arguments, QStringList({"/media/other/End.mkv", "/fullscreen", "/start", "0"}));
    EXPECT_EQ(world->Launches[4].Arguments, QStringList({"/media/other/Clip.MKV", "/fullscreen"}));
}

// As a user: a clip of the file list played to its end is started from the
// beginning the next time, not a second before its end.
TEST_P(PlaybackDatabase, FilePlayedToItsEndStartsFromTheBeginningNextTime) {
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('clip.mkv', '01-01-2024')"});
    LoadPlayedDtos();
    PlayFolder = "/media/other";
    world->FileList->addItems({"..", "Clip.mkv <01-01-2024>"});
    world->FileList->show();
    Resuming();
    Main().PlayMediaFile(Player, 1);
    world->Serve(Playing("Clip.mkv", 20000, 180000));
    ASSERT_TRUE(world->PollOnce());
    world->Serve(Playing("Clip.mkv", 179000, 180000));
    ASSERT_TRUE(world->PollOnce(1));
    EXPECT_EQ(PlayedRows(), (TRows{{1LL, "clip.mkv", "01-01-2024", -1LL, 180000LL}}));
    world->PlayerEnds();
    Main().PlayMediaFile(Player, 1);
    ASSERT_EQ(world->Launches.size(), 2u);
    EXPECT_EQ(world->Launches[1].Arguments, QStringList({"/media/other/Clip.mkv", "/fullscreen", "/start", "0"}));
}

TEST_P(PlaybackDatabase, PlainFileStoresItsPositionUnderItsPlayRecord) {
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('other.mkv', '01-01-2024')",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('clip.mkv', '01-01-2024')"});
    LoadPlayedDtos();
    Resuming();
    world->PlayFile("Clip.mkv");
    world->Serve(Playing("Clip.mkv", 12 * Minute, 90 * Minute));
    ASSERT_TRUE(world->PollOnce());
    EXPECT_EQ(GetPlayedDto("clip.mkv")->PlayPosition, 12 * Minute);
    EXPECT_EQ(GetPlayedDto("clip.mkv")->PlayLength, 90 * Minute);
    EXPECT_EQ(PlayedRows(), (TRows{{1LL, "other.mkv", "01-01-2024", {}, {}},
                                   {2LL, "clip.mkv", "01-01-2024", 12 * Minute, 90 * Minute}}));
    EXPECT_EQ(MovieRows(), (TRows{{1LL, 0LL, 0LL}, {2LL, 0LL, 0LL}}));

    // Another file on the player's page (a second player on the port) is not ours.
    world->Serve(Playing("other.mkv", 30 * Minute, 90 * Minute));
    ASSERT_TRUE(world->PollOnce(1));
    EXPECT_EQ(PlayedRows()[0], (QVariantList{1LL, "other.mkv", "01-01-2024", {}, {}}));
}

TEST_P(PlaybackDatabase, FilmStoresItsPositionUntilItIsPlayedThrough) {
    struct {
        qint64 Position;
        bool PlayedThrough;
    } cases[] = {{TwoHours - 11 * Minute, false}, {TwoHours - 10 * Minute, false}, {TwoHours - 10 * Minute + 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Position);
        db->Run({"UPDATE movies SET PlayPosition = 0, PlayLength = 0"});
        const TMoviePtr movie = Movie("Alien (1979)", 1, 0);
        Resuming();
        world->PlayFilm(movie);
        world->Serve(Playing("Alien (1979).mkv", c.Position, TwoHours));
        ASSERT_TRUE(world->PollOnce());
        if (!c.PlayedThrough) {
            EXPECT_EQ(movie->PlayPosition, c.Position);
            EXPECT_EQ(MovieRows(), (TRows{{1LL, c.Position, TwoHours}, {2LL, 0LL, 0LL}}));
        } else {
            EXPECT_EQ(movie->PlayPosition, -1);
            EXPECT_EQ(MovieRows(), (TRows{{1LL, -1LL, TwoHours}, {2LL, 0LL, 0LL}}));
        }
        EXPECT_EQ(PlayedRows().size(), 0);
    }
}

// A key that reaches the program during playback does not end resume: the
// positions go on being stored under the launched film until its player ends.
TEST_P(PlaybackDatabase, AKeyDuringPlaybackKeepsStoringUntilThePlayerEnds) {
    const TMoviePtr movie = Movie("Alien (1979)", 1, 0);
    Resuming();
    world->PlayFilm(movie);
    world->Serve(Playing("Alien (1979).mkv", 30 * Minute, TwoHours));
    ASSERT_TRUE(world->PollOnce());
    Main().ApplicationMessage(VK_SPACE, {});
    world->Serve(Playing("Alien (1979).mkv", 31 * Minute, TwoHours));
    ASSERT_TRUE(world->PollOnce());
    EXPECT_EQ(MovieRows(), (TRows{{1LL, 31 * Minute, TwoHours}, {2LL, 0LL, 0LL}}));
    // Once the player has ended nothing more is stored.
    Main().Tracker.PlayerEnded(Main().Tracker.Playback());
    world->Serve(Playing("Alien (1979).mkv", 50 * Minute, TwoHours));
    EXPECT_FALSE(world->PollOnce());
    EXPECT_EQ(MovieRows(), (TRows{{1LL, 31 * Minute, TwoHours}, {2LL, 0LL, 0LL}}));
}

// A page the poll could not read (or whose position is no number) changes
// neither the film nor its stored resume position.
TEST_P(PlaybackDatabase, UnreadablePageWritesNoPosition) {
    db->Run({"UPDATE movies SET PlayPosition = 3000000, PlayLength = 7200000 WHERE Id = 1",
             "INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength) VALUES ('clip.mkv', '1', 50000, 90000)"});
    LoadPlayedDtos();
    const TMoviePtr movie = Movie("Alien (1979)", 1, 3000000);
    Resuming();
    world->PlayFilm(movie);
    const QList<std::function<void()>> pages{
        [&] { world->Server.Route("/variables.html", TFakeReply{500, "", "text/plain"}); },
        [&] { world->Serve(With(Playing("Alien (1979).mkv", 0, TwoHours), "position", "01:10:00")); },
        [&] { world->Serve(Without(Playing("Alien (1979).mkv", 0, TwoHours), "position")); },
        [&] { world->Serve(Without(Playing("Alien (1979).mkv", 60000, TwoHours), "duration")); },
        [&] { world->Serve(Without(Playing("Alien (1979).mkv", 60000, TwoHours), "file")); },
        [&] { world->Serve("<<<not a page>>>", "text/plain"); },
    };
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        pages[i]();
        ASSERT_TRUE(world->PollOnce());
        EXPECT_EQ(movie->PlayPosition, 3000000);
        EXPECT_TRUE(world->Screens.Calls.isEmpty());
        EXPECT_EQ(MovieRows(), (TRows{{1LL, 3000000LL, TwoHours}, {2LL, 0LL, 0LL}}));
    }
    world->PlayFile("clip.mkv");
    world->Serve(With(Playing("clip.mkv", 0, 90000), "position", "later"));
    ASSERT_TRUE(world->PollOnce());
    EXPECT_EQ(GetPlayedDto("clip.mkv")->PlayPosition, 50000);
    EXPECT_EQ(PlayedRows(), (TRows{{1LL, "clip.mkv", "1", 50000LL, 90000LL}}));
}

// The countdown marks the file that was launched, whichever line the list
// has selected by then, and the other-folder list is told too.
TEST_P(PlaybackDatabase, CountdownMarksTheLaunchedFileNotTheSelection) {
    world->Running.insert("mpv", 4000);
    PlayFolder = "/media/other";
    world->FileList->addItems({"a.mkv", "Best of <2023>.mkv <01-01-2020>", "c.mkv"});
    world->FileList->show();
    Main().PlayMediaFile("/usr/bin/mpv", 1);
    world->FileList->item(2)->setSelected(true);  // the user moved on
    Main().TimerTimer();
    EXPECT_EQ(world->FileList->item(1)->text(), "Best of <2023>.mkv <09-03-2024>");
    EXPECT_EQ(world->FileList->item(2)->text(), "c.mkv");
    EXPECT_TRUE(world->FileList->item(2)->isSelected());
    EXPECT_EQ(PlayedRows(), (TRows{{1LL, "best of <2023>.mkv", "09-03-2024", {}, {}}}));
    EXPECT_EQ(GetPlayedDto("BEST OF <2023>.MKV")->LastPlayed, "09-03-2024");
    EXPECT_EQ(world->Screens.Calls, QStringList{"FileWatched /media/other/Best of <2023>.mkv"});

    // The list shows another folder by then: only the row and the other list.
    world->Screens.Calls.clear();
    Main().PlayMediaFile("/usr/bin/mpv", "/media/clips", "a.mkv");
    Main().TimerTimer();
    EXPECT_EQ(world->FileList->item(0)->text(), "a.mkv");
    EXPECT_EQ(PlayedRows().size(), 2);
    EXPECT_EQ(world->Screens.Calls, QStringList{"FileWatched /media/clips/a.mkv"});
}

TEST_P(PlaybackDatabase, CountdownWithThePlayerGoneMarksNoFile) {
    PlayFolder = "/media/other";
    world->FileList->addItems({"a.mkv"});
    world->FileList->show();
    Main().PlayMediaFile("/usr/bin/mpv", 0);
    Main().TimerTimer();
    EXPECT_EQ(world->FileList->item(0)->text(), "a.mkv");
    EXPECT_TRUE(PlayedRows().isEmpty());
}

// --- With the library database: a player left playing by an earlier run -----------------------

// The player an earlier run left playing Alien, the film of the movie list
// whose file is /media/films/Alien (1979).mkv; the status page says where it is.
class LeftPlayerDatabase : public PlaybackDatabase {
protected:
    void SetUp() override {
        PlaybackDatabase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        alien = Movie("Alien (1979)", 1, 0);
        alien->formats.insert("1080p", "Alien (1979).mkv");
        alien->filepath = "/media/films";
        MovieHandlerInst->movieList = {alien};
        Tfr_options::setOption("useresume", "1");
        left = std::make_unique<TLeftPlayer>(*world);
    }
    void TearDown() override {
        left.reset();
        PlaybackDatabase::TearDown();
    }
    // The status page shows `fileName` of `folder` at `position`.
    void Serve(const QString& fileName, const QString& folder, qint64 position) {
        world->Serve(With(With(Playing(fileName, position, TwoHours), "filedir", folder), "filepath",
                          folder + "/" + fileName));
    }
    TMoviePtr alien;
    std::unique_ptr<TLeftPlayer> left;
};

// Found at start-up, the player is followed as the title its file is: a
// film of the list by its file (folder and name), any other file by its
// play record. Its position is stored at once; no countdown is armed.
TEST_P(LeftPlayerDatabase, IsFollowedAsTheTitleItsFileIs) {
    struct {
        const char* Name;
        QString File;
        QString Folder;
        TPlayedKind Kind;
        TRows Movies;
        TRows Played;
    } cases[] = {
        {"Film", "Alien (1979).mkv", "/media/films", TPlayedKind::Film,
         {{1LL, 23103LL, TwoHours}, {2LL, 0LL, 0LL}}, {{1LL, "clip.mkv", "01-01-2024", {}, {}}}},
        {"FilmsFileNameInAnotherFolder", "Alien (1979).mkv", "/media/other", TPlayedKind::File,
         {{1LL, 0LL, 0LL}, {2LL, 0LL, 0LL}}, {{1LL, "clip.mkv", "01-01-2024", {}, {}}}},
        {"FileWithAPlayRecord", "Clip.mkv", "/media/clips", TPlayedKind::File,
         {{1LL, 0LL, 0LL}, {2LL, 0LL, 0LL}}, {{1LL, "clip.mkv", "01-01-2024", 23103LL, TwoHours}}},
        {"FileOutsideTheLibrary", "holiday.mkv", "/media/clips", TPlayedKind::File,
         {{1LL, 0LL, 0LL}, {2LL, 0LL, 0LL}}, {{1LL, "clip.mkv", "01-01-2024", {}, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        db->Run({"UPDATE movies SET PlayPosition = 0, PlayLength = 0", "DELETE FROM played",
                 "INSERT INTO played (Id, Filename, Lastplayed) VALUES (1, 'clip.mkv', '01-01-2024')"});
        LoadPlayedDtos();
        alien->PlayPosition = alien->PlayLength = 0;
        TLeftPlayer player(*world);
        ASSERT_NO_FATAL_FAILURE(player.Start(c.File));
        Serve(c.File, c.Folder, 23103);
        const qsizetype before = LogLines().size();

        Main().FollowRunningPlayer();
        ASSERT_TRUE(Main().Tracker.Playing());
        EXPECT_EQ(Main().Tracker.Title().Kind, c.Kind);
        EXPECT_EQ(Main().Tracker.Title().FileName, c.File);
        EXPECT_EQ(Main().Tracker.Title().Folder, c.Folder);
        EXPECT_EQ(Main().Tracker.Title().Movie, c.Kind == TPlayedKind::Film ? alien : nullptr);
        EXPECT_EQ(MovieRows(), c.Movies);
        EXPECT_EQ(PlayedRows(), c.Played);
        EXPECT_FALSE(Main().Timer->isActive());
        EXPECT_EQ(LogLines().mid(before),
                  QStringList{"Following the player of " + c.File + " left playing by an earlier run"});

        player.End();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Main().Tracker.Playing(); }, 10000)) << "its end was not seen";
    }
}

// The followed film: its positions are stored until it is played through,
// and it is marked then; its end is seen and nothing is stored after it;
// the watched countdown, not armed for it, marks nothing.
TEST_P(LeftPlayerDatabase, IsTrackedToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(left->Start("Alien (1979).mkv"));
    Serve("Alien (1979).mkv", "/media/films", 23103);
    Main().FollowRunningPlayer();
    ASSERT_EQ(Main().Tracker.Title().Movie, alien);

    Serve("Alien (1979).mkv", "/media/films", 30 * Minute);
    ASSERT_TRUE(world->PollOnce());
    EXPECT_EQ(MovieRows(), (TRows{{1LL, 30 * Minute, TwoHours}, {2LL, 0LL, 0LL}}));
    EXPECT_TRUE(world->Screens.Calls.isEmpty());
    Serve("Alien (1979).mkv", "/media/films", TwoHours - 30000);
    ASSERT_TRUE(world->PollOnce(1));
    EXPECT_EQ(MovieRows(), (TRows{{1LL, -1LL, TwoHours}, {2LL, 0LL, 0LL}}));
    EXPECT_EQ(world->Screens.Calls, QStringList({"SetMovieWatched Alien (1979)", "HomeDestroy"}));

    world->Running.insert(BundledPlayerName, left->Pid());
    Main().TimerTimer();
    EXPECT_EQ(world->Screens.Calls, QStringList({"SetMovieWatched Alien (1979)", "HomeDestroy"}));

    left->End();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Main().Tracker.Playing(); }, 10000)) << "its end was not seen";
    Serve("Alien (1979).mkv", "/media/films", 30 * Minute);
    EXPECT_FALSE(world->PollOnce());
    EXPECT_EQ(MovieRows(), (TRows{{1LL, -1LL, TwoHours}, {2LL, 0LL, 0LL}}));
}

// Another film started while the followed one plays: the followed player
// is told to exit through its window once its last position is read and
// stored under its film; then the new film starts.
TEST_P(LeftPlayerDatabase, ALaunchEndsItFirstWithItsLastPositionStored) {
    ASSERT_NO_FATAL_FAILURE(left->Start("Alien (1979).mkv"));
    Serve("Alien (1979).mkv", "/media/films", 23103);
    Main().FollowRunningPlayer();
    Serve("Alien (1979).mkv", "/media/films", 40 * Minute);
    const qsizetype before = LogLines().size();

    EXPECT_TRUE(world->PlayFilm(Movie("Heat (1995)", 2), "Heat (1995).mkv"));
    EXPECT_TRUE(world->Launches.empty()) << "the film started before the player ended";
    ASSERT_TRUE(QTest::qWaitFor([&] { return world->Launches.size() == 1; }, 10000)) << "Heat did not start";
    EXPECT_FALSE(left->Runs());
    EXPECT_EQ(MovieRows(), (TRows{{1LL, 40 * Minute, TwoHours}, {2LL, 0LL, 0LL}}));
    EXPECT_TRUE(world->Desktop->Requests.contains(ExitCommandToThePlayer()));
    EXPECT_EQ(world->Launches[0].Arguments, QStringList({"/media/films/Heat (1995).mkv", "/fullscreen"}));
    EXPECT_EQ(Main().Tracker.Title().FileName, "Heat (1995).mkv");
    EXPECT_EQ(LogLines().mid(before),
              QStringList{"Ending the player of Alien (1979).mkv to start the next title"});
}

INSTANTIATE_DATABASE_TEST(PlaybackDatabase);
INSTANTIATE_DATABASE_TEST(LeftPlayerDatabase);
}  // namespace
