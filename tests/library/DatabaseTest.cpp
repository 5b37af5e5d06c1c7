// Connection, schema, existence tests and migrations, on SQLite and MariaDB.
#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "library/Database.h"
#include "platform/AppFolder.h"
#include "tests/DatabaseFixture.h"

#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Kept in QString order, because tests compare it as a list with what db->Tables() and
// TableCollations() return. '_' sorts before 's', so collection_movie comes before collections. A
// new table belongs at its sorted place here and also in SchemaColumns().
const QStringList AllTables{"collection_movie", "collections", "episodes", "movies",
                            "played",           "seasons",     "series",   "ytchannels"};

// Columns of a new database, as each dialect's schema writes them.
QMap<QString, QStringList> SchemaColumns(bool mySql) {
    // The lists are compared whole, so the order of the columns counts as well as their spelling.
    // The dialects differ in three names only: ImdbName/Imdbname, RegionCode/Regioncode and
    // lastplayed/Lastplayed.
    return {
        {"series", {"Id", "Name", "Ident", "Ended", "Banner"}},
        {"seasons", {"Id", "Series", "Name", "Banner"}},
        {"episodes", {"Id", "Episodename", "SeasonId", "SeasonNr", "Serie", "Airdate", "LastPlayed", "AddDate"}},
        {"movies",
         {"Id", "Name", "Imdb", mySql ? "ImdbName" : "Imdbname", "Plotsummary", "Cast", "Rating", "Director", "Genre",
          "Runtime", "Soundformats", "Comment", "Picture", mySql ? "RegionCode" : "Regioncode", "Bluray",
          "LastPlayed", "ReleaseDate", "VideoInfo", "Subtitles"}},
        {"played", {"Id", "Filename", mySql ? "lastplayed" : "Lastplayed"}},
        {"collections", {"Id", "Name"}},
        {"collection_movie", {"Collection", "Movie", "Position"}},
        {"ytchannels", {"Id", "ChannelId", "PlaylistId"}},
    };
}

// Counts over the whole log as it stands, with case. A test that may find earlier lines there has
// to take the count first and compare the difference.
int LogLinesStartingWith(const QString& start) {
    int count = 0;
    for (const QString& line : LogLines()) count += line.startsWith(start) ? 1 : 0;
    return count;
}

// ------------------------------------------------------------ pure helpers

struct PositionalCase {
    const char* Name;
    const char* Sql;
    const char* Expected;
    // Names in the order of their question marks, so the n-th name belongs to the n-th "?". Case
    // is kept and no name is merged with another.
    QStringList Names;
};
class PositionalParams : public ::testing::TestWithParam<PositionalCase> {};

TEST_P(PositionalParams, NamesOutsideQuotesAndCommentsBecomePositional) {
    const TPositionalSql result = ToPositionalParams(GetParam().Sql);
    EXPECT_EQ(result.Sql, QString(GetParam().Expected));
    EXPECT_EQ(result.Names, GetParam().Names);
}

// A colon starts a parameter only when a name follows directly and the other side is no colon:
// ":1", " : " and "a::text" stay. Text in quotes, backticks or comments is copied unchanged; a
// doubled quote does not end the string, and an unterminated one runs to the end, so ':open :x
// gives no names. "VALUES(:a, :A, :a_1)" becomes three question marks with the names a, A and a_1.
INSTANTIATE_TEST_SUITE_P(
    Table, PositionalParams,
    ::testing::Values(
        PositionalCase{"Plain", "UPDATE movies SET Name = :name WHERE Id = :id",
                       "UPDATE movies SET Name = ? WHERE Id = ?", {"name", "id"}},
        PositionalCase{"Quoted", "SELECT ':no', \"a:b\", `c:d` FROM t WHERE x = :X",
                       "SELECT ':no', \"a:b\", `c:d` FROM t WHERE x = ?", {"X"}},
        PositionalCase{"DoubledQuote", "SELECT 'it''s :x', :y", "SELECT 'it''s :x', ?", {"y"}},
        PositionalCase{"Comments", "-- :skip\nSELECT :a /* :b */", "-- :skip\nSELECT ? /* :b */", {"a"}},
        PositionalCase{"DoubleColon", "SELECT a::text, :p", "SELECT a::text, ?", {"p"}},
        PositionalCase{"SameNameTwice", "VALUES(:a, :A, :a_1)", "VALUES(?, ?, ?)", {"a", "A", "a_1"}},
        PositionalCase{"NoNameAfterColon", "SELECT 1 : 2, :1", "SELECT 1 : 2, :1", {}},
        PositionalCase{"Unterminated", "SELECT ':open :x", "SELECT ':open :x", {}}),
    CaseName());

