// Start-up of the real program on a large library, against the floor of
// reading the same folders and rows, in the same run. Target: from process
// start to the Classic home list shown takes at most 3 times the floor.
//
// The program is the Korlumax binary beside this one, started as a child
// process on the offscreen platform with KORLUMAX_HOME at the library and
// KORLUMAX_QUIT_AFTER_START=1, which makes it print the steady clock's time
// once start-up has finished ("Finished!") and the home list is drawn, and
// end. The time is taken from just before the process is spawned to that
// moment; peak memory is the child's maximum resident set.
//
// The floor is what any start-up has to read: the folder scan of the media
// folder (GetFolderFiles: every file of the movie and series folders) and
// the row caches of the library (the five loaders of LoadDtos).
//
// The library: 10,000 movie files with their rows (ten cast lines each),
// 1,000 series folders with 5 seasons of 10 episode files each (50,000
// episodes) with their series, season and episode rows, 20,000 play records
// and 100 collections of three movies; made once per run in /tmp and
// removed at the end.
#include "bench/BenchLibrary.h"
#include "library/Database.h"
#include "library/FolderScan.h"
#include "library/MoviesDatabase.h"
#include "library/MoviesUpdate.h"
#include "library/SeriesDatabase.h"
#include "platform/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr int Collections = 100;

using namespace BenchLibrary;

QString MovieFile(int m) {
    return QString("Movie.Title.%1.%2.%3.mkv").arg(m).arg(1930 + m % 90).arg(m % 3 == 0 ? "2160p" : "1080p");
}
QString SerieFolder(int s) { return QString("Series Folder Name %1").arg(s); }

void TouchFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

// The program folder with settings.ini, Korlumax.db and the media folder.
class TStartupLibrary {
public:
    static TStartupLibrary& Get() {
        static TStartupLibrary library;
        return library;
    }
    bool Ready() const { return ready_; }
    QString Home() const { return dir_.path(); }
    QString Media() const { return dir_.filePath("media"); }
    QString Database() const { return dir_.filePath("Korlumax.db"); }

private:
    TStartupLibrary() : dir_(QDir::tempPath() + "/korlumax-startup-bench-XXXXXX") {
        MakeFolders();
        ready_ = MakeDatabase() && WriteSettings();
    }

    void MakeFolders() const {
        const QString movies = PathJoin(Media(), "Movies");
        QDir().mkpath(movies);
        for (int m = 1; m <= Movies; ++m) TouchFile(PathJoin(movies, MovieFile(m)));
        const QString series = PathJoin(Media(), "TV");
        for (int s = 1; s <= Series; ++s) {
            for (int n = 1; n <= SeasonsPerSerie; ++n) {
                const QString season = PathJoin(series, SerieFolder(s), "Season " + TwoDigits(n));
                QDir().mkpath(season);
                for (int e = 1; e <= EpisodesPerSeason; ++e) {
                    TouchFile(PathJoin(season, QString("Show.%1.S%2E%3.mkv").arg(s).arg(TwoDigits(n), TwoDigits(e))));
                }
            }
        }
        QDir().mkpath(PathJoin(Media(), "Docs"));
    }

    bool MakeDatabase() const {
        if (!myCon().Open(TDbSettings{"sqlite", Database()})) return false;
        CreateSchemaSqlite();
        MigrateYoutubeChannelsTable();
        MigrateSubtitlesColumn();
        MigratePlayColumns();
        MigrateCollectionTables();
        myCon().Close();
        return Fill();
    }

    bool Fill() const {
        TLibraryRows rows;
        rows.SerieName = SerieFolder;
        rows.MovieName = [](int m) { return CleanMovieName(MovieFile(m), true); };
        rows.ReleaseDate = [](int m) {
            return QString::number(1930 + m % 90) + "-" + TwoDigits(m % 12 + 1) + "-" + TwoDigits(m % 28 + 1);
        };
        rows.PlayedFile = [](int p) { return QString("some.other.file.%1.1080p.web.mkv").arg(p); };
        return WriteInOneTransaction(Database(), "startup-bench-fill", [&](QSqlDatabase& db) {
            return WriteLibraryRows(db, rows) && WriteCollections(db);
        });
    }

    // Collections of three movies each.
    static bool WriteCollections(QSqlDatabase& db) {
        QSqlQuery collection(db), member(db);
        bool ok = collection.prepare("INSERT INTO collections (Id, Name) VALUES (?, ?)") &&
                  member.prepare("INSERT INTO collection_movie (Collection, Movie) VALUES (?, ?)");
        for (int c = 1; ok && c <= Collections; ++c) {
            collection.addBindValue(c);
            collection.addBindValue(QString("Collection %1").arg(c));
            ok = Exec(collection);
            for (int k = 0; ok && k < 3; ++k) {
                member.addBindValue(c);
                member.addBindValue(c * 3 + k);
                ok = Exec(member);
            }
        }
        return ok;
    }

