// The program with its bundled player, korlumax-player, on an X server of
// each test's own: a clip made with ffmpeg is played from the Modern movie
// page, stopped, resumed with "/start" at the stored position and marked
// watched near its end; a file of the Classic file list is resumed the same
// way; a pad button pauses the player with resume off. Each test runs a copy
// of the built player with an mpc-hc.ini of its own (a port of its own), so
// tests running side by side never share one.
//
// Without the built player, ffmpeg or Xvfb the tests skip; under CI=true they
// fail instead.
#include "core/BundledPlayer.h"
#include "app/GamePad.h"
#include "core/Dates.h"
#include "core/Logging.h"
#include "platform/AppFolder.h"
#include "platform/PlayerControl.h"
#include "platform/Processes.h"
#include "platform/WindowSearch.h"
#include "tests/ModernFixtures.h"
#include "tests/X11Fixtures.h"

#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <httplib.h>

namespace {

// The clip's last ten seconds (played through) begin after this many
// seconds: a stop in its first seconds can be resumed, and the resumed play
// soon counts as played through.
constexpr int ResumableSeconds = 15;
constexpr int ClipSeconds = 10 + ResumableSeconds;
// Far enough in that a player started from the beginning could not be there
// when its status page first answers.
constexpr qint64 StopAfterMs = 6000;
constexpr int PlayerStartMs = 30000;
// The player's commands the tests send (MPC-HC's ids).
constexpr int PlayPauseCommand = 889;
constexpr int JumpForwardCommand = 900;  // 5 s


QString BuiltPlayer() { return PathJoin(QCoreApplication::applicationDirPath(), BundledPlayerName); }

// Why the road cannot be taken here; empty when it can.
QString MissingPiece() {
    if (TestDisplay().isEmpty()) return "no X server: set KORLUMAX_TEST_DISPLAY (scripts/test does)";
    if (!QFileInfo(BuiltPlayer()).isExecutable()) return "the player was not built: " + BuiltPlayer();
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) return "ffmpeg is not installed";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return "Xvfb is not installed";
    return {};
}