struct HostCase {
    const char* Name;
    const char* Text;
    const char* Host;
    // 0 stands for no usable port, whether none was written or the number is out of range.
    int Port;
};
class HostPort : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostPort, SplitsAPortOffTheHost) {
    QString host;
    // No case expects -1, so a call that leaves the port unset fails even where 0 is expected.
    int port = -1;
    SplitHostPort(GetParam().Text, host, port);
    EXPECT_EQ(host, QString(GetParam().Host));
    EXPECT_EQ(port, GetParam().Port);
}

// Several colons without brackets are an IPv6 address and stay whole; in "[::1]:3310" the brackets
// go and 3310 is the port. Text after the colon that is no number stays part of the host
// ("db:abc"), while a number above 65535 is cut off and dropped: "db:99999" gives "db" and 0.
INSTANTIATE_TEST_SUITE_P(Table, HostPort,
                         ::testing::Values(HostCase{"HostOnly", "db.lan", "db.lan", 0},
                                           HostCase{"HostAndPort", "127.0.0.1:3307", "127.0.0.1", 3307},
                                           HostCase{"Empty", "", "", 0},
                                           HostCase{"V6Bare", "::1", "::1", 0},
                                           HostCase{"V6Port", "[::1]:3310", "::1", 3310},
                                           HostCase{"NotAPort", "db:abc", "db:abc", 0},
                                           HostCase{"PortOutOfRange", "db:99999", "db", 0}),
                         CaseName());

// ----------------------------------------------------------------- schema

class DatabaseSchema : public DatabaseTest {};

