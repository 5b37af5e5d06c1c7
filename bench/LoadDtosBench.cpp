// Start-up's cache load (Tfrm_main::LoadDtos) of a large library in SQLite,
// against a plain sqlite3 loop that reads the same columns of the same file
// into plain structs, in the same run. Target: LoadDtos takes at most twice as
// long as the plain loop.
//
// The library: 1,000 series, 5,000 seasons, 50,000 episodes, 10,000 movies
// (ten cast lines each) and 20,000 play records, written once per run into a
// file in /tmp in one transaction and removed at the end.
#include "app/Main.h"
#include "bench/BenchLibrary.h"
#include "library/Database.h"
#include "library/MoviesDatabase.h"
#include "library/SeriesDatabase.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace {
using namespace BenchLibrary;

// The library file, made on first use; the program's connection is opened on
// it and a main window made whose LoadDtos the benchmark runs.
class TBenchLibrary {
public:
    static TBenchLibrary& Get() {
        static TBenchLibrary library;
        return library;
    }
    bool Ready() const { return ready_; }
    QString File() const { return dir_.filePath("Korlumax.db"); }
    Tfrm_main* MainWindow() const { return main_; }

private:
    TBenchLibrary() : dir_(QDir::tempPath() + "/korlumax-loaddtos-bench-XXXXXX") {
        qputenv("KORLUMAX_HOME", dir_.path().toLocal8Bit());
        if (!myCon().Open(TDbSettings{"sqlite", File()})) return;
        CreateSchemaSqlite();
        MigratePlayColumns();
        myCon().Close();
        if (!Fill()) return;
        main_ = new Tfrm_main();
        ready_ = myCon().Open(TDbSettings{"sqlite", File()});
    }

    bool Fill() {
        TLibraryRows rows;
        rows.LastEpisodeFirst = true;
        rows.SerieName = [](int s) { return QString("Series Folder Name %1").arg(s); };
        rows.MovieName = [](int m) { return QString("Movie Title %1 (19%2)").arg(m).arg(TwoDigits(m % 100)); };
        rows.ReleaseDate = [](int m) {
            return "19" + TwoDigits(m % 100) + "-" + TwoDigits(m % 12 + 1) + "-" + TwoDigits(m % 28 + 1);
        };
        rows.PlayedFile = [](int p) { return QString("Some.Show.Name.S%1E%2.1080p.WEB.MKV").arg(p / 100).arg(p % 100); };
        return WriteInOneTransaction(File(), "bench-fill", [&](QSqlDatabase& db) { return WriteLibraryRows(db, rows); });
    }

    QTemporaryDir dir_;
    Tfrm_main* main_ = nullptr;
    bool ready_ = false;
};

bool CachesComplete() {
    qsizetype episodes = 0;
    for (const auto& [id, list] : SeasonEpisodeDtos) episodes += qsizetype(list->size());
    return SerieDtos.size() == Series && SeasonDtos.size() == Series &&
           SeasonEpisodeDtos.size() == Series * SeasonsPerSerie &&
           episodes == Series * SeasonsPerSerie * EpisodesPerSeason && MovieDtos.size() == Movies &&
           PlayedDtos.size() == PlayRecords;
}

double LoadDtosSeconds(Tfrm_main& main) {
    QElapsedTimer timer;
    timer.start();
    main.LoadDtos();
    return timer.nsecsElapsed() / 1e9;
}

// The plain loop's rows: every column of the five tables as plain values.
struct TPlainRow {
    std::vector<long long> Numbers;
    std::vector<std::string> Texts;
};

size_t ReadAll(sqlite3* db, const char* sql, std::vector<TPlainRow>& rows) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        TPlainRow row;
        row.Numbers.reserve(columns);
        row.Texts.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_INTEGER) {
                row.Numbers.push_back(sqlite3_column_int64(statement, c));
            } else {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.Texts.emplace_back(text ? text : "", size_t(sqlite3_column_bytes(statement, c)));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows.size();
}

// The five statements of LoadDtos, each row's columns copied out.
double PlainLoopSeconds(const QString& file, size_t& rowCount) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
    std::vector<TPlainRow> series, seasons, episodes, movies, played;
    rowCount = ReadAll(db, "SELECT * FROM series", series) + ReadAll(db, "SELECT * FROM seasons", seasons) +
               ReadAll(db, "SELECT * FROM episodes ORDER BY SEASONID, EPISODENAME", episodes) +
               ReadAll(db, "SELECT * FROM movies ORDER BY ID", movies) +
               ReadAll(db, "SELECT * FROM played ORDER BY Id", played);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e9;
}

// Each iteration runs both on the warm file, one after the other; the
// iteration time is LoadDtos'.
void BM_LoadDtosAgainstPlainSqlite(benchmark::State& state) {
    TBenchLibrary& library = TBenchLibrary::Get();
    if (!library.Ready()) {
        state.SkipWithError("the library file could not be made");
        return;
    }
    LoadDtosSeconds(*library.MainWindow());  // warm the page cache
    if (!CachesComplete()) {
        state.SkipWithError("LoadDtos did not load every row");
        return;
    }
    double loadTotal = 0, plainTotal = 0;
    for (auto _ : state) {
        const double load = LoadDtosSeconds(*library.MainWindow());
        loadTotal += load;
        state.SetIterationTime(load);
        size_t rows = 0;
        const double plain = PlainLoopSeconds(library.File(), rows);
        constexpr size_t allRows = Series + Series * SeasonsPerSerie * (1 + EpisodesPerSeason) + Movies + PlayRecords;
        if (plain < 0 || rows != allRows) {
            state.SkipWithError("the plain loop failed");
            return;
        }
        plainTotal += plain;
    }
    const double n = double(state.iterations());
    state.counters["loaddtos_ms"] = loadTotal / n * 1000;
    state.counters["plain_ms"] = plainTotal / n * 1000;
    state.counters["ratio"] = loadTotal / plainTotal;
    std::printf("LoadDtos %.1f ms, plain sqlite3 loop %.1f ms, ratio %.2f (target at most 2)\n", loadTotal / n * 1000,
                plainTotal / n * 1000, loadTotal / plainTotal);
}
BENCHMARK(BM_LoadDtosAgainstPlainSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace
