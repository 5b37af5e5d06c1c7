#pragma once
// The library database: the program's one connection `myCon` (a local SQLite
// file or a MySQL/MariaDB database), the schema of both dialects, the
// migrations that bring an older database up to date, and the statement
// builder through which every write goes.
//
// Reading (the main window's Q1/q2 of the design): any number of queries may
// be open on the shared connection at once.
//
//     QSqlQuery q = OpenQuery("SELECT Id, Ident FROM series WHERE Name = :name",
//                             {{"name", folderName}});
//     while (q.next()) {
//         const int id = q.value("Id").toInt();
//         const QString ident = q.value("Ident").toString();
//     }
//
// A query is walked once, forward, with next(); it holds its rows until it is
// destroyed: let it go before the connection is remade.
//
// Writing (the design's QW): build one statement, then execute it.
//
//     AddSql("UPDATE movies SET");
//     AddSql("LastPlayed = :lastPlayed WHERE Id = :id");
//     AddQueryParam(TQueryParam("lastPlayed", "24-12-2023"));
//     AddQueryParam(TQueryParam("id", movieId));
//     ExecutePending();
//     // after an INSERT: const int newId = LastInsertId("movies");
//
// Parameter names (":name" in the text) match without regard to case; text in
// quotes and comments is never taken for a parameter. A name that the text and
// the parameters do not share is an error. Table names in statements are lower
// case; literals use single quotes; every statement runs on both dialects.
// Failures raise EDatabaseError, whose text never holds the password.
// Everything here runs on the user-interface thread.
#include "core/Colors.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <initializer_list>
#include <memory>
#include <vector>

// How a parameter's value is bound.
enum TQueryParamType {
    qptAuto,      // unchanged: text as text, integers as integers, null as NULL
    qptDate,      // as a date ("yyyy-MM-dd")
    qptDateTime,  // as a date and time ("yyyy-MM-dd hh:mm:ss")
};

// One named parameter of a statement. A date value may be a QDate, a
// QDateTime, a date-time number (days since 1899-12-30, so 0 is that day) or
// the text "yyyy-MM-dd" / "yyyy-MM-dd hh:mm:ss" / "dd-mm-yyyy"; null binds NULL.
class TQueryParam {
public:
    TQueryParam(QString AName, QVariant AValue, TQueryParamType AType = qptAuto)
        : Name(std::move(AName)), Value(std::move(AValue)), ParamType(AType) {}
    QString Name;
    QVariant Value;
    TQueryParamType ParamType;
};
using TQueryParams = std::vector<TQueryParam>;

// Where and how to connect.
struct TDbSettings {
    QString Protocol;  // "sqlite" or "mysql"
    QString Database;  // SQLite: the file; MySQL: the database name (may be empty)
    QString Host;      // MySQL only
    int Port = 0;      // MySQL only; 0: the client library's default
    QString User;
    QString Password;
};

// One database connection. The program uses the one `myCon`; tests open more
// to see what other clients of a shared library would see.
class TDbConnection {
public:
    explicit TDbConnection(QString name);
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    // Opens the connection (closing an open one first). False when it cannot
    // be opened; LastError() then says why.
    bool Open(const TDbSettings& settings);
    void Close();
    bool Connected() const;
    // "sqlite" or "mysql" while connected, else empty.
    QString Protocol() const;
    bool IsMySql() const { return Protocol() == "mysql"; }
    QSqlDatabase Handle() const;
    QString LastError() const { return lastError_; }

    // A read with bound parameters, run and positioned before its first row.
    QSqlQuery OpenQuery(const QString& sql, const TQueryParams& params = {}) const;
    // A statement that returns no rows.
    void ExecSql(const QString& sql, const TQueryParams& params = {}) const;

    // Makes an error text safe to log or show: the password never appears.
    QString SafeText(const QString& text) const;

private:
    QString name_;
    QString sqlName_;  // the Qt connection name of the current open
    QString protocol_;
    QString password_;
    QString lastError_;
    int opens_ = 0;
};

// The program's one connection (the main window's myCon).
TDbConnection& myCon();