// The fixture's database starts without tables, and this is the one state in which Connect()
// writes the schema. The tables are then read back through db, the test's own access, and not
// through the connection under test.
TEST_P(DatabaseSchema, EmptyDatabaseGetsAllEightTablesOfItsDialect) {
    Connect();
    EXPECT_EQ(db->Tables(), AllTables);
    const auto expected = SchemaColumns(IsMySql());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // The table's name is printed on failure, since the loop runs this line for eight tables.
        EXPECT_EQ(db->Columns(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(myCon().Protocol(), IsMySql() ? "mysql" : "sqlite");
    EXPECT_EQ(ConnectionStateText(), IsMySql() ? "Connected! (MySQL)" : "Connected! (SQLite)");
    EXPECT_EQ(ConnectionStateColor(), clGreen);
}

TEST_P(DatabaseSchema, RowIdsComeFromTheDatabaseAndCollectionsCascade) {
    Connect();
    // No Id is given, so the 1 and 2 expected below can only come from the database's own
    // numbering.
    db->Run({"INSERT INTO collections (Name) VALUES ('Alien')", "INSERT INTO collections (Name) VALUES ('Bond')"});
    EXPECT_EQ(db->Rows("SELECT Id, Name FROM collections ORDER BY Id"), (TRows{{1, "Alien"}, {2, "Bond"}}));
    // The foreign key is declared with ON DELETE CASCADE in both dialects.
    if (IsMySql()) {
        // Comparing the whole result also proves that this is the only foreign key in the
        // database. It reads the declared rule; no row is deleted here.
        EXPECT_EQ(db->Rows("SELECT constraint_name, delete_rule, referenced_table_name FROM "
                           "information_schema.referential_constraints WHERE constraint_schema = DATABASE()"),
                  (TRows{{"FK_collection", "CASCADE", "collections"}}));
        // bit(1) is how the MySQL dialect holds a boolean, which is why values of this column are
        // read through FieldAsBoolean().
        EXPECT_EQ(db->Rows("SELECT column_type FROM information_schema.columns WHERE table_schema = DATABASE()"
                           " AND table_name = 'series' AND column_name = 'Ended'"),
                  (TRows{{"bit(1)"}}));
        EXPECT_EQ(db->Rows("SELECT extra FROM information_schema.columns WHERE table_schema = DATABASE()"
                           " AND table_name = 'movies' AND column_name = 'Id'"),
                  (TRows{{"auto_increment"}}));
    } else {
        EXPECT_EQ(db->Rows("SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list('collection_movie')"),
                  (TRows{{"collections", "Collection", "Id", "CASCADE"}}));
    }
}

TEST_P(DatabaseSchema, DatabaseWithAnyTableIsLeftAsItIs) {
    // Has to run before Connect(): a single table of any name makes the database count as not
    // empty, and no schema is written.
    db->Run({"CREATE TABLE notes (Id INTEGER, Body TEXT)", "INSERT INTO notes (Id, Body) VALUES (1, 'keep me')"});
    Connect();
    EXPECT_EQ(db->Tables(), QStringList{"notes"});
    EXPECT_EQ(db->Rows("SELECT Id, Body FROM notes"), (TRows{{1, "keep me"}}));

    // The migrations then add only the tables they make; the column tests
    // of the absent tables decide the rest.
    MigrateYoutubeChannelsTable();
    MigrateCollectionTables();
    EXPECT_EQ(db->Tables(), (QStringList{"collection_movie", "collections", "notes", "ytchannels"}));
    if (IsMySql()) {
        MigrateSubtitlesColumn();
        MigratePlayColumns();
        // One line for each column looked up in an absent table: Subtitles in movies, then
        // PlayPosition and PlayLength in movies, episodes and played, 1 + 2 * 3 = 7. On MySQL such
        // a failed lookup answers true, so the migrations take the column as present and alter
        // nothing.
        EXPECT_EQ(LogLinesStartingWith("error checking columns: "), 7);
    } else {
        // On SQLite the lookup in an absent table answers false without an error, so the migration
        // goes on to add the column and fails on the missing table.
        EXPECT_THROW(MigrateSubtitlesColumn(), EDatabaseError);
    }
    // Checked again because the column migrations, whether they passed quietly or threw, must not
    // have made a table.
    EXPECT_EQ(db->Tables(), (QStringList{"collection_movie", "collections", "notes", "ytchannels"}));
    EXPECT_EQ(db->Rows("SELECT Id, Body FROM notes"), (TRows{{1, "keep me"}}));
}

TEST_P(DatabaseSchema, ReconnectingKeepsTheDataAndStartsTheBuilderEmpty) {
    Connect();
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('a.mkv', '1')"});
    // Left pending on purpose and never executed. Its parameter matches the row just inserted, so
    // the row would be gone if the second Connect() ran the statement instead of dropping it.
    AddSql("DELETE FROM played WHERE Id = :id");
    AddQueryParam(TQueryParam("id", 1));
    Connect();
    EXPECT_TRUE(StatementBuilder().PendingSql().isEmpty());
    EXPECT_TRUE(StatementBuilder().PendingParams().empty());
    EXPECT_EQ(db->Tables(), AllTables);
    EXPECT_EQ(db->Rows("SELECT Filename FROM played"), (TRows{{"a.mkv"}}));
}

TEST_P(DatabaseSchema, TableAndColumnTests) {
    Connect();
    EXPECT_TRUE(TableExists("movies"));
    EXPECT_TRUE(TableExists("collection_movie"));
    EXPECT_FALSE(TableExists("Movies"));  // table names compare with case
    EXPECT_FALSE(TableExists("collectionXmovie"));
    EXPECT_FALSE(TableExists("nosuch"));
    EXPECT_FALSE(TableExists("ytChannels"));

    EXPECT_TRUE(ColumnExists("Subtitles", "movies"));
    // A new database has no play columns; MigratePlayColumns() adds them. Subtitles, in contrast,
    // is already part of the schema.
    EXPECT_FALSE(ColumnExists("PlayPosition", "movies"));
    // SQLite compares the column name exactly; MySQL column names have no case.
    EXPECT_EQ(ColumnExists("subtitles", "movies"), IsMySql());
    // Taken just before the failing lookup, so that only the line it adds is counted.
    const int before = LogLinesStartingWith("error checking columns: ");
    // An absent table gives opposite answers: true with a logged error on MySQL, false and no log
    // line on SQLite. The migrations depend on this, as DatabaseWithAnyTableIsLeftAsItIs shows.
    EXPECT_EQ(ColumnExists("Name", "nosuch"), IsMySql());
    EXPECT_EQ(LogLinesStartingWith("error checking columns: "), before + (IsMySql() ? 1 : 0));
}

TEST_P(DatabaseSchema, BooleanColumnsReadBackInBothDialects) {
    Connect();
    // True goes in first, so with ORDER BY Id the first row read back is the ended series and the
    // second the running one.
    for (const bool ended : {true, false}) {
        AddSql("INSERT INTO series (Name, Ident, Ended) VALUES(:name, '0', :ended)");
        AddQueryParam(TQueryParam("name", ended ? "Ended" : "Running"));
        AddQueryParam(TQueryParam("ended", ended));
        ExecutePending();
    }
    QSqlQuery query = OpenQuery("SELECT Name, Ended FROM series ORDER BY Id");
    ASSERT_TRUE(query.next());
    EXPECT_TRUE(FieldAsBoolean(query.value("Ended"))) << query.value(0).toString().toStdString();
    ASSERT_TRUE(query.next());
    EXPECT_FALSE(FieldAsBoolean(query.value("Ended")));
    // A NULL field counts as false, and the text "1" as true, so callers need not test for either
    // form first.
    EXPECT_FALSE(FieldAsBoolean(QVariant()));
    EXPECT_TRUE(FieldAsBoolean(QVariant("1")));
}

// Connect() is left out here. The existence tests give a plain false that cannot be told from a
// missing table, while OpenQuery() throws; code that must know the difference has to look at the
// connection state.
TEST_P(DatabaseSchema, ExistenceTestsAnswerFalseWithoutAConnection) {
    EXPECT_FALSE(TableExists("movies"));
    EXPECT_FALSE(ColumnExists("Name", "movies"));
    EXPECT_EQ(ConnectionStateText(), "Not connected!");
    EXPECT_EQ(ConnectionStateColor(), clRed);
    EXPECT_THROW(OpenQuery("SELECT 1"), EDatabaseError);
}

INSTANTIATE_DATABASE_TEST(DatabaseSchema);

// ------------------------------------------------------- MariaDB text

// The collation of each table of the test's database.
TRows TableCollations(const TTestDatabase& db) {
    // DATABASE() keeps the result to the test's own database; information_schema lists the tables
    // of the others on the server too.
    TRows rows = db.Rows("SELECT table_name, table_collation FROM information_schema.tables"
                         " WHERE table_schema = DATABASE()");
    // Sorted by QString's comparison, which respects case, and not by the server's collation.
    // Expected lists must use the same order, or equal contents would compare as different.
    std::sort(rows.begin(), rows.end(),
              [](const QVariantList& a, const QVariantList& b) { return a[0].toString() < b[0].toString(); });
    return rows;
}

class MariaDbText : public DatabaseTest {};

// scripts/test starts the server with latin1 as its default, as MariaDB is
// without a configuration file: the tables and the connection still take
// any text.
TEST_P(MariaDbText, NewTablesAndTheConnectionHoldAnyTextOnALatin1Server) {
    // The precondition of the whole test: on a server with utf8mb4 as its default, the checks
    // below would pass even if neither the schema nor the connection named a character set.
    ASSERT_EQ(db->Rows("SELECT @@character_set_server"), (TRows{{"latin1"}}));
    Connect();
    TRows expected;
    // AllTables is already in the order TableCollations() returns, so this list needs no sorting.
    for (const QString& table : AllTables) expected.push_back({table, "utf8mb4_unicode_ci"});
    EXPECT_EQ(TableCollations(*db), expected);
    QSqlQuery connection = OpenQuery("SELECT @@character_set_connection, @@collation_connection");
    ASSERT_TRUE(connection.next());
    EXPECT_EQ(connection.value(0).toString(), "utf8mb4");
    EXPECT_EQ(connection.value(1).toString(), "utf8mb4_unicode_ci");
    // A literal in a statement compares as the tables do.
    QSqlQuery same = OpenQuery(QString::fromUtf8("SELECT 'ärger' = 'ÄRGER', '千と千尋' = '千と千尋'"));
    // unicode_ci ignores case, so 'ärger' equals 'ÄRGER' and gives 1. That holds only if both
    // literals reach the server as utf8mb4; the Japanese pair has no form in latin1 at all.
    ASSERT_TRUE(same.next());
    EXPECT_EQ(same.value(0).toInt(), 1);
    EXPECT_EQ(same.value(1).toInt(), 1);
}

// An older library keeps its tables (other installs share them); the
// migrations make their new tables for any text.
TEST_P(MariaDbText, MigrationsLeaveOldTablesAsTheyAreAndMakeNewOnesForAnyText) {
    // The old tables are made before Connect(), which then finds a database in use and adds
    // nothing of the new schema.
    db->Run(OldShapeScript(Backend()));
    // Recorded before the program touches the database, so the expected result follows from what
    // the old tables really had and not from a fixed collation name.
    const TRows before = TableCollations(*db);
    Connect();
    MigrateYoutubeChannelsTable();
    MigrateSubtitlesColumn();
    MigratePlayColumns();
    MigrateCollectionTables();
    TRows expected;
    for (const QVariantList& row : before) {
        // ytChannels goes by its new name and keeps what it had.
        expected.push_back({row[0].toString() == "ytChannels" ? QVariant("ytchannels") : row[0], row[1]});
    }
    expected.push_back({"collection_movie", "utf8mb4_unicode_ci"});
    expected.push_back({"collections", "utf8mb4_unicode_ci"});
    // The two new tables were appended at the end but sort first, so the list has to be brought
    // into the order of TableCollations() again.
    std::sort(expected.begin(), expected.end(),
              [](const QVariantList& a, const QVariantList& b) { return a[0].toString() < b[0].toString(); });
    EXPECT_EQ(TableCollations(*db), expected);
    EXPECT_EQ(db->Rows("SELECT Name FROM movies"), (TRows{{"Alien (1979)"}}));
    // Japanese text that a latin1 column could not hold: reading it back unchanged shows that both
    // the new table and the path of a bound parameter carry it.
    const QString name = QString::fromUtf8("ジブリ");
    AddSql("INSERT INTO collections (Name) VALUES(:name)");
    AddQueryParam(TQueryParam("name", name));
    ExecutePending();
    EXPECT_EQ(db->Rows("SELECT Name FROM collections"), (TRows{{name}}));
}

// Not run on SQLite: the queries on collations and server variables exist only on the server.
INSTANTIATE_TEST_SUITE_P(Backends, MariaDbText, ::testing::Values(TTestBackend::MariaDB), DatabaseBackendName);

// The default SQLite file beside the program.
TEST(DatabaseDefaultFile, CreatedWithTheSchemaThenFoundAtTheNextStart) {
    TempAppFolder home;
    home.WriteSettings({});
    Tfr_options::LoadOptions();
    // 0 selects SQLite. No location is set, so the connection falls back to Korlumax.db in the
    // program folder.
    DatabaseKind = 0;
    const QString file = home.File("Korlumax.db");
    // Without this check a file left there earlier would make the creation test below pass for
    // nothing.
    ASSERT_FALSE(QFile::exists(file));
    ASSERT_TRUE(ConnectDatabase());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(TableExists("ytchannels"));
    InsertYoutubeChannel(QString("UC9"), QString("UU9"));
    // The second connection finds a file that already has tables. The channel row read below is
    // lost if this start creates the schema or the file anew.
    ASSERT_TRUE(ConnectDatabase());
    QSqlQuery query = OpenQuery("SELECT ChannelId FROM ytchannels");
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "UC9");
    // An open query still uses the connection, so it is released by assigning an empty one before
    // Close(). Both come before home, declared first, is destroyed at the end of the test.
    query = QSqlQuery();
    myCon().Close();
}

// ------------------------------------------------------------- migrations

class DatabaseMigrations : public DatabaseTest {
protected:
    // Builds the old library first and connects second. In the other order Connect() would see an
    // empty database and write the current schema, leaving the migrations nothing to do.
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function, so this one
        // must stop by itself before it uses db.
        if (IsSkipped() || HasFatalFailure()) return;
        db->Run(OldShapeScript(Backend()));
        Connect();
    }
    // Runs a migration twice; the second run changes nothing.
    void RunTwice(void (*migration)(), const QStringList& tables) {
        // The state after the first run is the reference for the second. The columns are compared,
        // with their order, for the named tables only, while the list of tables is compared in
        // full, so a stray table is noticed anywhere.
        migration();
        QMap<QString, QStringList> first;
        for (const QString& table : tables) first.insert(table, db->Columns(table));
        const QStringList firstTables = db->Tables();
        migration();
        for (const QString& table : tables) EXPECT_EQ(db->Columns(table), first.value(table)) << table.toStdString();
        EXPECT_EQ(db->Tables(), firstTables);
    }
};

