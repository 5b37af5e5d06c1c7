// The movie home rows of the movie handler: latest additions, recently
// watched movies, suggestions and the collections' next movies, over movie
// lists made in the test with a fixed clock.
#include "screens/SplashScreen.h"
#include "core/Dates.h"
#include "options/OptionsMovieCollections.h"
#include "screens/MovieHandler.h"
#include "tests/Fixtures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A Sunday afternoon in mid-year, so day counts back from it stay inside 2024 up to the 90-day
// limit: 89 days back is 2 April, 90 days back is 1 April.
const QDateTime FixedNow(QDate(2024, 6, 30), QTime(15, 30));
// Counts from the constant and not from the program's clock, because the case tables call it
// before any SetUp has fixed that clock.
QString DaysAgo(int days) { return FormatPlayDate(FixedNow.date().addDays(-days)); }

// GoogleTest makes a new fixture object for each test, so the handler and its rows start empty.
// The clock and CollectionList are global and need SetUp and TearDown to keep tests apart.
class MovieHomeRows : public ::testing::Test {
protected:
    void SetUp() override { SetFixedNow(FixedNow); }
    void TearDown() override {
        // Runs after a failed ASSERT too, so neither the fixed time nor a test's collections reach
        // the next test.
        SetFixedNow(QDateTime());
        CollectionList.clear();
    }
    // Puts the movie straight into the handler's list in call order, with no folder or database
    // involved. The defaults describe a movie that was never played; the returned pointer is the
    // same object the list holds.
    TMoviePtr Add(int id, const QString& lastplayed = "Never", QDate release = QDate(), qint64 position = 0,
                  qint64 length = 0) {
        auto movie = std::make_shared<TMovie>();
        movie->DBId = id;
        movie->moviestr = QString("Movie %1").arg(id);
        movie->lastplayed = lastplayed;
        movie->ReleaseDate = release;
        movie->PlayPosition = position;
        movie->PlayLength = length;
        handler.movieList.push_back(movie);
        return movie;
    }
    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // choice of movies.
    static QList<int> Ids(const TMovieList& list) {
        QList<int> ids;
        for (const TMoviePtr& movie : list) ids << movie->DBId;
        return ids;
    }

    TMovieHandler handler;
};

TEST_F(MovieHomeRows, LatestAdditionsAreTheFifteenHighestIds) {
    // The ids 1 to 20 come shuffled so that list order cannot pass for id order. Fifteen places go
    // to 20 down to 6, and 1 to 5 drop out.
    for (int id : {7, 20, 1, 13, 2, 19, 3, 18, 4, 17, 5, 16, 6, 15, 8, 14, 9, 12, 10, 11}) Add(id);
    Add(0);
    handler.BuildHomeLists();
    EXPECT_EQ(Ids(handler.LastAddedMovies), (QList<int>{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6}));
}

struct RecentCase {
    const char* Name;
    QString LastPlayed;
    // 0 stands for a movie without a database row, which stays out of the row however recent its
    // date is.
    int DBId;
    bool Recent;
};
// GoogleTest finds this overload by argument type and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const RecentCase& c, std::ostream* os) { *os << c.Name; }
class RecentlyWatched : public MovieHomeRows, public ::testing::WithParamInterface<RecentCase> {};

TEST_P(RecentlyWatched, NinetyDaysBackAtMost) {
    // A never played movie is present in each case, so a count of 1 has to come from the movie of
    // the case.
    Add(1, "Never");
    Add(GetParam().DBId, GetParam().LastPlayed);
    handler.BuildHomeLists();
    EXPECT_EQ(handler.RecentlyWatched.size(), GetParam().Recent ? 1u : 0u);
}

// The limit lies between 89 days (in) and 90 days (out). The last two cases differ in kind:
// "yesterday" has no date shape, while "31-02-2024" has the shape but names a day that does not
// exist.
INSTANTIATE_TEST_SUITE_P(Table, RecentlyWatched,
                         ::testing::Values(RecentCase{"Today", DaysAgo(0), 5, true},
                                           RecentCase{"EightyNineDaysAgo", DaysAgo(89), 5, true},
                                           RecentCase{"NinetyDaysAgo", DaysAgo(90), 5, false},
                                           RecentCase{"AYearAgo", DaysAgo(365), 5, false},
                                           RecentCase{"WatchedOnNoKnownDate", "Unknown", 5, false},
                                           RecentCase{"WithoutRow", DaysAgo(1), 0, false},
                                           RecentCase{"NotADate", "yesterday", 5, false},
                                           RecentCase{"NoSuchDay", "31-02-2024", 5, false}),
                         CaseName());

