// The statement builder and the one-column row writer, on SQLite and MariaDB.
#include "options/OptionsMenu.h"
#include "core/Dates.h"
#include "core/Errors.h"
#include "library/Database.h"
#include "tests/DatabaseFixture.h"

#include <gtest/gtest.h>

namespace {
// Drives the shared statement builder against a real database and reads the outcome back through
// the fixture's db handle. A test collects text with AddSql and values with AddQueryParam, in
// either order, and ExecutePending then sends them as one statement. The builder is shared state:
// after a success the text and values stay readable until the next AddSql or AddQueryParam, while
// after a failure they are gone at once. The tests cover that life cycle, the binding of dates,
// nulls and names, the id of the last inserted row, and two writers that fill or update a given
// table.
class StatementBuilderTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so
        // without this check Connect would still run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure()) return;
        Connect();
    }
    // Leaves the builder in its executed state, so a following AddSql or AddQueryParam starts a
    // new statement. Pieces added earlier but not executed would end up in front of this INSERT.
    static void InsertPlayed(const QString& file, const QVariant& lastPlayed) {
        AddSql("INSERT INTO played (Filename, Lastplayed)");
        AddSql("VALUES(:fileName, :lastPlayed)");
        AddQueryParam(TQueryParam("fileName", file));
        AddQueryParam(TQueryParam("lastPlayed", lastPlayed));
        ExecutePending();
    }
    // Meant for the moment after a failed execution. After a successful one the text and values
    // are still readable, so this check would not hold there.
    static void ExpectClean() {
        EXPECT_TRUE(StatementBuilder().PendingSql().isEmpty()) << StatementBuilder().PendingSql().toStdString();
        EXPECT_TRUE(StatementBuilder().PendingParams().empty());
    }
};

TEST_P(StatementBuilderTest, PiecesMakeOneLineAndTheNextStatementStartsFresh) {
    AddSql("INSERT INTO played (Filename, Lastplayed)");
    AddSql("VALUES(:fileName,");
    AddSql(":lastPlayed)");
    // The builder puts one space between pieces, so callers need no trailing blank:
    // "VALUES(:fileName," and ":lastPlayed)" become "VALUES(:fileName, :lastPlayed)".
    EXPECT_EQ(StatementBuilder().PendingSql(), "INSERT INTO played (Filename, Lastplayed) VALUES(:fileName, :lastPlayed)");
    AddQueryParam(TQueryParam("fileName", "a.mkv"));
    AddQueryParam(TQueryParam("lastPlayed", "24-12-2023"));
    ExecutePending();
    // The executed statement stays readable until the next one starts.
    EXPECT_TRUE(StatementBuilder().PendingExecuted());
    EXPECT_EQ(StatementBuilder().PendingParams().size(), 2u);

    // The first piece after an execution replaces the old text and drops its two values; without
    // that reset the DELETE would be appended to the finished INSERT.
    AddSql("DELETE FROM played WHERE Filename = :fileName");
    EXPECT_EQ(StatementBuilder().PendingSql(), "DELETE FROM played WHERE Filename = :fileName");
    EXPECT_TRUE(StatementBuilder().PendingParams().empty());
    EXPECT_FALSE(StatementBuilder().PendingExecuted());
    // The DELETE is only pending and was not executed, so the inserted row is still there.
    EXPECT_EQ(db->Rows("SELECT Filename, Lastplayed FROM played"), (TRows{{"a.mkv", "24-12-2023"}}));
}

TEST_P(StatementBuilderTest, AParameterFirstAfterAnExecutionBelongsToTheNewStatement) {
    InsertPlayed("a.mkv", "1");
    InsertPlayed("b.mkv", "1");
    // Here the parameter, not the text, has to trigger the reset. The expected size is 1; values
    // kept from the previous INSERT would make it 3.
    AddQueryParam(TQueryParam("name", "a.mkv"));
    EXPECT_TRUE(StatementBuilder().PendingSql().isEmpty());
    ASSERT_EQ(StatementBuilder().PendingParams().size(), 1u);
    // The reset happens once per execution: this AddSql must keep the parameter added before it,
    // or :name would have no value.
    AddSql("DELETE FROM played WHERE Filename = :name");
    ExecutePending();
    EXPECT_EQ(db->Rows("SELECT Filename FROM played"), (TRows{{"b.mkv"}}));
}

TEST_P(StatementBuilderTest, DateZeroIsTheEpochAndNullIsNull) {
    AddSql("INSERT INTO episodes (Episodename, Airdate, LastPlayed) VALUES(:name, :airdate, :lastPlayed)");
    AddQueryParam(TQueryParam("name", "1. Pilot"));
    // With qptDate a number counts days from 1899-12-30, so 0 is a real date and must not be taken
    // for "no date". Only the value-less QVariant below gives NULL.
    AddQueryParam(TQueryParam("airdate", 0, qptDate));
    AddQueryParam(TQueryParam("lastPlayed", QVariant()));
    ExecutePending();
    EXPECT_EQ(db->Rows("SELECT Airdate, LastPlayed FROM episodes"), (TRows{{"1899-12-30", {}}}));
}