// A video clip of `seconds`, small and without sound, made in a few seconds.
bool MakeClip(const QString& path, int seconds) {
    QDir().mkpath(QFileInfo(path).path());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                            QString("testsrc=size=160x90:rate=4:duration=%1").arg(seconds), "-c:v", "libx264",
                            "-preset", "ultrafast", "-g", "4", "-pix_fmt", "yuv420p", path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// What the player's status page says.
struct TPlayerState {
    bool Answered = false;
    int State = -1;
    qint64 Position = -1;
    qint64 Duration = -1;
};

// The running player seen from outside: its window and process and the
// arguments it was started with.
struct TPlayerRun {
    TWindowHandle Window = NoWindow;
    qint64 Pid = 0;
    QStringList Arguments;
};

QStringList ArgumentsOf(qint64 pid) {
    QFile file(QString("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList arguments;
    for (const QByteArray& part : file.readAll().split('\0')) arguments << QString::fromLocal8Bit(part);
    if (!arguments.isEmpty() && arguments.last().isEmpty()) arguments.removeLast();
    if (!arguments.isEmpty()) arguments.removeFirst();  // the program
    return arguments;
}

// The built player copied into a folder of the test's own with its own mpc-hc.ini.
class TPlayerCopy {
public:
    bool Make(const QString& folder) {
        folder_ = folder;
        port_ = FreePort();
        QFile::remove(Program());
        return QFile::copy(BuiltPlayer(), Program()) &&
               QFile::setPermissions(Program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The player's web interface on the copy's port, or off.
    void WriteSettings(bool webServer) const {
        QFile ini(PathJoin(folder_, "mpc-hc.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QString("[Settings]\nEnableWebServer=%1\nWebServerLocalhostOnly=1\nWebServerPort=%2\n")
                      .arg(webServer ? 1 : 0)
                      .arg(port_)
                      .toUtf8());
    }
    QString Program() const { return PathJoin(folder_, BundledPlayerName); }
    QString StatusUrl() const { return QString("http://127.0.0.1:%1").arg(port_); }

    TPlayerState Status() const {
        TPlayerState state;
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(1);
        client.set_read_timeout(2);
        const auto reply = client.Get("/variables.html");
        if (!reply || reply->status != 200) return state;
        const QString page = QString::fromStdString(reply->body);
        const auto element = [&page](const char* id) {
            const QRegularExpression pattern(QString("<p id=\"%1\">([^<]*)</p>").arg(id));
            return pattern.match(page).captured(1);
        };
        state.Answered = true;
        bool ok = false;
        state.State = element("state").toInt(&ok);
        if (!ok) state.State = -1;
        state.Position = element("position").toLongLong(&ok);
        if (!ok) state.Position = -1;
        state.Duration = element("duration").toLongLong(&ok);
        if (!ok) state.Duration = -1;
        return state;
    }

private:
    QString folder_;
    int port_ = 0;
};

// The program and the player on an X server of the test's own.
class BundledPlayerRoad : public modern::ModernLibrary {
protected:
    void SetUp() override {
        const QString missing = MissingPiece();
        if (!missing.isEmpty()) SKIP_OUTSIDE_CI(missing.toStdString());
        ASSERT_TRUE(server.Start()) << "cannot start an X server of the test's own";
        oldDisplay = qgetenv("DISPLAY");
        oldMpvOptions = qgetenv("KORLUMAX_PLAYER_MPV_OPTIONS");
        // For the player only: this program chose its own platform at start.
        qputenv("DISPLAY", server.Display().toLocal8Bit());
        // Xvfb has no GPU and the machine no sound: mpv draws with plain X11.
        qputenv("KORLUMAX_PLAYER_MPV_OPTIONS", "vo=x11 ao=null");
        SetWindowBackend(MakeX11WindowBackend(server.Display()));
        bundledFolder = QFileInfo(BundledPlayer()).path();
        libraryStarted = true;
        ModernLibrary::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SetFixedNow(QDateTime());  // the player runs on the real clock
    }
    void TearDown() override {
        if (!libraryStarted) return;
        ModernLibrary::TearDown();
        for (const qint64 pid : started) {
            if (IsProcessIdRunning(pid)) ::kill(pid_t(pid), SIGKILL);
        }
        SetBundledPlayerFolder(bundledFolder);
        SetWindowBackend(nullptr);
        Restore("DISPLAY", oldDisplay);
        Restore("KORLUMAX_PLAYER_MPV_OPTIONS", oldMpvOptions);
    }
    static void Restore(const char* name, const QByteArray& value) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }

    // The player's window comes up; its process and arguments.
    TPlayerRun WaitForPlayer() {
        TPlayerRun run;
        // The caller checks what was found.
        static_cast<void>(QTest::qWaitFor(
            [&run] {
                for (const TWindowInfo& window : WindowBackend()->TopLevelWindows()) {
                    if (window.ClassName == "MediaPlayerClassicW" && window.ProcessId > 0) {
                        run.Window = window.Handle;
                        run.Pid = window.ProcessId;
                        return true;
                    }
                }
                return false;
            },
            PlayerStartMs));
        if (run.Pid) {
            started << run.Pid;
            run.Arguments = ArgumentsOf(run.Pid);
        }
        return run;
    }
    // The player's status page answers with the clip playing.
    TPlayerState WaitForPlaying() const {
        TPlayerState state;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                state = player.Status();
                return state.State == 2 && state.Duration > 0;
            },
            PlayerStartMs));
        return state;
    }
    // The user closes the player's window; the player ends.
    bool ClosePlayer(const TPlayerRun& run) {
        AskWindowToClose(run.Window);
        return QTest::qWaitFor([&run] { return !IsProcessIdRunning(run.Pid); }, 15000);
    }

    qint64 StoredMoviePosition(int id) const {
        const TRows rows = db->Rows(QString("SELECT PlayPosition FROM movies WHERE Id = %1").arg(id));
        return rows.isEmpty() || rows[0][0].isNull() ? 0 : rows[0][0].toLongLong();
    }
    qint64 StoredFilePosition(const QString& fileName) const {
        // The play record keeps the name as its case-blind key.
        const TRows rows =
            db->Rows("SELECT PlayPosition FROM played WHERE LOWER(filename) = LOWER(:name)", {{"name", fileName}});
        return rows.isEmpty() || rows[0][0].isNull() ? 0 : rows[0][0].toLongLong();
    }

    // The processes of the test's player that run now.
    QList<qint64> PlayerPids() const {
        const QString program = QFileInfo(player.Program()).canonicalFilePath();
        QList<qint64> pids;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && IsProcessIdRunning(pid) && QFileInfo("/proc/" + entry + "/exe").symLinkTarget() == program)
                pids << pid;
        }
        return pids;
    }
    int PlayersRunning() const { return int(PlayerPids().size()); }

    // The program with the bundled player and resume on (and `settings`); the
    // player's web interface on this test's own port, as start-up switched it
    // on at MPC-HC's.
    void StartWithTheBundledPlayer(QMap<QString, QString> settings = {}) {
        ASSERT_TRUE(player.Make(playerFolder.path()));
        ASSERT_NO_FATAL_FAILURE(StartTheProgram(settings));
    }
    // The same with the test's player as it is.
    void StartTheProgram(QMap<QString, QString> settings = {}) {
        home->WriteServices({{"player_status", player.StatusUrl()}});
        settings.insert("mediaprogram", player.Program());
        settings.insert("useresume", "1");
        Start(settings);
        ASSERT_NO_FATAL_FAILURE(player.WriteSettings(true));
    }

    // The player playing `file` as an earlier run of the program started it,
    // left playing when that run ended: its parent is not this program.
    TPlayerRun StartLeftPlayer(const QString& file) {
        QProcess process;
        process.setProgram(player.Program());
        process.setArguments({file, "/fullscreen"});
        process.setStandardInputFile(QProcess::nullDevice());
        EXPECT_TRUE(process.startDetached());
        return WaitForPlayer();
    }

    // Sends the player one of its commands through its window.
    static void Command(const TPlayerRun& run, int commandId) {
        EXPECT_TRUE(SendCommandToPlayer(run.Window, commandId)) << "command " << commandId;
    }
    // The paused player's state once two reads in a row agree and `done`
    // holds for it.
    TPlayerState StandingStill(const std::function<bool(const TPlayerState&)>& done) const {
        TPlayerState state;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const TPlayerState now = player.Status();
                const bool still = now.State == 1 && state.State == 1 && now.Position == state.Position;
                state = now;
                return still && done(state);
            },
            10000))
            << "state " << state.State << " at " << state.Position;
        return state;
    }
    // The player paused once it is at least `ms` in; where it stands.
    TPlayerState PauseAt(const TPlayerRun& run, qint64 ms) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.Status().Position >= ms; }, PlayerStartMs));
        Command(run, PlayPauseCommand);
        return StandingStill([](const TPlayerState&) { return true; });
    }
    // With no status poll from now on, the player paused and moved on 5 s:
    // where it stands, which no poll has read.
    TPlayerState PauseAheadOfThePolls(const TPlayerRun& run) {
        frm_main->TimerActive->stop();
        EXPECT_TRUE(QTest::qWaitFor([] { return !frm_main->StatusPollPending(); }, 15000));
        const TPlayerState paused = PauseAt(run, 0);
        Command(run, JumpForwardCommand);
        return StandingStill([&](const TPlayerState& state) { return state.Position >= paused.Position + 4000; });
    }

    // Play pressed on the page of Heat (film 2) while the player `alien`
    // plays Alien (film 1): that player ends first, Alien's last position
    // (where the player stands paused, which no poll has read) stored under
    // Alien; then one player plays Heat, whose positions are stored.
    void PlayHeatWhileAlienPlays(const TPlayerRun& alien) {
        const TPlayerState alienLast = PauseAheadOfThePolls(alien);
        ASSERT_NE(StoredMoviePosition(1), alienLast.Position);
        PressPageButton("play");
        ASSERT_TRUE(QTest::qWaitFor([&alien] { return !IsProcessIdRunning(alien.Pid); }, 15000))
            << "Alien's player plays on";
        EXPECT_EQ(StoredMoviePosition(1), alienLast.Position)
            << "the last position was not read when its player ended";
        frm_main->TimerActive->start();

        const TPlayerRun heat = WaitForPlayer();
        ASSERT_NE(heat.Window, NoWindow) << "Heat did not start";
        EXPECT_NE(heat.Pid, alien.Pid);
        EXPECT_EQ(heat.Arguments.value(0), media->Path("Films/Heat.1995.1080p.mkv"));
        EXPECT_EQ(PlayersRunning(), 1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return StoredMoviePosition(2) >= StopAfterMs; }, 60000))
            << "stored: " << StoredMoviePosition(2);
        EXPECT_EQ(StoredMoviePosition(1), alienLast.Position);
        EXPECT_TRUE(ClosePlayer(heat));
    }

    // From the Movies page: the page of the film with this name, whichever
    // place of the row it has (the row's order follows the library's load).
    void OpenFilmPage(const QString& name) {
        for (const Qt::Key step : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}) {
            Key(step);
            Key(Qt::Key_Return);
            if (!fr_movieLayout->isHidden() && PageMovie && PageMovie->imdbName == name) return;
            if (!fr_movieLayout->isHidden()) PressPageButton("back");
        }
        FAIL() << "no page of " << name.toStdString();
    }

    // The movie page's button with this word highlighted, then Enter.
    void PressPageButton(const QString& hint) {
        for (int i = 0; i < 8 && PageButtons.value(PageButtonIndex) && PageButtons[PageButtonIndex]->Hint != hint; ++i)
            Key(Qt::Key_Right);
        ASSERT_EQ(PageButtons[PageButtonIndex]->Hint, hint);
        Key(Qt::Key_Return);
    }

    TPrivateXServer server;
    TPlayerCopy player;
    QTemporaryDir playerFolder;
    QString bundledFolder;
    QByteArray oldDisplay, oldMpvOptions;
    QList<qint64> started;  // the players' processes seen
    bool libraryStarted = false;
};

