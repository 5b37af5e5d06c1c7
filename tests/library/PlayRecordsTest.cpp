// Play records and resume positions on SQLite and MariaDB.
#include "core/Dates.h"
#include "core/Errors.h"
#include "library/Database.h"
#include "tests/DatabaseFixture.h"

#include <gtest/gtest.h>

namespace {
// Checks how watched marks and resume positions travel between the table played and the in-memory
// cache PlayedDtos. Most tests put rows in with plain SQL, go through the library's functions,
// then read the table back, so cache and database are compared separately. Names match without
// regard to case: the cache is keyed by the lower-cased name, while an existing row keeps the
// spelling it was stored with. The clock is fixed to a known day, because marking a file writes
// the current date into its row.
const QDate Day1(2024, 3, 10);
const QDate Day2(2024, 3, 12);

class PlayRecordsTest : public DatabaseTest {
protected:
    void SetUp() override {
        if (!SetUpLibrary()) return;
        SetToday(Day1);
    }
    void TearDown() override {
        // The fixed time and the cache are shared state that outlives one test, so both are reset
        // before the base class takes the database down.
        SetFixedNow(QDateTime());
        PlayedDtos.clear();
        DatabaseTest::TearDown();
    }
    static void SetToday(const QDate& day) { SetFixedNow(QDateTime(day, QTime(20, 15))); }
    // What a new run sees: the connection made again and the cache loaded.
    void Restart() {
        // Emptied first so that no record from before the restart can satisfy a later check;
        // whatever is found afterwards was read from the table.
        PlayedDtos.clear();
        Connect();
        LoadPlayedDtos();
    }
    // Ordered by Id because SQL promises no row order by itself. An empty {} in an expected row
    // stands for NULL, which is distinct from a stored 0.
    TRows PlayedRows() const {
        return db->Rows("SELECT Filename, Lastplayed, PlayPosition, PlayLength FROM played ORDER BY Id");
    }
};

TEST_P(PlayRecordsTest, MarkingInAnyCaseMakesOneLowerCaseRowOfToday) {
    MarkFilePlayed("Episode.MKV");
    const TPlayed_DtoPtr record = GetPlayedDto("episode.mkv");
    ASSERT_TRUE(record);
    // Compares the pointers, not the contents: both spellings must lead to the same cached record,
    // so a change made through one is seen through the other.
    EXPECT_EQ(record, GetPlayedDto("EPISODE.mkv"));
    EXPECT_EQ(record->Filename, "episode.mkv");
    EXPECT_EQ(record->LastPlayed, "10-03-2024");
    EXPECT_GT(record->Id, 0);
    EXPECT_EQ(PlayedRows(), (TRows{{"episode.mkv", "10-03-2024", {}, {}}}));
    // The cached record must carry the Id of its row, since SavePlayPosition is given that Id to
    // find the row.
    EXPECT_EQ(db->Rows("SELECT Id FROM played"), (TRows{{qlonglong(record->Id)}}));
}

TEST_P(PlayRecordsTest, MarkingTwiceOnDifferentDaysKeepsOneRowWithTheLaterDate) {
    MarkFilePlayed("clip.mkv");
    SetToday(Day2);
    MarkFilePlayed("Clip.mkv");
    EXPECT_EQ(PlayedDtos.size(), 1);
    EXPECT_EQ(GetPlayedDto("clip.mkv")->LastPlayed, "12-03-2024");
    EXPECT_EQ(PlayedRows(), (TRows{{"clip.mkv", "12-03-2024", {}, {}}}));
}

TEST_P(PlayRecordsTest, LoadKeysByLowerCaseAndTheLaterOfTwoSpellingsWins) {
    // In a fresh table these rows get the Ids 1, 2 and 3. The first two share one key, so three
    // rows give two cache entries and row 2 replaces row 1. Only row 1 has a position and length
    // (5 and 9), so the zeros expected below also prove that the records are not merged.
    db->Run({"INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength)"
             " VALUES ('Show.S01E01.mkv', '1', 5, 9)",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('SHOW.s01e01.MKV', '02-01-2024')",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('other.avi', '03-01-2024')"});
    LoadPlayedDtos();
    ASSERT_EQ(PlayedDtos.size(), 2);
    const TPlayed_DtoPtr show = GetPlayedDto("show.s01e01.mkv");
    ASSERT_TRUE(show);
    EXPECT_EQ(show->Filename, "show.s01e01.mkv");
    EXPECT_EQ(show->LastPlayed, "02-01-2024");
    EXPECT_EQ(show->Id, 2);
    // Play columns that are NULL read as 0.
    EXPECT_EQ(show->PlayPosition, 0);
    EXPECT_EQ(show->PlayLength, 0);
    EXPECT_FALSE(GetPlayedDto("missing.avi"));
}

// One spelling in the table and another that is asked for; Name only labels a failure.
struct TKeyCase {
    const char* Name;
    const char* Stored;
    const char* LookedUp;
};

TEST_P(PlayRecordsTest, LookupsIgnoreCaseOfEveryLetter) {
    // The accented cases need Unicode lower-casing: É must meet é, which a conversion limited to
    // ASCII letters would miss.
    const std::vector<TKeyCase> cases{
        {"Ascii", "The.Wire.S01E01.mkv", "the.wire.s01e01.MKV"},
        {"Accented", "Épisode Été.mkv", "épisode été.mkv"},
        {"Umlaut", "Straße ÜBER.mkv", "straße über.MKV"},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        db->Run({"DELETE FROM played"});
        db->Run({QString("INSERT INTO played (Filename, Lastplayed) VALUES ('%1', '01-01-2024')").arg(c.Stored)});
        LoadPlayedDtos();
        const TPlayed_DtoPtr record = GetPlayedDto(QString::fromUtf8(c.LookedUp));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->LastPlayed, "01-01-2024");
        // Marking it updates that row; no second row appears.
        MarkFilePlayed(QString::fromUtf8(c.LookedUp));
        EXPECT_EQ(db->Rows("SELECT Filename, Lastplayed FROM played"),
                  (TRows{{QString::fromUtf8(c.Stored), "10-03-2024"}}));
    }
}

