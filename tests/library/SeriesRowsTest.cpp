// Series, season and episode rows: the four caches, their loaders, look-ups,
// watched tests and writers, and the two home-row queries, on SQLite and
// MariaDB.
#include "core/Dates.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "core/Services.h"
#include "library/SeriesDatabase.h"
#include "tests/DatabaseFixture.h"
#include "tests/Fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// Runs the series library against a real database. The tests fill tables with SQL text from small
// row builders, let the loaders copy them into shared caches, then compare look-ups, caches and
// table contents with worked-out results. Raw inserts do not reach the caches, so rows go in
// before the load a test relies on. Writers are checked by reading the tables back, and often by a
// second load. The home queries read the tables directly and count from a fixed today. A second
// fixture adds a fake web server, so that searches for a series ident can be answered and counted.
QString SerieRow(int id, const QString& name, const QString& ident, int ended = 0, const QString& banner = {}) {
    return QString("INSERT INTO series (Id, Name, Ident, Ended, Banner) VALUES (%1, '%2', '%3', %4, %5)")
        .arg(id)
        .arg(name, ident)
        .arg(ended)
        .arg(banner.isEmpty() ? "NULL" : "'" + banner + "'");
}

// The series id is pasted in as it is, and many tests insert seasons of a series that has no row.
// The name goes between quotes without escaping, so it must hold no quote of its own.
QString SeasonRow(int id, int serie, const QString& name, const QString& banner = {}) {
    return QString("INSERT INTO seasons (Id, Series, Name, Banner) VALUES (%1, %2, '%3', %4)")
        .arg(id)
        .arg(serie)
        .arg(name, banner.isEmpty() ? "NULL" : "'" + banner + "'");
}

// Tests for null, not for empty: a default QString becomes NULL, while an empty but non-null one
// becomes '' in the row. Callers that want "never played" must therefore pass a null string.
QString Text(const QString& value) { return value.isNull() ? QString("NULL") : "'" + value + "'"; }

// An episode of a season.
QString EpisodeRow(int id, int season, const QString& name, const QString& lastPlayed = {},
                   const QString& addDate = "01-01-2024") {
    // SeasonNr and Serie are left out of the insert, so the season id alone ties the episode to
    // its place. Names begin with a two-digit number such as "01. ", because the lists are
    // expected in name order.
    return QString("INSERT INTO episodes (Id, Episodename, SeasonId, Airdate, LastPlayed, AddDate)"
                   " VALUES (%1, '%2', %3, '2020-01-01', %4, %5)")
        .arg(id)
        .arg(name)
        .arg(season)
        .arg(Text(lastPlayed), Text(addDate));
}

// An episode of a series without season folders.
QString SerieEpisodeRow(int id, int serie, const QString& seasonNr, const QString& name,
                        const QString& lastPlayed = {}, const QString& addDate = "01-01-2024") {
    // SeasonId is left out, and the loader reads that as 0. Such an episode is listed under its
    // series id instead of under a season. The season number is quoted because it is handled as
    // text.
    return QString("INSERT INTO episodes (Id, Episodename, SeasonNr, Serie, Airdate, LastPlayed, AddDate)"
                   " VALUES (%1, '%2', '%3', %4, '2020-01-01', %5, %6)")
        .arg(id)
        .arg(name, seasonNr)
        .arg(serie)
        .arg(Text(lastPlayed), Text(addDate));
}

// Keeps the order of the list, so a comparison with the result checks the sorting as well as the
// content.
QStringList EpisodeNames(const TEpisode_DtoList& list) {
    QStringList names;
    for (const auto& e : list) names << e->EpisodeName;
    return names;
}

class SeriesRowsTest : public DatabaseTest {
protected:
    // SetUpLibrary can end the set-up early, and then the clock stays as it was. A derived fixture
    // has to check for that itself, since this return leaves just this function.
    void SetUp() override {
        if (!SetUpLibrary()) return;
        // Far from the real date: the home queries must count from our today.
        SetFixedNow(QDateTime(Today0, QTime(21, 0)));
    }
    // googletest calls this even after a skipped or failed set-up, so the resets must work on
    // untouched state too. Clock, series caches and play records outlive a test, and what is left
    // in them would leak into the next one.
    void TearDown() override {
        SetFixedNow(QDateTime());
        ClearSeriesCaches();
        PlayedDtos.clear();
        DatabaseTest::TearDown();
    }
    // Call it after the inserts; rows added later stay unknown to the caches until another load.
    static void LoadAll() {
        LoadSerieDtos();
        LoadSeasonDtos();
        LoadEpisodeDtos();
    }
    // Gives the text form in which the tests store add dates. DaysAgo(60) stands for 16 March
    // 2031, counted back from 15 May 2031.
    static QString DaysAgo(int days) { return FormatPlayDate(Today0.addDays(-days)); }

    // Tests that expect dates from Today() and insert rows with DaysAgo agree because SetUp pins
    // the clock to this same day.
    static inline const QDate Today0{2031, 5, 15};
};

// ------------------------------------------------------------------ loaders