TEST_P(StatementBuilderTest, EmptyTextBindsAsEmptyTextAndOnlyANullValueAsNull) {
    // A default-constructed QString is empty text, as a NOT NULL column needs.
    InsertPlayed("a.mkv", QString());
    AddSql("INSERT INTO episodes (Episodename, LastPlayed) VALUES(:name, :lastPlayed)");
    // Qt tells an empty QString("") from a null QString(); this covers the first form and the row
    // above the second, and both must arrive as empty text.
    AddQueryParam(TQueryParam("name", QString("")));
    AddQueryParam(TQueryParam("lastPlayed", QVariant()));
    ExecutePending();
    EXPECT_EQ(db->Rows("SELECT Lastplayed FROM played"), (TRows{{""}}));
    EXPECT_EQ(db->Rows("SELECT Episodename, LastPlayed FROM episodes"), (TRows{{"", {}}}));
}

// One row of the date table. Value is a QVariant so that dates, numbers and text fit the same
// table, and Type decides whether the time of day is kept. Name is both the key of the stored row
// and the label in failure messages.
struct DateCase {
    const char* Name;
    QVariant Value;
    TQueryParamType Type;
    const char* Stored;
};

TEST_P(StatementBuilderTest, DatesAndDateTimesRoundTrip) {
    // Serial numbers are days since 1899-12-30: 45292 is 2024-01-01, and the fraction .75 is 18 of
    // 24 hours, hence 18:00:00. A date-time bound as qptDate loses its time without rounding, so
    // 23:59:59 stays on 29 February. Text is accepted year first or day first.
    const std::vector<DateCase> cases{
        {"Date", QDate(2024, 2, 29), qptDate, "2024-02-29"},
        {"DateOfDateTime", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), qptDate, "2024-02-29"},
        {"DateTime", QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)), qptDateTime, "2024-02-29 13:45:10"},
        {"SerialDate", 45292, qptDate, "2024-01-01"},
        {"SerialDateTime", 45292.75, qptDateTime, "2024-01-01 18:00:00"},
        {"IsoText", "2023-12-24", qptDate, "2023-12-24"},
        {"PlayDateText", "24-12-2023", qptDate, "2023-12-24"},
        {"DateTimeText", "2023-12-24 08:30:00", qptDateTime, "2023-12-24 08:30:00"},
    };
    for (const DateCase& c : cases) {
        AddSql("INSERT INTO episodes (Episodename, Airdate) VALUES(:name, :airdate)");
        AddQueryParam(TQueryParam("name", c.Name));
        AddQueryParam(TQueryParam("airdate", c.Value, c.Type));
        ExecutePending();
        QSqlQuery query = OpenQuery("SELECT Airdate FROM episodes WHERE Episodename = :name", {{"name", c.Name}});
        // Stops the test when the row is missing, because value(0) has nothing to read without a
        // current row.
        ASSERT_TRUE(query.next()) << c.Name;
        EXPECT_EQ(query.value(0).toString(), QString(c.Stored)) << c.Name;
        if (c.Type == qptDateTime) {
            EXPECT_EQ(QDateTime::fromString(query.value(0).toString(), "yyyy-MM-dd HH:mm:ss"),
                      QDateTime::fromString(c.Stored, "yyyy-MM-dd HH:mm:ss"));
        } else {
            // The characters already matched above; this adds that the stored value also converts
            // to a QDate when read.
            EXPECT_EQ(query.value(0).toDate(), QDate::fromString(c.Stored, "yyyy-MM-dd")) << c.Name;
        }
    }
}

TEST_P(StatementBuilderTest, ATextThatIsNoDateIsRefused) {
    AddSql("INSERT INTO episodes (Episodename, Airdate) VALUES(:name, :airdate)");
    AddQueryParam(TQueryParam("name", "x"));
    AddQueryParam(TQueryParam("airdate", "next week", qptDate));
    // The parameter was accepted without complaint; the text is turned down at execution, before a
    // row is written.
    EXPECT_THROW(ExecutePending(), EDatabaseError);
    ExpectClean();
    EXPECT_TRUE(db->Rows("SELECT Id FROM episodes").isEmpty());
}