// Play from the movie page, stop after a few seconds, Resume from there, and
// the film counts as watched once its last seconds play.
TEST_P(BundledPlayerRoad, MoviePagePlayStopResumeAndWatchedMark) {
    Movie(1, "Alien", 1979);
    ASSERT_TRUE(MakeClip(media->Path("Films/Alien.1979.1080p.mkv"), ClipSeconds));
    ASSERT_NO_FATAL_FAILURE(StartWithTheBundledPlayer());

    SelectMenu("Movies");
    Key(Qt::Key_Right);  // into the movies page
    ASSERT_EQ(Framed(fr_moviesModern->Rows[0]), 0);
    Key(Qt::Key_Return);
    ASSERT_FALSE(fr_movieLayout->isHidden());
    ASSERT_EQ(PageMovie->imdbName, "Alien (1979)");
    PressPageButton("play");
    TPlayerRun run = WaitForPlayer();
    ASSERT_NE(run.Window, NoWindow) << "the player did not start";
    EXPECT_EQ(run.Arguments, (QStringList{media->Path("Films/Alien.1979.1080p.mkv"), "/fullscreen"}));

    // The poll stores the position while the player plays; the user stops.
    ASSERT_TRUE(QTest::qWaitFor([this] { return StoredMoviePosition(1) >= StopAfterMs; }, 60000))
        << "stored: " << StoredMoviePosition(1);
    ASSERT_TRUE(ClosePlayer(run));
    const qint64 stopped = StoredMoviePosition(1);
    EXPECT_LT(stopped, ResumableSeconds * 1000);
    EXPECT_EQ(db->Rows("SELECT PlayLength FROM movies WHERE Id = 1")[0][0].toLongLong() / 1000, ClipSeconds);
    // A tick once the player has ended stores nothing.
    ASSERT_TRUE(QTest::qWaitFor([] { return !frm_main->Tracker.Playing() && !frm_main->StatusPollPending(); }, 15000));
    frm_main->TimerActiveTimer();
    ASSERT_TRUE(QTest::qWaitFor([] { return !frm_main->StatusPollPending(); }, 15000));
    EXPECT_EQ(StoredMoviePosition(1), stopped);

    // Opened again, the page offers Resume from there.
    PressPageButton("back");
    Key(Qt::Key_Return);
    ASSERT_FALSE(fr_movieLayout->isHidden());
    ASSERT_FALSE(fr_movieLayout->pnl_resume->isHidden());
    PressPageButton("resume");
    run = WaitForPlayer();
    ASSERT_NE(run.Window, NoWindow) << "the player did not start again";
    EXPECT_EQ(run.Arguments, (QStringList{media->Path("Films/Alien.1979.1080p.mkv"), "/fullscreen", "/start",
                                          QString::number(stopped)}));
    const TPlayerState resumed = WaitForPlaying();
    ASSERT_TRUE(resumed.Answered);
    EXPECT_GE(resumed.Position, stopped - 1000) << "the player did not start at the stored position";

    // Into its last seconds: played through and watched.
    ASSERT_TRUE(QTest::qWaitFor([this] { return StoredMoviePosition(1) == -1; }, 60000))
        << "stored: " << StoredMoviePosition(1) << ", player at " << player.Status().Position;
    EXPECT_EQ(PageMovie->PlayPosition, -1);
    EXPECT_TRUE(fr_movieLayout->pnl_resume->isHidden());
    EXPECT_EQ(PageButtons[PageButtonIndex]->Hint, "play");
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM movies WHERE Id = 1"), (TRows{{FormatPlayDate(Today())}}));
    EXPECT_TRUE(ClosePlayer(run));
}

