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

struct TLibraryRows {
    int Series = 0;
    int SeasonsPerSerie = 0;
    int EpisodesPerSeason = 0;
    int Movies = 0;
    int CastPerMovie = 0;
    int PlayRecords = 0;
    // The episodes of a season are written from the last one back.
    bool LastEpisodeFirst = false;
    std::function<QString(int s)> SerieName;
    std::function<QString(int m)> MovieName;
    std::function<QString(int m)> ReleaseDate;
    std::function<QString(int p)> PlayedFile;
};

// Writes the series (ids 1..Series), their seasons and episodes, the movies
// (ids 1..Movies) and the play records through `db`.
bool WriteLibraryRows(QSqlDatabase& db, const TLibraryRows& rows);

// Opens the SQLite file `file` under the connection name `connection`, runs
// `write` in one transaction and closes it again; false when anything failed.
bool WriteInOneTransaction(const QString& file, const QString& connection,
                           const std::function<bool(QSqlDatabase&)>& write);

}  // namespace BenchLibrary