// A read on myCon (see the top of this header).
QSqlQuery OpenQuery(const QString& sql, const TQueryParams& params = {});

struct sqlite3;
struct sqlite3_stmt;

// A read on myCon walked once, forward, with its columns read by position:
// the reader of the row caches, which read whole tables. On SQLite it reads
// the library file through a read-only connection of its own, without the
// Qt driver's cost per value; on MySQL it walks a query on myCon.
//
//     TRowReader rows("SELECT * FROM series");
//     const int name = rows.Column("Name");
//     while (rows.Next()) names << rows.Text(name);
//
// A column position of -1 (a column the table lacks) reads as NULL.
// Failures raise EDatabaseError.
class TRowReader {
public:
    explicit TRowReader(const QString& sql);
    ~TRowReader();
    TRowReader(const TRowReader&) = delete;
    TRowReader& operator=(const TRowReader&) = delete;

    bool Next();
    // The position of a column by name without regard to case; -1 when absent.
    int Column(const QString& name) const;
    bool IsNull(int column) const;
    qint64 Int64(int column) const;  // 0 for NULL
    int Int(int column) const { return int(Int64(column)); }
    QString Text(int column) const;  // empty for NULL
    // A Boolean column: a number, MySQL's bit(1), or the text "True".
    bool Boolean(int column) const;
    QVariant Value(int column) const;

private:
    sqlite3* sqlite_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    std::unique_ptr<QSqlQuery> query_;
    QStringList columns_;
};

// A Boolean column's value (series.Ended, movies.Bluray): SQLite gives a
// number, MySQL's bit(1) a one-character string holding the byte 0 or 1.
bool FieldAsBoolean(const QVariant& value);

// The connection settings from the options: "dblocation" (empty: "Korlumax.db"
// in the program folder) for kind 0, "dbhost" ("host" or "host:port"),
// "dblogin", "dbpass" and "dbname" (default "korlumax") for kind 1.
TDbSettings DbSettingsFromOptions(int kind);
// Splits "host:port" (also "[v6-address]:port"); port 0 when none is given.
void SplitHostPort(const QString& text, QString& host, int& port);

// (Re)connects myCon from the options and DatabaseKind; an empty database gets
// the schema of its dialect, a database with any table is left as it is. One
// log line says why a connection failed. The statement builder starts empty.
bool ConnectDatabase();

// What the general settings page shows of the connection.
QString DatabaseKindName(int kind);  // "SQLite" or "MySQL"
QString ConnectionStateText();       // "Connected! (SQLite)" or "Not connected!"
TColor ConnectionStateColor();       // green when connected, else red

bool TableExists(const QString& tableName);
bool ColumnExists(const QString& columnName, const QString& tableName);

void CreateSchemaSqlite();
void CreateSchemaMySql();

// Run by start-up in this order while connected; each does nothing when its
// table or column is there already.
void MigrateYoutubeChannelsTable();
void MigrateSubtitlesColumn();
void MigratePlayColumns();
void MigrateCollectionTables();

// The statement builder: one pending statement at a time, executed on the
// connection it was made for.
class TStatementBuilder {
public:
    explicit TStatementBuilder(TDbConnection& connection) : connection_(connection) {}

    void AddSql(const QString& line);
    void AddQueryParam(TQueryParam param);
    // Binds and runs the pending statement. A failing statement raises
    // EDatabaseError and is dropped: the next AddSql starts a new one.
    void ExecutePending();
    // The id that the statement executed last gave its new row in `table`,
    // as this connection saw it (never another client's row); 0 when that
    // statement inserted nothing.
    int LastInsertId(const QString& table) const;
    // Forgets the pending statement (on reconnection).
    void Reset();

    const QString& PendingSql() const { return pendingSql_; }
    const TQueryParams& PendingParams() const { return pendingParams_; }
    bool PendingExecuted() const { return pendingExecuted_; }

private:
    void StartIfExecuted();
    TDbConnection& connection_;
    QString pendingSql_;
    TQueryParams pendingParams_;
    bool pendingExecuted_ = false;
    qint64 lastInsertId_ = 0;
};

