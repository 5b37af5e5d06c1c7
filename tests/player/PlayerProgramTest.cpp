// The bundled player (korlumax-player) on its own: its command line, its
// window, its web interface and its command message, run on the X server of
// scripts/test with mpv's null video and audio outputs. Each test runs its own
// copy of the player in a folder of its own, with its own mpc-hc.ini.
#include "platform/PlayerCommand.h"
#include "platform/WindowSearch.h"
#include "tests/BrowserRequests.h"
#include "tests/Fixtures.h"
#include "tests/X11Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <optional>
#include <set>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Xlib last: its macros (None, Bool, Status ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {
constexpr qint64 ClipMs = 30000;

// A 30-second clip with picture and sound, made once per test program.
const QString& TestClip() {
    static QTemporaryDir folder;
    static const QString clip = [] {
        const QString path = folder.filePath("clip.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                                "-f", "lavfi", "-i", "sine=frequency=440", "-t", QString::number(ClipMs / 1000),
                                "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                path});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return QString();
        return path;
    }();
    return clip;
}

// The text of each <p id="..."> element of a status page, entities decoded.
std::map<QString, QString> StatusElements(const QString& page) {
    static const QRegularExpression element(R"re(<p id="([a-z]+)">(.*?)</p>)re");
    std::map<QString, QString> result;
    for (const auto& match : element.globalMatch(page)) {
        QString text = match.captured(2);
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        result[match.captured(1)] = text;
    }
    return result;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QThread::msleep(20);
    }
    return true;
}

// One run of the player from a folder of its own.
class TPlayerRun {
public:
    static inline const QString NullOutputs = "vo=null ao=null";

    // The player's copy with an mpc-hc.ini of `ini` bytes (none when empty).
    explicit TPlayerRun(const QByteArray& ini = QByteArray()) {
        program_ = folder_.filePath("korlumax-player");
        QFile::copy(QCoreApplication::applicationDirPath() + "/korlumax-player", program_);
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!ini.isEmpty()) {
            QFile file(folder_.filePath("mpc-hc.ini"));
            file.open(QIODevice::WriteOnly);
            file.write(ini);
        }
    }
    ~TPlayerRun() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }

    static QByteArray WebIni(int port, bool enabled = true) {
        return QStringLiteral("[Settings]\r\nEnableWebServer=%1\r\nWebServerLocalhostOnly=%1\r\nWebServerPort=%2\r\n")
            .arg(enabled ? 1 : 0)
            .arg(port)
            .toUtf8();
    }

    QString Folder() const { return folder_.path(); }

    // The player's own video and audio outputs are mpv's null ones unless
    // `mpvOptions` says otherwise (empty: the outputs the player chooses).
    void Start(const QStringList& arguments, const QString& display = TestDisplay(),
               const QString& mpvOptions = NullOutputs) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        if (mpvOptions.isEmpty()) {
            env.remove("KORLUMAX_PLAYER_MPV_OPTIONS");
        } else {
            env.insert("KORLUMAX_PLAYER_MPV_OPTIONS", mpvOptions);
        }
        process_.setProcessEnvironment(env);
        process_.start(program_, arguments);
        ASSERT_TRUE(process_.waitForStarted(10000)) << process_.errorString().toStdString();
    }

    // The exit code once the player ended within the time; nothing when it still runs.
    std::optional<int> WaitForExit(int timeoutMs = 60000) {
        if (!process_.waitForFinished(timeoutMs)) return std::nullopt;
        stderr_ += process_.readAllStandardError();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    qint64 Pid() const { return process_.processId(); }
    QString Errors() {
        if (Running()) {
            process_.setReadChannel(QProcess::StandardError);
            process_.waitForReadyRead(50);
        }
        stderr_ += process_.readAllStandardError();
        return QString::fromLocal8Bit(stderr_);
    }

private:
    QTemporaryDir folder_;
    QString program_;
    QProcess process_;
    QByteArray stderr_;
};