// A file of the Classic file list: played, marked by the 90-second mark,
// its position stored, resumed with "/start" from the list, played to its
// end, and then played again from the beginning.
TEST_P(BundledPlayerRoad, FileListPlayResumesWithStart) {
    const QString fileName = "Sea & Sky 'live'.mkv";
    ASSERT_TRUE(MakeClip(media->Path("Clips/" + fileName), ClipSeconds));
    ASSERT_NO_FATAL_FAILURE(StartWithTheBundledPlayer({{"layout", "classic"}}));

    SelectHome("Clips");
    Key(Qt::Key_Return);
    ASSERT_EQ(Files(), (QStringList{"..", fileName}));
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    TPlayerRun run = WaitForPlayer();
    ASSERT_NE(run.Window, NoWindow) << "the player did not start";
    EXPECT_EQ(run.Arguments, (QStringList{media->Path("Clips/" + fileName), "/fullscreen"}));
    ASSERT_EQ(WaitForPlaying().State, 2);

    // The 90-second mark (without the wait) gives the file its play record.
    frm_main->TimerTimer();
    const QString marked = fileName + " <" + FormatPlayDate(Today()) + ">";
    ASSERT_EQ(Files(), (QStringList{"..", marked}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return StoredFilePosition(fileName) >= StopAfterMs; }, 60000))
        << "stored: " << StoredFilePosition(fileName);
    ASSERT_TRUE(ClosePlayer(run));
    const qint64 stopped = StoredFilePosition(fileName);

    SelectRow(frm_main->fileList, marked);
    Key(Qt::Key_Return);
    run = WaitForPlayer();
    ASSERT_NE(run.Window, NoWindow) << "the player did not start again";
    EXPECT_EQ(run.Arguments,
              (QStringList{media->Path("Clips/" + fileName), "/fullscreen", "/start", QString::number(stopped)}));
    const TPlayerState resumed = WaitForPlaying();
    EXPECT_GE(resumed.Position, stopped - 1000) << "the player did not start at the stored position";

    // Played to its end, the player quits by itself; the file is played through.
    ASSERT_TRUE(QTest::qWaitFor([&run] { return !IsProcessIdRunning(run.Pid); }, 60000)) << "the clip did not end";
    EXPECT_EQ(StoredFilePosition(fileName), -1);
    Key(Qt::Key_Return);
    run = WaitForPlayer();
    ASSERT_NE(run.Window, NoWindow) << "the player did not start a third time";
    EXPECT_EQ(run.Arguments, (QStringList{media->Path("Clips/" + fileName), "/fullscreen", "/start", "0"}));
    EXPECT_LT(WaitForPlaying().Position, StopAfterMs) << "the player did not start from the beginning";
    EXPECT_TRUE(ClosePlayer(run));
}

