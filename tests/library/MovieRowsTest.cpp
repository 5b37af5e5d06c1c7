// Movie rows: the MovieDtos cache, its loader, look-ups and writers, on
// SQLite and MariaDB.
#include "core/Logging.h"
#include "library/MoviesDatabase.h"
#include "tests/DatabaseFixture.h"

#include <gtest/gtest.h>

namespace {
// One row of table movies with the columns a test cares about.
QString MovieRow(int id, const QString& name, int bluray = 0, const QString& extraColumns = {},
                 const QString& extraValues = {}) {
    // The chained calls fill %1 to %3, and the last call fills %4 and %5 together in one pass.
    // MovieRow(3, "Heat (1995)", 1) gives Id 3, Imdb 'tt3' and Bluray 1, with the name in both
    // Name and Imdbname. The texts are pasted in as they are, so they must not hold a single
    // quote. Extra columns and values must match in number and must not repeat a column already
    // listed here, such as Cast.
    return QString("INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre, Runtime,"
                   " Picture, Bluray%4) VALUES (%1, '%2', 'tt%1', '%2', 'Plot', '', '7/10 from 3 users', 'D', 'G',"
                   " '90 min', 'http://img/p.jpg', %3%5)")
        .arg(id)
        .arg(name)
        .arg(bluray)
        .arg(extraColumns.isEmpty() ? "" : ", " + extraColumns, extraValues.isEmpty() ? "" : ", " + extraValues);
}

// A null variant becomes the bare word NULL, while an empty text becomes '', so a test can store
// the two as different values.
QString SqlText(const QVariant& value) {
    return value.isNull() ? QString("NULL") : "'" + value.toString() + "'";
}

// The cache and the movie look-up are globals that outlive a test, so TearDown empties both before
// the base class takes down its own part. Otherwise the next test could start with the records of
// this one.
class MovieRowsTest : public DatabaseTest {
protected:
    void SetUp() override { SetUpLibrary(); }
    void TearDown() override {
        MovieDtos.clear();
        // A look-up set by a test may hold a reference to a local variable of that test, so it
        // must not stay set after the test ends.
        SetMovieByIdLookup(nullptr);
        DatabaseTest::TearDown();
    }
};

// Row 7 goes in before row 3, yet the keys are expected as 3, 7: the order follows the id, not the
// insert. Row 7 fills the nine extra columns and row 3 leaves them NULL, so one load covers both
// kinds of row.
TEST_P(MovieRowsTest, LoadReadsEveryColumnByRowId) {
    db->Run({MovieRow(7, "Alien (1979)", 0,
                      "Soundformats, Comment, Regioncode, LastPlayed, ReleaseDate, VideoInfo, Subtitles,"
                      " PlayPosition, PlayLength",
                      "'DTS', 'note', 'Region free', '24-12-2023', '1979-05-25', '1080p', 'English, German',"
                      " 60000, 7020000"),
             MovieRow(3, "Heat (1995)", 1)});
    LoadMovieDtos();
    ASSERT_EQ(MovieDtos.size(), 2);
    EXPECT_EQ(MovieDtos.keys(), (QList<int>{3, 7}));
    const TMovie_DtoPtr alien = GetMovieDtoById(7);
    // ASSERT instead of EXPECT, because the lines below dereference the pointer and a null one
    // would crash the whole test program.
    ASSERT_TRUE(alien);
    EXPECT_EQ(alien->Name, "Alien (1979)");
    EXPECT_EQ(alien->Imdb, "tt7");
    EXPECT_EQ(alien->ImdbName, "Alien (1979)");
    EXPECT_EQ(alien->Plotsummary, "Plot");
    EXPECT_EQ(alien->Rating, "7/10 from 3 users");
    EXPECT_EQ(alien->Runtime, "90 min");
    EXPECT_EQ(alien->Soundformats, "DTS");
    EXPECT_EQ(alien->Comment, "note");
    EXPECT_EQ(alien->Picture, "http://img/p.jpg");
    EXPECT_EQ(alien->RegionCode, "Region free");
    EXPECT_EQ(alien->LastPlayed, "24-12-2023");
    EXPECT_EQ(alien->ReleaseDate, QDate(1979, 5, 25));
    EXPECT_EQ(alien->VideoInfo, "1080p");
    EXPECT_EQ(alien->Subtitles, "English, German");
    EXPECT_EQ(alien->PlayPosition, 60000);
    EXPECT_EQ(alien->PlayLength, 7020000);
    EXPECT_FALSE(alien->Bluray);
    EXPECT_TRUE(alien->Cast->empty());
    const TMovie_DtoPtr heat = GetMovieDtoById(3);
    ASSERT_TRUE(heat);
    EXPECT_TRUE(heat->Bluray);
    // NULL columns read as empty text and 0.
    EXPECT_TRUE(heat->LastPlayed.isEmpty());
    EXPECT_FALSE(heat->ReleaseDate.isValid());
    EXPECT_EQ(heat->PlayPosition, 0);
    // An id without a row gives a null pointer, so callers have to test the result before they use
    // it.
    EXPECT_FALSE(GetMovieDtoById(4));
}

// Stored is a variant so that a case can hold NULL as well as text. Logged tells whether the load
// is expected to write a log line for that row.
struct TReleaseDateCase {
    const char* Name;
    QVariant Stored;
    QDate Read;
    bool Logged;
};

// Row ids follow the order of the cases, from Date as 1 to NotADate as 6. An empty text, NULL and
// the day 1899-12-30 all mean "no date" and pass silently. Text that is not in year-month-day form
// also gives an invalid date but is logged, and its row is still loaded.
TEST_P(MovieRowsTest, ReleaseDatesAndOneUnreadableRowDoNotStopTheLoad) {
    const std::vector<TReleaseDateCase> cases{
        {"Date", "2019-04-26", QDate(2019, 4, 26), false},
        {"Empty", "", QDate(), false},
        {"Null", QVariant(), QDate(), false},
        {"DayZero", "1899-12-30", QDate(), false},
        {"Unreadable", "26.04.2019", QDate(), true},
        {"NotADate", "soon", QDate(), true},
    };
    int id = 0;
    for (const TReleaseDateCase& c : cases) db->Run({MovieRow(++id, c.Name, 0, "ReleaseDate", SqlText(c.Stored))});
    // Clears what the inserts may have logged, so that the counts below belong to the load alone.
    ResetLog();
    LoadMovieDtos();
    ASSERT_EQ(MovieDtos.size(), qsizetype(cases.size()));
    // Counting restarts so that the second loop gives each case the same id as the first one did.
    id = 0;
    int logged = 0;
    for (const TReleaseDateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMovie_DtoPtr record = GetMovieDtoById(++id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->ReleaseDate, c.Read);
        // The comma closes the number: without it, the text for row 1 would also match a line
        // about row 10.
        const QString line = QString("movie row %1,").arg(id);
        // Exactly one line counts as logged. A row reported twice gives false here and fails its
        // case.
        const bool hasLine = LogLines().filter(line).size() == 1;
        EXPECT_EQ(hasLine, c.Logged);
        logged += c.Logged;
    }
    // The loop matches lines by row number only, so this ties them to the reason. Two cases are
    // marked as logged, and a third such line for any row would fail here.
    EXPECT_EQ(LogLines().filter("Unreadable release date").size(), logged);
}

TEST_P(MovieRowsTest, CastAndSoundFormatsAsTheListReadsThem) {
    const QString cast = "1 - Tom Hanks - Forrest Gump\r\n"
                         "2 - Robin Wright - Jenny - the girl\r\n"
                         "3 - Gary Sinise\r\n"
                         "x - Nobody - Nothing\r\n"
                         "4 - Sally Field - Mrs. Gump";
    // MovieRow already writes an empty Cast, so the real text has to come in through an UPDATE
    // afterwards.
    db->Run({MovieRow(1, "Forrest Gump (1994)")});
    // The fixture's Rows runs any statement with bound values.
    db->Rows("UPDATE movies SET Cast = :cast, Soundformats = :sound WHERE Id = 1",
             {{"cast", cast}, {"sound", "DTS-HD MA + Dolby Atmos +  TrueHD 7.1 Surround"}});
    LoadMovieDtos();
    const TMovie_DtoPtr record = GetMovieDtoById(1);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->Cast->size(), 3u);
    EXPECT_EQ(record->Cast->at(0)->Id, 1);
    EXPECT_EQ(record->Cast->at(0)->Name, "Tom Hanks");
    EXPECT_EQ(record->Cast->at(0)->Character, "Forrest Gump");
    EXPECT_EQ(record->Cast->at(1)->Character, "Jenny");
    EXPECT_EQ(record->Cast->at(2)->Id, 4);
    EXPECT_EQ(record->Soundformats, "TrueHD");
    // Written back: the three members only, and the shortened sound text.
    record->UpdateMovieDto();
    // Cast is also the name of an SQL function, hence the backticks, which both databases accept.
    EXPECT_EQ(db->Rows("SELECT `Cast`, Soundformats FROM movies"),
              (TRows{{"1 - Tom Hanks - Forrest Gump\r\n2 - Robin Wright - Jenny\r\n4 - Sally Field - Mrs. Gump",
                      "TrueHD"}}));
}