// The player's web interface as a client sees it.
class TWebClient {
public:
    explicit TWebClient(int port) : client_("127.0.0.1", port) {
        client_.set_connection_timeout(2, 0);
        client_.set_read_timeout(5, 0);
    }
    std::map<QString, QString> Values() {
        const httplib::Result result = client_.Get("/variables.html");
        if (!result || result->status != 200) return {};
        return StatusElements(QString::fromStdString(result->body));
    }
    qint64 Number(const QString& id) { return Values()[id].toLongLong(); }
    bool Answers() { return bool(client_.Get("/variables.html")); }
    int CommandByQuery(int id) {
        const httplib::Result result = client_.Get(("/command.html?wm_command=" + std::to_string(id)).c_str());
        return result ? result->status : 0;
    }
    int CommandByForm(int id) { return CommandByForm("wm_command=" + std::to_string(id)); }
    int CommandByForm(const std::string& form) {
        const httplib::Result result = client_.Post("/command.html", form, "application/x-www-form-urlencoded");
        return result ? result->status : 0;
    }
    int Get(const std::string& target) {
        const httplib::Result result = client_.Get(target);
        return result ? result->status : 0;
    }

private:
    httplib::Client client_;
};

class PlayerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DISPLAY();
        ASSERT_FALSE(TestClip().isEmpty()) << "ffmpeg could not make the test clip";
        ASSERT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + "/korlumax-player"));
        SetWindowBackend(MakeX11WindowBackend(TestDisplay()));
    }
    void TearDown() override { SetWindowBackend(nullptr); }

    // Starts the player on the clip with its web interface on a free port and
    // waits until it plays.
    void StartPlaying(TPlayerRun& run, QStringList extra = {}) {
        ASSERT_NO_FATAL_FAILURE(run.Start(QStringList{TestClip(), "/fullscreen"} + extra));
        ASSERT_TRUE(WaitUntil([&] { return web->Values()["state"] == "2"; })) << run.Errors().toStdString();
    }

    // The player's window, found as the media centre finds MPC-HC's.
    TWindowHandle PlayerWindowOf(const TPlayerRun& run) {
        TWindowHandle found = NoWindow;
        WaitUntil([&] {
            for (const TWindowInfo& info : WindowBackend()->TopLevelWindows()) {
                if (info.ProcessId == run.Pid() && info.ClassName == "MediaPlayerClassicW") found = info.Handle;
            }
            return found != NoWindow;
        });
        return found;
    }

    int port = FreePort();
    std::unique_ptr<TWebClient> web = std::make_unique<TWebClient>(port);
};

// --- Playing -----------------------------------------------------------------

TEST_F(PlayerProgram, StartsAtTheGivenPositionAndReportsItAdvancingInRealTime) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(StartPlaying(run, {"/start", "12000"}));

    std::map<QString, QString> status = web->Values();
    EXPECT_EQ(status["file"], "clip.mp4");
    EXPECT_EQ(status["filepath"], TestClip());
    EXPECT_EQ(status["filedir"], QFileInfo(TestClip()).absolutePath());
    EXPECT_EQ(status["statestring"], "Playing");
    EXPECT_NEAR(status["duration"].toLongLong(), ClipMs, 100);
    EXPECT_EQ(status["durationstring"], "00:00:30");
    EXPECT_EQ(status["volumelevel"], "100");
    EXPECT_EQ(status["muted"], "0");
    EXPECT_EQ(status["playbackrate"], "1");
    const qint64 first = status["position"].toLongLong();
    EXPECT_GE(first, 12000);
    EXPECT_LT(first, 15000);
    EXPECT_EQ(status["positionstring"], QString("00:00:%1").arg(first / 1000, 2, 10, QChar('0')));

    QElapsedTimer clock;
    clock.start();
    QThread::msleep(1500);
    const qint64 advanced = web->Number("position") - first;
    EXPECT_NEAR(double(advanced), double(clock.elapsed()), 700.0);
}