TEST_P(StatementBuilderTest, ParameterNamesMatchWithoutCase) {
    AddSql("INSERT INTO played (Filename, Lastplayed) VALUES(:FileName, :LASTPLAYED)");
    AddQueryParam(TQueryParam("filename", "a.mkv"));
    AddQueryParam(TQueryParam("lastPlayed", "1"));
    ExecutePending();
    // One name used twice, written two ways.
    AddSql("UPDATE played SET Filename = :Name, Lastplayed = :name WHERE Filename = :old");
    // One value fills both :Name and :name, so two parameters serve three placeholders and both
    // columns end up as "b.mkv".
    AddQueryParam(TQueryParam("NAME", "b.mkv"));
    AddQueryParam(TQueryParam("old", "a.mkv"));
    ExecutePending();
    EXPECT_EQ(db->Rows("SELECT Filename, Lastplayed FROM played"), (TRows{{"b.mkv", "b.mkv"}}));
}

TEST_P(StatementBuilderTest, QuotedTextIsNoParameterAndValuesNeverChangeTheStatement) {
    // Inside quotes :fileName is plain text. If it counted as a placeholder, execution would fail
    // for want of a value.
    AddSql("INSERT INTO played (Filename, Lastplayed) VALUES(':fileName', :lastPlayed)");
    AddQueryParam(TQueryParam("lastPlayed", "1"));
    ExecutePending();
    // The quote in this value would close the literal if values were pasted into the statement;
    // bound as data, it is stored character for character.
    const QString hostile = "x'); DROP TABLE played; --";
    // The second value looks like a placeholder itself and must not be replaced in turn by the
    // file name.
    InsertPlayed(hostile, ":fileName");
    EXPECT_EQ(db->Rows("SELECT Filename, Lastplayed FROM played ORDER BY Id"),
              (TRows{{":fileName", "1"}, {hostile, ":fileName"}}));
}

// Params holds only names, since the mismatch between names and placeholders is what matters; the
// loop gives them the value "v".
struct UnknownCase {
    const char* Name;
    const char* Sql;
    QStringList Params;
};

TEST_P(StatementBuilderTest, AnUnknownParameterIsAnErrorAndNothingIsWritten) {
    // The check works both ways: a placeholder without a value fails, and so does a value without
    // a placeholder. In the last case ':lastPlayed' is quoted, so the second value has nowhere to
    // go.
    const std::vector<UnknownCase> cases{
        {"NoValueForName", "INSERT INTO played (Filename, Lastplayed) VALUES(:fileName, :lastPlayed)", {"fileName"}},
        {"NameNotInStatement", "INSERT INTO played (Filename, Lastplayed) VALUES(:fileName, '1')",
         {"fileName", "lastPlayed"}},
        {"NameOnlyInQuotes", "INSERT INTO played (Filename, Lastplayed) VALUES(:fileName, ':lastPlayed')",
         {"fileName", "lastPlayed"}},
    };
    for (const UnknownCase& c : cases) {
        AddSql(c.Sql);
        for (const QString& name : c.Params) AddQueryParam(TQueryParam(name, "v"));
        EXPECT_THROW(ExecutePending(), EDatabaseError) << c.Name;
        // The next case relies on this: leftover text would be joined to its INSERT and make it
        // fail for the wrong reason.
        ExpectClean();
    }
    EXPECT_TRUE(db->Rows("SELECT Id FROM played").isEmpty());
}

TEST_P(StatementBuilderTest, AFailedStatementLeavesNothingForTheNextWriter) {
    AddSql("INSERT INTO nosuchtable (Filename)");
    AddSql("VALUES(:fileName)");
    AddQueryParam(TQueryParam("fileName", "a.mkv"));
    // A plain try block instead of EXPECT_THROW gives access to the message, which has to name the
    // table that caused the failure.
    try {
        ExecutePending();
        FAIL() << "the statement should fail";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains("nosuchtable")) << e.Message.toStdString();
    }
    ExpectClean();
    // A failed statement does not count as executed, so the clean-up cannot wait for the next
    // AddSql; it has to happen at the failure itself.
    EXPECT_FALSE(StatementBuilder().PendingExecuted());
    EXPECT_EQ(LastInsertId("played"), 0);

    AddSql("INSERT INTO played (Filename, Lastplayed)");
    EXPECT_EQ(StatementBuilder().PendingSql(), "INSERT INTO played (Filename, Lastplayed)");
    AddSql("VALUES(:fileName, '1')");
    AddQueryParam(TQueryParam("fileName", "b.mkv"));
    ExecutePending();
    EXPECT_EQ(db->Rows("SELECT Filename FROM played"), (TRows{{"b.mkv"}}));
}

TEST_P(StatementBuilderTest, WithoutAConnectionExecutionFailsCleanly) {
    myCon().Close();
    // Collecting text needs no connection; the error comes from ExecutePending.
    AddSql("DELETE FROM played");
    EXPECT_THROW(ExecutePending(), EDatabaseError);
    ExpectClean();
}

