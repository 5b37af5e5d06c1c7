// Movie collections: loading, the writes of the editor and the look-ups of the
// movie page, on SQLite and MariaDB.
#include "core/Logging.h"
#include "options/OptionsMovieCollections.h"
#include "tests/DatabaseFixture.h"
#include "tests/MovieFixtures.h"

#include <gtest/gtest.h>

namespace {

// Drives the collection functions and compares what each write leaves in two places: the items
// behind GetCollections and the rows of the tables collections and collection_movie. The first
// tests insert bare movie rows after Connect and need no files. CollectionLookups goes further and
// starts a movie folder whose files match the rows, because the next, previous and last look-ups
// answer with movies of the library. CollectionList outlives a test, so both fixtures clear it in
// TearDown before the base class does its own part. Reloading with LoadCollections at the end of a
// test shows whether the tables tell the same story as memory.
class MovieCollections : public DatabaseTest {
protected:
    void TearDown() override {
        CollectionList.clear();
        DatabaseTest::TearDown();
    }

    // A movie row with a release date ("" for none).
    void AddMovieRow(int id, const QString& title, const QString& releaseDate) {
        // The quotes are added here and not in the statement, because NULL has to stand there
        // without them: "1992-05-22" becomes '1992-05-22', while "" becomes NULL.
        const QString date = releaseDate.isEmpty() ? "NULL" : "'" + releaseDate + "'";
        // The first arg fills both %1, so id 1 also gives the IMDb id tt1. Title and date then go
        // in together, which keeps a percent sign in the title from being taken for a placeholder.
        db->Run({QString("INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre,"
                         " Runtime, Picture, Bluray, ReleaseDate) VALUES (%1, '%2', 'tt%1', '%2', '', '', '', '', '',"
                         " '', '', 0, %3)")
                     .arg(id)
                     .arg(title, date)});
    }
    // Reads the table and not the list, ordered by movie id. The result therefore differs from the
    // release order of Movies: a list of 2, 1 is {1}, {2} here.
    TRows MovieRowsOf(int collectionId) const {
        return db->Rows("SELECT Movie FROM collection_movie WHERE Collection = :c ORDER BY Movie",
                        {{"c", collectionId}});
    }
};

// The ids follow neither the dates nor the titles, so only sorting by release date gives 2, 3, 1
// (1979, 1986, 1992).
TEST_P(MovieCollections, LoadsEveryCollectionWithItsMoviesInReleaseOrder) {
    Connect();
    AddMovieRow(1, "Alien 3 (1992)", "1992-05-22");
    AddMovieRow(2, "Alien (1979)", "1979-05-25");
    AddMovieRow(3, "Aliens (1986)", "1986-07-18");
    AddMovieRow(4, "Heat (1995)", "1995-12-15");
    db->Run({"INSERT INTO collections (Id, Name) VALUES (5, 'Alien')",
             "INSERT INTO collections (Id, Name) VALUES (7, 'Crime')",
             "INSERT INTO collections (Id, Name) VALUES (9, 'Empty')",
             "INSERT INTO collection_movie (Collection, Movie) VALUES (5, 1)",
             "INSERT INTO collection_movie (Collection, Movie) VALUES (5, 2)",
             "INSERT INTO collection_movie (Collection, Movie) VALUES (5, 3)",
             "INSERT INTO collection_movie (Collection, Movie) VALUES (7, 4)"});

    LoadCollections();

    // An assertion, because the lines below index the list and would read past its end if a
    // collection were missing.
    ASSERT_EQ(GetCollections().size(), 3u);
    EXPECT_EQ(GetCollections()[0]->Id, 5);
    EXPECT_EQ(GetCollections()[0]->Name, "Alien");
    EXPECT_EQ(GetCollections()[0]->Movies, (QList<int>{2, 3, 1}));
    EXPECT_EQ(GetCollections()[1]->Movies, (QList<int>{4}));
    // Collection 9 has no row in collection_movie and must still be loaded; a query that starts
    // from the movie rows would lose it.
    EXPECT_TRUE(GetCollections()[2]->Movies.isEmpty());
    EXPECT_TRUE(IsMoviePartOfCollection(3));
    EXPECT_FALSE(IsMoviePartOfCollection(99));
}

// Follows one item through its whole life. The pointer from CreateCollection stays in use, so each
// write has to update that same item as well as the tables.
TEST_P(MovieCollections, CreatingRenamingAndIncludingWriteTheTablesAndTheList) {
    Connect();
    AddMovieRow(1, "Alien 3 (1992)", "1992-05-22");
    AddMovieRow(2, "Alien (1979)", "1979-05-25");

    const TCollectionItemPtr alien = CreateCollection("Alien");
    ASSERT_TRUE(alien);
    EXPECT_GT(alien->Id, 0);
    EXPECT_EQ(db->Rows("SELECT Id, Name FROM collections"), (TRows{{alien->Id, "Alien"}}));

    // Movie 1 of 1992 goes in first and movie 2 of 1979 second. Appending alone would leave 1, 2;
    // the expected 2, 1 needs the order by date.
    IncludeCollectionMovie(alien, 1);
    IncludeCollectionMovie(alien, 2);
    EXPECT_EQ(alien->Movies, (QList<int>{2, 1})) << "read again in release order";
    EXPECT_EQ(MovieRowsOf(alien->Id), (TRows{{1}, {2}}));

    EXPECT_TRUE(RenameCollection(alien, "Xenomorph"));
    // An empty name is refused after a good one was stored, so the two checks below also prove
    // that the refusal touched neither the item nor its row.
    EXPECT_FALSE(RenameCollection(alien, ""));
    EXPECT_EQ(alien->Name, "Xenomorph");
    EXPECT_EQ(db->Rows("SELECT Name FROM collections"), (TRows{{"Xenomorph"}}));

    ExcludeCollectionMovie(alien, 1);
    EXPECT_EQ(alien->Movies, (QList<int>{2}));
    EXPECT_EQ(MovieRowsOf(alien->Id), (TRows{{2}}));

    // Loading replaces the list: with one collection already in memory, the size must stay 1 and
    // not become 2.
    LoadCollections();
    ASSERT_EQ(GetCollections().size(), 1u);
    EXPECT_EQ(GetCollections()[0]->Name, "Xenomorph");
    EXPECT_EQ(GetCollections()[0]->Movies, (QList<int>{2}));
}

TEST_P(MovieCollections, AnEmptyNameLeavesNoCollection) {
    Connect();
    // The item enters the list before it has a name or a row. SaveNewCollection must therefore
    // take it out again when it refuses the name, or the list would keep an entry that the table
    // does not know.
    const TCollectionItemPtr item = AddCollectionItem();
    EXPECT_EQ(GetCollections().size(), 1u);
    EXPECT_FALSE(SaveNewCollection(item, ""));
    EXPECT_TRUE(GetCollections().empty());
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM collections"), (TRows{{0}}));
}

TEST_P(MovieCollections, DeletingRemovesTheMovieRowsSoANewCollectionStartsEmpty) {
    Connect();
    AddMovieRow(1, "Alien (1979)", "1979-05-25");
    AddMovieRow(2, "Aliens (1986)", "1986-07-18");
    // Movie 1 is put into both collections, so that a delete by movie instead of by collection
    // would show up as a missing row of the kept one.
    const TCollectionItemPtr keep = CreateCollection("Keep");
    IncludeCollectionMovie(keep, 1);
    const TCollectionItemPtr gone = CreateCollection("Gone");
    IncludeCollectionMovie(gone, 1);
    IncludeCollectionMovie(gone, 2);
    // Kept aside because the checks after the removal look for rows under this id and compare it
    // with the id of the next collection.
    const int goneId = gone->Id;

    RemoveCollection(gone);
    EXPECT_EQ(GetCollections().size(), 1u);
    EXPECT_TRUE(MovieRowsOf(goneId).isEmpty());
    EXPECT_EQ(MovieRowsOf(keep->Id), (TRows{{1}}));

    const TCollectionItemPtr fresh = CreateCollection("Fresh");
    ASSERT_TRUE(fresh);
    // SQLite hands out the deleted row's id again.
    if (!IsMySql()) EXPECT_EQ(fresh->Id, goneId);
    EXPECT_TRUE(fresh->Movies.isEmpty());
    // The list in memory starts empty in any case; only a fresh load shows whether movies 1 and 2
    // were left in the table under a reused id.
    LoadCollections();
    ASSERT_EQ(GetCollections().size(), 2u);
    EXPECT_EQ(GetCollections()[1]->Id, fresh->Id);
    EXPECT_TRUE(GetCollections()[1]->Movies.isEmpty());
}

// MariaDB enforces the foreign key: no such rows can exist there.
class MovieCollectionsOnSqlite : public MovieCollections {};

TEST_P(MovieCollectionsOnSqlite, ANewCollectionDoesNotTakeOverMovieRowsLeftBehind) {
    Connect();
    AddMovieRow(1, "Alien (1979)", "1979-05-25");
    // What a database that never cascaded its deletes holds: movie rows of a
    // collection id that is no longer there, the id the next insert gives.
    const int nextId = 1;
    // Written before any collection exists, so the row refers to nothing yet and would join the
    // first collection created.
    db->Run({QString("INSERT INTO collection_movie (Collection, Movie) VALUES (%1, 1)").arg(nextId)});

    const TCollectionItemPtr fresh = CreateCollection("Fresh");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->Id, nextId);
    // Creating the collection has to clear the rows under its new id. Otherwise this would return
    // movie 1, and the load below would put it into a collection that the user just made.
    EXPECT_TRUE(MovieRowsOf(nextId).isEmpty());
    LoadCollections();
    EXPECT_TRUE(GetCollections()[0]->Movies.isEmpty());
}