TEST_F(PlayerProgram, EndsWhenTheFileEnds) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(run.Start({"/start", QString::number(ClipMs - 1500), "/fullscreen", TestClip()}));
    EXPECT_EQ(run.WaitForExit(), 0) << run.Errors().toStdString();
}

// A machine without a sound device (here one that does not exist) plays
// without sound; reaching the end, also by starting past it, is no failure.
struct NoSoundCase {
    const char* Name;
    qint64 StartMs;
};

class PlayerWithoutSound : public PlayerProgram, public ::testing::WithParamInterface<NoSoundCase> {};

TEST_P(PlayerWithoutSound, PlaysToTheEndAndEndsWithoutError) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(run.Start({TestClip(), "/fullscreen", "/start", QString::number(GetParam().StartMs)},
                                      TestDisplay(), "vo=null ao=alsa audio-device=alsa/korlumax-no-such-device"));
    EXPECT_EQ(run.WaitForExit(), 0) << run.Errors().toStdString();
    EXPECT_FALSE(run.Errors().contains("cannot play")) << run.Errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(PlayerProgram, PlayerWithoutSound,
                         ::testing::Values(NoSoundCase{"NearTheEnd", ClipMs - 1500},
                                           NoSoundCase{"StartPastTheEnd", ClipMs + 30000}),
                         CaseName());

TEST_F(PlayerProgram, PlaysFileNamesWithBlanksQuotesMarkupAndNonAscii) {
    const QString folder = QDir(QFileInfo(TestClip()).absolutePath()).filePath("two words ü");
    QDir().mkpath(folder);
    const QString name = R"(Amélie "&" <Le> 'film'.mp4)";
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(TestClip(), path));
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(run.Start({path, "/fullscreen"}));
    ASSERT_TRUE(WaitUntil([&] { return web->Values()["state"] == "2"; })) << run.Errors().toStdString();

    std::map<QString, QString> status = web->Values();
    EXPECT_EQ(status["file"], name);
    EXPECT_EQ(status["filepath"], path);
    EXPECT_EQ(status["filedir"], folder);
}

// --- Commands ------------------------------------------------------------------

// How a command reaches the player: the web interface (query or form) or the
// message to its window.
enum class TRoute { Query, Form, WindowMessage };

struct CommandRouteCase {
    const char* Name;
    TRoute Route;
};

class PlayerCommands : public PlayerProgram, public ::testing::WithParamInterface<CommandRouteCase> {
protected:
    void Send(int id) {
        switch (GetParam().Route) {
            case TRoute::Query: EXPECT_EQ(web->CommandByQuery(id), 200); break;
            case TRoute::Form: EXPECT_EQ(web->CommandByForm(id), 200); break;
            case TRoute::WindowMessage: EXPECT_TRUE(SendPlayerCommand(TestDisplay(), window, id)); break;
        }
    }
    TWindowHandle window = NoWindow;
};

TEST_P(PlayerCommands, EachPadCommandActs) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(StartPlaying(run, {"/start", "10000"}));
    window = PlayerWindowOf(run);
    ASSERT_NE(window, NoWindow);

    Send(889);  // play/pause
    ASSERT_TRUE(WaitUntil([&] { return web->Values()["state"] == "1"; }));
    EXPECT_EQ(web->Values()["statestring"], "Paused");
    const qint64 paused = web->Number("position");

    Send(900);  // jump forward
    ASSERT_TRUE(WaitUntil([&] { return web->Number("position") >= paused + 4000; }));
    Send(899);  // jump backward
    ASSERT_TRUE(WaitUntil([&] { return web->Number("position") <= paused + 1000; }));

    Send(908);  // volume down
    ASSERT_TRUE(WaitUntil([&] { return web->Number("volumelevel") < 100; }));
    Send(907);  // volume up
    ASSERT_TRUE(WaitUntil([&] { return web->Number("volumelevel") == 100; }));

    // Audio delay, audio and subtitle tracks, statistics: each is taken and
    // playing goes on.
    for (const int id : {905, 906, 952, 953, 954, 955, 32784}) Send(id);
    Send(889);
    ASSERT_TRUE(WaitUntil([&] { return web->Values()["state"] == "2"; }));
    EXPECT_TRUE(run.Running());

    Send(816);  // exit
    EXPECT_EQ(run.WaitForExit(), 0) << run.Errors().toStdString();
}