// A watched mark or resume position of a file whose row keeps the file's own
// case (as episode files are stored) survives a restart.
// A folder's marks come in batches of statements: names on both sides of a
// batch's edge, in any case, the later of two spellings winning.
TEST_P(PlayRecordsTest, MarksOfManyFilesAreReadInOneGoWhateverTheirCase) {
    QStringList files;
    // The numbers run from 0 to 1200, so the rows below cover the first name, the last one and the
    // neighbours 499 and 500.
    for (int i = 0; i < 1201; ++i) files << QString("Film %1.MKV").arg(i);
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('film 0.mkv', '1')",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('FILM 499.MKV', '01-02-2024')",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('film 500.mkv', '02-02-2024')",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('film 1200.mkv', '03-02-2024')",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('Film 1200.mkv', '04-02-2024')",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('elsewhere.mkv', '1')"});
    // Six rows give four marks: the two spellings of film 1200 become one with the date of the
    // second, and elsewhere.mkv is left out because it was not asked for. Listed files without a
    // row get no entry.
    const QHash<QString, QString> marks = ReadLastPlayedMarks(files);
    EXPECT_EQ(marks, (QHash<QString, QString>{{"film 0.mkv", "1"},
                                              {"film 499.mkv", "01-02-2024"},
                                              {"film 500.mkv", "02-02-2024"},
                                              {"film 1200.mkv", "04-02-2024"}}));
    // With no names to look for the result is empty, even though the table still holds rows.
    EXPECT_TRUE(ReadLastPlayedMarks({}).isEmpty());
}

// The table is searched with both sides lowered alike, non-ASCII capitals
// included: the file list's marks, and a row the cache does not hold yet
// (another client wrote it) found again instead of a second row added.
TEST_P(PlayRecordsTest, NamesWithNonAsciiCapitalsAreFoundInTheTable) {
    const std::vector<TKeyCase> cases{
        {"CapitalStored", "Ärger.mkv", "Ärger.mkv"},
        {"CapitalListed", "ärger.mkv", "ÄRGER.MKV"},
        {"Accents", "ÉTÉ À ÖL.avi", "été à öl.avi"},
        {"Greek", "Ωmega.mkv", "ωMEGA.mkv"},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString stored = QString::fromUtf8(c.Stored);
        const QString listed = QString::fromUtf8(c.LookedUp);
        db->Run({"DELETE FROM played"});
        db->Run({QString("INSERT INTO played (Filename, Lastplayed) VALUES ('%1', '01-02-2024')").arg(stored)});
        // The mark comes back under the lower-cased name, not under the spelling of the row, so
        // callers must look it up with PlayedKey. The name other.mkv has no row and adds nothing.
        EXPECT_EQ(ReadLastPlayedMarks({listed, "other.mkv"}),
                  (QHash<QString, QString>{{PlayedKey(listed), "01-02-2024"}}));
        // With the cache empty, marking has to find the row by searching the table.
        PlayedDtos.clear();
        MarkFilePlayed(listed);
        EXPECT_EQ(db->Rows("SELECT Filename, Lastplayed FROM played"), (TRows{{stored, "10-03-2024"}}));
        // No Id is set here, so the name alone has to lead the update to the row.
        TPlayed_Dto byName;
        byName.Filename = PlayedKey(listed);
        byName.LastPlayed = "1";
        UpdatePlayedDto(byName);
        EXPECT_EQ(db->Rows("SELECT Filename, Lastplayed FROM played"), (TRows{{stored, "1"}}));
    }
}