TEST_P(MovieCollections, AFailedInsertLeavesNoCollectionWithAnotherCollectionsId) {
    Connect();
    const TCollectionItemPtr first = CreateCollection("First");
    ASSERT_TRUE(first);
    // The table with the foreign key goes first, since MariaDB refuses to drop a table that
    // another one still refers to. With both gone, the next insert must fail.
    db->Run({"DROP TABLE collection_movie", "DROP TABLE collections"});

    const TCollectionItemPtr item = AddCollectionItem();
    // After a failed insert there is no new id to give. The item must leave the list and not stay
    // there under the id of First, where look-ups by id would find two collections.
    EXPECT_FALSE(SaveNewCollection(item, "Second"));
    ASSERT_EQ(GetCollections().size(), 1u);
    EXPECT_EQ(GetCollections()[0], first);
    EXPECT_TRUE(LogLines().filter("Error saving collection Second").size() == 1) << LogLines().join('\n').toStdString();
}

INSTANTIATE_DATABASE_TEST(MovieCollections);
INSTANTIATE_SQLITE_TEST(MovieCollectionsOnSqlite);

}  // namespace

// ------------------------------------------------------------------ look-ups

// The look-ups over the real movie list: movies found in a movie folder with
// their rows, collections loaded from the database.
class CollectionLookups : public MovieDatabaseTest {
protected:
    void TearDown() override {
        CollectionList.clear();
        MovieDatabaseTest::TearDown();
    }
    // Movies 1 to 4 in the library (released in that order), movie 5 with a
    // row but no file; collections 10 (1, 2, 3), 11 (empty), 12 (2, 5), 13 (5).
    void StartLibrary() {
        // The position gives both id and year: index 0 is movie 1, "Alien (1979)", and index 4 is
        // movie 5, "Covenant (1983)".
        const char* const titles[] = {"Alien", "Aliens", "Alien 3", "Resurrection", "Covenant"};
        for (int i = 0; i < 5; ++i) {
            const QString title = titles[i];
            const QString name = QString("%1 (%2)").arg(title).arg(1979 + i);
            db->Run({MovieRowSql(i + 1, name, name),
                     QString("UPDATE movies SET ReleaseDate = '%1-05-25' WHERE Id = %2").arg(1979 + i).arg(i + 1)});
            // The blanks become dots, so "Alien 3" gives Alien.3.1981.1080p.mkv, which the library
            // reads as "Alien 3 (1981)", the name of row 3.
            if (i < 4) tree->File("a", QString(title).replace(' ', '.') + QString(".%1.1080p.mkv").arg(1979 + i));
        }
        db->Run({"INSERT INTO collections (Id, Name) VALUES (10, 'Alien')",
                 "INSERT INTO collections (Id, Name) VALUES (11, 'Empty')",
                 "INSERT INTO collections (Id, Name) VALUES (12, 'Gap')",
                 "INSERT INTO collections (Id, Name) VALUES (13, 'Gone')",
                 // Inserted out of release order: the loading query orders them.
                 "INSERT INTO collection_movie (Collection, Movie) VALUES (10, 3)",
                 "INSERT INTO collection_movie (Collection, Movie) VALUES (10, 1)",
                 "INSERT INTO collection_movie (Collection, Movie) VALUES (10, 2)",
                 "INSERT INTO collection_movie (Collection, Movie) VALUES (12, 2)",
                 "INSERT INTO collection_movie (Collection, Movie) VALUES (12, 5)",
                 "INSERT INTO collection_movie (Collection, Movie) VALUES (13, 5)"});
        // Rows and files have to be in place before the start, which pairs them. The count of 4
        // confirms that movie 5 did not get into the library.
        Start({"a"});
        ASSERT_EQ(handler->movieList.size(), 4u);
        LoadCollections();
        ASSERT_EQ(GetCollections().size(), 4u);
    }
};