// Play, pause and stop, as remote-control apps send them: stop goes back to
// the start and stays there, reported stopped, until play.
TEST_P(PlayerCommands, PlayPauseAndStopDoWhatTheySay) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(StartPlaying(run, {"/start", "10000"}));
    window = PlayerWindowOf(run);
    ASSERT_NE(window, NoWindow);
    const auto stateIs = [&](const char* state) { return WaitUntil([&] { return web->Values()["state"] == state; }, 10000); };

    Send(888);  // pause
    ASSERT_TRUE(stateIs("1"));
    EXPECT_EQ(web->Values()["statestring"], "Paused");
    Send(888);  // pause again: stays paused
    // Once a later command (volume down) has acted, the second pause has too.
    const qint64 volume = web->Number("volumelevel");
    Send(908);
    ASSERT_TRUE(WaitUntil([&] { return web->Number("volumelevel") < volume; }, 10000));
    EXPECT_EQ(web->Values()["state"], "1");
    Send(887);  // play
    ASSERT_TRUE(stateIs("2"));
    Send(887);  // play again: plays on
    const qint64 playing = web->Number("position");
    ASSERT_TRUE(WaitUntil([&] { return web->Number("position") > playing + 300; }, 10000));
    EXPECT_EQ(web->Values()["state"], "2");

    Send(890);  // stop
    ASSERT_TRUE(stateIs("0"));
    EXPECT_EQ(web->Values()["statestring"], "Stopped");
    ASSERT_TRUE(WaitUntil([&] { return web->Number("position") < 500; }, 10000));
    // Once a later command (volume down) has acted, stop has settled: still
    // stopped, at the start, and the player still runs.
    const qint64 stoppedVolume = web->Number("volumelevel");
    Send(908);
    ASSERT_TRUE(WaitUntil([&] { return web->Number("volumelevel") < stoppedVolume; }, 10000));
    EXPECT_EQ(web->Values()["state"], "0");
    EXPECT_LT(web->Number("position"), 500);
    EXPECT_TRUE(run.Running());

    Send(887);  // play from the start
    ASSERT_TRUE(stateIs("2"));
    ASSERT_TRUE(WaitUntil([&] { return web->Number("position") > 500; }, 10000));
    EXPECT_LT(web->Number("position"), 9000);

    Send(890);  // stop, then play/pause plays again
    ASSERT_TRUE(stateIs("0"));
    Send(889);
    ASSERT_TRUE(stateIs("2"));

    Send(816);
    EXPECT_EQ(run.WaitForExit(), 0) << run.Errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(PlayerProgram, PlayerCommands,
                         ::testing::Values(CommandRouteCase{"WebQuery", TRoute::Query},
                                           CommandRouteCase{"WebForm", TRoute::Form},
                                           CommandRouteCase{"WindowMessage", TRoute::WindowMessage}),
                         CaseName());

// A command the player does not carry out is answered with an error, not as
// done; playing goes on.
struct UnknownCommandCase {
    const char* Name;
    std::function<int(TWebClient&)> Send;
    int Answer;  // the status the player answers with
};
class PlayerUnknownCommands : public PlayerProgram, public ::testing::WithParamInterface<UnknownCommandCase> {};

