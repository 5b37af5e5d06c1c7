// Start-up's cache load (Tfrm_main::LoadDtos) of a large library in SQLite,
// against a plain sqlite3 loop that reads the same columns of the same file
// into plain structs, in the same run. Target: LoadDtos takes at most twice as
// long as the plain loop.
//
// The library: 1,000 series, 5,000 seasons, 50,000 episodes, 10,000 movies
// (ten cast lines each) and 20,000 play records, written once per run into a
// file in /tmp in one transaction and removed at the end.
#include "library/Database.h"
#include "library/MoviesDatabase.h"
#include "library/SeriesDatabase.h"
#include "shell/Main.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace {
constexpr int Series = 1000;
constexpr int SeasonsPerSerie = 5;
constexpr int EpisodesPerSeason = 10;
constexpr int Movies = 10000;
constexpr int PlayRecords = 20000;
constexpr int CastPerMovie = 10;

QString TwoDigits(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

// A "dd-mm-yyyy" date of the years 2010 to 2029.
QString PlayDate(int n) { return TwoDigits(n % 28 + 1) + "-" + TwoDigits(n % 12 + 1) + "-20" + TwoDigits(n % 20 + 10); }

bool Exec(QSqlQuery& query) {
    if (query.exec()) return true;
    std::fprintf(stderr, "bench library: %s\n", qPrintable(query.lastError().text()));
    return false;
}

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
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-fill");
        db.setDatabaseName(File());
        bool ok = db.open() && db.transaction();
        {
            QSqlQuery serie(db), season(db), episode(db), movie(db), played(db);
            ok = ok && serie.prepare("INSERT INTO series (Id, Name, Ident, Ended, Banner) VALUES (?, ?, ?, ?, ?)") &&
                 season.prepare("INSERT INTO seasons (Id, Series, Name, Banner) VALUES (?, ?, ?, ?)") &&
                 episode.prepare("INSERT INTO episodes (Episodename, SeasonId, Airdate, LastPlayed, AddDate,"
                                 " PlayPosition, PlayLength) VALUES (?, ?, ?, ?, ?, ?, ?)") &&
                 movie.prepare("INSERT INTO movies (Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre,"
                               " Runtime, Soundformats, Picture, Regioncode, Bluray, LastPlayed, ReleaseDate,"
                               " VideoInfo, Subtitles, PlayPosition, PlayLength)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") &&
                 played.prepare("INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength)"
                                " VALUES (?, ?, ?, ?)");
            int seasonId = 0;
            for (int s = 1; ok && s <= Series; ++s) {
                serie.addBindValue(s);
                serie.addBindValue(QString("Series Folder Name %1").arg(s));
                serie.addBindValue(QString::number(1000 + s));
                serie.addBindValue(s % 3 == 0 ? 1 : 0);
                serie.addBindValue(QString("/banner%1.jpg").arg(s));
                ok = Exec(serie);
                for (int n = 1; ok && n <= SeasonsPerSerie; ++n) {
                    ++seasonId;
                    season.addBindValue(seasonId);
                    season.addBindValue(s);
                    season.addBindValue(QString("Season %1").arg(n, 2, 10, QChar('0')));
                    season.addBindValue(QString("/season%1.jpg").arg(seasonId));
                    ok = Exec(season);
                    for (int e = EpisodesPerSeason; ok && e >= 1; --e) {
                        const int k = seasonId * EpisodesPerSeason + e;
                        episode.addBindValue(QString("%1. The title of episode %2").arg(e, 2, 10, QChar('0')).arg(k));
                        episode.addBindValue(seasonId);
                        episode.addBindValue("2015-03-12");
                        const QVariant lastPlayed[] = {QVariant(), QVariant("1"), QVariant(PlayDate(k))};
                        episode.addBindValue(lastPlayed[k % 3]);
                        episode.addBindValue(PlayDate(k + 7));
                        episode.addBindValue(k % 5 == 0 ? QVariant(k * 1000) : QVariant());
                        episode.addBindValue(k % 5 == 0 ? QVariant(2640000) : QVariant());
                        ok = Exec(episode);
                    }
                }
            }
            for (int m = 1; ok && m <= Movies; ++m) {
                QStringList cast;
                for (int c = 1; c <= CastPerMovie; ++c) {
                    cast << QString("%1 - Actor Name %2 - Character Name %3").arg(m * 100 + c).arg(c).arg(m);
                }
                movie.addBindValue(QString("Movie Title %1 (19%2)").arg(m).arg(m % 100, 2, 10, QChar('0')));
                movie.addBindValue(QString("tt%1").arg(1000000 + m));
                movie.addBindValue(QString("Movie Title %1 (19%2)").arg(m).arg(m % 100, 2, 10, QChar('0')));
                movie.addBindValue(QString("A plot summary of some length that tells what movie %1 is about, "
                                           "who is in it and why anyone would want to watch it on a Sunday.")
                                       .arg(m));
                movie.addBindValue(cast.join("\r\n"));
                movie.addBindValue("7.4/10 from 12345 users");
                movie.addBindValue("First Director / Second Director");
                movie.addBindValue("Action |  | Drama |  | Thriller");
                movie.addBindValue("128 min");
                movie.addBindValue("DTS-HD MA 5.1 + Dolby Atmos + TrueHD 7.1");
                movie.addBindValue(QString("https://image.tmdb.org/t/p/original/poster%1.jpg").arg(m));
                movie.addBindValue("Region free");
                movie.addBindValue(m % 7 == 0 ? 1 : 0);
                movie.addBindValue(m % 4 == 0 ? QVariant() : QVariant(PlayDate(m)));
                movie.addBindValue("19" + TwoDigits(m % 100) + "-" + TwoDigits(m % 12 + 1) + "-" + TwoDigits(m % 28 + 1));
                movie.addBindValue(m % 2 ? "1080p" : "2160p");
                movie.addBindValue("English, German, French");
                movie.addBindValue(m % 3 == 0 ? QVariant(m * 1000) : QVariant());
                movie.addBindValue(m % 3 == 0 ? QVariant(7680000) : QVariant());
                ok = Exec(movie);
            }
            for (int p = 1; ok && p <= PlayRecords; ++p) {
                played.addBindValue(QString("Some.Show.Name.S%1E%2.1080p.WEB.MKV").arg(p / 100).arg(p % 100));
                played.addBindValue(p % 2 ? "1" : PlayDate(p));
                played.addBindValue(p % 4 == 0 ? QVariant(p * 100) : QVariant());
                played.addBindValue(p % 4 == 0 ? QVariant(2640000) : QVariant());
                ok = Exec(played);
            }
        }
        ok = ok && db.commit();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("bench-fill");
        return ok;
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