TEST_P(SeriesRowsTest, LoadersKeepTheTableOrderAndEndedReadsAlikeOnBothBackends) {
    // The ids are inserted out of order, 5, 2, 9 for series and 11, 10, 12 for seasons, so that
    // the expected order can't come from the order of insertion.
    db->Run({SerieRow(5, "Lost", "4607", 1, "/lost.jpg"), SerieRow(2, "Dark", "0"), SerieRow(9, "Fargo", "60622", 1),
             SeasonRow(11, 5, "Season 2"), SeasonRow(10, 5, "Season 1", "/s1.jpg"), SeasonRow(12, 2, "Season 1")});
    LoadSerieDtos();
    LoadSeasonDtos();
    ASSERT_EQ(SerieDtos.size(), 3);
    QList<int> order;
    for (const auto& [id, record] : SerieDtos) order << id;
    EXPECT_EQ(order, (QList<int>{2, 5, 9}));  // the order the table gives: by row id on both
    const TSerie_DtoPtr lost = GetSerieDto(5);
    EXPECT_EQ(lost->Name, "Lost");
    EXPECT_EQ(lost->Ident, "4607");
    EXPECT_TRUE(lost->Ended);
    EXPECT_EQ(lost->Banner, "/lost.jpg");
    EXPECT_FALSE(GetSerieDto(2)->Ended);
    EXPECT_TRUE(GetSerieDto(2)->Banner.isEmpty());
    EXPECT_TRUE(GetSerieDto(9)->Ended);
    // A missing record is a new empty one that is not stored.
    EXPECT_EQ(GetSerieDto(77)->Id, 0);
    // Asking for an unknown id must not leave an entry behind, or a walk over the cache would meet
    // an empty series.
    EXPECT_FALSE(SerieDtos.contains(77));

    const TSeason_DtoListPtr seasons = GetSeasonDtos(5);
    ASSERT_EQ(seasons->size(), 2u);
    EXPECT_EQ(seasons->at(0)->Name, "Season 1");  // the order of the table
    EXPECT_EQ(seasons->at(0)->Banner, "/s1.jpg");
    EXPECT_EQ(seasons->at(1)->SerieID, 5);
    // A series without seasons gets an empty list rather than a null pointer, so callers can use
    // the result directly. As with series, the question itself adds no entry.
    EXPECT_TRUE(GetSeasonDtos(9)->empty());
    EXPECT_FALSE(SeasonDtos.contains(9));
}

TEST_P(SeriesRowsTest, SeriesCacheWalksInTheOrderRowsWereStored) {
    db->Run({SerieRow(3, "C", "1"), SerieRow(1, "A", "1"), SerieRow(2, "B", "1")});
    LoadSerieDtos();
    QList<int> loaded;
    for (const auto& [id, record] : SerieDtos) loaded << id;
    // Both back-ends return a plain table scan in id order.
    EXPECT_EQ(loaded, (QList<int>{1, 2, 3}));
    // The new series must come after the three loaded ones without moving them. The first three
    // ids are compared with the earlier walk, and the size of four shows that the record was added
    // once.
    TSerie added;
    added.Folder = "D";
    InsertSerie(added, 7);
    QList<int> after;
    for (const auto& [id, record] : SerieDtos) after << id;
    EXPECT_EQ(after.mid(0, 3), loaded);
    EXPECT_EQ(after.size(), 4);
}

TEST_P(SeriesRowsTest, EpisodesGoBySeasonOrBySeriesInNameOrder) {
    // Ids run against the names: "02. B" has id 1 and "01. A" id 3, so id order would fail the
    // checks. Season 20 is also stored before season 10.
    db->Run({SerieRow(1, "Lost", "1"), SerieRow(2, "Flat", "1"), SeasonRow(20, 1, "Season 2"),
             SeasonRow(10, 1, "Season 1"), EpisodeRow(1, 20, "02. B", "1"), EpisodeRow(2, 10, "02. Two"),
             EpisodeRow(3, 20, "01. A"), EpisodeRow(4, 10, "01. One", "03-03-2024"),
             SerieEpisodeRow(5, 2, "3", "02. Y"), SerieEpisodeRow(6, 2, "3", "01. X")});
    LoadAll();
    // The second argument picks what the id means: false looks among seasons, true among series.
    // The same number could exist in both, so they must not be mixed.
    EXPECT_EQ(EpisodeNames(*GetEpisodeDtos(10, false)), (QStringList{"01. One", "02. Two"}));
    EXPECT_EQ(EpisodeNames(*GetEpisodeDtos(20, false)), (QStringList{"01. A", "02. B"}));
    EXPECT_EQ(EpisodeNames(*GetEpisodeDtos(2, true)), (QStringList{"01. X", "02. Y"}));
    // The season map holds the two seasons in ascending order and no entry for the loose episodes
    // of series 2, which belong to the map by series.
    EXPECT_EQ(SeasonEpisodeDtos.keys(), (QList<int>{10, 20}));
    const TEpisode_DtoPtr one = GetEpisodeDtos(10, false)->front();
    EXPECT_EQ(one->Id, 4);
    EXPECT_EQ(one->SeasonId, 10);
    EXPECT_EQ(one->LastPlayed, "03-03-2024");
    EXPECT_EQ(one->AirDate, "2020-01-01");
    EXPECT_EQ(one->AddDate, "01-01-2024");
    const TEpisode_DtoPtr x = GetEpisodeDtos(2, true)->front();
    EXPECT_EQ(x->SeasonId, 0);
    EXPECT_EQ(x->Serie, 2);
    EXPECT_EQ(x->SeasonNr, "3");
    // The season number of a series without season folders comes from its episodes. Series 1 has
    // its episodes in seasons, so the answer is an empty text.
    EXPECT_EQ(GetSerieSeasonNr(2), "3");
    EXPECT_EQ(GetSerieSeasonNr(1), "");
    EXPECT_TRUE(GetEpisodeDtos(99, false)->empty());
}

TEST_P(SeriesRowsTest, AnUnreadableLastPlayedReadsAsWatchedOnNoKnownDayAndTheLoadGoesOn) {
    // Four kinds of value: a real date, a word, the mark "1" for watched without a date, and a
    // text in date form for a day that doesn't exist. Both unreadable ones must turn into "1", and
    // the rows after them must still load.
    db->Run({SeasonRow(10, 1, "Season 1"), EpisodeRow(1, 10, "01. A", "03-03-2024"), EpisodeRow(2, 10, "02. B", "yes"),
             EpisodeRow(3, 10, "03. C", "1"), EpisodeRow(4, 10, "04. D", "31-02-2024")});
    // Emptied just before the load, so that the counts below cover this load alone. Two lines are
    // expected, for rows 2 and 4; the plain "1" of row 3 is valid and is not reported.
    ResetLog();
    LoadEpisodeDtos();
    const TEpisode_DtoListPtr list = GetEpisodeDtos(10, false);
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ(list->at(0)->LastPlayed, "03-03-2024");
    EXPECT_EQ(list->at(1)->LastPlayed, "1");
    EXPECT_EQ(list->at(2)->LastPlayed, "1");
    EXPECT_EQ(list->at(3)->LastPlayed, "1");
    EXPECT_EQ(LogLines().filter("episode row 2,").size(), 1);
    EXPECT_EQ(LogLines().filter("episode row 4,").size(), 1);
    EXPECT_EQ(LogLines().filter("Unreadable last-played").size(), 2);
    // True although no episode is unwatched: the first one carries 3 March 2024, while the last
    // one has no known day. The season therefore doesn't count as finished on its last episode.
    QDateTime lastWatch(QDate(1950, 1, 1), QTime());
    EXPECT_TRUE(SeasonHasUnwatched(10, lastWatch));
}

