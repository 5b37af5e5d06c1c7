// The bundled player (korlumax-player, beside this program) against the mpv
// program on the same 1080p H.264 file, in the same run. Targets: from the
// launch to the first frame, and to the status page answering, within 1.2
// times mpv's first frame and under 300 ms; the status page answered in under
// 5 ms while playing; resident memory while playing within 1.2 times mpv's.
//
// Both programs show on $DISPLAY (or $KORLUMAX_TEST_DISPLAY) with mpv's
// default video output and the null audio output. "First frame" is the time
// from spawning the process until it ends after showing one frame
// (mpv's option frames=1, given to the player through
// KORLUMAX_PLAYER_MPV_OPTIONS). The file (10 s, 1920x1080, H.264 with AAC
// sound) is made once per run with ffmpeg in /tmp.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <memory>

namespace {
QString BenchDisplay() {
    const QString display = qEnvironmentVariable("DISPLAY");
    return display.isEmpty() ? qEnvironmentVariable("KORLUMAX_TEST_DISPLAY") : display;
}

QTemporaryDir& BenchFolder() {
    static QTemporaryDir folder;
    return folder;
}

// The 1080p file; empty when ffmpeg could not make it.
const QString& HdClip() {
    static const QString clip = [] {
        const QString path = BenchFolder().filePath("film 1080p.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                                "-f", "lavfi", "-i", "sine=frequency=440", "-t", "10", "-c:v", "libx264", "-preset",
                                "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", path});
        if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) return QString();
        return path;
    }();
    return clip;
}

constexpr int StatusPort = 13599;

// The player's copy with its web interface on StatusPort.
const QString& PlayerCopy() {
    static const QString player = [] {
        const QString copy = BenchFolder().filePath("korlumax-player");
        QFile::copy(QCoreApplication::applicationDirPath() + "/korlumax-player", copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ini(BenchFolder().filePath("mpc-hc.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QByteArray("[Settings]\nEnableWebServer=1\nWebServerPort=") + QByteArray::number(StatusPort) + "\n");
        return copy;
    }();
    return player;
}

bool Ready(benchmark::State& state) {
    if (BenchDisplay().isEmpty()) {
        state.SkipWithError("no X display: set DISPLAY");
        return false;
    }
    if (HdClip().isEmpty()) {
        state.SkipWithError("ffmpeg could not make the 1080p file");
        return false;
    }
    return true;
}

enum TProgram { Player, Mpv };

// Starts one of the two on the file; `mpvOptions` are mpv options without "--".
void Launch(QProcess& process, TProgram program, const QStringList& mpvOptions) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", BenchDisplay());
    QStringList options = mpvOptions;
    options << "ao=null";
    if (program == Player) {
        env.insert("KORLUMAX_PLAYER_MPV_OPTIONS", options.join(' '));
        process.setProcessEnvironment(env);
        process.start(PlayerCopy(), {HdClip(), "/fullscreen"});
    } else {
        QStringList arguments;
        for (const QString& option : options) arguments << "--" + option;
        process.setProcessEnvironment(env);
        process.start("mpv", arguments << "--fs" << "--no-terminal" << HdClip());
    }
    process.waitForStarted();
}

void BM_FirstFrame(benchmark::State& state) {
    if (!Ready(state)) return;
    const auto program = TProgram(state.range(0));
    PlayerCopy();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        Launch(process, program, {"frames=1"});
        process.waitForFinished(60000);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(program == Player ? "korlumax-player" : "mpv");
}
BENCHMARK(BM_FirstFrame)->Arg(Player)->Arg(Mpv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

bool StatusPlaying(httplib::Client& client) {
    const httplib::Result result = client.Get("/variables.html");
    return result && result->status == 200 && result->body.find("<p id=\"state\">2</p>") != std::string::npos;
}

void BM_StatusPageFirstAnswer(benchmark::State& state) {
    if (!Ready(state)) return;
    PlayerCopy();
    for (auto _ : state) {
        httplib::Client client("127.0.0.1", StatusPort);
        client.set_connection_timeout(0, 100000);
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        Launch(process, Player, {});
        while (!StatusPlaying(client) && clock.elapsed() < 60000) QThread::usleep(500);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        client.Get("/command.html?wm_command=816");
        process.waitForFinished(10000);
    }
}
BENCHMARK(BM_StatusPageFirstAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StatusPageWhilePlaying(benchmark::State& state) {
    if (!Ready(state)) return;
    PlayerCopy();
    QProcess process;
    Launch(process, Player, {"loop-file=inf"});
    httplib::Client client("127.0.0.1", StatusPort);
    QElapsedTimer clock;
    clock.start();
    while (!StatusPlaying(client) && clock.elapsed() < 60000) QThread::msleep(5);
    for (auto _ : state) {
        const httplib::Result result = client.Get("/variables.html");
        if (!result || result->status != 200) state.SkipWithError("the status page did not answer");
    }
    client.Get("/command.html?wm_command=816");
    process.waitForFinished(10000);
}
BENCHMARK(BM_StatusPageWhilePlaying)->Unit(benchmark::kMicrosecond);

qint64 ResidentKb(qint64 pid) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Resident memory after three seconds of playing.
void BM_ResidentMemory(benchmark::State& state) {
    if (!Ready(state)) return;
    const auto program = TProgram(state.range(0));
    PlayerCopy();
    qint64 kb = 0;
    for (auto _ : state) {
        QProcess process;
        Launch(process, program, {"loop-file=inf"});
        QThread::sleep(3);
        kb = ResidentKb(process.processId());
        process.kill();
        process.waitForFinished(10000);
    }
    state.counters["resident_MB"] = double(kb) / 1024;
    state.SetLabel(program == Player ? "korlumax-player" : "mpv");
}
BENCHMARK(BM_ResidentMemory)->Arg(Player)->Arg(Mpv)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace
