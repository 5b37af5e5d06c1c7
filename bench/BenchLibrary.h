#pragma once
// The rows of a large library that the start-up benchmarks write into an
// SQLite file: series with their seasons and episodes, movies with their
// cast, and play records.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

namespace BenchLibrary {

QString TwoDigits(int n);
// A "dd-mm-yyyy" date of the years 2010 to 2029.
QString PlayDate(int n);
// Runs a prepared statement; a failure is printed.
bool Exec(QSqlQuery& query);

// The large library: 1,000 series with 5 seasons of 10 episodes each,
// 10,000 movies with ten cast lines each, and 20,000 play records.
constexpr int Series = 1000;
constexpr int SeasonsPerSerie = 5;
constexpr int EpisodesPerSeason = 10;
constexpr int Movies = 10000;
constexpr int CastPerMovie = 10;
constexpr int PlayRecords = 20000;

// What the benchmarks' libraries write differently.
struct TLibraryRows {
    // The episodes of a season are written from the last one back.
    bool LastEpisodeFirst = false;
    std::function<QString(int s)> SerieName;
    std::function<QString(int m)> MovieName;
    std::function<QString(int m)> ReleaseDate;
    std::function<QString(int p)> PlayedFile;
};

// Writes the large library through `db`: the series (ids 1..Series), their
// seasons and episodes, the movies (ids 1..Movies) and the play records.
bool WriteLibraryRows(QSqlDatabase& db, const TLibraryRows& rows);

// Opens the SQLite file `file` under the connection name `connection`, runs
// `write` in one transaction and closes it again; false when anything failed.
bool WriteInOneTransaction(const QString& file, const QString& connection,
                           const std::function<bool(QSqlDatabase&)>& write);

}  // namespace BenchLibrary