// ------------------------------------------------------------------ look-ups

TEST_P(SeriesRowsTest, NameLookupsOneWithoutCaseOneExact) {
    db->Run({SerieRow(1, "The Office", "2316"), SerieRow(2, "Dark", "")});
    LoadSerieDtos();
    // The look-up ignores case but needs the whole name, so "office" doesn't find "The Office".
    // SerieDtoHasIdent below is stricter and compares the case too.
    ASSERT_TRUE(FindSerieDtoByName("the office"));
    EXPECT_EQ(FindSerieDtoByName("the office")->Id, 1);
    EXPECT_EQ(FindSerieDtoByName("THE OFFICE")->Id, 1);
    EXPECT_FALSE(FindSerieDtoByName("office"));
    EXPECT_FALSE(SerieDtoHasIdent("the office"));
    EXPECT_TRUE(SerieDtoHasIdent("The Office"));
    EXPECT_FALSE(SerieDtoHasIdent("Dark"));  // named, but without ident
    EXPECT_FALSE(SerieDtoHasIdent("Nope"));
    // A series added later is found too.
    TSerie serie;
    serie.Folder = "Fargo";
    InsertSerie(serie, 60622);
    ASSERT_TRUE(FindSerieDtoByName("fargo"));
    // Clearing the series map alone must also empty the look-up by name. An index that kept its
    // own records would go on finding "the office" here.
    SerieDtos.clear();
    EXPECT_FALSE(FindSerieDtoByName("the office"));
}

TEST_P(SeriesRowsTest, FindEpisodeTakesTheLastNameThatBeginsWithTheNumber) {
    // "5" is widened to "05" and then matches ids 2 and 3, of which the last in name order wins.
    // "15. Fifteen" also contains a 5 but doesn't begin with "05".
    db->Run({SeasonRow(10, 1, "Season 1"), EpisodeRow(1, 10, "04. Four"), EpisodeRow(2, 10, "05. Five"),
             EpisodeRow(3, 10, "05. Five (Part 2)"), EpisodeRow(4, 10, "15. Fifteen"),
             SerieEpisodeRow(5, 2, "1", "5. Loose")});
    LoadEpisodeDtos();
    // One look-up and its expected answer; Found is the episode id, with 0 for a null result.
    struct TFindCase {
        const char* Name;
        int Id;
        const char* Number;
        bool BySerie;
        int Found;
    };
    // For series 2 the number "5" becomes "05" and misses "5. Loose", while "5." already has two
    // characters, stays as it is and finds id 5. The last case asks for season id 10 as if it were
    // a series and must get nothing.
    const std::vector<TFindCase> cases{
        {"OneDigitGetsAZero", 10, "5", false, 3}, {"TwoDigits", 10, "15", false, 4},
        {"NoSuchNumber", 10, "7", false, 0},      {"NoSuchList", 11, "5", false, 0},
        {"BySerie", 2, "5", true, 0},             {"BySerieExact", 2, "5.", true, 5},
        {"SeasonIdIsNoSerie", 10, "5", true, 0},
    };
    for (const TFindCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TEpisode_DtoPtr found = FindEpisodeDto(c.Id, c.Number, c.BySerie);
        EXPECT_EQ(found ? found->Id : 0, c.Found);
    }
}

TEST_P(SeriesRowsTest, BannersOfSeriesAndOfTheLastSeasonOfAName) {
    db->Run({SerieRow(1, "Lost", "1", 0, "/b.jpg"), SerieRow(2, "Dark", "1"), SeasonRow(10, 1, "Season 1", "/s.jpg"),
             SeasonRow(11, 1, "Season 1"), SeasonRow(12, 1, "Season 2", "/s2.jpg")});
    LoadSerieDtos();
    LoadSeasonDtos();
    // The flag chooses between the banner of the series itself and that of one of its seasons.
    // Series 3 has no row and simply gives false.
    EXPECT_TRUE(HasBanner("", true, 1));
    EXPECT_FALSE(HasBanner("", true, 2));
    EXPECT_FALSE(HasBanner("", true, 3));
    EXPECT_FALSE(HasBanner("Season 1", false, 1));  // the last "Season 1" has none
    EXPECT_TRUE(HasBanner("Season 2", false, 1));
    EXPECT_FALSE(HasBanner("Season 3", false, 1));
    // Season names are compared with case, unlike the look-up of a series by name.
    EXPECT_FALSE(HasBanner("season 2", false, 1));
}

// ------------------------------------------------------------ watched tests

TEST_P(SeriesRowsTest, SeriesWithAnUnwatchedEpisode) {
    // Series 1 has one watched and one unwatched season, so a single open episode is enough for
    // true. Series 3 and 4 have loose episodes, which must be counted as well. No series rows are
    // inserted: seasons and episodes alone give the answer.
    db->Run({SeasonRow(10, 1, "Season 1"), SeasonRow(11, 1, "Season 2"), EpisodeRow(1, 10, "01. A", "1"),
             EpisodeRow(2, 11, "01. B"), SeasonRow(12, 2, "Season 1"), EpisodeRow(3, 12, "01. C", "02-02-2024"),
             SerieEpisodeRow(4, 3, "1", "01. D"), SerieEpisodeRow(5, 4, "1", "01. E", "1"),
             SeasonRow(13, 5, "Empty")});
    LoadAll();
    EXPECT_TRUE(SerieHasUnwatched(1));
    EXPECT_FALSE(SerieHasUnwatched(2));
    EXPECT_TRUE(SerieHasUnwatched(3));
    EXPECT_FALSE(SerieHasUnwatched(4));
    EXPECT_FALSE(SerieHasUnwatched(5));  // a season without episodes
    EXPECT_FALSE(SerieHasUnwatched(6));  // nothing at all
    EXPECT_TRUE(HasUnwatchedEpisode(*GetEpisodeDtos(11, false)));
    EXPECT_FALSE(HasUnwatchedEpisode(TEpisode_DtoList{}));
}

