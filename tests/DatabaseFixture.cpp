/*
 * Gives a test its own library database on SQLite or MariaDB and makes the program's options point
 * at it. SetUp builds the program folder, then the database, then the settings that name it;
 * Connect later opens the program's own connection from those settings. Fixture scripts and checks
 * go through a second connection that opens on first use, and their SQL errors end as test
 * failures instead of exceptions. Tearing down goes the other way: connections are closed and the
 * MariaDB database is dropped before the folder is let go.
 */
#include "tests/DatabaseFixture.h"

#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "library/SeriesDatabase.h"
#include "platform/AppFolder.h"
#include "platform/Secrets.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlRecord>

// These caches are global, so rows read from one test's database stay visible to the next test in
// the same process until they are cleared.
void ClearSeriesCaches() {
    SerieDtos.clear();
    SeasonDtos.clear();
    SeasonEpisodeDtos.clear();
    SerieEpisodeDtos.clear();
}

// The process id keeps parallel runs apart, the counter keeps calls within a run apart, and 24
// random bits cover a process id that comes round again. With prefix "korlumax_test" in process
// 4711 the first call gives something like korlumax_test_4711_1_00a3f9. The prefix must hold no
// markers such as %2, since the chained arg calls would fill them in.
QString UniqueTestName(const QString& prefix) {
    static int counter = 0;
    return QString("%1_%2_%3_%4")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QChar('0'));
}

const char* BackendName(TTestBackend backend) { return backend == TTestBackend::MariaDB ? "MariaDB" : "SQLite"; }

void PrintTo(TTestBackend backend, std::ostream* os) { *os << BackendName(backend); }

// Null is tested first because toString turns it into an empty text, which would look like a
// stored empty string in a failure message.
void PrintTo(const QVariant& value, std::ostream* os) {
    *os << (value.isNull() ? std::string("NULL") : value.toString().toStdString());
}

// GoogleTest accepts only letters, digits and underscores in instance names, so a back-end name
// added later has to keep to them.
std::string DatabaseBackendName(const ::testing::TestParamInfo<TTestBackend>& info) {
    return BackendName(info.param);
}

namespace {
// Evens out the value types the two drivers return, so one expected row fits both. Integers and
// booleans become qlonglong (true gives 1), a typed null becomes a plain empty QVariant, and other
// types such as texts and doubles pass unchanged.
QVariant Normalised(const QVariant& value) {
    if (value.isNull()) return {};
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return value.toLongLong();
    // A column that a driver hands over as bytes is compared as text.
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value;
    }
}
}  // namespace

// For SQLite this only settles the file path; for MariaDB it creates the database through an admin
// connection. On each early return after a problem ready_ stays false, which stops SetUp at its
// assertion and tells the destructor that there is nothing to drop.
TTestDatabase::TTestDatabase(TTestBackend backend, const QString& folder) : backend_(backend) {
    // Numbers the connection names (test-fixture-1, test-fixture-2) so that two fixtures in one
    // process don't share one.
    static int connections = 0;
    const QString connectionName = QString("test-fixture-%1").arg(++connections);
    fixture_ = std::make_unique<TDbConnection>(connectionName);
    if (backend_ == TTestBackend::SQLite) {
        name_ = PathJoin(folder, "Korlumax-test.db");
        ready_ = true;
        return;
    }
    const TMySqlServer server = TestMySqlServer();
    if (!server.Available()) return;
    name_ = UniqueTestName("korlumax_test");
    admin_ = std::make_unique<TDbConnection>(connectionName + "-admin");
    TDbSettings settings = ConnectionSettings();
    // The database doesn't exist yet, so the admin connection has to log in without naming it.
    settings.Database.clear();
    if (!admin_->Open(settings)) {
        ADD_FAILURE() << "cannot reach the test MariaDB: " << admin_->LastError().toStdString();
        return;
    }
    try {
        // An identifier can't be bound as a parameter, so the name is put into the statement text;
        // UniqueTestName with this prefix yields only letters, digits and underscores.
        admin_->ExecSql("CREATE DATABASE `" + name_ + "`");
    } catch (const EKorlumaxError& e) {
        ADD_FAILURE() << e.Message.toStdString();
        return;
    }
    // Set only once CREATE DATABASE has succeeded, so the destructor drops nothing that this
    // object didn't make.
    ready_ = true;
}