TEST_P(StatementBuilderTest, LastInsertIdIsTheRowThisStatementInserted) {
    EXPECT_EQ(LastInsertId("played"), 0);  // nothing inserted yet
    InsertPlayed("a.mkv", "1");
    InsertPlayed("b.mkv", "1");
    EXPECT_EQ(LastInsertId("played"), 2);
    AddSql("UPDATE played SET Lastplayed = :lastPlayed");
    AddQueryParam(TQueryParam("lastPlayed", "2"));
    ExecutePending();
    // SQLite itself keeps the last row id across an UPDATE, so passing that on would still give 2
    // here.
    EXPECT_EQ(LastInsertId("played"), 0);  // that statement inserted nothing
}

TEST_P(StatementBuilderTest, LastInsertIdOnTwoConnectionsEachSeesItsOwnRow) {
    // A second client of the same library (another machine on a shared server).
    TDbConnection other("second-client");
    ASSERT_TRUE(other.Open(db->ConnectionSettings())) << other.LastError().toStdString();
    // This builder has its own pending text and writes through the second connection, while the
    // free functions keep using the shared one.
    TStatementBuilder otherWriter(other);

    InsertPlayed("mine.mkv", "1");
    otherWriter.AddSql("INSERT INTO played (Filename, Lastplayed) VALUES(:fileName, '1')");
    otherWriter.AddQueryParam(TQueryParam("fileName", "theirs.mkv"));
    otherWriter.ExecutePending();

    const TRows rows = db->Rows("SELECT Id, Filename FROM played ORDER BY Id");
    ASSERT_EQ(rows.size(), 2);
    // Asked after the other client's insert on purpose: taking the highest Id in the table would
    // return their row instead of ours.
    EXPECT_EQ(LastInsertId("played"), rows[0][0].toInt());
    EXPECT_EQ(rows[0][1], "mine.mkv");
    EXPECT_EQ(otherWriter.LastInsertId("played"), rows[1][0].toInt());
    EXPECT_EQ(rows[1][1], "theirs.mkv");
}

TEST_P(StatementBuilderTest, InsertYoutubeChannel) {
    // A type local to this test can only be passed to a template, so InsertYoutubeChannel depends
    // on the member names Id and PlaylistId and not on a particular class. Id goes to the
    // ChannelId column; the row's own Id comes from the database.
    struct Channel {
        QString Id;
        QString PlaylistId;
    };
    InsertYoutubeChannel(Channel{"UCabc", "UUabc"});
    EXPECT_EQ(LastInsertId("ytchannels"), 1);
    InsertYoutubeChannel(Channel{"UCdef", ""});
    EXPECT_EQ(LastInsertId("ytchannels"), 2);
    EXPECT_EQ(db->Rows("SELECT Id, ChannelId, PlaylistId FROM ytchannels ORDER BY Id"),
              (TRows{{1, "UCabc", "UUabc"}, {2, "UCdef", ""}}));
}

TEST_P(StatementBuilderTest, SaveSQLOptionSetsOneColumnOfTheKeyedRows) {
    // Two series rows are needed so that an update reaching more than the keyed row shows up in
    // row 11.
    db->Run({"INSERT INTO series (Id, Name, Ident, Ended) VALUES (11, 'Lost', '0', 0)",
             "INSERT INTO series (Id, Name, Ident, Ended) VALUES (12, 'Dark', '0', 0)",
             "INSERT INTO movies (Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre, Runtime, Picture, "
             "Bluray) VALUES ('Alien (1979)', 'tt1', 'Alien', '', '', '', '', '', '', '', 0)"});
    // The arguments are table, column, new value, key column and key value. The key is text even
    // for the numeric Id, and the case of the names may differ from the schema.
    Tfr_options::SaveSQLOption("Series", "ident", "1399", "Id", "12");
    EXPECT_EQ(db->Rows("SELECT Id, Ident FROM series ORDER BY Id"), (TRows{{11, "0"}, {12, "1399"}}));

    const QString formats = "DTS-HD MA 7.1'; DROP TABLE movies; --";
    Tfr_options::SaveSQLOption("movies", "soundformats", formats, "imdbname", "Alien");
    EXPECT_EQ(db->Rows("SELECT Soundformats FROM movies"), (TRows{{formats}}));

    // Names come from the program's own code; anything else is refused.
    EXPECT_THROW(Tfr_options::SaveSQLOption("movies", "soundformats = 'x' --", "y", "Id", "1"), EDatabaseError);
    // Pasted into the statement, that column name would have set the column to 'x' and commented
    // out the condition. The old value shows that the name was refused before anything ran.
    EXPECT_EQ(db->Rows("SELECT Soundformats FROM movies"), (TRows{{formats}}));
}

// Value-parameterized tests do not run until they are instantiated, so new TEST_P cases in this
// suite are covered by this line.
INSTANTIATE_DATABASE_TEST(StatementBuilderTest);
}  // namespace