// One season with the watch date carried over from the season before it. SeasonHasUnwatched takes
// that date by reference, so a case states it both before and after the call. An empty text in
// LastPlayed means unwatched.
struct TSeasonCase {
    const char* Name;
    QStringList LastPlayed;  // of episodes "01." ... in order
    QDate LastWatchBefore;
    bool Answer;
    QDate LastWatchAfter;
};

TEST_P(SeriesRowsTest, WhichSeasonToWatchNext) {
    // Older than the watch dates used here, so it stands for "no earlier season was watched".
    const QDate start(1950, 1, 1);
    // True means that this season is the one to go on with, and then the carried date stays. It is
    // also true when the last episode is older than the previous season's end, 11 January against
    // 3 March, or older than another episode, 3 against 5 March. Equal days count as finished.
    // Undated marks move the date on by one day, from 3 to 4 March, so that a following season can
    // still be compared.
    const std::vector<TSeasonCase> cases{
        {"FinishedOnItsLastEpisode", {"01-03-2024", "02-03-2024", "03-03-2024"}, start, false, QDate(2024, 3, 3)},
        {"WatchedBeforeThePreviousSeasonEnded", {"10-01-2024", "11-01-2024"}, QDate(2024, 3, 3), true,
         QDate(2024, 3, 3)},
        {"AllMarkedWithoutDate", {"1", "1", "1"}, QDate(2024, 3, 3), false, QDate(2024, 3, 4)},
        {"AnUnwatchedEpisode", {"01-03-2024", "", "03-03-2024"}, start, true, start},
        {"LeftBeforeTheLastEpisode", {"01-03-2024", "05-03-2024", "03-03-2024"}, start, true, start},
        {"LastAndAnotherOnOneDay", {"03-03-2024", "03-03-2024"}, start, false, QDate(2024, 3, 3)},
        {"SameDayAsThePreviousSeason", {"03-03-2024", "03-03-2024"}, QDate(2024, 3, 3), false, QDate(2024, 3, 3)},
        {"NoEpisodes", {}, QDate(2024, 3, 3), false, QDate(2024, 3, 3)},
    };
    int season = 0;
    for (const TSeasonCase& c : cases) {
        ++season;
        // Case n becomes season n with episode ids from n * 100, so ids stay unique for up to 100
        // episodes per case. Padding the number to two digits makes name order equal to viewing
        // order. An empty text is turned into a null one, which stores NULL instead of ''.
        for (int i = 0; i < c.LastPlayed.size(); ++i) {
            db->Run({EpisodeRow(season * 100 + i, season, QString("%1. Episode").arg(i + 1, 2, 10, QChar('0')),
                                c.LastPlayed[i].isEmpty() ? QString() : c.LastPlayed[i])});
        }
    }
    LoadEpisodeDtos();
    // Counts through the seasons again in the order of the cases. The case without episodes
    // inserted no row, so its season id has no list at all and must give false with the date
    // unchanged.
    season = 0;
    for (const TSeasonCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew for each case, because the call may move it and would otherwise affect the
        // next case.
        QDateTime lastWatch(c.LastWatchBefore, QTime());
        EXPECT_EQ(SeasonHasUnwatched(++season, lastWatch), c.Answer);
        EXPECT_EQ(lastWatch.date(), c.LastWatchAfter);
    }
}

TEST_P(SeriesRowsTest, AFinishedSeasonLeadsToTheNextOneWatchedEarlier) {
    db->Run({EpisodeRow(1, 1, "01. A", "01-03-2024"), EpisodeRow(2, 1, "02. B", "03-03-2024"),
             EpisodeRow(3, 2, "01. C", "10-01-2024"), EpisodeRow(4, 2, "02. D", "11-01-2024")});
    LoadEpisodeDtos();
    // The same variable goes through both calls, season 1 first. That call moves it to 3 March
    // 2024, and against this day the last episode of season 2, from 11 January, is older, so
    // season 2 is due. Starting season 2 from 1950 would make it look finished.
    QDateTime lastWatch(QDate(1950, 1, 1), QTime());
    EXPECT_FALSE(SeasonHasUnwatched(1, lastWatch));
    EXPECT_EQ(lastWatch.date(), QDate(2024, 3, 3));
    EXPECT_TRUE(SeasonHasUnwatched(2, lastWatch));
}

// ------------------------------------------------------------------- writers

TEST_P(SeriesRowsTest, BannerAndSeasonWriters) {
    db->Run({SerieRow(1, "Lost", "1"), SerieRow(2, "Dark", "1"), SeasonRow(10, 1, "Season 1")});
    // The two banner writers take their arguments in opposite order: banner then id for a series,
    // id then banner for a season. The NULL banner of series 2 in the check below shows that one
    // row alone is changed.
    UpdateSerieBanner("/new.jpg", 1);
    UpdateSeasonBanner(10, "/season.jpg");
    InsertSeason("Season 2", 1, "/s2.jpg");
    EXPECT_EQ(db->Rows("SELECT Id, Banner FROM series ORDER BY Id"), (TRows{{1LL, "/new.jpg"}, {2LL, {}}}));
    EXPECT_EQ(db->Rows("SELECT Series, Name, Banner FROM seasons ORDER BY Id"),
              (TRows{{1LL, "Season 1", "/season.jpg"}, {1LL, "Season 2", "/s2.jpg"}}));
}