// Enter Enter on Play (a double press on the remote) starts one player, and
// that player's positions are stored until the film is played through.
TEST_P(BundledPlayerRoad, ADoublePressOnPlayStartsOnePlayerTrackedToItsEnd) {
    Movie(1, "Alien", 1979);
    ASSERT_TRUE(MakeClip(media->Path("Films/Alien.1979.1080p.mkv"), ClipSeconds));
    ASSERT_NO_FATAL_FAILURE(StartWithTheBundledPlayer());

    SelectMenu("Movies");
    Key(Qt::Key_Right);
    Key(Qt::Key_Return);
    ASSERT_FALSE(fr_movieLayout->isHidden());
    ASSERT_EQ(PageButtons[PageButtonIndex]->Hint, "play");
    const qsizetype logStart = LogLines().size();
    Key(Qt::Key_Return);
    const QList<qint64> first = PlayerPids();
    ASSERT_EQ(first.size(), 1) << "the first press started no player";
    Key(Qt::Key_Return);
    EXPECT_EQ(PlayerPids(), first);
    const TPlayerRun run = WaitForPlayer();
    ASSERT_NE(run.Window, NoWindow) << "the player did not start";
    EXPECT_EQ(run.Pid, first[0]) << "the player of the first press was replaced";
    ASSERT_TRUE(QTest::qWaitFor([this] { return StoredMoviePosition(1) > 0; }, 60000)) << "no position stored";
    ASSERT_TRUE(QTest::qWaitFor([this] { return StoredMoviePosition(1) == -1; }, 60000))
        << "stored: " << StoredMoviePosition(1) << ", player at " << player.Status().Position;
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM movies WHERE Id = 1"), (TRows{{FormatPlayDate(Today())}}));
    // The first player played it to the end: no other ever ran.
    for (const qint64 pid : PlayerPids() + started) EXPECT_EQ(pid, first[0]);
    for (const QString& line : LogLines().mid(logStart))
        EXPECT_FALSE(line.startsWith("Ending the player")) << line.toStdString();
}