// Blanks around the last part are removed, and at most seven characters of it stay: "Dolby TrueHD
// Atmos" becomes "Dolby T". A text without a plus is taken whole, and a plus at the very end
// leaves nothing. These are pure text functions, so a plain TEST without a database is enough.
TEST(MovieRowText, SoundFormatsKeepWhatFollowsTheLastPlus) {
    const std::vector<std::pair<QString, QString>> cases{
        {"DTS", "DTS"},
        {"", ""},
        {"AC3 + DTS-X", "DTS-X"},
        {"A + B + Dolby TrueHD Atmos", "Dolby T"},
        {"A+  Atmos  ", "Atmos"},
        {"A +", ""},
    };
    for (const auto& [stored, shown] : cases) EXPECT_EQ(ShortSoundFormats(stored), shown) << stored.toStdString();
}

// The ids are 10 and 20 so that an id cannot be mistaken for a position in the list. Lines are
// joined by CR LF with none after the last, and empty input gives an empty result in both
// directions, a list without members and not a null pointer.
TEST(MovieRowText, CastTextRoundTrip) {
    TCastList cast;
    for (int i = 1; i <= 2; ++i) {
        auto member = std::make_shared<TCastMember>();
        member->Id = i * 10;
        member->Name = QString("Actor %1").arg(i);
        member->Character = QString("Role %1").arg(i);
        cast.push_back(member);
    }
    const QString text = CastToText(cast);
    EXPECT_EQ(text, "10 - Actor 1 - Role 1\r\n20 - Actor 2 - Role 2");
    const auto back = CastFromText(text);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ(back->at(1)->Id, 20);
    EXPECT_EQ(back->at(1)->Character, "Role 2");
    EXPECT_TRUE(CastFromText("")->empty());
    EXPECT_TRUE(CastToText({}).isEmpty());
}