TEST_P(SeriesRowsTest, UpdateEpisodeWritesNullForNoSeasonNumberAndNoSeries) {
    db->Run({SerieEpisodeRow(1, 7, "2", "05. Old", "1"), SerieEpisodeRow(2, 7, "2", "06. Other")});
    LoadEpisodeDtos();
    // Moved into season 30 as the series refresh does it.
    TEpisode_Dto moved = *GetEpisodeDtos(7, true)->front();
    moved.SeasonId = 30;
    moved.SeasonNr.clear();
    moved.Serie = 0;
    moved.EpisodeName = "05. New";
    moved.AirDate = "2021-02-03";
    // The cleared season number and the series id 0 have to arrive as NULL, not as '' or 0. The
    // watched mark "1" is not touched by the move and must still be in the row.
    UpdateEpisodeDto(moved);
    // Written back without a season: stays with its series.
    TEpisode_Dto kept = *GetEpisodeDtos(7, true)->back();
    kept.AirDate = "2021-02-04";
    UpdateEpisodeDto(kept);
    EXPECT_EQ(db->Rows("SELECT Id, Episodename, SeasonId, SeasonNr, Serie, Airdate, LastPlayed FROM episodes"
                       " ORDER BY Id"),
              (TRows{{1LL, "05. New", 30LL, {}, {}, "2021-02-03", "1"},
                     {2LL, "06. Other", {}, "2", 7LL, "2021-02-04", {}}}));
    // After a new load the moved episode is listed under season 30 and is gone from series 7.
    LoadEpisodeDtos();
    EXPECT_EQ(EpisodeNames(*GetEpisodeDtos(30, false)), (QStringList{"05. New"}));
    EXPECT_EQ(EpisodeNames(*GetEpisodeDtos(7, true)), (QStringList{"06. Other"}));
}

TEST_P(SeriesRowsTest, EpisodePlayedGoesToItsRowOrToThePlayRecordOfALooseFile) {
    db->Run({EpisodeRow(1, 10, "01. A"), EpisodeRow(2, 10, "02. B"),
             "INSERT INTO played (Filename, Lastplayed) VALUES ('Show.S01E09.MKV', '01-01-2024')"});
    // The call takes a play record and an episode, and the one that isn't null decides which table
    // is written. Id and date are enough for an episode; row 1 must stay unplayed.
    auto episode = std::make_shared<TEpisode>();
    episode->Id = 2;
    episode->LastPlayed = "15-05-2031";
    SaveEpisodePlayed(nullptr, episode);
    EXPECT_EQ(db->Rows("SELECT Id, LastPlayed FROM episodes ORDER BY Id"), (TRows{{1LL, {}}, {2LL, "15-05-2031"}}));

    // A new loose file: a row in its own case, and the record learns its id.
    auto loose = std::make_shared<TPlayed_Dto>();
    loose->Filename = "Show.S01E10.mkv";
    loose->LastPlayed = "15-05-2031";
    SaveEpisodePlayed(loose, nullptr);
    // The id taken over from the new row is what lets the next save of this record update that
    // row.
    EXPECT_GT(loose->Id, 0);
    // Marked again later: the same row.
    loose->LastPlayed = "16-05-2031";
    SaveEpisodePlayed(loose, nullptr);

    // A file whose row was stored in another case, after a restart.
    LoadPlayedDtos();
    // The look-up ignores case: the row says "Show.S01E09.MKV". The save then changes the date and
    // leaves the stored spelling alone.
    const TPlayed_DtoPtr known = GetPlayedDto("show.s01e09.mkv");
    ASSERT_TRUE(known);
    known->LastPlayed = "15-05-2031";
    SaveEpisodePlayed(known, nullptr);
    // A record without id for a file that has a row: no second row.
    auto again = std::make_shared<TPlayed_Dto>();
    again->Filename = "SHOW.S01E10.MKV";
    again->LastPlayed = "1";
    SaveEpisodePlayed(again, nullptr);
    EXPECT_EQ(again->Id, loose->Id);
    // Two files, two rows, after four saves of play records. The second row went from 15 to 16 May
    // and finally to "1", the value of the last save.
    EXPECT_EQ(db->Rows("SELECT Filename, Lastplayed FROM played ORDER BY Id"),
              (TRows{{"Show.S01E09.MKV", "15-05-2031"}, {"Show.S01E10.mkv", "1"}}));
}

TEST_P(SeriesRowsTest, InsertSerieStoresEndedZeroAndNoBannerButTheRecordKeepsThem) {
    TSerie serie;
    serie.Folder = "Breaking Bad";
    serie.Ended = true;
    serie.BannerName = "/bb.jpg";
    InsertSerie(serie, 1396);
    EXPECT_EQ(db->Rows("SELECT Name, Ident, Banner FROM series"), (TRows{{"Breaking Bad", "1396", {}}}));
    // Ended is compared inside the SQL, so the check doesn't depend on the type in which a driver
    // returns that column.
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM series WHERE Ended = 0"), (TRows{{1LL}}));
    const TSerie_DtoPtr record = FindSerieDtoByName("Breaking Bad");
    ASSERT_TRUE(record);
    EXPECT_GT(record->Id, 0);
    EXPECT_EQ(record->Ident, "1396");
    EXPECT_TRUE(record->Ended);
    EXPECT_EQ(record->Banner, "/bb.jpg");
    // The load takes its values from the row, so Ended changes from true to false here. Until then
    // the cached record holds more than the table does.
    LoadSerieDtos();
    EXPECT_FALSE(GetSerieDto(record->Id)->Ended);
}

TEST_P(SeriesRowsTest, SaveSerieIdentUpdatesAKnownSeriesAndAddsAnUnknownOne) {
    db->Run({SerieRow(4, "Lost", "0"), SerieRow(5, "Dark", "70523")});
    LoadSerieDtos();
    TSerie lost;
    lost.Folder = "Lost";
    // DbId is the id of the row and Id is the ident to store; swapping them would write to the
    // wrong series. Fargo below gets no DbId, which leads to an insert instead of an update.
    lost.DbId = 4;
    lost.Id = 4607;
    SaveSerieIdent(lost);
    TSerie fargo;
    fargo.Folder = "Fargo";
    fargo.Id = 60622;
    SaveSerieIdent(fargo);
    EXPECT_EQ(db->Rows("SELECT Name, Ident FROM series ORDER BY Id"),
              (TRows{{"Lost", "4607"}, {"Dark", "70523"}, {"Fargo", "60622"}}));
    EXPECT_EQ(GetSerieDto(4)->Ident, "4607");
    // Two loaded plus Fargo: the known series is changed in place and gets no second record.
    EXPECT_EQ(SerieDtos.size(), 3);
}