// Film A plays; film B is started from its page: A's player ends first with
// A's last position stored under A, then one player plays B, whose
// positions are stored under B.
TEST_P(BundledPlayerRoad, AFilmStartedWhileAnotherPlaysEndsTheFirstPlayer) {
    Movie(1, "Alien", 1979);
    Movie(2, "Heat", 1995);
    ASSERT_TRUE(MakeClip(media->Path("Films/Alien.1979.1080p.mkv"), 60));
    ASSERT_TRUE(MakeClip(media->Path("Films/Heat.1995.1080p.mkv"), 60));
    ASSERT_NO_FATAL_FAILURE(StartWithTheBundledPlayer());

    SelectMenu("Movies");
    ASSERT_NO_FATAL_FAILURE(OpenFilmPage("Alien (1979)"));
    PressPageButton("play");
    const TPlayerRun alien = WaitForPlayer();
    ASSERT_NE(alien.Window, NoWindow) << "the player did not start";
    ASSERT_TRUE(QTest::qWaitFor([this] { return StoredMoviePosition(1) >= StopAfterMs; }, 60000))
        << "stored: " << StoredMoviePosition(1);

    PressPageButton("back");
    ASSERT_NO_FATAL_FAILURE(OpenFilmPage("Heat (1995)"));
    ASSERT_NO_FATAL_FAILURE(PlayHeatWhileAlienPlays(alien));
}

// The player an earlier run left playing a film (that run ended meanwhile):
// the program started again follows it as that film, stores its position at
// once (read at start-up: the player stands paused meanwhile) and from then
// on, marks the film played through and watched, and sees the player's end.
TEST_P(BundledPlayerRoad, APlayerLeftByAnEarlierRunIsFollowedToItsEnd) {
    Movie(1, "Alien", 1979);
    const QString film = media->Path("Films/Alien.1979.1080p.mkv");
    ASSERT_TRUE(MakeClip(film, ClipSeconds));
    ASSERT_TRUE(player.Make(playerFolder.path()));
    ASSERT_NO_FATAL_FAILURE(player.WriteSettings(true));
    const TPlayerRun left = StartLeftPlayer(film);
    ASSERT_NE(left.Window, NoWindow) << "the player did not start";
    const TPlayerState paused = PauseAt(left, 2000);
    ASSERT_EQ(paused.State, 1);

    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    ASSERT_TRUE(frm_main->Tracker.Playing()) << "the player is not followed";
    ASSERT_TRUE(frm_main->Tracker.Title().Movie);
    EXPECT_EQ(frm_main->Tracker.Title().Movie->imdbName, "Alien (1979)");
    EXPECT_EQ(StoredMoviePosition(1), paused.Position);
    EXPECT_FALSE(frm_main->Timer->isActive());

    Command(left, PlayPauseCommand);
    ASSERT_TRUE(QTest::qWaitFor([&] { return StoredMoviePosition(1) > paused.Position; }, 60000))
        << "stored: " << StoredMoviePosition(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return StoredMoviePosition(1) == -1; }, 60000))
        << "stored: " << StoredMoviePosition(1) << ", player at " << player.Status().Position;
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM movies WHERE Id = 1"), (TRows{{FormatPlayDate(Today())}}));
    ASSERT_TRUE(QTest::qWaitFor([&left] { return !IsProcessIdRunning(left.Pid); }, 60000)) << "the clip did not end";
    EXPECT_TRUE(QTest::qWaitFor([] { return !frm_main->Tracker.Playing(); }, 15000)) << "its end was not seen";
    EXPECT_EQ(StoredMoviePosition(1), -1);
}