TEST_P(PlayerUnknownCommands, AreAnsweredWithAnError) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(StartPlaying(run));
    EXPECT_EQ(GetParam().Send(*web), GetParam().Answer);
    EXPECT_EQ(web->Values()["state"], "2");
    EXPECT_EQ(web->CommandByQuery(816), 200);
    EXPECT_EQ(run.WaitForExit(), 0) << run.Errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    PlayerProgram, PlayerUnknownCommands,
    ::testing::Values(
        UnknownCommandCase{"UnknownIdByQuery", [](TWebClient& web) { return web.CommandByQuery(12345); }, 501},
        UnknownCommandCase{"UnknownIdByForm", [](TWebClient& web) { return web.CommandByForm(12345); }, 501},
        UnknownCommandCase{"NegativeId", [](TWebClient& web) { return web.CommandByQuery(-889); }, 501},
        UnknownCommandCase{"NoId", [](TWebClient& web) { return web.Get("/command.html"); }, 400},
        UnknownCommandCase{"IdNotANumber", [](TWebClient& web) { return web.Get("/command.html?wm_command=play"); }, 400},
        UnknownCommandCase{"EmptyForm", [](TWebClient& web) { return web.CommandByForm(std::string()); }, 400}),
    CaseName());

TEST_F(PlayerProgram, TheWindowMessageNeedsNoWebInterface) {
    TPlayerRun run;  // no mpc-hc.ini: the web interface is off
    ASSERT_NO_FATAL_FAILURE(run.Start({TestClip(), "/fullscreen"}));
    const TWindowHandle window = PlayerWindowOf(run);
    ASSERT_NE(window, NoWindow);
    EXPECT_FALSE(web->Answers());
    EXPECT_TRUE(SendPlayerCommand(TestDisplay(), window, 816));
    EXPECT_EQ(run.WaitForExit(), 0) << run.Errors().toStdString();
}

// --- Window ----------------------------------------------------------------------

TEST_F(PlayerProgram, TheWindowSearchFindsTheWindowAndClosingItEndsThePlayer) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(StartPlaying(run));
    const TWindowHandle window = PlayerWindowOf(run);
    ASSERT_NE(window, NoWindow);
    EXPECT_NE(FindMpcWindow(), NoWindow);
    EXPECT_EQ(FindMainWindowOfProcess(run.Pid()), window);

    AskWindowToClose(window);
    EXPECT_EQ(run.WaitForExit(), 0) << run.Errors().toStdString();
}

// How many colours a band of the screen shows (sampled every few pixels).
int ColoursIn(Display* display, int left, int top, int width, int height) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, uint(width), uint(height), AllPlanes,
                              ZPixmap);
    if (!image) return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) colours.insert(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return int(colours.size());
}

// On an X server without a GPU (Xvfb) the picture is drawn into the
// player's own full-screen window, scaled to fill it, and mpv opens no window
// of its own.
TEST_F(PlayerProgram, ThePictureFillsThePlayersOwnWindowWithoutAGpu) {
    TPrivateXServer server;
    ASSERT_TRUE(server.Start());
    SetWindowBackend(MakeX11WindowBackend(server.Display()));
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(run.Start({TestClip(), "/fullscreen"}, server.Display(), "ao=null"));
    const TWindowHandle window = PlayerWindowOf(run);
    ASSERT_NE(window, NoWindow);
    ASSERT_TRUE(WaitUntil([&] { return web->Values()["state"] == "2"; })) << run.Errors().toStdString();

    QStringList windows;
    for (const TWindowInfo& info : WindowBackend()->TopLevelWindows()) {
        if (info.ProcessId == run.Pid() && info.Visible) windows << info.ClassName + " " + info.Title;
    }
    EXPECT_EQ(windows, QStringList{"MediaPlayerClassicW clip.mp4"});

    // The 4:3 clip on the 4:3 screen: scaled, it reaches the top and the
    // bottom; unscaled, both bands would be black.
    TDisplay x(server.Display());
    ASSERT_TRUE(x.get());
    const int width = DisplayWidth(x.get(), DefaultScreen(x.get()));
    const int height = DisplayHeight(x.get(), DefaultScreen(x.get()));
    const auto topColours = [&] { return ColoursIn(x.get(), width / 4, 0, width / 2, height / 5); };
    const auto bottomColours = [&] { return ColoursIn(x.get(), width / 4, height * 4 / 5, width / 2, height / 5); };
    EXPECT_TRUE(WaitUntil([&] { return topColours() > 4 && bottomColours() > 4; }, 20000))
        << "top " << topColours() << " colours, bottom " << bottomColours();
    EXPECT_TRUE(run.Running());
}