// The name ytChannels, with its capital C, shows that the renaming is left to the migration and is
// not done while connecting.
TEST_P(DatabaseMigrations, ConnectLeavesTheOldShapeAlone) {
    EXPECT_EQ(db->Tables(), (QStringList{"episodes", "movies", "played", "seasons", "series", "ytChannels"}));
}

TEST_P(DatabaseMigrations, YoutubeTableRenamedWithItsRows) {
    RunTwice(MigrateYoutubeChannelsTable, {"ytchannels"});
    const QStringList tables = db->Tables();
    EXPECT_TRUE(tables.contains("ytchannels"));
    EXPECT_FALSE(tables.contains("ytChannels"));
    EXPECT_FALSE(tables.contains("youtubechannels"));
    // The Ids are compared too: the rows must keep their numbers through the renaming, not just
    // their contents.
    EXPECT_EQ(db->Rows("SELECT Id, ChannelId, PlaylistId FROM ytchannels ORDER BY Id"),
              (TRows{{1, "UC1", "UU1"}, {2, "UC2", "UU2"}}));
}

TEST_P(DatabaseMigrations, YoutubeTableCreatedWhenMissingAndKeptWhenPresent) {
    // Removes the old table, so the migration finds nothing to rename and has to create ytchannels
    // itself.
    db->Run({"DROP TABLE " + QString(IsMySql() ? "`ytChannels`" : "ytChannels")});
    RunTwice(MigrateYoutubeChannelsTable, {"ytchannels"});
    EXPECT_EQ(db->Columns("ytchannels"), (QStringList{"Id", "ChannelId", "PlaylistId"}));
    db->Run({"INSERT INTO ytchannels (ChannelId, PlaylistId) VALUES ('UC7', 'UU7')"});
    // This run meets a table that holds a row; the row must survive, so an existing ytchannels is
    // neither dropped nor made again.
    MigrateYoutubeChannelsTable();
    EXPECT_EQ(db->Rows("SELECT ChannelId FROM ytchannels"), (TRows{{"UC7"}}));
}