// Another film started while the player an earlier run left plays: that
// player ends first, its last position stored under its film, and then one
// player plays the other film, whose positions are stored.
TEST_P(BundledPlayerRoad, AFilmStartedWhileALeftPlayerPlaysEndsThatPlayerFirst) {
    Movie(1, "Alien", 1979);
    Movie(2, "Heat", 1995);
    ASSERT_TRUE(MakeClip(media->Path("Films/Alien.1979.1080p.mkv"), 60));
    ASSERT_TRUE(MakeClip(media->Path("Films/Heat.1995.1080p.mkv"), 60));
    ASSERT_TRUE(player.Make(playerFolder.path()));
    ASSERT_NO_FATAL_FAILURE(player.WriteSettings(true));
    const TPlayerRun alien = StartLeftPlayer(media->Path("Films/Alien.1979.1080p.mkv"));
    ASSERT_NE(alien.Window, NoWindow) << "the player did not start";
    ASSERT_EQ(WaitForPlaying().State, 2);
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    ASSERT_TRUE(frm_main->Tracker.Playing()) << "the player is not followed";

    SelectMenu("Movies");
    ASSERT_NO_FATAL_FAILURE(OpenFilmPage("Heat (1995)"));
    ASSERT_NO_FATAL_FAILURE(PlayHeatWhileAlienPlays(alien));
}

// Resume off and no media program chosen: the bundled player plays, and the
// pad's play/pause and close buttons reach it without its web interface
// (here on only for the test to watch it).
TEST_P(BundledPlayerRoad, PadPausesAndClosesTheBundledPlayerWithResumeOff) {
    QTemporaryDir bundled;
    SetBundledPlayerFolder(bundled.path());
    ASSERT_TRUE(player.Make(bundled.path()));
    ASSERT_NO_FATAL_FAILURE(player.WriteSettings(true));
    ASSERT_TRUE(MakeClip(media->Path("Clips/clip.mkv"), 60));
    Start({{"layout", "classic"}, {"mediaprogram", ""}, {"useresume", "0"}, {"controller", "xinput"}});

    SelectHome("Clips");
    Key(Qt::Key_Return);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    const TPlayerRun run = WaitForPlayer();
    ASSERT_NE(run.Window, NoWindow) << "the player did not start";
    EXPECT_EQ(QFileInfo(QString("/proc/%1/exe").arg(run.Pid)).symLinkTarget(),
              QFileInfo(player.Program()).canonicalFilePath());
    ASSERT_EQ(WaitForPlaying().State, 2);
    const qsizetype logStart = LogLines().size();

    frm_main->joystickButtonDown(nullptr, 1);  // X-Input button 1: play/pause
    EXPECT_EQ(PadTargetWindow, run.Window);
    TPlayerState paused;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            paused = player.Status();
            return paused.State == 1;
        },
        10000))
        << "state " << paused.State;
    QTest::qWait(1000);
    EXPECT_EQ(player.Status().Position, paused.Position);  // it stands still

    QTest::qWait(300);  // past the pad's debounce
    frm_main->joystickButtonDown(nullptr, 256);  // X-Input button 9: close
    EXPECT_TRUE(QTest::qWaitFor([&run] { return !IsProcessIdRunning(run.Pid); }, 15000)) << "the player did not end";
    EXPECT_FALSE(LogLines().mid(logStart).contains("Error sending command to MPC-HC!"));
}

INSTANTIATE_DATABASE_TEST(BundledPlayerRoad);

}  // namespace