TEST_F(MovieHomeRows, RecentlyWatchedNewestFirstFifteenAtMost) {
    // 7 and 20 share no factor, so the twenty ids get each age from 0 to 19 days exactly once, out
    // of order: id 1 is 7 days old, id 2 is 14, id 3 is 1.
    for (int id = 1; id <= 20; ++id) Add(id, DaysAgo(id * 7 % 20));
    Add(21, "not a date");
    handler.BuildHomeLists();
    ASSERT_EQ(handler.RecentlyWatched.size(), 15u);
    for (size_t i = 1; i < handler.RecentlyWatched.size(); ++i) {
        // Compares parsed dates, since the text begins with the day and would not sort by time
        // across months.
        EXPECT_GE(ParsePlayDate(handler.RecentlyWatched[i - 1]->lastplayed),
                  ParsePlayDate(handler.RecentlyWatched[i]->lastplayed));
    }
    // Id 20 is the one played today: 20 * 7 % 20 is 0.
    EXPECT_EQ(handler.RecentlyWatched.front()->lastplayed, DaysAgo(0));
}

TEST_F(MovieHomeRows, SuggestionsAreUnplayedMoviesInADrawnOrder) {
    for (int id = 1; id <= 20; ++id) Add(id);
    // Played movies get ids above 20, so the range check below is enough to show that none of
    // them, nor id 0, was suggested.
    for (int id = 21; id <= 25; ++id) Add(id, DaysAgo(3));
    Add(0);
    handler.SuggestionSeed = 1;
    handler.BuildHomeLists();
    const QList<int> first = Ids(handler.Suggestions);
    ASSERT_EQ(first.size(), 15);
    for (int id : first) EXPECT_TRUE(id >= 1 && id <= 20) << id;
    // A set drops repeats, so a size of 15 means no movie was drawn twice.
    EXPECT_EQ(QSet<int>(first.begin(), first.end()).size(), 15);
    // The equal result also shows that a rebuild replaces the row; appending would give thirty
    // entries.
    handler.BuildHomeLists();
    EXPECT_EQ(Ids(handler.Suggestions), first) << "the same seed draws the same order";
    handler.SuggestionSeed = 2;
    handler.BuildHomeLists();
    EXPECT_NE(Ids(handler.Suggestions), first);
    // Without a seed the clock seeds it: a fixed clock draws one order.
    handler.SuggestionSeed.reset();
    handler.BuildHomeLists();
    const QList<int> byClock = Ids(handler.Suggestions);
    handler.BuildHomeLists();
    EXPECT_EQ(Ids(handler.Suggestions), byClock);
}

TEST_F(MovieHomeRows, EmptyListGivesEmptyRows) {
    handler.BuildHomeLists();
    EXPECT_TRUE(handler.LastAddedMovies.empty());
    EXPECT_TRUE(handler.RecentlyWatched.empty());
    EXPECT_TRUE(handler.Suggestions.empty());
    EXPECT_TRUE(handler.MovieCollections.empty());
}

TEST_F(MovieHomeRows, TheSplashSaysWhatIsBuilt) {
    Tfrm_splash splash;
    QSignalSpy shown(&splash, &Tfrm_splash::StepShown);
    frm_splash = &splash;
    splash.show();
    handler.BuildHomeLists();
    // Reset before the ASSERT, which returns from the test on failure and would leave the global
    // pointing at a destroyed local.
    frm_splash = nullptr;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].toString(), "Creating Movie Lists");
}

// --- Collections ----------------------------------------------------------------------------

struct TCaseMovie {
    int Id;
    QString LastPlayed;
    // Milliseconds: 600000 is ten minutes in. The cases use -1 for a movie played to its end.
    qint64 Position;
    qint64 Length;
};
struct CollectionCase {
    const char* Name;
    QList<int> Ids;             // the collection's ids in release order
    std::vector<TCaseMovie> Movies;  // the library's movies, released in the order of Ids
    int Next;                   // 0: none
    // Zero-based place in Ids, counting movies the library lacks. It is 0 for no movie as well, so
    // only Next tells that from the first one.
    int Index;
};
void PrintTo(const CollectionCase& c, std::ostream* os) { *os << c.Name; }
class CollectionNext : public MovieHomeRows, public ::testing::WithParamInterface<CollectionCase> {};

TEST_P(CollectionNext, TheWalkFindsTheMovieToWatchNext) {
    const CollectionCase& c = GetParam();
    // Added in reverse: the walk goes by release date, not by list order.
    for (auto it = c.Movies.rbegin(); it != c.Movies.rend(); ++it) {
        // The place sets the release year: for ids 5, 3, 9 the movies come out in 1979, 1980 and
        // 1981. An absent movie leaves its year unused.
        const int place = int(c.Ids.indexOf(it->Id));
        Add(it->Id, it->LastPlayed, QDate(1979 + place, 5, 25), it->Position, it->Length);
    }
    auto item = std::make_shared<TCollectionItem>();
    item->Id = 7;
    item->Name = "Alien";
    item->Movies = c.Ids;
    CollectionList.push_back(item);
    handler.BuildHomeLists();
    ASSERT_EQ(handler.MovieCollections.size(), 1u);
    const TMovieCollectionPtr entry = handler.MovieCollections.front();
    EXPECT_EQ(entry->Id, 7);
    EXPECT_EQ(entry->Name, "Alien");
    EXPECT_EQ(entry->NextMovie ? entry->NextMovie->DBId : 0, c.Next);
    EXPECT_EQ(entry->NextMovieIndex, c.Index);
    // The look-up reports a missing next movie as -1, where the case table writes 0.
    EXPECT_EQ(handler.GetCollectionLatestMovieId(7), c.Next ? c.Next : -1);
}