    bool WriteSettings() const {
        QFile file(dir_.filePath("settings.ini"));
        if (!file.open(QIODevice::WriteOnly)) return false;
        const QString text = "[settings]\nmediaFolders=" + Media() + ";\nmoviespath=" + PathJoin(Media(), "Movies") +
                             ";\nseriespath=" + PathJoin(Media(), "TV") + ";\nlayout=classic\n";
        return file.write(text.toUtf8()) > 0;
    }

    QTemporaryDir dir_;
    bool ready_ = false;
};

struct TStartupRun {
    double Seconds = -1;  // spawn to the home list shown
    long PeakKiB = 0;
    QString Output;
};

// Starts the program on the library and waits until it has ended by itself.
TStartupRun RunProgram(const QString& home) {
    TStartupRun run;
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationDirPath() + "/Korlumax");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        for (const char* replaced : {"KORLUMAX_HOME=", "QT_QPA_PLATFORM=", "KORLUMAX_QUIT_AFTER_START="}) {
            if (text.rfind(replaced, 0) == 0) goto skip;
        }
        environment.push_back(text);
    skip:;
    }
    environment.push_back("KORLUMAX_HOME=" + home.toStdString());
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("KORLUMAX_QUIT_AFTER_START=1");
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.constData()), nullptr};
    pid_t pid = 0;
    const auto started = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    QByteArray output;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    run.Output = QString::fromUtf8(output).trimmed();
    run.PeakKiB = usage.ru_maxrss;
    const qsizetype at = run.Output.indexOf("Shown: ");
    if (at < 0) return run;
    const long long shown = run.Output.mid(at + 7).trimmed().toLongLong();
    const long long start =
        std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    run.Seconds = double(shown - start) / 1e9;
    return run;
}

struct TFloor {
    double ScanSeconds = 0;
    double RowsSeconds = 0;
    size_t Files = 0;
};

// The folders and rows the program reads, read in this process.
TFloor ReadFloor(const TStartupLibrary& library) {
    TFloor floor;
    QElapsedTimer timer;
    timer.start();
    floor.Files = GetFolderFiles(library.Media()).size();
    floor.ScanSeconds = timer.nsecsElapsed() / 1e9;
    if (!myCon().Open(TDbSettings{"sqlite", library.Database()})) return floor;
    timer.restart();
    LoadSerieDtos();
    LoadSeasonDtos();
    LoadEpisodeDtos();
    LoadMovieDtos();
    LoadPlayedDtos();
    floor.RowsSeconds = timer.nsecsElapsed() / 1e9;
    myCon().Close();
    return floor;
}

// Each iteration starts the program once and reads the floor once, on the
// warm library; the iteration time is the program's.
void BM_StartupAgainstFloor(benchmark::State& state) {
    TStartupLibrary& library = TStartupLibrary::Get();
    if (!library.Ready()) {
        state.SkipWithError("the library could not be made");
        return;
    }
    const TStartupRun warm = RunProgram(library.Home());
    const QString expected = QString("TV-Shows: %1 Movies: %2 ").arg(Series).arg(Movies);
    if (warm.Seconds < 0 || !warm.Output.startsWith(expected)) {
        state.SkipWithError(("the program did not start on the library: " + warm.Output).toStdString().c_str());
        return;
    }
    const TFloor warmFloor = ReadFloor(library);
    if (warmFloor.Files != size_t(Movies + Series * SeasonsPerSerie * EpisodesPerSeason) || MovieDtos.size() != Movies) {
        state.SkipWithError("the floor did not read the whole library");
        return;
    }
    double startTotal = 0, scanTotal = 0, rowsTotal = 0;
    long peak = warm.PeakKiB;
    for (auto _ : state) {
        const TStartupRun run = RunProgram(library.Home());
        if (run.Seconds < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        const TFloor floor = ReadFloor(library);
        startTotal += run.Seconds;
        scanTotal += floor.ScanSeconds;
        rowsTotal += floor.RowsSeconds;
        peak = std::max(peak, run.PeakKiB);
        state.SetIterationTime(run.Seconds);
    }
    const double n = double(state.iterations());
    const double floorTotal = scanTotal + rowsTotal;
    state.counters["startup_ms"] = startTotal / n * 1000;
    state.counters["floor_ms"] = floorTotal / n * 1000;
    state.counters["ratio"] = startTotal / floorTotal;
    state.counters["peak_MiB"] = double(peak) / 1024;
    std::printf("Start-up to the Classic home list %.1f ms; floor %.1f ms (folder scan %.1f ms + rows %.1f ms); "
                "ratio %.2f (target at most 3); peak memory %.1f MiB\n",
                startTotal / n * 1000, floorTotal / n * 1000, scanTotal / n * 1000, rowsTotal / n * 1000,
                startTotal / floorTotal, double(peak) / 1024);
}
BENCHMARK(BM_StartupAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