// The insert returns the new id, sets it in the record and puts that same object into the cache,
// so no reload is needed to find it.
TEST_P(MovieRowsTest, InsertThenReloadGivesTheSameRecord) {
    auto record = std::make_shared<TMovie_Dto>();
    record->Name = "Up (2009)";
    record->Imdb = "tt1049413";
    record->ImdbName = "Up (2009)";
    record->Plotsummary = "A house flies.";
    record->Cast = CastFromText("5 - Ed Asner - Carl\r\n6 - Jordan Nagai - Russell");
    record->Rating = "8.3/10 from 20000 users";
    record->Director = "Pete Docter / Bob Peterson";
    record->Genre = "Animation |  | Comedy";
    record->Runtime = "96 min";
    record->Soundformats = "DTS";
    record->Picture = "http://img/t/p/original/up.jpg";
    record->VideoInfo = "2160p";
    // Subtitles left empty: stored as empty text.
    record->ReleaseDate = QDate(2009, 5, 28);
    record->Bluray = true;  // an insert stores 0 all the same
    const int id = record->InsertMovieDto();
    EXPECT_GT(id, 0);
    EXPECT_EQ(record->Id, id);
    EXPECT_EQ(GetMovieDtoById(id), record);
    // RegionCode was not set above, yet the row holds "Region free". Comment and LastPlayed are
    // NULL, unlike Subtitles, which is an empty text. Whole numbers come back as 64-bit values,
    // hence 0LL.
    EXPECT_EQ(db->Rows("SELECT Name, Regioncode, Bluray, ReleaseDate, Subtitles, Comment, LastPlayed FROM movies"),
              (TRows{{"Up (2009)", "Region free", 0LL, "2009-05-28", "", {}, {}}}));

    LoadMovieDtos();
    const TMovie_DtoPtr loaded = GetMovieDtoById(id);
    ASSERT_TRUE(loaded);
    // A reload builds new objects, so a pointer kept from before is no longer the one in the
    // cache, and changes made through it do not show there.
    EXPECT_NE(loaded, record);
    EXPECT_EQ(loaded->Name, record->Name);
    EXPECT_EQ(loaded->Imdb, record->Imdb);
    EXPECT_EQ(loaded->Plotsummary, record->Plotsummary);
    // The lists hold pointers, which differ after a reload, so the casts are compared as text.
    EXPECT_EQ(CastToText(*loaded->Cast), CastToText(*record->Cast));
    EXPECT_EQ(loaded->Director, record->Director);
    EXPECT_EQ(loaded->Genre, record->Genre);
    EXPECT_EQ(loaded->Picture, record->Picture);
    EXPECT_EQ(loaded->VideoInfo, "2160p");
    EXPECT_EQ(loaded->ReleaseDate, QDate(2009, 5, 28));
    EXPECT_EQ(loaded->RegionCode, "Region free");
    EXPECT_FALSE(loaded->Bluray);
}

