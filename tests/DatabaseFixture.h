#pragma once
// Runs a test on both back-ends: a fresh SQLite file and a fresh, uniquely
// named database on the private MariaDB of scripts/test (dropped afterwards).
//
//     class MovieRows : public DatabaseTest {};
//     TEST_P(MovieRows, SavesAName) {
//         Connect();                       // myCon on an empty database: full schema
//         AddSql("INSERT INTO movies ...");
//         ...
//         EXPECT_EQ(db->Rows("SELECT Name FROM movies"), (TRows{{"Alien (1979)"}}));
//     }
//     INSTANTIATE_DATABASE_TEST(MovieRows);
//
// SetUp gives every test its own program folder (TempAppFolder) whose
// settings select the test's database, with the options store loaded and
// DatabaseKind set, so ConnectDatabase and start-up find it. On MariaDB the
// test skips without a server, and fails under CI=true.
#include "library/Database.h"
#include "tests/Fixtures.h"

#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

enum class TTestBackend { SQLite, MariaDB };

using TRows = QList<QVariantList>;

// One empty library database of a back-end, with a connection of its own for
// the test's fixture scripts and checks (so the program's myCon is left as
// the code under test made it).
class TTestDatabase {
public:
    // SQLite: the file `Korlumax-test.db` in `folder` (not created yet).
    // MariaDB: a new database on the test server. Check Ready() after.
    TTestDatabase(TTestBackend backend, const QString& folder);
    ~TTestDatabase();  // closes myCon and drops the MariaDB database

    bool Ready() const { return ready_; }
    TTestBackend Backend() const { return backend_; }
    bool IsMySql() const { return backend_ == TTestBackend::MariaDB; }
    // SQLite: the file; MariaDB: the database name.
    QString Name() const { return name_; }

    // The settings.ini values that select this database ("dbpass" protected).
    QMap<QString, QString> Settings() const;
    // The settings of a connection to this database (a second client).
    TDbSettings ConnectionSettings() const;

    // Runs statements on the fixture's own connection; fails the test on error.
    void Run(const QStringList& statements) const;
    // Every row of a query on the fixture's own connection (integers as
    // qlonglong, NULL as a null QVariant).
    TRows Rows(const QString& sql, const TQueryParams& params = {}) const;
    // Table names, sorted; column names of a table in their order.
    QStringList Tables() const;
    QStringList Columns(const QString& table) const;

private:
    TTestBackend backend_;
    QString name_;
    bool ready_ = false;
    std::unique_ptr<TDbConnection> fixture_;
    std::unique_ptr<TDbConnection> admin_;  // MariaDB: the server without a database
};

// A test over both back-ends (TEST_P), see the top of this file.
class DatabaseTest : public ::testing::TestWithParam<TTestBackend> {
protected:
    void SetUp() override;
    void TearDown() override;

    TTestBackend Backend() const { return GetParam(); }
    bool IsMySql() const { return GetParam() == TTestBackend::MariaDB; }
    // ConnectDatabase with the test's settings; fails the test when it does not connect.
    void Connect();
    // SetUp, then Connect and MigratePlayColumns: the library database as
    // the program has it. False when the test was skipped or has failed
    // before connecting.
    bool SetUpLibrary();
    // Writes settings.ini (the database's keys plus `extra`) and reloads the store.
    void WriteSettings(const QMap<QString, QString>& extra = {});

    std::unique_ptr<TempAppFolder> home;
    std::unique_ptr<TTestDatabase> db;
};

// Names the instances "SQLite" and "MariaDB".
std::string DatabaseBackendName(const ::testing::TestParamInfo<TTestBackend>& info);
const char* BackendName(TTestBackend backend);
void PrintTo(TTestBackend backend, std::ostream* os);
// Rows print their values as text ("NULL" for a null value).
void PrintTo(const QVariant& value, std::ostream* os);

#define INSTANTIATE_DATABASE_TEST(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(TTestBackend::SQLite, TTestBackend::MariaDB), \
                             DatabaseBackendName)
// For what can only happen in an SQLite file (MariaDB refuses such rows).
#define INSTANTIATE_SQLITE_TEST(Suite) \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(TTestBackend::SQLite), DatabaseBackendName)

// A library database as an older version of the program left it: no
// Subtitles column, no play columns, no collection tables, the YouTube table
// named ytChannels. Rows: movies 1, episodes 1, played 1, ytChannels 2.
QStringList OldShapeScript(TTestBackend backend);

// Empties the series row caches: series, seasons, and episodes by season and by series.
void ClearSeriesCaches();

// A unique name for a test's database, user or file.
QString UniqueTestName(const QString& prefix);