// Adds a fake search service to the library fixture, so these tests can tell from the number of
// requests whether a stored ident was used or a search was made.
class SerieIdentTest : public SeriesRowsTest {
protected:
    void SetUp() override {
        SeriesRowsTest::SetUp();
        // The early return in the base set-up doesn't stop this function, so the state is asked
        // for here before the home folder is used.
        if (IsSkipped() || HasFatalFailure()) return;
        home->WriteServices({{"tmdb_api", server.BaseUrl()}, {"tmdb_key", "k"}});
        // "Lost" gets two results, and the tests expect the first, 4607. The names are compared
        // with case: a search for "the office" would come back empty, so an ident for that
        // spelling can come from the stored row alone. Other names get a successful reply without
        // results.
        server.Route("/3/search/tv", [](const TRecordedRequest& request) {
            const QString query = request.Params.value("query");
            if (query == "Lost") return TFakeReply{200, R"({"page":1,"results":[{"id":4607},{"id":1}]})"};
            if (query == "The Office") return TFakeReply{200, R"({"results":[{"id":2316}]})"};
            return TFakeReply{200, R"({"page":1,"results":[]})"};
        });
    }
    FakeWebServer server;
};

// One state of the table before GetSerieIdent and what has to follow. Result 0 means that no ident
// was found, and Searches counts the requests to the service.
struct TIdentCase {
    const char* Name;
    const char* Folder;
    const char* StoredIdent;  // nullptr: no row
    int Result;
    int Searches;
    const char* IdentAfter;  // nullptr: still no row
};

TEST_P(SerieIdentTest, TheStatesOfTheStoredIdent) {
    // A stored "0" counts as unknown, so it is searched like a missing row, but a failed search
    // leaves the row as it was. A real ident is returned without a request, even where the service
    // would answer otherwise: 1234 stays although "Lost" would give 4607.
    const std::vector<TIdentCase> cases{
        {"NoRowFound", "Lost", nullptr, 4607, 1, "4607"},
        {"NoRowNotFound", "Unknown Show", nullptr, 0, 1, nullptr},
        {"ZeroFound", "Lost", "0", 4607, 1, "4607"},
        {"ZeroNotFound", "Unknown Show", "0", 0, 1, "0"},
        {"Known", "Lost", "1234", 1234, 0, "1234"},
        {"KnownInOtherCase", "the office", "2316", 2316, 0, "2316"},
    };
    for (const TIdentCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one database, so the rows of the previous case have to go first. The
        // load after the insert then brings the cache in line with the table, and clearing the
        // requests starts the count at zero.
        db->Run({"DELETE FROM series"});
        if (c.StoredIdent) {
            // Stores the usual spelling when the folder is in lower case, to prove that the folder
            // is matched without case.
            db->Run({SerieRow(8, c.Folder == QString("the office") ? "The Office" : c.Folder, c.StoredIdent)});
        }
        LoadSerieDtos();
        server.ClearRequests();
        TSerie serie;
        serie.Folder = c.Folder;
        EXPECT_EQ(GetSerieIdent(serie), c.Result);
        EXPECT_EQ(server.RequestCount("/3/search/tv"), c.Searches);
        const TRows rows = db->Rows("SELECT Id, Ident FROM series");
        // A failed search for a series without a row must not create one, and the caller's DbId
        // stays 0.
        if (!c.IdentAfter) {
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_EQ(serie.DbId, 0);
            continue;
        }
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0][1].toString(), c.IdentAfter);
        // The call also tells the caller the row id: 8 for a row that was there, or the new id
        // after an insert.
        EXPECT_EQ(serie.DbId, rows[0][0].toInt());
        EXPECT_EQ(FindSerieDtoByName(c.Folder)->Ident, c.IdentAfter);
    }
}

TEST_P(SerieIdentTest, AFolderTmdbDoesNotKnowIsSearchedAgainNextTime) {
    LoadSerieDtos();
    TSerie serie;
    serie.Folder = "Unknown Show";
    // A miss is not remembered, neither in the table nor in memory, so two calls make two
    // requests. A series that the service learns of later can thus still be found.
    EXPECT_EQ(GetSerieIdent(serie), 0);
    EXPECT_EQ(GetSerieIdent(serie), 0);
    EXPECT_EQ(server.RequestCount("/3/search/tv"), 2);
    EXPECT_EQ(server.Requests().back().Params.value("query"), "Unknown Show");
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM series"), (TRows{{0LL}}));
}

TEST_P(SerieIdentTest, AKnownDbIdIsKept) {
    db->Run({SerieRow(8, "Lost", "4607")});
    LoadSerieDtos();
    TSerie serie;
    serie.Folder = "Lost";
    // Deliberately not the id of the row, which is 8. The ident is still found by name, but a DbId
    // that is already set must not be replaced.
    serie.DbId = 3;
    EXPECT_EQ(GetSerieIdent(serie), 4607);
    EXPECT_EQ(serie.DbId, 3);
}

TEST_P(SeriesRowsTest, WithoutTheTmdbClientNothingIsFound) {
    // This fixture writes no service settings. The call has to end with 0, and no row may be
    // stored for the unanswered series.
    LoadSerieDtos();
    TSerie serie;
    serie.Folder = "Lost";
    EXPECT_EQ(GetSerieIdent(serie), 0);
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM series"), (TRows{{0LL}}));
}