TEST_P(DatabaseMigrations, SubtitlesColumnAfterVideoInfo) {
    RunTwice(MigrateSubtitlesColumn, {"movies"});
    const QStringList columns = db->Columns("movies");
    // mid() without a length takes the rest of the list, so this proves both that Subtitles
    // follows VideoInfo and that it is the last column.
    EXPECT_EQ(columns.mid(columns.indexOf("VideoInfo")), (QStringList{"VideoInfo", "Subtitles"}));
    // The empty braces are a NULL value: films already in the library get no subtitles text from
    // the migration.
    EXPECT_EQ(db->Rows("SELECT Name, VideoInfo, Subtitles FROM movies"), (TRows{{"Alien (1979)", "1080p", {}}}));
}

// MySQL can place a new column, and the pair goes right after LastPlayed with PlayLength first.
// SQLite's ALTER TABLE can only append, so there the pair stands at the end with PlayPosition
// first. Code that reads these tables must therefore go by column name, not by position.
TEST_P(DatabaseMigrations, PlayColumnsInEachDialectsPlace) {
    RunTwice(MigratePlayColumns, {"movies", "episodes", "played"});
    if (IsMySql()) {
        const QStringList movies = db->Columns("movies");
        EXPECT_EQ(movies.mid(movies.indexOf("LastPlayed"), 4),
                  (QStringList{"LastPlayed", "PlayLength", "PlayPosition", "ReleaseDate"}));
        // Index 6 skips the columns from Id to Airdate and starts at LastPlayed.
        EXPECT_EQ(db->Columns("episodes").mid(6), (QStringList{"LastPlayed", "PlayLength", "PlayPosition", "AddDate"}));
        EXPECT_EQ(db->Columns("played"), (QStringList{"Id", "Filename", "lastplayed", "PlayLength", "PlayPosition"}));
    } else {
        // Index 15 is LastPlayed, after the fifteen columns from Id to Bluray. Subtitles is
        // missing from the list because its own migration has not run in this test.
        EXPECT_EQ(db->Columns("movies").mid(15), (QStringList{"LastPlayed", "ReleaseDate", "VideoInfo", "PlayPosition",
                                                              "PlayLength"}));
        EXPECT_EQ(db->Columns("episodes").mid(7), (QStringList{"AddDate", "PlayPosition", "PlayLength"}));
        EXPECT_EQ(db->Columns("played"), (QStringList{"Id", "Filename", "Lastplayed", "PlayPosition", "PlayLength"}));
    }
    // Rows from before the migration hold NULL in both columns, not 0, so readers must be ready
    // for a missing position.
    EXPECT_EQ(db->Rows("SELECT Filename, PlayPosition, PlayLength FROM played"), (TRows{{"clip.mkv", {}, {}}}));
    EXPECT_EQ(db->Rows("SELECT Episodename, PlayPosition FROM episodes"), (TRows{{"1. Pilot", {}}}));
    db->Run({"UPDATE movies SET PlayPosition = 600000, PlayLength = 7200000"});
    EXPECT_EQ(db->Rows("SELECT PlayPosition, PlayLength FROM movies"), (TRows{{600000, 7200000}}));
}

