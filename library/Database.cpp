/*
 * Holds the library's one shared database connection, its schema and migrations, and the reading
 * and writing of play records, on SQLite or MySQL. Statements use named parameters, which are
 * turned into positional ones and bound in RunStatement; writers usually gather text and values in
 * one shared statement builder and then run it. Bulk reads go through TRowReader, which on SQLite
 * opens a read-only handle of its own. ConnectDatabase must succeed before the rest can work,
 * since most calls throw EDatabaseError without a connection. Play records are also kept in
 * memory, keyed by the file name in lower case.
 */
#include "library/Database.h"

#include "core/Dates.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/OptionsStore.h"
#include "library/LibraryLinks.h"
#include "platform/AppFolder.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <sqlite3.h>

namespace {
// The statements that create each table, in the order the schema is made.
struct TTableSchema {
    // Lower case, as TableSchema compares it exactly.
    const char* Table;
    const char* Sqlite;
    // Ends at the closing bracket; MySqlCreateStatement adds the character set.
    const char* MySql;
};

// The order counts: collections must stand before collection_movie, whose foreign key refers to
// it. The columns PlayPosition and PlayLength are not in these statements; MigratePlayColumns adds
// them.
const TTableSchema Schema[] = {
    {"series",
     "CREATE TABLE series (\n"
     "Id INTEGER PRIMARY KEY,\n"
     "Name TEXT(255) NOT NULL,\n"
     "Ident TEXT(255) NOT NULL,\n"
     "Ended INTEGER NOT NULL,\n"
     "Banner TEXT(255)\n"
     ")",
     "CREATE TABLE `series` (\n"
     "`Id` int(11) NOT NULL AUTO_INCREMENT,\n"
     "`Name` varchar(255) NOT NULL,\n"
     "`Ident` varchar(255) NOT NULL,\n"
     "`Ended` bit(1) NOT NULL,\n"
     "`Banner` varchar(255) DEFAULT NULL,\n"
     "PRIMARY KEY (`Id`) USING BTREE\n"
     ")"},
    {"seasons",
     "CREATE TABLE seasons (\n"
     "Id INTEGER PRIMARY KEY,\n"
     "Series INTEGER NOT NULL,\n"
     "Name TEXT(255) NOT NULL,\n"
     "Banner TEXT(255)\n"
     ")",
     "CREATE TABLE `seasons` (\n"
     "`Id` int(11) NOT NULL AUTO_INCREMENT,\n"
     "`Series` int(11) NOT NULL,\n"
     "`Name` varchar(255) NOT NULL,\n"
     "`Banner` varchar(255) DEFAULT NULL,\n"
     "PRIMARY KEY (`Id`) USING BTREE\n"
     ")"},
    {"episodes",
     "CREATE TABLE episodes (\n"
     "Id INTEGER PRIMARY KEY,\n"
     "Episodename TEXT(255),\n"
     "SeasonId INTEGER,\n"
     "SeasonNr TEXT(4),\n"
     "Serie Integer,\n"
     "Airdate TEXT(20),\n"
     "LastPlayed TEXT(10),\n"
     "AddDate TEXT(10)\n"
     ")",
     "CREATE TABLE `episodes` (\n"
     "`Id` int(11) NOT NULL AUTO_INCREMENT,\n"
     "`Episodename` varchar(255) DEFAULT NULL,\n"
     "`SeasonId` int(11) DEFAULT NULL,\n"
     "`SeasonNr` varchar(4) DEFAULT NULL,\n"
     "`Serie` int(11) DEFAULT NULL,\n"
     "`Airdate` varchar(20) DEFAULT NULL,\n"
     "`LastPlayed` varchar(10) DEFAULT NULL,\n"
     "`AddDate` varchar(10) DEFAULT NULL,\n"
     "PRIMARY KEY (`Id`) USING BTREE\n"
     ")"},
    {"movies",
     "CREATE TABLE movies (\n"
     "Id INTEGER PRIMARY KEY,\n"
     "Name TEXT(255) NOT NULL,\n"
     "Imdb TEXT(255) NOT NULL,\n"
     "Imdbname TEXT(255) NOT NULL,\n"
     "Plotsummary TEXT NOT NULL,\n"
     "Cast TEXT NOT NULL,\n"
     "Rating TEXT(255) NOT NULL,\n"
     "Director TEXT(255) NOT NULL,\n"
     "Genre TEXT(255) NOT NULL,\n"
     "Runtime TEXT(255) NOT NULL,\n"
     "Soundformats TEXT(255),\n"
     "Comment TEXT,\n"
     "Picture TEXT(255) NOT NULL,\n"
     "Regioncode TEXT(255),\n"
     "Bluray INTEGER NOT NULL,\n"
     "LastPlayed TEXT(10),\n"
     "ReleaseDate TEXT(10),\n"
     "VideoInfo TEXT(50),\n"
     "Subtitles TEXT\n"
     ")",
     "CREATE TABLE `movies` (\n"
     "`Id` int(11) NOT NULL AUTO_INCREMENT,\n"
     "`Name` varchar(255) NOT NULL,\n"
     "`Imdb` varchar(255) NOT NULL,\n"
     "`ImdbName` varchar(255) NOT NULL,\n"
     "`Plotsummary` text NOT NULL,\n"
     "`Cast` text NOT NULL,\n"
     "`Rating` varchar(255) NOT NULL,\n"
     "`Director` varchar(255) NOT NULL,\n"
     "`Genre` varchar(255) NOT NULL,\n"
     "`Runtime` varchar(255) NOT NULL,\n"
     "`Soundformats` varchar(255) DEFAULT NULL,\n"
     "`Comment` text,\n"
     "`Picture` varchar(255) NOT NULL,\n"
     "`RegionCode` varchar(255) DEFAULT NULL,\n"
     "`Bluray` int(1) NOT NULL,\n"
     "`LastPlayed` varchar(10) DEFAULT NULL,\n"
     "`ReleaseDate` varchar(10) DEFAULT NULL,\n"
     "`VideoInfo` varchar(50) DEFAULT NULL,\n"
     "`Subtitles` text DEFAULT NULL,\n"
     "PRIMARY KEY (`Id`) USING BTREE\n"
     ")"},
    {"played",
     "CREATE TABLE played (\n"
     "Id INTEGER PRIMARY KEY,\n"
     "Filename TEXT(255) NOT NULL,\n"
     "Lastplayed TEXT(255) NOT NULL\n"
     ")",
     "CREATE TABLE `played` (\n"
     "`Id` int(11) NOT NULL AUTO_INCREMENT,\n"
     "`Filename` varchar(255) NOT NULL,\n"
     "`lastplayed` varchar(255) NOT NULL,\n"
     "PRIMARY KEY (`Id`) USING BTREE\n"
     ")"},
    {"collections",
     "CREATE TABLE collections (\n"
     "Id INTEGER PRIMARY KEY,\n"
     "Name TEXT(255) NOT NULL\n"
     ")",
     "CREATE TABLE `collections` (\n"
     "`Id` int(11) NOT NULL AUTO_INCREMENT,\n"
     "`Name` varchar(255) NOT NULL,\n"
     "PRIMARY KEY (`Id`) USING BTREE\n"
     ")"},
    {"collection_movie",
     "CREATE TABLE collection_movie (\n"
     "Collection INTEGER NOT NULL,\n"
     "Movie INTEGER NOT NULL,\n"
     "Position INTEGER NOT NULL DEFAULT 0,\n"
     "PRIMARY KEY (Collection, Movie),\n"
     "FOREIGN KEY (Collection) REFERENCES collections (Id) ON DELETE CASCADE ON UPDATE NO ACTION\n"
     ")",
     "CREATE TABLE `collection_movie` (\n"
     "`Collection` int(11) NOT NULL,\n"
     "`Movie` int(11) NOT NULL,\n"
     "`Position` int(11) NOT NULL DEFAULT 0,\n"
     "PRIMARY KEY (`Collection`, `Movie`) USING BTREE,\n"
     "CONSTRAINT `FK_collection` FOREIGN KEY (`Collection`) REFERENCES `collections` (`Id`)"
     " ON DELETE CASCADE ON UPDATE NO ACTION\n"
     ")"},
    {"ytchannels",
     "CREATE TABLE ytchannels (\n"
     "Id INTEGER PRIMARY KEY,\n"
     "ChannelId TEXT(30) NOT NULL,\n"
     "PlaylistId TEXT(30) NOT NULL\n"
     ")",
     "CREATE TABLE `ytchannels` (\n"
     "`Id` int(11) NOT NULL AUTO_INCREMENT,\n"
     "`ChannelId` varchar(30) NOT NULL,\n"
     "`PlaylistId` varchar(30) NOT NULL,\n"
     "PRIMARY KEY (`Id`)\n"
     ")"},
};

// A MySQL database made before collections existed got this collection_movie.
const char* const MySqlCollectionMovieOfMigration =
    "CREATE TABLE `collection_movie` (\n"
    "`Collection` int(11) NOT NULL,\n"
    "`Movie` int(11) NOT NULL,\n"
    "PRIMARY KEY (`Collection`, `Movie`) USING BTREE,\n"
    "CONSTRAINT `FK_collection` FOREIGN KEY (`Collection`) REFERENCES `collections` (`Id`)"
    " ON DELETE CASCADE ON UPDATE NO ACTION\n"
    ")";

// Tables on MySQL hold any text: a server's default character set may be
// latin1 (MariaDB's own default), which has no room for a title such as
// "千と千尋の神隠し". Tables made earlier keep theirs (other installs share them).
const char* const MySqlTableText = " DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci";
// The connection speaks the same, whatever the server's default.
const char* const MySqlConnectionText = "SET NAMES utf8mb4 COLLATE utf8mb4_unicode_ci";

// The appended text starts with a blank and follows the closing bracket as a table option, so the
// statement must end with that bracket.
QString MySqlCreateStatement(const char* statement) { return QString::fromLatin1(statement) + MySqlTableText; }

// The returned reference points into the static array, so it stays valid. An unknown name is an
// error of the caller and throws.
const TTableSchema& TableSchema(const QString& table) {
    for (const TTableSchema& schema : Schema) {
        if (table == QLatin1String(schema.Table)) return schema;
    }
    throw EDatabaseError("No schema for table " + table);
}

// The statements carry no IF NOT EXISTS, so an existing table makes this throw; the migrations ask
// TableExists first.
void CreateTable(const QString& table) {
    const TTableSchema& schema = TableSchema(table);
    myCon().ExecSql(myCon().IsMySql() ? MySqlCreateStatement(schema.MySql) : QString::fromLatin1(schema.Sqlite));
}

// A digit cannot start a name, so a text like 12:30 outside quotes is not taken for a parameter.
bool IsNameStart(QChar c) { return c.isLetter() || c == '_'; }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// Skips a quoted run that starts at `i` (the opening quote); a doubled quote
// stands for itself. Returns the index after the closing quote.
qsizetype SkipQuoted(const QString& sql, qsizetype i) {
    const QChar quote = sql.at(i);
    ++i;
    while (i < sql.size()) {
        if (sql.at(i) == quote) {
            // In 'it''s' the two inner quotes are passed together, and the run ends at the last
            // one.
            if (i + 1 < sql.size() && sql.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // Without a closing quote the run reaches to the end of the text, so the caller copies the
    // rest unchanged.
    return i;
}

// Names are compared without regard to case. The result points into the caller's list and holds
// only while that list is unchanged; null means no value was given.
const TQueryParam* FindParam(const TQueryParams& params, const QString& name) {
    // The parameter added last wins, as when each is bound in turn.
    for (auto it = params.rbegin(); it != params.rend(); ++it) {
        if (it->Name.compare(name, Qt::CaseInsensitive) == 0) return &*it;
    }
    return nullptr;
}

// A false ok means the type or text cannot be read as a date. A true ok may still come with an
// invalid date, for example from an invalid QDateTime, so the caller checks both.
QDateTime ToDateTime(const QVariant& value, bool& ok) {
    ok = true;
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // Numbers are taken as date serials, whole or with a fraction.
        return SerialToDateTime(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // The whole text must fit one of these forms; play dates in their own format are tried
        // afterwards and count from the start of that day.
        for (const char* form : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
            const QDateTime parsed = QDateTime::fromString(text, form);
            if (parsed.isValid()) return parsed;
        }
        const QDate played = TryParsePlayDate(text);
        if (played.isValid()) return played.startOfDay();
        break;
    }
    default:
        break;
    }
    ok = false;
    return {};
}

QVariant BoundValue(const TQueryParam& param) {
    // The drivers bind a null QString as NULL; text that is merely empty is ''.
    if (param.Value.metaType().id() == QMetaType::QString && param.Value.toString().isNull()) {
        return QVariant(QString(""));
    }
    // Null values of other types go through as they are and are stored as NULL, even for date
    // parameters. A null text has already become '' above.
    if (param.ParamType == qptAuto || param.Value.isNull()) return param.Value;
    bool ok = false;
    const QDateTime dateTime = ToDateTime(param.Value, ok);
    if (!ok || !dateTime.isValid()) {
        throw EDatabaseError(QString("Parameter '%1' does not hold a date").arg(param.Name));
    }
    // Dates are bound as text in one fixed form for both databases; a qptDate parameter drops the
    // time of day.
    return param.ParamType == qptDate ? dateTime.date().toString("yyyy-MM-dd")
                                      : dateTime.toString("yyyy-MM-dd HH:mm:ss");
}

// Runs one statement on `query` with its named parameters bound by position.
void RunStatement(const TDbConnection& connection, QSqlQuery& query, const QString& sql,
                  const TQueryParams& params) {
    const TPositionalSql positional = ToPositionalParams(sql);
    // A value whose name does not occur in the statement is refused, so a misspelt name fails here
    // instead of being ignored.
    for (const TQueryParam& param : params) {
        if (!positional.Names.contains(param.Name, Qt::CaseInsensitive)) {
            throw EDatabaseError(QString("The statement has no parameter '%1': %2").arg(param.Name, sql));
        }
    }
    QVariantList values;
    // Names has an entry for each occurrence, so a parameter used twice is bound twice, in the
    // order of the question marks.
    for (const QString& name : positional.Names) {
        const TQueryParam* param = FindParam(params, name);
        if (!param) throw EDatabaseError(QString("No value for parameter '%1': %2").arg(name, sql));
        values.append(BoundValue(*param));
    }
    bool ok = false;
    if (values.isEmpty()) {
        // Fixed statements (schema, SHOW, PRAGMA) run as they are: not every
        // statement of MySQL can be prepared.
        ok = query.exec(sql);
    } else {
        ok = query.prepare(positional.Sql);
        if (ok) {
            for (const QVariant& value : values) query.addBindValue(value);
            ok = query.exec();
        }
    }
    if (!ok) {
        // The driver's message or the statement may contain the password, so the text passes
        // through SafeText; simplified puts the statement on one line.
        throw EDatabaseError(connection.SafeText(query.lastError().text().trimmed() + " (" + sql.simplified() + ")"));
    }
}

// Looks at the first word only. ExecutePending uses it to decide whether a new row id is worth
// asking for.
bool StatementInserts(const QString& sql) {
    const QString start = sql.trimmed();
    return start.startsWith("INSERT", Qt::CaseInsensitive) || start.startsWith("REPLACE", Qt::CaseInsensitive);
}

// The character set and collation of a MySQL connection; the server's
// refusal, or empty.
QString SetMySqlConnectionText(const QSqlDatabase& db) {
    QSqlQuery query(db);
    if (query.exec(QString::fromLatin1(MySqlConnectionText))) return QString();
    return query.lastError().text().trimmed();
}

void LowerByLocale(sqlite3_context* context, int, sqlite3_value** values) {
    // NULL stays NULL, as with SQLite's built-in LOWER.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text must be fetched before its length: this call may convert the value to UTF-8, and
    // the byte count has to be that of the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const QByteArray lowered = LocaleLowerCase(QString::fromUtf8(text, sqlite3_value_bytes(values[0]))).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since the buffer is gone once this function
    // returns.
    sqlite3_result_text(context, lowered.constData(), int(lowered.size()), SQLITE_TRANSIENT);
}

// SQLite's own LOWER knows the ASCII letters only ("Ärger.mkv" stays as it
// is), while play records are keyed by the name lowered by the user's locale
// (PlayedKey): on this connection LOWER lowers that way too, so that both
// sides of a comparison of names agree.
void LowerByLocaleOn(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    // The driver hands out its native pointer inside a QVariant; the type name is checked before
    // the cast, as a wrong cast would read foreign memory. The driver still owns the pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection) return;
    // The function belongs to this one connection, so it is registered again on each Open. The
    // separate handle of TRowReader does not have it, and LOWER there is SQLite's own.
    sqlite3_create_function_v2(connection, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, LowerByLocale,
                               nullptr, nullptr, nullptr);
}

bool HasAnyTable() {
    // SQLite's internal tables are left out, since they say nothing about whether the library's
    // schema was made.
    QSqlQuery query = myCon().IsMySql()
                          ? OpenQuery("SHOW TABLES")
                          : OpenQuery("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    return query.next();
}
}  // namespace

// ---------------------------------------------------------------- connection

TDbConnection::TDbConnection(QString name) : name_(std::move(name)) {}

TDbConnection::~TDbConnection() { Close(); }

// Reports failure by its return value and lastError_, where most of the other functions here
// throw. An earlier connection is closed first, even if the new one then fails.
bool TDbConnection::Open(const TDbSettings& settings) {
    Close();
    lastError_.clear();
    // Stored before the attempt so that SafeText can hide it in the error of a failed open. Close
    // does not clear it, so later messages are covered too.
    password_ = settings.Password;
    QString driver;
    if (settings.Protocol == "sqlite") driver = "QSQLITE";
    if (settings.Protocol == "mysql") driver = "QMYSQL";
    if (driver.isEmpty()) {
        lastError_ = "Unknown database protocol '" + settings.Protocol + "'";
        return false;
    }
    // The counter gives each attempt a new Qt connection name, such as "myCon#1" and then
    // "myCon#2", so a query left from an earlier connection cannot meet a new one under the same
    // name.
    sqlName_ = QString("%1#%2").arg(name_).arg(++opens_);
    bool opened = false;
    {
        // The handle lives in its own block because it must be destroyed before removeDatabase
        // below; Qt otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, sqlName_);
        if (!db.isValid()) {
            lastError_ = "The database driver " + driver + " is not available";
        } else {
            db.setDatabaseName(settings.Database);
            if (driver == "QMYSQL") {
                db.setHostName(settings.Host);
                // Port 0 means none was given and leaves the driver's default.
                if (settings.Port > 0) db.setPort(settings.Port);
                db.setUserName(settings.User);
                db.setPassword(settings.Password);
            }
            opened = db.open();
            if (!opened) lastError_ = SafeText(db.lastError().text().trimmed());
            if (opened && driver == "QMYSQL") {
                // A connection that refuses the character set counts as failed, since titles could
                // be stored or compared wrongly on it.
                lastError_ = SetMySqlConnectionText(db);
                opened = lastError_.isEmpty();
                if (!opened) db.close();
            }
            if (opened && driver == "QSQLITE") LowerByLocaleOn(db);
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(sqlName_);
        sqlName_.clear();
        return false;
    }
    // Set only after success, and Protocol reports it only while connected.
    protocol_ = settings.Protocol;
    return true;
}

void TDbConnection::Close() {
    // Makes a second call harmless; Open, the destructor and ConnectDatabase rely on that.
    if (sqlName_.isEmpty()) return;
    {
        // The false keeps Qt from reopening a closed connection just to hand it out. The block
        // ends the handle before removeDatabase, as in Open.
        QSqlDatabase db = QSqlDatabase::database(sqlName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(sqlName_);
    sqlName_.clear();
    protocol_.clear();
}

bool TDbConnection::Connected() const {
    // Asks the handle for its state and sends nothing to the server, so a connection the server
    // has dropped may still count as open.
    return !sqlName_.isEmpty() && QSqlDatabase::database(sqlName_, false).isOpen();
}

// Empty without a connection, which makes TableExists and ColumnExists answer false in that case.
QString TDbConnection::Protocol() const { return Connected() ? protocol_ : QString(); }

// Returns another handle to the same connection, not a new connection; it should not be kept
// across Close.
QSqlDatabase TDbConnection::Handle() const { return QSqlDatabase::database(sqlName_, false); }

QSqlQuery TDbConnection::OpenQuery(const QString& sql, const TQueryParams& params) const {
    if (!Connected()) throw EDatabaseError("Not connected to a database");
    QSqlQuery query(Handle());
    // Rows are walked once; a forward-only query does not keep them all.
    query.setForwardOnly(true);
    RunStatement(*this, query, sql, params);
    // The query stands before its first row, so the caller must call next() first. Being
    // forward-only, it cannot go back.
    return query;
}

// The query is dropped at once; success is known by the lack of an exception.
void TDbConnection::ExecSql(const QString& sql, const TQueryParams& params) const { OpenQuery(sql, params); }

QString TDbConnection::SafeText(const QString& text) const {
    QString safe = text;
    // Replacing an empty text would put the mark between all the characters, so an empty password
    // is skipped.
    if (!password_.isEmpty()) safe.replace(password_, "<hidden>");
    return RedactSecrets(safe);
}

// All the library's statements share this connection. Qt requires a connection to be used from the
// thread that opened it.
TDbConnection& myCon() {
    // Lives to the end of the process, like the main window's connection.
    static TDbConnection* connection = new TDbConnection("myCon");
    return *connection;
}

QSqlQuery OpenQuery(const QString& sql, const TQueryParams& params) { return myCon().OpenQuery(sql, params); }

// ---------------------------------------------------------------- row reader

TRowReader::TRowReader(const QString& sql) {
    if (!myCon().Connected()) throw EDatabaseError("Not connected to a database");
    // On MySQL the reader wraps an ordinary query; query_ being set is what Next and the getters
    // use to tell the two ways apart.
    if (myCon().IsMySql()) {
        query_ = std::make_unique<QSqlQuery>(OpenQuery(sql));
        const QSqlRecord record = query_->record();
        for (int i = 0; i < record.count(); ++i) columns_.append(record.fieldName(i));
        return;
    }
    const QByteArray file = myCon().Handle().databaseName().toUtf8();
    // A second handle on the same file, read-only. It does not see changes of the main connection
    // that are not yet committed.
    if (sqlite3_open_v2(file.constData(), &sqlite_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and it holds the error text.
        // That handle must still be closed, after the text is read.
        const QString error = sqlite_ ? QString::fromUtf8(sqlite3_errmsg(sqlite_)) : QString("out of memory");
        sqlite3_close(sqlite_);
        sqlite_ = nullptr;
        throw EDatabaseError("Unable to read the library: " + error);
    }
    // Waits up to five seconds for a writer to release its lock before reporting that the database
    // is busy.
    sqlite3_busy_timeout(sqlite_, 5000);
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(sqlite_, text.constData(), int(text.size()), &statement_, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(sqlite_));
        // The destructor does not run when a constructor throws, so the handle is closed by hand
        // here.
        sqlite3_close(sqlite_);
        sqlite_ = nullptr;
        throw EDatabaseError(error + " (" + sql.simplified() + ")");
    }
    for (int i = 0; i < sqlite3_column_count(statement_); ++i) {
        columns_.append(QString::fromUtf8(sqlite3_column_name(statement_, i)));
    }
}

TRowReader::~TRowReader() {
    // The statement goes first, because SQLite refuses to close a handle with open statements.
    // Both calls accept null, which is what the MySQL way needs.
    sqlite3_finalize(statement_);
    sqlite3_close(sqlite_);
}

bool TRowReader::Next() {
    if (query_) return query_->next();
    // On SQLite the end of the rows and an error are told apart: the end returns false, an error
    // throws.
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(sqlite_)));
}

// Case is ignored because the two schemas spell some columns differently, such as Lastplayed and
// lastplayed. A missing column gives -1, which the getters read as null, 0 or empty, so a table
// without a newer column can still be loaded.
int TRowReader::Column(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

bool TRowReader::IsNull(int column) const {
    if (column < 0) return true;
    if (query_) return query_->isNull(column);
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

qint64 TRowReader::Int64(int column) const {
    if (column < 0) return 0;
    if (query_) return query_->value(column).toLongLong();
    return sqlite3_column_int64(statement_, column);
}

QString TRowReader::Text(int column) const {
    if (column < 0) return {};
    if (query_) return query_->value(column).toString();
    // Text before length, as in LowerByLocale: the conversion to UTF-8 happens in this call.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!text) return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(statement_, column));
}

QVariant TRowReader::Value(int column) const {
    if (column < 0) return {};
    // A null from the driver may carry a type; an empty QVariant is returned instead, the same as
    // for SQLite.
    if (query_) return query_->isNull(column) ? QVariant() : query_->value(column);
    // SQLite types each value, not the column, so the kind is asked anew for each row.
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(statement_, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement_, column);
    case SQLITE_BLOB:
        // The bytes are copied, since SQLite's pointer is valid only until the next step or
        // conversion.
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement_, column)),
                          sqlite3_column_bytes(statement_, column));
    case SQLITE_NULL:
        return {};
    default:
        return Text(column);
    }
}

bool TRowReader::Boolean(int column) const {
    const QVariant value = Value(column);
    // Adds the word "True" in any case to what FieldAsBoolean accepts, which reads text as a
    // number and would give false for it.
    return FieldAsBoolean(value) || value.toString().compare("True", Qt::CaseInsensitive) == 0;
}

bool FieldAsBoolean(const QVariant& value) {
    if (value.isNull()) return false;
    if (value.metaType().id() == QMetaType::QString || value.metaType().id() == QMetaType::QByteArray) {
        const QString text = value.toString();
        // A bit(1) column such as Ended may arrive as one raw character with code 0 or 1. The
        // digits "0" and "1" have codes 48 and 49, so they pass on to the number test.
        if (text.size() == 1 && text.at(0).unicode() <= 1) return text.at(0).unicode() == 1;
        return text.trimmed().toLongLong() != 0;
    }
    return value.toLongLong() != 0;
}

// ------------------------------------------------------------------ settings

void SplitHostPort(const QString& text, QString& host, int& port) {
    host = text.trimmed();
    port = 0;
    // Square brackets let the host itself contain colons; the port after them is optional. Without
    // brackets a single colon separates host and port, so "db:3307" gives "db" and 3307, and a
    // text with several colons stays a host as a whole.
    static const QRegularExpression bracketed(R"(^\[([^\]]+)\](?::(\d{1,5}))?$)");
    static const QRegularExpression plain(R"(^([^:]+):(\d{1,5})$)");
    if (const auto m = bracketed.match(host); m.hasMatch()) {
        host = m.captured(1);
        port = m.captured(2).toInt();
    } else if (const auto m2 = plain.match(host); m2.hasMatch()) {
        host = m2.captured(1);
        port = m2.captured(2).toInt();
    }
    // Five digits can reach 99999; a number above 65535 falls back to 0, which Open treats as no
    // port given.
    if (port > 65535) port = 0;
}

TDbSettings DbSettingsFromOptions(int kind) {
    TDbSettings settings;
    // Kind 1 is MySQL and every other value means SQLite, the same rule as in DatabaseKindName.
    if (kind == 1) {
        settings.Protocol = "mysql";
        SplitHostPort(GetOption("dbhost"), settings.Host, settings.Port);
        settings.User = GetOption("dblogin");
        settings.Password = GetOption("dbpass");
        settings.Database = GetOption("dbname");
        if (settings.Database.isEmpty()) settings.Database = "korlumax";
    } else {
        settings.Protocol = "sqlite";
        settings.Database = GetOption("dblocation");
        // Without a configured path the database file lies in the application folder.
        if (settings.Database.isEmpty()) settings.Database = PathJoin(AppFolder(), "Korlumax.db");
    }
    return settings;
}

// ---------------------------------------------------------- connect & schema

bool ConnectDatabase() {
    TDbConnection& connection = myCon();
    connection.Close();
    // A statement half built for the previous connection must not run on the new one.
    StatementBuilder().Reset();
    try {
        // A failed open is turned into an exception so that it is logged in the same place as a
        // failure while making the schema.
        if (!connection.Open(DbSettingsFromOptions(DatabaseKind))) throw EDatabaseError(connection.LastError());
        // The schema is made only in a database with no tables; changes to an existing one are the
        // work of the migrations.
        if (!HasAnyTable()) {
            if (connection.IsMySql()) {
                CreateSchemaMySql();
            } else {
                CreateSchemaSqlite();
            }
        }
    } catch (const std::exception& e) {
        logging("Error connecting to database: " + connection.SafeText(ExceptionMessage(e)));
        // Closing makes the result false, so a database whose tables could not be checked or made
        // is not used.
        connection.Close();
    }
    return connection.Connected();
}

QString DatabaseKindName(int kind) { return kind == 1 ? "MySQL" : "SQLite"; }

QString ConnectionStateText() {
    return myCon().Connected() ? "Connected! (" + DatabaseKindName(DatabaseKind) + ")" : "Not connected!";
}

TColor ConnectionStateColor() { return myCon().Connected() ? clGreen : clRed; }

// Meant for an empty database: the first table that already exists throws and ends the loop.
void CreateSchemaSqlite() {
    for (const TTableSchema& schema : Schema) myCon().ExecSql(QString::fromLatin1(schema.Sqlite));
}

void CreateSchemaMySql() {
    for (const TTableSchema& schema : Schema) myCon().ExecSql(MySqlCreateStatement(schema.MySql));
}

bool TableExists(const QString& tableName) {
    const QString protocol = myCon().Protocol();
    if (protocol == "sqlite") {
        // The comparison respects case on SQLite, so "ytChannels" and "ytchannels" are told apart;
        // MigrateYoutubeChannelsTable depends on it.
        QSqlQuery query = OpenQuery(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :tableName", {{"tableName", tableName}});
        return query.next() && query.value(0).toInt() != 0;
    }
    if (protocol == "mysql") {
        // SHOW TABLES cannot be prepared with a parameter. The schema's own
        // comparison may ignore case; table names on the server do not.
        QSqlQuery query = OpenQuery(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() AND table_name = :tableName",
            {{"tableName", tableName}});
        while (query.next()) {
            if (query.value(0).toString() == tableName) return true;
        }
    }
    return false;
}

bool ColumnExists(const QString& columnName, const QString& tableName) {
    const QString protocol = myCon().Protocol();
    if (protocol == "sqlite") {
        // The table name is joined into the text, so it must be a fixed name from the code. Field
        // 1 of each row is the column name, compared here with its case. A missing table gives no
        // rows and so false.
        QSqlQuery query = OpenQuery("PRAGMA table_info(" + tableName + ")");
        while (query.next()) {
            if (query.value(1).toString() == columnName) return true;
        }
        return false;
    }
    if (protocol == "mysql") {
        try {
            // A missing table is treated as a failed test, which ends in true below: on MySQL the
            // migrations then add no column to it.
            if (!TableExists(tableName)) throw EDatabaseError("Table '" + tableName + "' doesn't exist");
            QSqlQuery query = OpenQuery(
                "SELECT column_name FROM information_schema.columns WHERE table_schema = DATABASE()"
                " AND table_name = :tableName AND column_name = :columnName",
                {{"tableName", tableName}, {"columnName", columnName}});
            while (query.next()) {
                // Column names on MySQL never differ by case alone.
                if (query.value(0).toString().compare(columnName, Qt::CaseInsensitive) == 0) return true;
            }
            return false;
        } catch (const std::exception& e) {
            // No column is added after a test that failed.
            logging("error checking columns: " + ExceptionMessage(e));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- migrations

void MigrateYoutubeChannelsTable() {
    if (TableExists("ytChannels")) {
        if (myCon().IsMySql()) {
            // The rename takes two steps through another name because the old and new names differ
            // only in case, and a database that ignores case would find the new name already
            // taken.
            myCon().ExecSql("RENAME TABLE `ytChannels` TO `youtubechannels`");
            myCon().ExecSql("RENAME TABLE `youtubechannels` TO `ytchannels`");
        } else {
            myCon().ExecSql("ALTER TABLE ytChannels\nRENAME TO youtubechannels");
            myCon().ExecSql("ALTER TABLE youtubechannels\nRENAME TO ytchannels");
        }
    }
    // Tested after the rename, so a renamed table with its rows is kept and a new one is made only
    // when neither spelling existed.
    if (!TableExists("ytchannels")) CreateTable("ytchannels");
}

void MigrateSubtitlesColumn() {
    if (ColumnExists("Subtitles", "movies")) return;
    // MySQL can place the column behind VideoInfo; SQLite has no AFTER and adds it at the end.
    // Columns should therefore be read by name, not by position.
    AddSql(myCon().IsMySql() ? "ALTER TABLE movies ADD COLUMN Subtitles TEXT AFTER VideoInfo"
                             : "ALTER TABLE movies ADD COLUMN Subtitles TEXT");
    ExecutePending();
}

void MigratePlayColumns() {
    static const char* const Pairs[][2] = {{"PlayPosition", "movies"},   {"PlayLength", "movies"},
                                           {"PlayPosition", "episodes"}, {"PlayLength", "episodes"},
                                           {"PlayPosition", "played"},   {"PlayLength", "played"}};
    for (const auto& pair : Pairs) {
        const QString column = QString::fromLatin1(pair[0]);
        const QString table = QString::fromLatin1(pair[1]);
        // Each column is tested on its own, so a run that stopped halfway adds just the missing
        // ones next time.
        if (ColumnExists(column, table)) continue;
        if (myCon().IsMySql()) {
            // Both columns are placed directly after LastPlayed, so PlayLength, added second, ends
            // up before PlayPosition. Readers must go by name.
            AddSql("ALTER TABLE " + table + " ADD COLUMN " + column + " INT(11) AFTER LastPlayed");
        } else {
            AddSql("ALTER TABLE " + table + " ADD COLUMN " + column + " INTEGER");
        }
        ExecutePending();
    }
}

void MigrateCollectionTables() {
    // This table comes first because the foreign key of collection_movie refers to it.
    if (!TableExists("collections")) CreateTable("collections");
    if (!TableExists("collection_movie")) {
        if (myCon().IsMySql()) {
            // This form has no Position column, while the full schema has one, so code using
            // Position on MySQL must make sure it is there.
            myCon().ExecSql(MySqlCreateStatement(MySqlCollectionMovieOfMigration));
        } else {
            CreateTable("collection_movie");
        }
    }
}

// --------------------------------------------------------- statement builder

TPositionalSql ToPositionalParams(const QString& sql) {
    // One pass copies the text and replaces each :name with a question mark. "SET a = :x WHERE b =
    // ':y'" becomes "SET a = ? WHERE b = ':y'" with the single name x, because quoted runs and
    // comments are copied untouched.
    TPositionalSql result;
    result.Sql.reserve(sql.size());
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"' || c == '`') {
            const qsizetype end = SkipQuoted(sql, i);
            result.Sql += sql.mid(i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            // The comment is copied up to the line break, and the break itself follows as an
            // ordinary character.
            qsizetype end = sql.indexOf('\n', i);
            if (end < 0) end = n;
            result.Sql += sql.mid(i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
            qsizetype end = sql.indexOf("*/", i + 2);
            end = end < 0 ? n : end + 2;
            result.Sql += sql.mid(i, end - i);
            i = end;
        } else if (c == ':' && i + 1 < n && sql.at(i + 1) == ':') {
            // Both colons are copied together; otherwise the second one could start a parameter
            // name.
            result.Sql += "::";
            i += 2;
        } else if (c == ':' && i + 1 < n && IsNameStart(sql.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < n && IsNameChar(sql.at(end))) ++end;
            // The name is kept without its colon and appended at each occurrence, repeats
            // included, so that Names matches the question marks one to one.
            result.Names.append(sql.mid(i + 1, end - i - 1));
            result.Sql += '?';
            i = end;
        } else {
            result.Sql += c;
            ++i;
        }
    }
    return result;
}

void TStatementBuilder::StartIfExecuted() {
    // An executed statement stays until the next text or parameter arrives. Calling ExecutePending
    // again before that runs the same statement once more.
    if (pendingExecuted_) Reset();
}

void TStatementBuilder::Reset() {
    pendingSql_.clear();
    pendingParams_.clear();
    pendingExecuted_ = false;
}

void TStatementBuilder::AddSql(const QString& line) {
    StartIfExecuted();
    // Lines are joined by a blank, not a line break, so a "--" comment in one line would swallow
    // the lines after it.
    pendingSql_ = pendingSql_.isEmpty() ? line : pendingSql_ + ' ' + line;
}

void TStatementBuilder::AddQueryParam(TQueryParam param) {
    StartIfExecuted();
    // Order does not matter: values are matched by name at execution, and may even be added before
    // the text.
    pendingParams_.push_back(std::move(param));
}

void TStatementBuilder::ExecutePending() {
    // Cleared first, so a failed statement or one that is no insert leaves 0 and not the id of an
    // earlier row.
    lastInsertId_ = 0;
    try {
        if (!connection_.Connected()) throw EDatabaseError("Not connected to a database");
        QSqlQuery query(connection_.Handle());
        RunStatement(connection_, query, pendingSql_, pendingParams_);
        // An insert that added no row, such as one that ignores duplicates, would otherwise report
        // the id of an older insert still remembered by the connection.
        if (StatementInserts(pendingSql_) && query.numRowsAffected() > 0) {
            lastInsertId_ = query.lastInsertId().toLongLong();
        }
    } catch (...) {
        // The next writer must not inherit a broken statement.
        Reset();
        throw;
    }
    // Reached only on success; it lets the next AddSql start afresh.
    pendingExecuted_ = true;
}

int TStatementBuilder::LastInsertId(const QString& table) const {
    Q_UNUSED(table);
    // The table name has no effect: the id is that of the last ExecutePending, so it must be read
    // before another statement runs.
    return static_cast<int>(lastInsertId_);
}

TStatementBuilder& StatementBuilder() {
    // One builder serves the whole program. Each writer has to finish with ExecutePending or
    // Reset, or its text would be joined to the next writer's statement.
    static TStatementBuilder* builder = new TStatementBuilder(myCon());
    return *builder;
}

void AddSql(const QString& line) { StatementBuilder().AddSql(line); }
void AddQueryParam(TQueryParam param) { StatementBuilder().AddQueryParam(std::move(param)); }
void ExecutePending() { StatementBuilder().ExecutePending(); }
int LastInsertId(const QString& table) { return StatementBuilder().LastInsertId(table); }

void InsertYoutubeChannel(const QString& channelId, const QString& playlistId) {
    AddSql("INSERT INTO ytchannels (ChannelId, PlaylistId) VALUES(:channelId, :playlistId)");
    AddQueryParam(TQueryParam("channelId", channelId));
    AddQueryParam(TQueryParam("playlistId", playlistId));
    ExecutePending();
}

// -------------------------------------------------------------- play records

TPlayedDtoMap PlayedDtos;
// 1 selects MySQL, other values SQLite. A change takes effect at the next ConnectDatabase, though
// ConnectionStateText names the new kind at once.
int DatabaseKind = 0;

void ShowLoadingStep(const QString& text) {
    // The link is optional; without one the step is simply not shown.
    if (LibraryLinks.ShowLoadingStep) LibraryLinks.ShowLoadingStep(text);
}

namespace {
// Whether lower-casing ASCII text by the locale is plain ASCII lower-casing:
// only Turkish and Azerbaijani lower a capital I otherwise.
bool LocaleLowersAsciiPlainly(const QLocale& locale) {
    return locale.language() != QLocale::Turkish && locale.language() != QLocale::Azerbaijani;
}

bool IsAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0x7f) return false;
    }
    return true;
}
}  // namespace

QString LocaleLowerCase(const QString& text) {
    const QLocale locale;
    if (IsAscii(text) && LocaleLowersAsciiPlainly(locale)) return text.toLower();
    return locale.toLower(text);
}

// The one rule for the keys of PlayedDtos; storing and looking up must both go through it, or a
// record would not be found again.
QString PlayedKey(const QString& filename) { return LocaleLowerCase(filename); }

void LoadPlayedDtos() {
    ShowLoadingStep("Loading Database: Others");
    // Rows are gathered in a local map and moved over at the end, so an exception while reading
    // leaves the records in memory as they were.
    TPlayedDtoMap loaded;
    TRowReader rows("SELECT * FROM played ORDER BY Id");
    const int id = rows.Column("Id");
    const int filename = rows.Column("Filename");
    const int lastPlayed = rows.Column("Lastplayed");
    // In a table without these two columns the index is -1, and position and length read as 0.
    const int position = rows.Column("PlayPosition");
    const int length = rows.Column("PlayLength");
    while (rows.Next()) {
        auto record = std::make_shared<TPlayed_Dto>();
        record->Id = rows.Int(id);
        record->Filename = PlayedKey(rows.Text(filename));
        record->LastPlayed = rows.Text(lastPlayed);
        record->PlayPosition = rows.Int64(position);
        record->PlayLength = rows.Int64(length);
        // Rows whose names differ only in case make one record: the later row.
        loaded.insert(record->Filename, record);
    }
    PlayedDtos = std::move(loaded);
}

// Returns null when there is no record. Otherwise it is the shared record itself, so a change to
// it is seen through the map as well.
TPlayed_DtoPtr GetPlayedDto(const QString& filename) { return PlayedDtos.value(PlayedKey(filename)); }

int FindPlayedRowId(const QString& filename) {
    // LOWER knows every letter on both back-ends (on SQLite through the
    // connection's own LOWER).
    QSqlQuery query = OpenQuery("SELECT Id FROM played WHERE LOWER(Filename) = LOWER(:filename) ORDER BY Id DESC",
                                {{"filename", filename}});
    // The highest Id comes first, the same row that LoadPlayedDtos keeps among names differing
    // only in case; 0 means no row.
    return query.next() ? query.value(0).toInt() : 0;
}

QHash<QString, QString> ReadLastPlayedMarks(const QStringList& filenames) {
    // One statement for many names (in batches a database takes as bound
    // parameters), not one per file: no index serves LOWER(Filename).
    constexpr qsizetype Batch = 500;
    QHash<QString, QString> marks;
    // 1200 names make three statements with 500, 500 and 200 names, and an empty list makes none.
    // Names without a row are simply absent from the result.
    for (qsizetype start = 0; start < filenames.size(); start += Batch) {
        QStringList holders;
        TQueryParams params;
        for (const QString& filename : filenames.mid(start, Batch)) {
            // The size before adding numbers the parameters f0, f1 and so on, starting anew in
            // each batch along with the lists.
            const QString name = QString("f%1").arg(params.size());
            holders << "LOWER(:" + name + ")";
            params.push_back({name, PlayedKey(filename)});
        }
        // Rows whose names differ only in case: the later row, as the load keeps it.
        QSqlQuery query = OpenQuery(
            "SELECT Filename, Lastplayed FROM played WHERE LOWER(Filename) IN (" + holders.join(", ") + ") ORDER BY Id",
            params);
        while (query.next()) marks.insert(PlayedKey(query.value(0).toString()), query.value(1).toString());
    }
    return marks;
}

void MarkFilePlayed(const QString& filename) {
    TPlayed_DtoPtr record = GetPlayedDto(filename);
    if (!record) {
        record = std::make_shared<TPlayed_Dto>();
        record->Filename = PlayedKey(filename);
        // The row may exist although memory does not know it, for example when another program
        // sharing the database wrote it; asking first avoids a second row.
        record->Id = FindPlayedRowId(record->Filename);
    }
    record->LastPlayed = FormatPlayDate(Today());
    if (record->Id != 0) {
        UpdatePlayedDto(*record);
    } else {
        InsertPlayedDto(*record);
        // Must follow the insert directly, before another statement changes the id. With the id
        // set, the next play updates this row.
        record->Id = LastInsertId("played");
    }
    // Done after the write, so a new record enters the map only once the database has accepted it.
    PlayedDtos.insert(record->Filename, record);
}

void UpdatePlayedDto(const TPlayed_Dto& dto) {
    // With an Id exactly one row is addressed. Without one the name decides, and rows whose names
    // differ only in case are updated together. The position and length are not written here; that
    // is the work of SavePlayPosition.
    if (dto.Id != 0) {
        AddSql("UPDATE played SET lastplayed = :lastplayed WHERE Id = :id");
        AddQueryParam(TQueryParam("id", dto.Id));
    } else {
        AddSql("UPDATE played SET lastplayed = :lastplayed WHERE LOWER(filename) = LOWER(:filename)");
        AddQueryParam(TQueryParam("filename", dto.Filename));
    }
    AddQueryParam(TQueryParam("lastplayed", dto.LastPlayed));
    ExecutePending();
}

// The record is const and does not receive its new id; the caller fetches it with LastInsertId.
void InsertPlayedDto(const TPlayed_Dto& dto) {
    AddSql("INSERT INTO played (filename, lastplayed) VALUES(:fileName, :lastPlayed)");
    AddQueryParam(TQueryParam("fileName", dto.Filename));
    AddQueryParam(TQueryParam("lastPlayed", dto.LastPlayed));
    ExecutePending();
}

void SavePlayPosition(int kind, int id, qint64 position, qint64 length) {
    QString table;
    if (kind == ResumeKindMovie) table = "movies";
    if (kind == ResumeKindPlayed) table = "played";
    // An unknown kind throws before anything is added to the shared builder.
    if (table.isEmpty()) throw EDatabaseError(QString("No table for resume kind %1").arg(kind));
    // The table name is one of the two fixed words above, so it can be joined into the text. An id
    // without a row changes nothing and raises no error, and the records in PlayedDtos are not
    // touched.
    AddSql("UPDATE " + table + " SET PlayPosition = :playposition, PlayLength = :playlength WHERE Id = :id");
    AddQueryParam(TQueryParam("playposition", position));
    AddQueryParam(TQueryParam("playlength", length));
    AddQueryParam(TQueryParam("id", id));
    ExecutePending();
}

void SaveSQLOption(const QString& Table, const QString& Field, const QString& Value, const QString& Id,
                   const QString& IdValue) {
    static const QRegularExpression plainName("^[A-Za-z_][A-Za-z0-9_]*$");
    // Table and column names cannot be bound as parameters and are joined into the text, so they
    // must look like plain names; the two values are bound. Id is the name of the key column,
    // IdValue its content.
    for (const QString& name : {Table, Field, Id}) {
        if (!plainName.match(name).hasMatch()) throw EDatabaseError("Not a table or column name: " + name);
    }
    // Drops text another writer may have left unexecuted, which would otherwise stand in front of
    // this UPDATE.
    StatementBuilder().Reset();
    // The schema's table names are lower case, and a MySQL server may tell names apart by case.
    AddSql("UPDATE " + Table.toLower() + " SET " + Field + " = :value WHERE " + Id + " = :idValue");
    AddQueryParam(TQueryParam("value", Value));
    AddQueryParam(TQueryParam("idValue", IdValue));
    ExecutePending();
}