// Both the program's connection and the fixture's are closed before the drop, because a session
// with an open transaction could hold a lock that makes DROP DATABASE wait.
TTestDatabase::~TTestDatabase() {
    myCon().Close();
    StatementBuilder().Reset();
    fixture_->Close();
    if (admin_ && ready_) {
        // An exception leaving a destructor would end the whole test run, so a failed drop is
        // reported as a test failure instead.
        try {
            admin_->ExecSql("DROP DATABASE IF EXISTS `" + name_ + "`");
        } catch (const EKorlumaxError& e) {
            ADD_FAILURE() << "cannot drop " << name_.toStdString() << ": " << e.Message.toStdString();
        }
    }
}

// Host and port share one value, for example "localhost:3306", and the password is passed through
// ProtectData because the settings file holds it in that form. ConnectionSettings gives the same
// target with the plain password.
QMap<QString, QString> TTestDatabase::Settings() const {
    if (!IsMySql()) return {{"dbdriver", "0"}, {"dblocation", name_}};
    const TMySqlServer server = TestMySqlServer();
    return {{"dbdriver", "1"},
            {"dbhost", QString("%1:%2").arg(server.Host).arg(server.Port)},
            {"dblogin", server.User},
            {"dbpass", ProtectData(server.Password)},
            {"dbname", name_}};
}

// name_ serves as file path on SQLite and as database name on MariaDB. The SQLite settings leave
// host, port and login at their defaults.
TDbSettings TTestDatabase::ConnectionSettings() const {
    TDbSettings settings;
    settings.Database = name_;
    if (!IsMySql()) {
        settings.Protocol = "sqlite";
        return settings;
    }
    const TMySqlServer server = TestMySqlServer();
    settings.Protocol = "mysql";
    settings.Host = server.Host;
    settings.Port = server.Port;
    settings.User = server.User;
    settings.Password = server.Password;
    return settings;
}

namespace {
// Opens a connection only when it is first needed. Making a TTestDatabase therefore doesn't touch
// the SQLite file; the first Run or Rows call, or the program itself, does.
bool EnsureOpen(TDbConnection& connection, const TDbSettings& settings) {
    if (connection.Connected()) return true;
    if (connection.Open(settings)) return true;
    ADD_FAILURE() << "fixture connection: " << connection.LastError().toStdString();
    return false;
}
}  // namespace

// Stops at the first statement that fails, since later ones often build on it. No transaction is
// started here, so the statements before it stay in effect.
void TTestDatabase::Run(const QStringList& statements) const {
    if (!EnsureOpen(*fixture_, ConnectionSettings())) return;
    for (const QString& statement : statements) {
        try {
            fixture_->ExecSql(statement);
        } catch (const EKorlumaxError& e) {
            ADD_FAILURE() << "fixture statement failed: " << e.Message.toStdString();
            return;
        }
    }
}

// A query that fails to open returns an empty list just like one without hits, but the test is
// then already marked as failed.
TRows TTestDatabase::Rows(const QString& sql, const TQueryParams& params) const {
    TRows rows;
    if (!EnsureOpen(*fixture_, ConnectionSettings())) return rows;
    try {
        QSqlQuery query = fixture_->OpenQuery(sql, params);
        while (query.next()) {
            QVariantList row;
            // Values are taken by position, so the order of columns in the SELECT decides the
            // order in the expected row.
            for (int i = 0; i < query.record().count(); ++i) row.append(Normalised(query.value(i)));
            rows.append(row);
        }
    } catch (const EKorlumaxError& e) {
        ADD_FAILURE() << "fixture query failed: " << e.Message.toStdString();
    }
    return rows;
}