TEST_P(DatabaseMigrations, CollectionTablesCreated) {
    RunTwice(MigrateCollectionTables, {"collections", "collection_movie"});
    EXPECT_EQ(db->Columns("collections"), (QStringList{"Id", "Name"}));
    // A MySQL database migrated to collections never had a Position column.
    EXPECT_EQ(db->Columns("collection_movie"),
              IsMySql() ? QStringList({"Collection", "Movie"}) : QStringList({"Collection", "Movie", "Position"}));
    // Position is left out of the insert, so the same statement fits both shapes of
    // collection_movie.
    db->Run({"INSERT INTO collections (Name) VALUES ('Alien')",
             "INSERT INTO collection_movie (Collection, Movie) VALUES (1, 1)"});
    EXPECT_EQ(db->Rows("SELECT Collection, Movie FROM collection_movie"), (TRows{{1, 1}}));
}

INSTANTIATE_DATABASE_TEST(DatabaseMigrations);

// -------------------------------------------------------------- bad input

struct BadInputCase {
    const char* Name;
    // Selects the test's own database and also whether a server is needed at all.
    TTestBackend Backend;
    // Settings that must not connect; may prepare files or server state.
    std::function<QMap<QString, QString>(const TempAppFolder&, const TTestDatabase&)> Settings;
};