// The player's own close keys, pressed on an X server of the test's own where
// the player's window is the only one and so gets the keys.
struct CloseKeyCase {
    const char* Name;
    std::vector<KeySym> Keys;  // pressed in order, released in reverse
};

class PlayerCloseKeys : public PlayerProgram, public ::testing::WithParamInterface<CloseKeyCase> {};

// With a video output that draws into the window: the window may only go
// once mpv has stopped drawing into it, or the player dies of an X error.
// One close in a few went right before, so each key closes a few players.
TEST_P(PlayerCloseKeys, EndThePlayerWhileItDrawsIntoItsWindow) {
    TPrivateXServer server;
    ASSERT_TRUE(server.Start());
    SetWindowBackend(MakeX11WindowBackend(server.Display()));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TPlayerRun run(TPlayerRun::WebIni(port));
        ASSERT_NO_FATAL_FAILURE(run.Start({TestClip(), "/fullscreen"}, server.Display(), "vo=x11 ao=null"));
        ASSERT_NE(PlayerWindowOf(run), NoWindow);
        ASSERT_TRUE(WaitUntil([&] { return web->Values()["state"] == "2"; }));
        QThread::msleep(300);  // frames are being drawn

        TDisplay x(server.Display());
        ASSERT_TRUE(x.get());
        XWarpPointer(x.get(), 0, DefaultRootWindow(x.get()), 0, 0, 0, 0, 100, 100);
        for (const KeySym key : GetParam().Keys) XTestFakeKeyEvent(x.get(), XKeysymToKeycode(x.get(), key), True, 0);
        for (auto key = GetParam().Keys.rbegin(); key != GetParam().Keys.rend(); ++key)
            XTestFakeKeyEvent(x.get(), XKeysymToKeycode(x.get(), *key), False, 0);
        XSync(x.get(), False);
        EXPECT_EQ(run.WaitForExit(), 0) << run.Errors().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(PlayerProgram, PlayerCloseKeys,
                         ::testing::Values(CloseKeyCase{"Escape", {XK_Escape}},
                                           CloseKeyCase{"AltF4", {XK_Alt_L, XK_F4}}),
                         CaseName());

// --- Command line ------------------------------------------------------------------

struct BadCommandLineCase {
    const char* Name;
    std::function<QStringList(const QString& folder)> Arguments;
    const char* Message;
};

class PlayerCommandLine : public PlayerProgram, public ::testing::WithParamInterface<BadCommandLineCase> {};

TEST_P(PlayerCommandLine, EndsWithAMessageAndAnErrorCode) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(run.Start(GetParam().Arguments(run.Folder())));
    const std::optional<int> exitCode = run.WaitForExit();
    ASSERT_TRUE(exitCode) << "the player still runs";
    EXPECT_NE(*exitCode, 0);
    EXPECT_TRUE(run.Errors().contains(GetParam().Message)) << run.Errors().toStdString();
}

QString NotAVideo(const QString& folder) {
    const QString path = QDir(folder).filePath("broken film.mp4");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < 200; ++i) file.write("This is not a film.\n");
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    PlayerProgram, PlayerCommandLine,
    ::testing::Values(
        BadCommandLineCase{"NoArguments", [](const QString&) { return QStringList{}; }, "no file given"},
        BadCommandLineCase{"OnlySwitches", [](const QString&) { return QStringList{"/fullscreen"}; },
                           "no file given"},
        BadCommandLineCase{"MissingFile",
                           [](const QString& folder) {
                               return QStringList{QDir(folder).filePath("gone.mkv"), "/fullscreen"};
                           },
                           "file not found"},
        BadCommandLineCase{"StartWithoutPosition",
                           [](const QString&) { return QStringList{TestClip(), "/fullscreen", "/start"}; },
                           "/start needs a position"},
        BadCommandLineCase{"NotAVideo",
                           [](const QString& folder) { return QStringList{NotAVideo(folder), "/fullscreen"}; },
                           "cannot play"}),
    CaseName());

