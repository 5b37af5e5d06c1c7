// The row reader of the caches, on SQLite and MariaDB.
#include "core/Errors.h"
#include "library/Database.h"
#include "tests/DatabaseFixture.h"

#include <gtest/gtest.h>

namespace {
// Runs TRowReader against a database filled by each test, checking how it finds columns by name,
// steps through rows and turns fields into numbers, text and booleans. SetUp lets the base fixture
// prepare the database and then connects. It has to ask for a skip or a fatal failure itself,
// because either one ends only the base's function and the derived SetUp would run on.
class RowReaderTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Connect();
    }
};

TEST_P(RowReaderTest, ReadsNumbersTextAndNullByPosition) {
    db->Run({"INSERT INTO series (Id, Name, Ident, Ended, Banner) VALUES (3, 'Dark', '70523', 1, NULL)",
             "INSERT INTO series (Id, Name, Ident, Ended, Banner) VALUES (4, 'Lost Ü', '', 0, '')"});
    TRowReader rows("SELECT * FROM series ORDER BY Id");
    // Column ignores case, so "ID" finds Id. An unknown name gives -1, and the getters take that
    // position as a NULL field: 0, empty text or false.
    const int id = rows.Column("ID"), name = rows.Column("name"), ident = rows.Column("Ident"),
              ended = rows.Column("Ended"), banner = rows.Column("Banner"), missing = rows.Column("Nothing");
    EXPECT_EQ(missing, -1);
    ASSERT_TRUE(rows.Next());
    EXPECT_EQ(rows.Int(id), 3);
    EXPECT_EQ(rows.Text(id), "3");
    EXPECT_EQ(rows.Text(name), "Dark");
    EXPECT_EQ(rows.Int(ident), 70523);
    EXPECT_TRUE(rows.Boolean(ended));
    EXPECT_TRUE(rows.IsNull(banner));
    EXPECT_TRUE(rows.Text(banner).isEmpty());
    EXPECT_FALSE(rows.Value(banner).isValid());
    EXPECT_TRUE(rows.IsNull(missing));
    EXPECT_EQ(rows.Int64(missing), 0);
    EXPECT_TRUE(rows.Text(missing).isEmpty());
    EXPECT_FALSE(rows.Boolean(missing));
    ASSERT_TRUE(rows.Next());
    EXPECT_EQ(rows.Text(name), "Lost Ü");
    EXPECT_FALSE(rows.Boolean(ended));
    // An empty string is not NULL: series 4 stores '' where series 3 stores NULL, and only IsNull
    // tells them apart, since both read as empty text.
    EXPECT_FALSE(rows.IsNull(banner));
    EXPECT_EQ(rows.Text(banner), "");
    EXPECT_FALSE(rows.Next());
}

TEST_P(RowReaderTest, SeesWhatTheProgramWroteAndRunsBesideAnOpenRead) {
    AddSql("INSERT INTO played (Filename, Lastplayed) VALUES(:f, :l)");
    AddQueryParam(TQueryParam("f", "a.mkv"));
    AddQueryParam(TQueryParam("l", "1"));
    ExecutePending();
    // This query stays on its first row while the reader runs the same SELECT to its end.
    QSqlQuery open = OpenQuery("SELECT Filename FROM played");
    ASSERT_TRUE(open.next());
    TRowReader rows("SELECT Filename FROM played");
    ASSERT_TRUE(rows.Next());
    EXPECT_EQ(rows.Text(0), "a.mkv");
    EXPECT_FALSE(rows.Next());
}

// MariaDB's bit(1) column holds no text.
class RowReaderOnSqlite : public RowReaderTest {};

TEST_P(RowReaderOnSqlite, TextTrueIsTrue) {
    db->Run({"INSERT INTO series (Name, Ident, Ended) VALUES ('A', '1', 'True')",
             "INSERT INTO series (Name, Ident, Ended) VALUES ('B', '1', 'False')"});
    TRowReader rows("SELECT Ended FROM series ORDER BY Id");
    ASSERT_TRUE(rows.Next());
    EXPECT_TRUE(rows.Boolean(0));
    ASSERT_TRUE(rows.Next());
    EXPECT_FALSE(rows.Boolean(0));
}

TEST_P(RowReaderTest, AFaultyStatementOrNoConnectionRaises) {
    EXPECT_THROW(TRowReader("SELECT * FROM nosuchtable"), EDatabaseError);
    // Closed last, because the check above needs a working connection to fail on the table name.
    myCon().Close();
    EXPECT_THROW(TRowReader("SELECT * FROM series"), EDatabaseError);
}

INSTANTIATE_DATABASE_TEST(RowReaderTest);
INSTANTIATE_SQLITE_TEST(RowReaderOnSqlite);
}  // namespace