QStringList TTestDatabase::Tables() const {
    // Names starting with sqlite_ belong to SQLite itself, such as sqlite_sequence, and would not
    // appear on MariaDB.
    const TRows rows = Rows(IsMySql() ? "SHOW TABLES"
                                      : "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    QStringList names;
    for (const QVariantList& row : rows) names.append(row.value(0).toString());
    // Sorting makes the order the same on both back-ends. It is case-sensitive, so capital letters
    // come before small ones.
    names.sort();
    return names;
}

QStringList TTestDatabase::Columns(const QString& table) const {
    const TRows rows =
        Rows(IsMySql() ? "SELECT column_name FROM information_schema.columns WHERE table_schema = DATABASE()"
                         " AND table_name = :tableName ORDER BY ordinal_position"
                       : "SELECT name FROM pragma_table_info(:tableName) ORDER BY cid",
             {{"tableName", table}});
    QStringList names;
    for (const QVariantList& row : rows) names.append(row.value(0).toString());
    return names;
}

void DatabaseTest::SetUp() {
    // Checked before anything is made: a test skipped here has neither folder nor database, and
    // TearDown still runs but only resets null pointers.
    if (IsMySql()) {
        const TMySqlServer server = TestMySqlServer();
        REQUIRE_MYSQL(server);
    }
    home = std::make_unique<TempAppFolder>();
    // Connect prints the log when it fails, so lines from earlier tests are cleared first.
    ResetLog();
    db = std::make_unique<TTestDatabase>(GetParam(), home->Path());
    ASSERT_TRUE(db->Ready());
    WriteSettings();
}

void DatabaseTest::TearDown() {
    // The database goes first because it closes the connections to a file that lies in the home
    // folder.
    db.reset();
    home.reset();
}

// Keys in extra win over the database's own, since insert replaces a value already there. The file
// must be written before LoadOptions reads it, and DatabaseKind is set last because it comes from
// the reloaded store.
void DatabaseTest::WriteSettings(const QMap<QString, QString>& extra) {
    QMap<QString, QString> values = db->Settings();
    for (auto it = extra.begin(); it != extra.end(); ++it) values.insert(it.key(), it.value());
    home->WriteSettings(values);
    Tfr_options::LoadOptions();
    DatabaseKind = GetOptionInt("dbdriver", 0) == 1 ? 1 : 0;
}

bool DatabaseTest::SetUpLibrary() {
    // The class name is spelled out so that a suite whose own SetUp calls SetUpLibrary doesn't
    // call itself without end.
    DatabaseTest::SetUp();
    // A skip or a failed ASSERT only leaves the SetUp function, not its caller, so the outcome has
    // to be asked for here.
    if (IsSkipped() || HasFatalFailure()) return false;
    Connect();
    MigratePlayColumns();
    return true;
}

void DatabaseTest::Connect() {
    ASSERT_TRUE(ConnectDatabase()) << "ConnectDatabase failed: " << LogLines().join('\n').toStdString();
}

// Both scripts insert the same rows and let the database assign the ids, so a test can expect the
// same data on either back-end. Tables come before the inserts, as Run works through the list in
// order. The episode names serie 1 but no series row is inserted, and its SeasonId stays null.
QStringList OldShapeScript(TTestBackend backend) {
    if (backend == TTestBackend::SQLite) {
        return {
            "CREATE TABLE series (Id INTEGER PRIMARY KEY, Name TEXT(255) NOT NULL, Ident TEXT(255) NOT NULL,"
            " Ended INTEGER NOT NULL, Banner TEXT(255))",
            "CREATE TABLE seasons (Id INTEGER PRIMARY KEY, Series INTEGER NOT NULL, Name TEXT(255) NOT NULL,"
            " Banner TEXT(255))",
            "CREATE TABLE episodes (Id INTEGER PRIMARY KEY, Episodename TEXT(255), SeasonId INTEGER, SeasonNr TEXT(4),"
            " Serie Integer, Airdate TEXT(20), LastPlayed TEXT(10), AddDate TEXT(10))",
            "CREATE TABLE movies (Id INTEGER PRIMARY KEY, Name TEXT(255) NOT NULL, Imdb TEXT(255) NOT NULL,"
            " Imdbname TEXT(255) NOT NULL, Plotsummary TEXT NOT NULL, Cast TEXT NOT NULL, Rating TEXT(255) NOT NULL,"
            " Director TEXT(255) NOT NULL, Genre TEXT(255) NOT NULL, Runtime TEXT(255) NOT NULL,"
            " Soundformats TEXT(255), Comment TEXT, Picture TEXT(255) NOT NULL, Regioncode TEXT(255),"
            " Bluray INTEGER NOT NULL, LastPlayed TEXT(10), ReleaseDate TEXT(10), VideoInfo TEXT(50))",
            "CREATE TABLE played (Id INTEGER PRIMARY KEY, Filename TEXT(255) NOT NULL, Lastplayed TEXT(255) NOT NULL)",
            "CREATE TABLE ytChannels (Id INTEGER PRIMARY KEY, ChannelId TEXT(30) NOT NULL, PlaylistId TEXT(30) NOT NULL)",
            "INSERT INTO movies (Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre, Runtime, Picture,"
            " Bluray, LastPlayed, ReleaseDate, VideoInfo) VALUES ('Alien (1979)', 'tt0078748', 'Alien', 'In space.',"
            " 'Sigourney Weaver', '8.5', 'Ridley Scott', 'Horror', '117', 'http://x/p.jpg', 0, '01-02-2020',"
            " '1979-05-25', '1080p')",
            "INSERT INTO episodes (Episodename, SeasonNr, Serie, Airdate, LastPlayed, AddDate)"
            " VALUES ('1. Pilot', '1', 1, '2008-01-20', '1', '02-02-2020')",
            "INSERT INTO played (Filename, Lastplayed) VALUES ('clip.mkv', '03-02-2020')",
            "INSERT INTO ytChannels (ChannelId, PlaylistId) VALUES ('UC1', 'UU1')",
            "INSERT INTO ytChannels (ChannelId, PlaylistId) VALUES ('UC2', 'UU2')",
        };
    }
    // The same tables with MariaDB types: Ended is a bit here and an integer on SQLite, and ids
    // need AUTO_INCREMENT, which INTEGER PRIMARY KEY does by itself there.
    return {
        "CREATE TABLE `series` (`Id` int(11) NOT NULL AUTO_INCREMENT, `Name` varchar(255) NOT NULL,"
        " `Ident` varchar(255) NOT NULL, `Ended` bit(1) NOT NULL, `Banner` varchar(255) DEFAULT NULL,"
        " PRIMARY KEY (`Id`) USING BTREE)",
        "CREATE TABLE `seasons` (`Id` int(11) NOT NULL AUTO_INCREMENT, `Series` int(11) NOT NULL,"
        " `Name` varchar(255) NOT NULL, `Banner` varchar(255) DEFAULT NULL, PRIMARY KEY (`Id`) USING BTREE)",
        "CREATE TABLE `episodes` (`Id` int(11) NOT NULL AUTO_INCREMENT, `Episodename` varchar(255) DEFAULT NULL,"
        " `SeasonId` int(11) DEFAULT NULL, `SeasonNr` varchar(4) DEFAULT NULL, `Serie` int(11) DEFAULT NULL,"
        " `Airdate` varchar(20) DEFAULT NULL, `LastPlayed` varchar(10) DEFAULT NULL,"
        " `AddDate` varchar(10) DEFAULT NULL, PRIMARY KEY (`Id`) USING BTREE)",
        "CREATE TABLE `movies` (`Id` int(11) NOT NULL AUTO_INCREMENT, `Name` varchar(255) NOT NULL,"
        " `Imdb` varchar(255) NOT NULL, `ImdbName` varchar(255) NOT NULL, `Plotsummary` text NOT NULL,"
        " `Cast` text NOT NULL, `Rating` varchar(255) NOT NULL, `Director` varchar(255) NOT NULL,"
        " `Genre` varchar(255) NOT NULL, `Runtime` varchar(255) NOT NULL, `Soundformats` varchar(255) DEFAULT NULL,"
        " `Comment` text, `Picture` varchar(255) NOT NULL, `RegionCode` varchar(255) DEFAULT NULL,"
        " `Bluray` int(1) NOT NULL, `LastPlayed` varchar(10) DEFAULT NULL, `ReleaseDate` varchar(10) DEFAULT NULL,"
        " `VideoInfo` varchar(50) DEFAULT NULL, PRIMARY KEY (`Id`) USING BTREE)",
        "CREATE TABLE `played` (`Id` int(11) NOT NULL AUTO_INCREMENT, `Filename` varchar(255) NOT NULL,"
        " `lastplayed` varchar(255) NOT NULL, PRIMARY KEY (`Id`) USING BTREE)",
        "CREATE TABLE `ytChannels` (`Id` int(11) NOT NULL AUTO_INCREMENT, `ChannelId` varchar(30) NOT NULL,"
        " `PlaylistId` varchar(30) NOT NULL, PRIMARY KEY (`Id`))",
        "INSERT INTO movies (Name, Imdb, ImdbName, Plotsummary, Cast, Rating, Director, Genre, Runtime, Picture,"
        " Bluray, LastPlayed, ReleaseDate, VideoInfo) VALUES ('Alien (1979)', 'tt0078748', 'Alien', 'In space.',"
        " 'Sigourney Weaver', '8.5', 'Ridley Scott', 'Horror', '117', 'http://x/p.jpg', 0, '01-02-2020',"
        " '1979-05-25', '1080p')",
        "INSERT INTO episodes (Episodename, SeasonNr, Serie, Airdate, LastPlayed, AddDate)"
        " VALUES ('1. Pilot', '1', 1, '2008-01-20', '1', '02-02-2020')",
        "INSERT INTO played (Filename, lastplayed) VALUES ('clip.mkv', '03-02-2020')",
        "INSERT INTO `ytChannels` (ChannelId, PlaylistId) VALUES ('UC1', 'UU1')",
        "INSERT INTO `ytChannels` (ChannelId, PlaylistId) VALUES ('UC2', 'UU2')",
    };
}