// --- Web interface settings ------------------------------------------------------

QByteArray Utf16WithBom(const QByteArray& utf8) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder(QString::fromUtf8(utf8)));
}

struct WebSettingsCase {
    const char* Name;
    std::function<QByteArray(int port)> Ini;
    bool Listens;
};

class PlayerWebSettings : public PlayerProgram, public ::testing::WithParamInterface<WebSettingsCase> {};

TEST_P(PlayerWebSettings, TheWebInterfaceListensOnlyWhenTurnedOn) {
    TPlayerRun run(GetParam().Ini(port));
    ASSERT_NO_FATAL_FAILURE(run.Start({TestClip(), "/fullscreen"}));
    const TWindowHandle window = PlayerWindowOf(run);
    ASSERT_NE(window, NoWindow) << run.Errors().toStdString();
    if (GetParam().Listens) {
        EXPECT_TRUE(WaitUntil([&] { return web->Values()["state"] == "2"; }));
    } else {
        QThread::msleep(500);
        EXPECT_FALSE(web->Answers());
    }
    SendPlayerCommand(TestDisplay(), window, 816);
    EXPECT_EQ(run.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    PlayerProgram, PlayerWebSettings,
    ::testing::Values(WebSettingsCase{"On", [](int port) { return TPlayerRun::WebIni(port); }, true},
                      WebSettingsCase{"OnInUtf16", [](int port) { return Utf16WithBom(TPlayerRun::WebIni(port)); },
                                      true},
                      WebSettingsCase{"OnWithUtf8Bom",
                                      [](int port) { return QByteArray("\xEF\xBB\xBF") + TPlayerRun::WebIni(port); },
                                      true},
                      WebSettingsCase{"Off", [](int port) { return TPlayerRun::WebIni(port, false); }, false},
                      WebSettingsCase{"NoSettingsSection",
                                      [](int port) { return QByteArray("[Other]\nWebServerPort=") +
                                                            QByteArray::number(port) + "\n"; },
                                      false}),
    CaseName());

// --- Hostile requests ----------------------------------------------------------------

TEST_F(PlayerProgram, SlowGarbageAndHugeRequestsDoNotHoldUpTheStatusPage) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(StartPlaying(run));

    const TClientSocket slow(port), garbage(port), huge(port);
    slow.SendWithoutWaiting("GET /variables.ht");  // and never more
    QByteArray noise(64 * 1024, '\0');
    for (char& c : noise) c = char(QRandomGenerator::global()->bounded(256));
    garbage.SendWithoutWaiting(noise);
    huge.SendWithoutWaiting("POST /command.html HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: 1000000000\r\n\r\nwm_command=889&");
    huge.SendWithoutWaiting(QByteArray(1024 * 1024, 'a'));

    const qint64 before = web->Number("position");
    QElapsedTimer clock;
    clock.start();
    std::map<QString, QString> status = web->Values();
    EXPECT_LT(clock.elapsed(), 1500);  // answered at once, not after the slow request's time-out
    EXPECT_EQ(status["state"], "2");  // the oversized command was not carried out
    EXPECT_TRUE(WaitUntil([&] { return web->Number("position") > before + 500; }));
}