// An invalid date is stored as NULL, not as an empty text, and reads back as invalid.
TEST_P(MovieRowsTest, ARecordWithoutReleaseDateStoresNone) {
    auto record = std::make_shared<TMovie_Dto>();
    record->Name = "Unknown (2020)";
    record->InsertMovieDto();
    EXPECT_EQ(db->Rows("SELECT ReleaseDate FROM movies"), (TRows{{{}}}));
    LoadMovieDtos();
    EXPECT_FALSE(GetMovieDtoById(record->Id)->ReleaseDate.isValid());
}

// Every field set here differs from the stored value, so a column written by mistake shows up in
// the first query. The second query checks the columns that the update does write.
TEST_P(MovieRowsTest, UpdateLeavesNameCommentBlurayLastPlayedAndPlayColumnsAlone) {
    db->Run({MovieRow(5, "Old Name (2000)", 1, "Comment, LastPlayed, PlayPosition, PlayLength, Regioncode",
                      "'kept', '01-01-2024', 1000, 2000, 'B'")});
    LoadMovieDtos();
    const TMovie_DtoPtr record = GetMovieDtoById(5);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->Bluray);
    record->Name = "New Name (2000)";
    record->Comment = "changed";
    record->Bluray = false;
    record->LastPlayed = "1";
    record->PlayPosition = 5;
    record->PlayLength = 6;
    record->Imdb = "tt999";
    record->ImdbName = "New";
    record->Plotsummary = "New plot";
    record->Rating = "R";
    record->Director = "Dir";
    record->Genre = "Gen";
    record->Runtime = "1 min";
    record->Soundformats = "Atmos";
    record->Picture = "http://img/new.jpg";
    record->VideoInfo = "720p";
    record->Subtitles = "Dutch";
    record->ReleaseDate = QDate(2001, 2, 3);
    record->UpdateMovieDto();
    EXPECT_EQ(db->Rows("SELECT Name, Comment, Bluray, LastPlayed, PlayPosition, PlayLength FROM movies"),
              (TRows{{"Old Name (2000)", "kept", 1LL, "01-01-2024", 1000LL, 2000LL}}));
    // The row started with region 'B' and the test never touches RegionCode, yet the update stores
    // "Region free".
    EXPECT_EQ(db->Rows("SELECT Imdb, Imdbname, Plotsummary, Rating, Director, Genre, Runtime, Soundformats, Picture,"
                       " VideoInfo, Subtitles, Regioncode, ReleaseDate FROM movies"),
              (TRows{{"tt999", "New", "New plot", "R", "Dir", "Gen", "1 min", "Atmos", "http://img/new.jpg", "720p",
                      "Dutch", "Region free", "2001-02-03"}}));
}