TEST_P(PlayRecordsTest, MixedCaseRecordIsFoundAndUpdatedAfterRestart) {
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('Lost.S02E03.MKV', '01-02-2024')"});
    Restart();
    MarkFilePlayed("Lost.S02E03.MKV");
    const TPlayed_DtoPtr record = GetPlayedDto("Lost.S02E03.MKV");
    ASSERT_TRUE(record);
    // Twelve of 44 minutes, in milliseconds.
    SavePlayPosition(ResumeKindPlayed, record->Id, 720000, 2640000);

    Restart();
    ASSERT_EQ(PlayedDtos.size(), 1);
    const TPlayed_DtoPtr again = GetPlayedDto("lost.s02e03.mkv");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->LastPlayed, "10-03-2024");
    EXPECT_EQ(again->PlayPosition, 720000);
    EXPECT_EQ(again->PlayLength, 2640000);
    EXPECT_EQ(PlayedRows(), (TRows{{"Lost.S02E03.MKV", "10-03-2024", 720000LL, 2640000LL}}));
}

TEST_P(PlayRecordsTest, UpdateOfARecordWithoutIdFindsTheRowWithoutRegardToCase) {
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('Movie Night.AVI', '01-02-2024')",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('other.avi', '01-02-2024')"});
    TPlayed_Dto dto;
    dto.Filename = "movie night.avi";
    dto.LastPlayed = "1";
    UpdatePlayedDto(dto);
    EXPECT_EQ(db->Rows("SELECT Filename, Lastplayed FROM played ORDER BY Id"),
              (TRows{{"Movie Night.AVI", "1"}, {"other.avi", "01-02-2024"}}));
}

TEST_P(PlayRecordsTest, AFileAnotherClientAddedAfterTheLoadGetsNoSecondRow) {
    // The table is still empty at this load, so the row inserted next is unknown to the cache.
    LoadPlayedDtos();
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('Late.Mkv', '01-02-2024')"});
    MarkFilePlayed("late.mkv");
    EXPECT_EQ(db->Rows("SELECT Filename, Lastplayed FROM played"), (TRows{{"Late.Mkv", "10-03-2024"}}));
    const TPlayed_DtoPtr record = GetPlayedDto("LATE.MKV");
    ASSERT_TRUE(record);
    // The new cache record takes over the Id of the other client's row, so positions saved later
    // go to that row.
    EXPECT_EQ(db->Rows("SELECT Id FROM played"), (TRows{{qlonglong(record->Id)}}));
}

TEST_P(PlayRecordsTest, InsertLeavesThePlayColumnsNull) {
    TPlayed_Dto dto;
    dto.Filename = "a.mkv";
    dto.LastPlayed = "1";
    InsertPlayedDto(dto);
    EXPECT_EQ(PlayedRows(), (TRows{{"a.mkv", "1", {}, {}}}));
}

TEST_P(PlayRecordsTest, PlayPositionOfAMovieChangesThatRowOnly) {
    // The neighbours 11 and 13 would show an update that reaches too far. The number replaces both
    // places marked %1, so row 12 is named M12.
    for (int id : {11, 12, 13}) {
        db->Run({QString("INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre,"
                         " Runtime, Picture, Bluray) VALUES (%1, 'M%1', '', '', '', '', '', '', '', '', '', 0)")
                     .arg(id)});
    }
    // 12 * 60000 is 720000 and 90 * 60000 is 5400000, the values expected in row 12.
    SavePlayPosition(ResumeKindMovie, 12, 12 * 60000, 90 * 60000);
    EXPECT_EQ(db->Rows("SELECT Id, PlayPosition, PlayLength FROM movies ORDER BY Id"),
              (TRows{{11LL, {}, {}}, {12LL, 720000LL, 5400000LL}, {13LL, {}, {}}}));
    // -1: watched to the end.
    SavePlayPosition(ResumeKindMovie, 12, -1, 90 * 60000);
    EXPECT_EQ(db->Rows("SELECT PlayPosition FROM movies WHERE Id = 12"), (TRows{{-1LL}}));
}

TEST_P(PlayRecordsTest, PlayPositionOfAnUnknownKindIsAnError) {
    // A kind that is not known must be reported by an exception, not passed over as if the
    // position had been stored.
    EXPECT_THROW(SavePlayPosition(1, 1, 10, 20), EDatabaseError);
}

// The TEST_P bodies above run only through this instantiation, once for each database parameter.
INSTANTIATE_DATABASE_TEST(PlayRecordsTest);
}  // namespace