// Clients that send their request a byte at a time and a crowd that sends
// nothing hold up neither the status page nor playing.
TEST_F(PlayerProgram, StatusPageIsAnsweredAtOnceUnderDrippingAndIdleConnections) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(StartPlaying(run));

    std::vector<TClientSocket> dripping;
    for (int i = 0; i < 16; ++i) {
        dripping.emplace_back(port);
        dripping.back().SendWithoutWaiting("GET /variables.html HTTP/1.1\r\nX-Pad: ");
    }
    std::vector<TClientSocket> idle;
    for (int i = 0; i < 300; ++i) idle.emplace_back(port);
    std::atomic<bool> drip{true};
    std::thread dripper([&] {
        while (drip) {
            for (const TClientSocket& socket : dripping) socket.SendWithoutWaiting("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });

    qint64 last = web->Number("position");
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        QElapsedTimer clock;
        clock.start();
        const std::map<QString, QString> status = web->Values();
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(status.count("state") ? status.at("state") : QString(), "2");
        QThread::msleep(400);
    }
    EXPECT_GT(web->Number("position"), last + 1500);  // it plays on meanwhile
    drip = false;
    dripper.join();
}

// What a page of another site can make the user's browser send to the
// player (an image, a no-cors fetch, a form, a host name rebound to this
// machine) is refused and does nothing: no pause, no status page. What the
// user's browser sends at the player's own address, and what local programs
// send, is taken. The cases are tests/BrowserRequests.h; the rules in full are
// the server's (tests/core/HttpServerTest.cpp).
class PlayerCrossSite : public PlayerProgram, public ::testing::WithParamInterface<TBrowserRequestCase> {};

TEST_P(PlayerCrossSite, OnlyTheUsersOwnAndLocalProgramsDriveOrReadThePlayer) {
    TPlayerRun run(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(StartPlaying(run));
    const QByteArray request = WireRequest(GetParam(), port, FreePort());
    const bool reads = request.startsWith("GET /variables.html ");
    TClientSocket client(port);
    ASSERT_TRUE(client.Send(request));
    const QByteArray answer = client.ReadUntilClosed();
    EXPECT_TRUE(answer.startsWith(GetParam().Taken ? "HTTP/1.1 200 " : "HTTP/1.1 403 ")) << answer.toStdString();
    EXPECT_EQ(answer.contains(QFileInfo(TestClip()).fileName().toUtf8()), reads && GetParam().Taken) << answer.toStdString();
    if (reads) {
        EXPECT_EQ(web->Values()["state"], "2");
    } else if (GetParam().Taken) {
        EXPECT_TRUE(WaitUntil([&] { return web->Values()["state"] == "1"; }, 10000));
    } else {
        // Commands are carried out in the order they come: once a later
        // plain one (volume down) has acted, a pause would have too.
        EXPECT_EQ(web->CommandByQuery(908), 200);
        ASSERT_TRUE(WaitUntil([&] { return web->Number("volumelevel") < 100; }, 10000));
        EXPECT_EQ(web->Values()["state"], "2");
    }
    // A plain request, as the program sends it, is still taken.
    EXPECT_EQ(web->CommandByQuery(816), 200);
    EXPECT_EQ(run.WaitForExit(), 0) << run.Errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(PlayerProgram, PlayerCrossSite, ::testing::ValuesIn(BrowserRequestCases()), CaseName());

// A second player started with the same mpc-hc.ini finds the port taken: it
// plays on without a web interface and says so once; every request still
// reaches the first.
TEST_F(PlayerProgram, ASecondPlayerDoesNotShareThePort) {
    TPlayerRun first(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(StartPlaying(first));
    const QString other = QDir(QFileInfo(TestClip()).absolutePath()).filePath("second.mp4");
    QFile::remove(other);
    ASSERT_TRUE(QFile::copy(TestClip(), other));
    TPlayerRun second(TPlayerRun::WebIni(port));
    ASSERT_NO_FATAL_FAILURE(second.Start({other, "/fullscreen"}));
    ASSERT_NE(PlayerWindowOf(second), NoWindow);
    ASSERT_TRUE(WaitUntil([&] { return second.Errors().contains("web interface"); }, 10000))
        << second.Errors().toStdString();

    for (int i = 0; i < 20; ++i) EXPECT_EQ(web->Values()["file"], "clip.mp4");
    EXPECT_TRUE(second.Running());
    const QStringList lines = second.Errors().split('\n', Qt::SkipEmptyParts).filter("korlumax-player:");
    EXPECT_EQ(lines.size(), 1) << second.Errors().toStdString();
    EXPECT_TRUE(lines.value(0).contains(QString::number(port))) << lines.value(0).toStdString();
}
}  // namespace