TEST_P(SeriesRowsTest, GetOrAddSeasonMakesOneRowAndOneRecord) {
    db->Run({SerieRow(1, "Lost", "1"), SeasonRow(10, 1, "Season 1", "/s1.jpg")});
    LoadSerieDtos();
    LoadSeasonDtos();
    // The season is known, so its id and banner come from the existing record.
    const TSeasonPtr first = GetOrAddSeason("Season 1", 1);
    EXPECT_EQ(first->Name, "Season 1");
    EXPECT_EQ(first->SeasonId, 10);
    EXPECT_EQ(first->BannerName, "/s1.jpg");
    ASSERT_TRUE(first->Update);

    // An unknown name gets a row and a cache record at once. The repeated call below must return
    // the same id and leave the list at two, which fails if the record isn't added to the cache.
    const TSeasonPtr added = GetOrAddSeason("Season 2", 1);
    EXPECT_GT(added->SeasonId, 10);
    EXPECT_TRUE(added->BannerName.isEmpty());
    const TSeason_DtoListPtr seasons = GetSeasonDtos(1);
    ASSERT_EQ(seasons->size(), 2u);
    EXPECT_EQ(seasons->at(1)->Id, added->SeasonId);
    EXPECT_EQ(seasons->at(1)->SerieID, 1);
    EXPECT_EQ(GetOrAddSeason("Season 2", 1)->SeasonId, added->SeasonId);
    EXPECT_EQ(GetSeasonDtos(1)->size(), 2u);

    // A series' first season makes its list.
    const TSeasonPtr other = GetOrAddSeason("Season 1", 2);
    EXPECT_EQ(GetSeasonDtos(2)->size(), 1u);
    // Without a series row: nothing is stored.
    const TSeasonPtr loose = GetOrAddSeason("Specials", 0);
    EXPECT_EQ(loose->SeasonId, 0);
    EXPECT_FALSE(SeasonDtos.contains(0));
    // Seasons added this way store an empty text as banner, not NULL. "Specials" is absent because
    // series id 0 means that there is no series to attach it to.
    EXPECT_EQ(db->Rows("SELECT Series, Name, Banner FROM seasons ORDER BY Id"),
              (TRows{{1LL, "Season 1", "/s1.jpg"}, {1LL, "Season 2", ""}, {2LL, "Season 1", ""}}));
    // Adding a record the list holds already leaves one.
    AddSeasonDto(1, seasons->at(0));
    EXPECT_EQ(GetSeasonDtos(1)->size(), 2u);
    // The load must rebuild the lists; adding to the existing ones would give four seasons here.
    LoadSeasonDtos();
    EXPECT_EQ(GetSeasonDtos(1)->size(), 2u);
}

TEST_P(SeriesRowsTest, DeleteEpisodesOfASeasonOrOfASeries) {
    db->Run({EpisodeRow(1, 10, "01. A"), EpisodeRow(2, 11, "01. B"), SerieEpisodeRow(3, 7, "1", "01. C"),
             SerieEpisodeRow(4, 8, "1", "01. D")});
    LoadEpisodeDtos();
    // The arguments are season id and series id, with 0 for "not given". With neither, nothing may
    // be deleted; a delete without a condition would empty the table.
    DeleteEpisodes(0, 0);
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM episodes"), (TRows{{4LL}}));
    DeleteEpisodes(0, 7);
    EXPECT_EQ(db->Rows("SELECT Id FROM episodes ORDER BY Id"), (TRows{{1LL}, {2LL}, {4LL}}));
    // The deleted list must leave the cache together with its rows, while the list of the other
    // series stays.
    EXPECT_FALSE(SerieEpisodeDtos.contains(7));
    EXPECT_TRUE(SerieEpisodeDtos.contains(8));
    // When both are given the season wins: episode 1 goes, and episode 4 of series 8 stays in the
    // table and in the cache.
    DeleteEpisodes(10, 8);
    EXPECT_EQ(db->Rows("SELECT Id FROM episodes ORDER BY Id"), (TRows{{2LL}, {4LL}}));
    EXPECT_FALSE(SeasonEpisodeDtos.contains(10));
    EXPECT_TRUE(SerieEpisodeDtos.contains(8));
    EXPECT_EQ(SeasonEpisodeDtos.keys(), (QList<int>{11}));
}

// ----------------------------------------------------------------- home rows

struct THomeRow {
    int Serie;
    QDate AddDate;
    int Episodes;
    // Needed to compare whole vectors of rows, which checks order, dates and counts in one go.
    bool operator==(const THomeRow& o) const {
        return Serie == o.Serie && AddDate == o.AddDate && Episodes == o.Episodes;
    }
};
// googletest finds this by the type's namespace and uses it to print rows when a comparison fails,
// instead of raw bytes.
void PrintTo(const THomeRow& row, std::ostream* os) {
    *os << "{" << row.Serie << ", " << row.AddDate.toString(Qt::ISODate).toStdString() << ", " << row.Episodes << "}";
}

// Reads columns by name, so their order in the query doesn't matter. AddDate may arrive as text or
// as a date depending on the driver; text is parsed and other types are converted, so both
// back-ends give the same QDate.
std::vector<THomeRow> HomeRows(QSqlQuery query) {
    std::vector<THomeRow> rows;
    while (query.next()) {
        const QVariant addDate = query.value("AddDate");
        rows.push_back({query.value("serieid").toInt(),
                        addDate.metaType().id() == QMetaType::QString ? ParseTmdbDate(addDate.toString())
                                                                      : addDate.toDate(),
                        query.value("Episodes").toInt()});
    }
    return rows;
}