class BadDatabaseInput : public ::testing::TestWithParam<BadInputCase> {};

const char* const NotADatabase = "This is a text file, not a database.\n";

// Shared by all the cases: prepare something that could be lost, let the case write its settings,
// try to connect, then check the error state, the data and the log for passwords.
TEST_P(BadDatabaseInput, ConnectionFailsAndNothingIsLost) {
    const BadInputCase& param = GetParam();
    // Only the server cases ask for MariaDB, so the SQLite ones still run where no server is
    // available.
    if (param.Backend == TTestBackend::MariaDB) {
        const TMySqlServer server = TestMySqlServer();
        REQUIRE_MYSQL(server);
    }
    TempAppFolder home;
    ResetLog();
    // Declared after home because it uses the folder, and so also destroyed before the folder
    // goes.
    TTestDatabase db(param.Backend, home.Path());
    ASSERT_TRUE(db.Ready());
    // Something to lose: a library in the test's database and a text file.
    db.Run({"CREATE TABLE movies (Id INTEGER, Name TEXT)", "INSERT INTO movies (Id, Name) VALUES (1, 'Alien')"});
    // 37 bytes repeated 50 times make 1850, well beyond the 100 bytes of an SQLite file header, so
    // the content is what rules the file out and not its being short or empty.
    home.WriteFile("notes.db", QByteArray(NotADatabase).repeated(50));

    // Called after the library exists, since a case may also change the server through db, as
    // NoRights does by creating a user.
    const QMap<QString, QString> settings = param.Settings(home, db);
    home.WriteSettings(settings);
    Tfr_options::LoadOptions();
    DatabaseKind = GetOptionInt("dbdriver", 0);
    const QString password = GetOption("dbpass");

    EXPECT_FALSE(ConnectDatabase());
    EXPECT_FALSE(myCon().Connected());
    EXPECT_EQ(ConnectionStateText(), "Not connected!");
    // Exactly one line: a failure must be reported, but not repeated. ResetLog() above makes the
    // count start from zero.
    EXPECT_EQ(LogLinesStartingWith("Error connecting to database: "), 1) << LogLines().join('\n').toStdString();

    EXPECT_EQ(home.ReadFile("notes.db"), QByteArray(NotADatabase).repeated(50));
    // SQLite creates a missing file but not its folder; the program must not create that folder
    // either when the path is wrong.
    EXPECT_FALSE(QDir(home.File("missing")).exists());
    EXPECT_EQ(db.Rows("SELECT Id, Name FROM movies"), (TRows{{1, "Alien"}}));
    EXPECT_EQ(db.Tables(), QStringList{"movies"});

    const QString log = QString::fromUtf8(home.ReadFile("log.txt"));
    // Both the password of this case and the server's real one are looked for, since they differ
    // in WrongPassword and NoRights.
    for (const QString& secret : {password, TestMySqlServer().Password}) {
        // contains() is true for an empty string in any text, so a case without a password would
        // fail here without reason.
        if (secret.isEmpty()) continue;
        EXPECT_FALSE(log.contains(secret)) << log.toStdString();
        EXPECT_FALSE(LogLines().join('\n').contains(secret));
        EXPECT_FALSE(myCon().LastError().contains(secret));
    }
    // Only NoRights logs in as another user. An account belongs to the server and outlives the
    // test's database, so it is dropped here. The SQLite cases set no dblogin and would also
    // differ, hence the test of the backend.
    if (settings.value("dblogin") != TestMySqlServer().User && param.Backend == TTestBackend::MariaDB) {
        db.Run({QString("DROP USER '%1'@'127.0.0.1'").arg(settings.value("dblogin"))});
    }
}