// The builder of myCon, and the routines every writer calls.
TStatementBuilder& StatementBuilder();
void AddSql(const QString& line);
void AddQueryParam(TQueryParam param);
void ExecutePending();
int LastInsertId(const QString& table);

// The kind of the library database in use: 0 SQLite, 1 MySQL.
extern int DatabaseKind;

// Sets column `Field` of the rows of `Table` whose column `Id` equals
// `IdValue`. Table and column names come from the calling code; both values
// are bound. A failing statement raises EDatabaseError.
void SaveSQLOption(const QString& Table, const QString& Field, const QString& Value, const QString& Id,
                   const QString& IdValue);

// Saves a YouTube channel (anything with the channel's `Id` and `PlaylistId`).
void InsertYoutubeChannel(const QString& channelId, const QString& playlistId);
template <typename TChannel>
void InsertYoutubeChannel(const TChannel& channel) {
    InsertYoutubeChannel(channel.Id, channel.PlaylistId);
}

// A statement's named parameters turned into positional ones: the text with
// "?" in place of each ":name" outside quotes and comments, and the names in
// the order they appear.
struct TPositionalSql {
    QString Sql;
    QStringList Names;
};
TPositionalSql ToPositionalParams(const QString& sql);

// ------------------------------------------------------------- play records
//
// Files played that are neither a movie of the list nor an episode with a row
// keep their watched mark and resume position in table played. PlayedDtos
// holds every row, keyed by the file name in lower case, so look-ups ignore
// case; a row may store its name in another case (episode files keep theirs).

struct TPlayed_Dto {
    int Id = 0;            // row id, 0 while the record has no row
    QString Filename;      // the file name without folder, lower case once loaded
    QString LastPlayed;    // "dd-mm-yyyy", or "1" for a mark without a date
    qint64 PlayPosition = 0;  // ms
    qint64 PlayLength = 0;    // ms
};
using TPlayed_DtoPtr = std::shared_ptr<TPlayed_Dto>;
using TPlayedDtoMap = QHash<QString, TPlayed_DtoPtr>;

// Every row of table played by its key; made anew by LoadPlayedDtos.
extern TPlayedDtoMap PlayedDtos;

// A text in lower case by the user's locale and its casing rules.
QString LocaleLowerCase(const QString& text);
// The key of a file name: lower case by the user's locale.
QString PlayedKey(const QString& filename);

// Rebuilds PlayedDtos from the table (splash text "Loading Database: Others").
void LoadPlayedDtos();
// The record of a file (any case), or null.
TPlayed_DtoPtr GetPlayedDto(const QString& filename);
// Marks a file watched today: updates its row, or adds one when the file has
// none, and keeps PlayedDtos in step.
void MarkFilePlayed(const QString& filename);
// Writes LastPlayed of the record's row: the row with its Id, or, for a record
// without one, the row whose file name equals its name without regard to case.
void UpdatePlayedDto(const TPlayed_Dto& dto);
// Adds a row with the record's file name and LastPlayed (no play columns).
void InsertPlayedDto(const TPlayed_Dto& dto);
// The Id of the row of a file, its name compared without regard to case; 0
// when there is none.
int FindPlayedRowId(const QString& filename);
// The last-played texts of the files' rows read from the table now (another
// program sharing the database may have written them since the load), names
// compared without regard to case; keyed by PlayedKey, files without a row
// left out.
QHash<QString, QString> ReadLastPlayedMarks(const QStringList& filenames);

// Where SavePlayPosition stores a resume position.
constexpr int ResumeKindMovie = 0;   // table movies
constexpr int ResumeKindPlayed = 2;  // table played
// Stores a resume position and length (ms) in row `id`; a position of -1
// marks a movie watched to the end. The cached records are the caller's.
void SavePlayPosition(int kind, int id, qint64 position, qint64 length);

// One step of the start-up splash while a cache loads: the bar one on, the
// text shown, window messages run. Nothing while the splash is hidden.
void ShowLoadingStep(const QString& text);