TEST_P(SeriesRowsTest, LatestAddedCountsTheLastSixtyDaysPerSeriesAndDay) {
    const QDate today = Today();
    // Day 60 is still counted and day 61 is not, so series 1 has one episode on its older day. Its
    // two from five days ago lie in different seasons and one is watched, yet they form one row of
    // 2. Newer days come first, and on the same day the higher series id does.
    db->Run({SerieRow(1, "Seasons", "1"), SerieRow(2, "Flat", "1"), SerieRow(3, "Old", "1"),
             SeasonRow(10, 1, "Season 1"), SeasonRow(11, 1, "Season 2"), SeasonRow(30, 3, "Season 1"),
             // Series 1: two seasons, episodes on two days.
             EpisodeRow(1, 10, "01. A", "1", DaysAgo(5)), EpisodeRow(2, 11, "01. B", {}, DaysAgo(5)),
             EpisodeRow(3, 11, "02. C", {}, DaysAgo(60)), EpisodeRow(4, 11, "03. D", {}, DaysAgo(61)),
             // Series 2: no seasons.
             SerieEpisodeRow(5, 2, "1", "01. E", {}, DaysAgo(0)), SerieEpisodeRow(6, 2, "1", "02. F", {}, DaysAgo(0)),
             SerieEpisodeRow(7, 2, "1", "03. G", {}, DaysAgo(5)),
             // Series 3: too old, and one without add date.
             EpisodeRow(8, 30, "01. H", {}, DaysAgo(90)), EpisodeRow(9, 30, "02. I", {}, QString())});
    EXPECT_EQ(HomeRows(OpenLatestAddedSeriesQuery()),
              (std::vector<THomeRow>{{2, today, 2},
                                     {2, today.addDays(-5), 1},
                                     {1, today.addDays(-5), 2},
                                     {1, today.addDays(-60), 1}}));
}

TEST_P(SeriesRowsTest, LatestAddedGivesTenRowsAtMost) {
    QStringList rows;
    // Series n was added n days ago, so all twelve lie within the sixty days and the limit alone
    // drops 11 and 12, the oldest.
    for (int serie = 1; serie <= 12; ++serie) {
        rows << SerieRow(serie, QString("S%1").arg(serie), "1")
             << SerieEpisodeRow(serie, serie, "1", "01. A", {}, DaysAgo(serie));
    }
    db->Run(rows);
    const std::vector<THomeRow> home = HomeRows(OpenLatestAddedSeriesQuery());
    ASSERT_EQ(home.size(), 10u);
    EXPECT_EQ(home.front().Serie, 1);
    EXPECT_EQ(home.back().Serie, 10);
}

TEST_P(SeriesRowsTest, UnwatchedCountsEveryUnwatchedEpisodeOfASeriesOnce) {
    // There is no limit of days here: series 1 counts its episode from 400 days ago and reaches 3.
    // Its watched episode from yesterday neither counts nor moves the date, which stays at three
    // days ago. Series 3 has nothing unwatched, and series 4 has no add date, so both are absent.
    db->Run({SerieRow(1, "Seasons", "1"), SerieRow(2, "Flat", "1"), SerieRow(3, "Watched", "1"),
             SerieRow(4, "Undated", "1"), SeasonRow(10, 1, "Season 1"), SeasonRow(11, 1, "Season 2"),
             SeasonRow(30, 3, "Season 1"), SeasonRow(40, 4, "Season 1"),
             EpisodeRow(1, 10, "01. A", {}, DaysAgo(400)), EpisodeRow(2, 11, "01. B", {}, DaysAgo(3)),
             EpisodeRow(3, 11, "02. C", {}, DaysAgo(3)), EpisodeRow(4, 11, "03. D", "1", DaysAgo(1)),
             SerieEpisodeRow(5, 2, "1", "01. E", {}, DaysAgo(3)), SerieEpisodeRow(6, 2, "1", "02. F", {}, DaysAgo(9)),
             EpisodeRow(7, 30, "01. G", "02-02-2031", DaysAgo(2)), EpisodeRow(8, 40, "01. H", {}, QString())});
    // Same latest day: the higher series id first.
    EXPECT_EQ(HomeRows(OpenUnwatchedSeriesQuery()),
              (std::vector<THomeRow>{{2, Today().addDays(-3), 2}, {1, Today().addDays(-3), 3}}));
}

// The row holds a text, so the unwatched row counts the episode watched; in
// memory it counts alike.
TEST_P(SeriesRowsTest, AnUnreadableLastPlayedIsWatchedInMemoryAsInTheUnwatchedQuery) {
    db->Run({SerieRow(1, "Odd", "1"), SeasonRow(10, 1, "Season 1"), EpisodeRow(1, 10, "01. A", "03-03-2024", DaysAgo(3)),
             EpisodeRow(2, 10, "02. B", "yes", DaysAgo(3))});
    LoadAll();
    EXPECT_FALSE(SerieHasUnwatched(1));
    EXPECT_TRUE(HomeRows(OpenUnwatchedSeriesQuery()).empty());
}

// An empty text holds no mark: the episode is unwatched in memory and in the
// unwatched row alike.
TEST_P(SeriesRowsTest, AnEmptyLastPlayedIsUnwatchedInMemoryAsInTheUnwatchedQuery) {
    // The row builder turns a null text into NULL, so the empty text is set by an update. It has
    // to stand after the insert, as the statements depend on their order.
    db->Run({SerieRow(1, "Odd", "1"), SeasonRow(10, 1, "Season 1"), EpisodeRow(1, 10, "01. A", "03-03-2024", DaysAgo(3)),
             EpisodeRow(2, 10, "02. B", {}, DaysAgo(3)), "UPDATE episodes SET LastPlayed = '' WHERE Id = 2"});
    LoadAll();
    EXPECT_TRUE(SerieHasUnwatched(1));
    EXPECT_EQ(HomeRows(OpenUnwatchedSeriesQuery()), (std::vector<THomeRow>{{1, Today().addDays(-3), 1}}));
}

TEST_P(SeriesRowsTest, HomeQueriesOfAnEmptyLibraryHaveNoRows) {
    EXPECT_TRUE(HomeRows(OpenLatestAddedSeriesQuery()).empty());
    EXPECT_TRUE(HomeRows(OpenUnwatchedSeriesQuery()).empty());
}

// Parameterized tests run through an instantiation, and a derived fixture is a suite of its own,
// so both need one. The tests of the base fixture are not repeated for the derived one.
INSTANTIATE_DATABASE_TEST(SeriesRowsTest);
INSTANTIATE_DATABASE_TEST(SerieIdentTest);
}  // namespace
