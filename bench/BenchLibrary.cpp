/*
 * Fills an existing SQLite schema with made-up rows that depend only on loop counters and the
 * caller's TLibraryRows, so equal input gives equal tables. WriteInOneTransaction opens the file
 * and hands the connection to a callback, which can pass it on to WriteLibraryRows. From there one
 * writer per group of tables prepares its inserts, binds values by position and runs them through
 * Exec. The first failure turns `ok` false, which ends the loops and travels back up, so that
 * nothing is committed.
 */
#include "bench/BenchLibrary.h"

#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <cstdio>

namespace BenchLibrary {

QString TwoDigits(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

// Days stop at 28, so the date exists in any month. For n = 14 the remainders give 15, 03 and 24:
// "15-03-2024".
QString PlayDate(int n) { return TwoDigits(n % 28 + 1) + "-" + TwoDigits(n % 12 + 1) + "-20" + TwoDigits(n % 20 + 10); }

bool Exec(QSqlQuery& query) {
    if (query.exec()) return true;
    std::fprintf(stderr, "bench library: %s\n", qPrintable(query.lastError().text()));
    return false;
}

namespace {
bool WriteSeries(QSqlDatabase& db, const TLibraryRows& rows) {
    QSqlQuery serie(db), season(db), episode(db);
    bool ok = serie.prepare("INSERT INTO series (Id, Name, Ident, Ended, Banner) VALUES (?, ?, ?, ?, ?)") &&
              season.prepare("INSERT INTO seasons (Id, Series, Name, Banner) VALUES (?, ?, ?, ?)") &&
              episode.prepare("INSERT INTO episodes (Episodename, SeasonId, Airdate, LastPlayed, AddDate,"
                              " PlayPosition, PlayLength) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Runs on across the series, so the first season of series 2 gets id 6.
    int seasonId = 0;
    for (int s = 1; ok && s <= Series; ++s) {
        // Running the statement starts positional binding over, so each pass binds every column
        // again, in the order of the INSERT.
        serie.addBindValue(s);
        serie.addBindValue(rows.SerieName(s));
        serie.addBindValue(QString::number(1000 + s));
        serie.addBindValue(s % 3 == 0 ? 1 : 0);
        serie.addBindValue(QString("/banner%1.jpg").arg(s));
        ok = Exec(serie);
        for (int n = 1; ok && n <= SeasonsPerSerie; ++n) {
            ++seasonId;
            season.addBindValue(seasonId);
            season.addBindValue(s);
            season.addBindValue("Season " + TwoDigits(n));
            season.addBindValue(QString("/season%1.jpg").arg(seasonId));
            ok = Exec(season);
            for (int i = 1; ok && i <= EpisodesPerSeason; ++i) {
                // With LastEpisodeFirst, i = 1 writes episode 10 and i = 10 writes episode 1.
                const int e = rows.LastEpisodeFirst ? EpisodesPerSeason + 1 - i : i;
                // Unique per episode: season 1 has 11 to 20, season 2 starts at 21. It is built
                // from e, not i, so an episode's values are the same in either writing order.
                const int k = seasonId * EpisodesPerSeason + e;
                episode.addBindValue(TwoDigits(e) + QString(". The title of episode %1").arg(k));
                episode.addBindValue(seasonId);
                episode.addBindValue("2015-03-12");
                // Rotates through NULL, "1" and a date: k = 12 gives NULL, k = 13 "1" and k = 14
                // "15-03-2024".
                const QVariant lastPlayed[] = {QVariant(), QVariant("1"), QVariant(PlayDate(k))};
                episode.addBindValue(lastPlayed[k % 3]);
                episode.addBindValue(PlayDate(k + 7));
                // Position and length are set together or both left NULL, here by the same test on
                // k.
                episode.addBindValue(k % 5 == 0 ? QVariant(k * 1000) : QVariant());
                episode.addBindValue(k % 5 == 0 ? QVariant(2640000) : QVariant());
                ok = Exec(episode);
            }
        }
    }
    return ok;
}

bool WriteMovies(QSqlDatabase& db, const TLibraryRows& rows) {
    QSqlQuery movie(db);
    bool ok = movie.prepare("INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director,"
                            " Genre, Runtime, Soundformats, Picture, Regioncode, Bluray, LastPlayed, ReleaseDate,"
                            " VideoInfo, Subtitles, PlayPosition, PlayLength)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int m = 1; ok && m <= Movies; ++m) {
        QStringList cast;
        for (int c = 1; c <= CastPerMovie; ++c) {
            // The leading number is unique while a movie has fewer than 100 members: movie 2,
            // member 3 gives "203 - Actor Name 3 - Character Name 2".
            cast << QString("%1 - Actor Name %2 - Character Name %3").arg(m * 100 + c).arg(c).arg(m);
        }
        const QString name = rows.MovieName(m);
        movie.addBindValue(m);
        movie.addBindValue(name);
        movie.addBindValue(QString("tt%1").arg(1000000 + m));
        movie.addBindValue(name);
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
        movie.addBindValue(rows.ReleaseDate(m));
        movie.addBindValue(m % 2 ? "1080p" : "2160p");
        movie.addBindValue("English, German, French");
        // Independent of LastPlayed above: movie 12 has a position of 12000 but a NULL LastPlayed.
        movie.addBindValue(m % 3 == 0 ? QVariant(m * 1000) : QVariant());
        movie.addBindValue(m % 3 == 0 ? QVariant(7680000) : QVariant());
        ok = Exec(movie);
    }
    return ok;
}

bool WritePlayed(QSqlDatabase& db, const TLibraryRows& rows) {
    QSqlQuery played(db);
    bool ok = played.prepare("INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength) VALUES (?, ?, ?, ?)");
    for (int p = 1; ok && p <= PlayRecords; ++p) {
        played.addBindValue(rows.PlayedFile(p));
        // Odd records get "1", even ones a date. Positions go to every fourth record, so only
        // dated ones have them: record 4 has "05-05-2014" and 400.
        played.addBindValue(p % 2 ? "1" : PlayDate(p));
        played.addBindValue(p % 4 == 0 ? QVariant(p * 100) : QVariant());
        played.addBindValue(p % 4 == 0 ? QVariant(2640000) : QVariant());
        ok = Exec(played);
    }
    return ok;
}
}  // namespace

bool WriteLibraryRows(QSqlDatabase& db, const TLibraryRows& rows) {
    // All four functions in `rows` must be set, since calling an empty std::function throws.
    return WriteSeries(db, rows) && WriteMovies(db, rows) && WritePlayed(db, rows);
}

bool WriteInOneTransaction(const QString& file, const QString& connection,
                           const std::function<bool(QSqlDatabase&)>& write) {
    bool ok = false;
    {
        // The inner block destroys `db` before removeDatabase, which needs the connection to be
        // out of use. For the same reason `write` must not keep the handle or a query on it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(file);
        ok = db.open() && db.transaction() && write(db);
        // Skipped after a failure; closing the connection then rolls the open transaction back.
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

}  // namespace BenchLibrary