// Starts from settings that do connect, so that each server case below spoils just the part it is
// about.
QMap<QString, QString> MySqlSettings(const TTestDatabase& db) {
    QMap<QString, QString> settings = db.Settings();
    settings.insert("dbpass", TestMySqlServer().Password);  // plain, as an older file holds it
    return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadDatabaseInput,
    ::testing::Values(
        BadInputCase{"NotAnSqliteFile", TTestBackend::SQLite,
                     [](const TempAppFolder& home, const TTestDatabase&) {
                         return QMap<QString, QString>{{"dbdriver", "0"}, {"dblocation", home.File("notes.db")}};
                     }},
        BadInputCase{"MissingFolder", TTestBackend::SQLite,
                     [](const TempAppFolder& home, const TTestDatabase&) {
                         // Both the folder and the file in it are absent; the check on "missing"
                         // in the test belongs to this case.
                         return QMap<QString, QString>{{"dbdriver", "0"},
                                                       {"dblocation", home.File("missing/Korlumax.db")}};
                     }},
        BadInputCase{"FolderAsFile", TTestBackend::SQLite,
                     [](const TempAppFolder& home, const TTestDatabase&) {
                         // The folder has to exist, or the path would simply be a new file that
                         // SQLite could create.
                         QDir().mkpath(home.File("library"));
                         return QMap<QString, QString>{{"dbdriver", "0"}, {"dblocation", home.File("library")}};
                     }},
        BadInputCase{"ServerDown", TTestBackend::MariaDB,
                     [](const TempAppFolder&, const TTestDatabase& db) {
                         QMap<QString, QString> settings = MySqlSettings(db);
                         // The port is written into dbhost, in the form that SplitHostPort() takes
                         // apart.
                         settings.insert("dbhost", QString("127.0.0.1:%1").arg(FreePort()));
                         return settings;
                     }},
        BadInputCase{"WrongPassword", TTestBackend::MariaDB,
                     [](const TempAppFolder&, const TTestDatabase& db) {
                         QMap<QString, QString> settings = MySqlSettings(db);
                         // A text that occurs nowhere else, so finding it in the log can only mean
                         // that the password was written there.
                         settings.insert("dbpass", "Wrong-Secret-" + UniqueTestName("pw"));
                         return settings;
                     }},
        BadInputCase{"UnknownDatabase", TTestBackend::MariaDB,
                     [](const TempAppFolder&, const TTestDatabase& db) {
                         QMap<QString, QString> settings = MySqlSettings(db);
                         // Host and login stay right, so the connection fails on the database's
                         // name alone.
                         settings.insert("dbname", UniqueTestName("korlumax_none"));
                         return settings;
                     }},
        BadInputCase{"NoRights", TTestBackend::MariaDB,
                     [](const TempAppFolder&, const TTestDatabase& db) {
                         // A user that may log in but may not use the library.
                         const QString user = UniqueTestName("nr").left(30);
                         const QString password = "NoRights-Secret-" + user;
                         // No GRANT follows, so the login itself succeeds and the refusal comes
                         // only when the library's database is chosen.
                         db.Run({QString("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(user, password)});
                         QMap<QString, QString> settings = MySqlSettings(db);
                         settings.insert("dblogin", user);
                         settings.insert("dbpass", password);
                         return settings;
                     }}),
    CaseName());
}  // namespace