struct StepCase {
    const char* Name;
    bool Next;
    int Collection;
    // A position in the collection's Movies counted from zero, not a movie id.
    int Index;
    int Movie;     // DBId of the answer; 0: none
    // The functions take the index by reference and move it only when they answer with another
    // movie; without an answer it keeps its value.
    int IndexAfter;
};

TEST_P(CollectionLookups, NextPreviousLastAndMembership) {
    StartLibrary();
    EXPECT_EQ(FindCollection(10)->Movies, (QList<int>{1, 2, 3}));
    // Collection 10 holds 1, 2, 3: Next from index 0 gives movie 2 and index 1, and Next from 2
    // gives movie 3 again. Collection 12 holds 2, 5: Next from 0 meets movie 5, which the library
    // lacks, so the answer is null and the index stays 0. An index of 7 is not pulled back into
    // range.
    const StepCase cases[] = {
        {"NextInTheMiddle", true, 10, 0, 2, 1},
        {"NextAtTheLastGivesTheLastAgain", true, 10, 2, 3, 2},
        {"PreviousInTheMiddle", false, 10, 2, 2, 1},
        {"PreviousAtZeroGivesTheFirstAgain", false, 10, 0, 1, 0},
        {"UnknownCollection", true, 99, 0, 0, 0},
        {"EmptyCollection", true, 11, 0, 0, 0},
        {"EmptyCollectionPrevious", false, 11, 0, 0, 0},
        {"NextMovieNoLongerInTheLibrary", true, 12, 0, 0, 0},
        {"PreviousBackIntoTheLibrary", false, 12, 1, 2, 0},
        {"IndexBeyondTheList", true, 10, 7, 0, 7},
        {"IndexBeyondTheListPrevious", false, 10, 7, 0, 7},
        {"OnlyMovieGone", false, 13, 0, 0, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A copy, because the call writes to it and the case is constant.
        int index = c.Index;
        const TMoviePtr movie =
            c.Next ? GetCollectionNextMovie(c.Collection, index) : GetCollectionPreviousMovie(c.Collection, index);
        EXPECT_EQ(movie ? movie->DBId : 0, c.Movie);
        EXPECT_EQ(index, c.IndexAfter);
    }
    EXPECT_EQ(GetCollectionLastMovieId(10), 3);
    EXPECT_EQ(GetCollectionLastMovieId(11), -1) << "empty";
    // The list ends with movie 5. The look-up does not fall back to movie 2 before it.
    EXPECT_EQ(GetCollectionLastMovieId(12), -1) << "last movie not in the library";
    EXPECT_EQ(GetCollectionLastMovieId(99), -1) << "unknown";
    EXPECT_TRUE(IsMoviePartOfCollection(2));
    // Membership goes by the collections alone, so a movie without a file still counts.
    EXPECT_TRUE(IsMoviePartOfCollection(5));
    EXPECT_FALSE(IsMoviePartOfCollection(4));
}

TEST_P(CollectionLookups, ACollectionMadeAfterADeleteAnswersForItselfOnly) {
    StartLibrary();
    // With 13 and 12 gone the highest id is 11, so on SQLite the new collection gets 12 again, the
    // id that used to hold movies 2 and 5.
    RemoveCollection(FindCollection(13));
    RemoveCollection(FindCollection(12));
    const TCollectionItemPtr fresh = CreateCollection("Fresh");
    ASSERT_TRUE(fresh);
    int index = 0;
    EXPECT_FALSE(GetCollectionNextMovie(fresh->Id, index));
    EXPECT_EQ(GetCollectionLastMovieId(fresh->Id), -1);
    // Movie 5 belonged to the two removed collections only, so nothing may claim it now.
    EXPECT_FALSE(IsMoviePartOfCollection(5));
    IncludeCollectionMovie(fresh, 4);
    IncludeCollectionMovie(fresh, 2);
    EXPECT_EQ(fresh->Movies, (QList<int>{2, 4}));
    EXPECT_EQ(GetCollectionLastMovieId(fresh->Id), 4);
    // Set again because the earlier call had the variable by reference. From 0 the step leads to
    // position 1, which is movie 4, released in 1982.
    index = 0;
    EXPECT_EQ(GetCollectionNextMovie(fresh->Id, index), Movie("Resurrection (1982)"));
    LoadCollections();
    EXPECT_EQ(GetCollections().size(), 3u);
    EXPECT_EQ(FindCollection(fresh->Id)->Movies, (QList<int>{2, 4}));
}

INSTANTIATE_DATABASE_TEST(CollectionLookups);