// Ascending days in February, written day first like the stored dates.
const QString D1 = "01-02-2024", D2 = "03-02-2024", D3 = "05-02-2024";
constexpr qint64 Hours2 = 7200000;

// With nothing played the second movie is offered. A play date older than that of the movie before
// it counts as an earlier round: movie 1 on 5 February and movie 2 on 1 February make movie 2
// next. When the walk finds nothing, the first id is the fallback, so {9, 1, 2} with 9 absent and
// the others watched gives none.
INSTANTIATE_TEST_SUITE_P(
    Table, CollectionNext,
    ::testing::Values(
        CollectionCase{"NonePlayedOffersTheSecond", {1, 2, 3}, {{1, "Never", 0, 0}, {2, "Never", 0, 0}, {3, "Never", 0, 0}}, 2, 1},
        CollectionCase{"FirstWatchedSecondStarted",
                       {1, 2, 3},
                       {{1, D1, -1, Hours2}, {2, D2, 600000, Hours2}, {3, "Never", 0, 0}},
                       2, 1},
        CollectionCase{"AllWatchedToTheEndGoesBackToTheFirst",
                       {1, 2, 3},
                       {{1, D1, -1, Hours2}, {2, D2, -1, Hours2}, {3, D3, -1, Hours2}},
                       1, 0},
        CollectionCase{"MarkedByHandArePassed",
                       {1, 2, 3},
                       {{1, "Unknown", 0, 0}, {2, "Unknown", 0, 0}, {3, "Never", 0, 0}},
                       3, 2},
        CollectionCase{"PlayedInOrderWithoutPositions",
                       {1, 2, 3},
                       {{1, D1, 0, 0}, {2, D2, 0, 0}, {3, "Never", 0, 0}},
                       3, 2},
        CollectionCase{"PlayedBeforeThePreviousOneIsNext",
                       {1, 2, 3},
                       {{1, D3, 0, 0}, {2, D1, 0, 0}, {3, "Never", 0, 0}},
                       2, 1},
        CollectionCase{"ReleaseOrderNotIdOrder",
                       {5, 3, 9},
                       {{5, D1, -1, Hours2}, {3, "Never", 0, 0}, {9, "Never", 0, 0}},
                       3, 1},
        CollectionCase{"AMovieMissingFromTheLibraryKeepsItsPlace",
                       {1, 2, 3},
                       {{1, "Never", 0, 0}, {3, "Never", 0, 0}},
                       3, 2},
        CollectionCase{"NoMovieInTheLibrary", {7, 8}, {}, 0, 0},
        CollectionCase{"OneMovieInTheLibraryIsTheFallback", {1, 9}, {{1, D1, -1, Hours2}}, 1, 0},
        CollectionCase{"FirstIdMissingFallsBackToNone", {9, 1, 2}, {{1, D1, -1, Hours2}, {2, D2, -1, Hours2}}, 0, 0},
        CollectionCase{"AMalformedDateIsLeftOut",
                       {1, 2, 3},
                       {{1, D1, -1, Hours2}, {2, "last week", 0, 0}, {3, "Never", 0, 0}},
                       3, 2}),
    CaseName());

TEST_F(MovieHomeRows, CollectionsOfFewerThanTwoMoviesAreLeftOut) {
    Add(1);
    Add(2);
    for (const QList<int>& ids : {QList<int>{}, QList<int>{1}, QList<int>{1, 2}}) {
        auto item = std::make_shared<TCollectionItem>();
        // The id is the size plus one, so the collections get 1, 2 and 3, and only 3 holds two
        // movies.
        item->Id = int(ids.size()) + 1;
        item->Movies = ids;
        CollectionList.push_back(item);
    }
    handler.BuildHomeLists();
    ASSERT_EQ(handler.MovieCollections.size(), 1u);
    EXPECT_EQ(handler.MovieCollections.front()->Id, 3);
}

TEST_F(MovieHomeRows, LatestMovieIdIsTheLastEntryOfTheCollection) {
    const TMoviePtr a = Add(1), b = Add(2);
    auto entry = [](int id, const TMoviePtr& next) {
        auto collection = std::make_shared<TMovieCollection>();
        collection->Id = id;
        collection->NextMovie = next;
        return collection;
    };
    // Fills the row by hand, without BuildHomeLists, to get two entries with one id. For id 4 the
    // later entry wins, giving movie 2; an entry without a next movie and an unknown id both give
    // -1.
    handler.MovieCollections = {entry(4, a), entry(4, b), entry(5, nullptr)};
    EXPECT_EQ(handler.GetCollectionLatestMovieId(4), 2);
    EXPECT_EQ(handler.GetCollectionLatestMovieId(5), -1);
    EXPECT_EQ(handler.GetCollectionLatestMovieId(6), -1);
}

}  // namespace