// The look-up by name respects upper and lower case. Id 0 and a null record are accepted and
// delete nothing, which the count of 2 proves before the real delete.
TEST_P(MovieRowsTest, FindByNameIsExactAndDeleteRemovesRowAndRecord) {
    db->Run({MovieRow(1, "Heat (1995)"), MovieRow(2, "Alien (1979)")});
    LoadMovieDtos();
    EXPECT_EQ(FindMovieDtoByName("Alien (1979)"), GetMovieDtoById(2));
    EXPECT_FALSE(FindMovieDtoByName("alien (1979)"));
    DeleteMovieDtoById(0);
    DeleteMovieDto(nullptr);
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM movies"), (TRows{{2LL}}));
    DeleteMovieDtoById(2);
    EXPECT_EQ(db->Rows("SELECT Id FROM movies"), (TRows{{1LL}}));
    EXPECT_FALSE(GetMovieDtoById(2));
    EXPECT_FALSE(FindMovieDtoByName("Alien (1979)"));
    EXPECT_EQ(MovieDtos.size(), 1);
}

// Ids are tried from the highest down, and a record counts only if its movie has at least one
// entry in formats. The search ends at five hits or when the ids run out.
TEST_P(MovieRowsTest, NewestAreTheHighestIdsThatTheListHoldsWithFiles) {
    QStringList rows;
    for (int id = 1; id <= 20; ++id) rows << MovieRow(id, QString("Movie %1").arg(id));
    db->Run(rows);
    LoadMovieDtos();
    // Without the movie list nothing qualifies.
    EXPECT_TRUE(GetNewestMovieDtos().empty());

    QList<int> asked;
    // Builds a look-up that notes each id it is asked for. The set is copied into the inner
    // function because the parameter is gone once the outer one returns, while asked is shared by
    // reference so the test can read it.
    auto withFilesFrom = [&asked](QSet<int> withFiles) {
        return [&asked, withFiles](int id) -> TMoviePtr {
            asked << id;
            auto movie = std::make_shared<TMovie>();
            movie->DBId = id;
            if (withFiles.contains(id)) movie->formats.insert("1080p", QString("m%1.mkv").arg(id));
            return movie;
        };
    };
    SetMovieByIdLookup(withFilesFrom({7, 19, 20}));
    TMovie_DtoList newest = GetNewestMovieDtos();
    ASSERT_EQ(newest.size(), 3u);
    EXPECT_EQ(newest[0]->Id, 20);
    EXPECT_EQ(newest[1]->Id, 19);
    EXPECT_EQ(newest[2]->Id, 7);
    EXPECT_EQ(asked.size(), 20);  // every id tried, highest first
    EXPECT_EQ(asked.first(), 20);

    SetMovieByIdLookup(withFilesFrom({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    // Drops the 20 ids of the first search. With files for every movie, the second one asks for
    // 20, 19, 18, 17 and 16 and then stops.
    asked.clear();
    newest = GetNewestMovieDtos();
    ASSERT_EQ(newest.size(), 5u);
    EXPECT_EQ(newest[4]->Id, 16);
    EXPECT_EQ(asked.size(), 5);
}

// With fewer rows than the limit of five, the result is simply shorter and is not padded.
TEST_P(MovieRowsTest, NewestOfThreeRowsIsAtMostThree) {
    db->Run({MovieRow(1, "A"), MovieRow(2, "B"), MovieRow(3, "C")});
    LoadMovieDtos();
    SetMovieByIdLookup([](int id) {
        auto movie = std::make_shared<TMovie>();
        movie->formats.insert("720p", "f.mkv");
        return movie;
    });
    EXPECT_EQ(GetNewestMovieDtos().size(), 3u);
}

// Runs the TEST_P tests above once per database. The MovieRowText tests are not part of this.
INSTANTIATE_DATABASE_TEST(MovieRowsTest);
}  // namespace
