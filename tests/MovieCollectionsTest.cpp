// Movie collections: loading, the writes of the editor and the look-ups of the
// movie page, on SQLite and MariaDB.
#include "options/options_movie_collections.h"
#include "shell/Logging.h"
#include "tests/DatabaseFixture.h"

#include <gtest/gtest.h>

namespace {

// Runs the collection functions against a real database and checks each change twice, in the
// in-memory list and in the tables collections and collection_movie. A test connects first, adds
// movie rows with plain SQL, then calls the functions under test. Several tests end with
// LoadCollections, which rebuilds the list from the tables and so shows what was really stored.
// The list outlives a single test, so TearDown empties it; the tests that count entries without
// loading first rely on that.
class MovieCollections : public DatabaseTest {
protected:
    void TearDown() override {
        CollectionList.clear();
        DatabaseTest::TearDown();
    }

    // A movie row with a release date ("" for none).
    void AddMovieRow(int id, const QString& title, const QString& releaseDate) {
        // The quotes belong to the value because NULL has to go into the statement bare; '' around
        // it would store text instead of no date.
        const QString date = releaseDate.isEmpty() ? "NULL" : "'" + releaseDate + "'";
        // The id also makes the Imdb value (1 gives 'tt1') and the title fills both Name and
        // Imdbname. The title is pasted in unescaped, so it must not contain an apostrophe.
        db->Run({QString("INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre,"
                         " Runtime, Picture, Bluray, ReleaseDate) VALUES (%1, '%2', 'tt%1', '%2', '', '', '', '', '',"
                         " '', '', 0, %3)")
                     .arg(id)
                     .arg(title, date)});
    }
    // Sorted by movie id, not by release: a collection whose list reads 2, 1 gives the rows 1, 2
    // here.
    TRows MovieRowsOf(int collectionId) const {
        return db->Rows("SELECT Movie FROM collection_movie WHERE Collection = :c ORDER BY Movie",
                        {{"c", collectionId}});
    }
};

TEST_P(MovieCollections, LoadsEveryCollectionWithItsMoviesInReleaseOrder) {
    Connect();
    AddMovieRow(1, "Alien 3 (1992)", "1992-05-22");
    AddMovieRow(2, "Alien (1979)", "1979-05-25");
    AddMovieRow(3, "Aliens (1986)", "1986-07-18");
    AddMovieRow(4, "Heat (1995)", "1995-12-15");
    // Movies go in as 1, 2, 3 while their release years are 1992, 1979 and 1986, so insertion
    // order and id order both differ from the expected 2, 3, 1.
    db->Run({"INSERT INTO collections (Id, Name) VALUES (5, 'Alien')",
             "INSERT INTO collections (Id, Name) VALUES (7, 'Crime')",
             "INSERT INTO collections (Id, Name) VALUES (9, 'Empty')",
             "INSERT INTO collection_movie (Collection, Movie) VALUES (5, 1)",
             "INSERT INTO collection_movie (Collection, Movie) VALUES (5, 2)",
             "INSERT INTO collection_movie (Collection, Movie) VALUES (5, 3)",
             "INSERT INTO collection_movie (Collection, Movie) VALUES (7, 4)"});

    LoadCollections();

    ASSERT_EQ(GetCollections().size(), 3u);
    EXPECT_EQ(GetCollections()[0]->Id, 5);
    EXPECT_EQ(GetCollections()[0]->Name, "Alien");
    EXPECT_EQ(GetCollections()[0]->Movies, (QList<int>{2, 3, 1}));
    EXPECT_EQ(GetCollections()[1]->Movies, (QList<int>{4}));
    // Collection 9 has no movie rows and must still be loaded.
    EXPECT_TRUE(GetCollections()[2]->Movies.isEmpty());
    EXPECT_TRUE(IsMoviePartOfCollection(3));
    EXPECT_FALSE(IsMoviePartOfCollection(99));
}

TEST_P(MovieCollections, CreatingRenamingAndIncludingWriteTheTablesAndTheList) {
    Connect();
    AddMovieRow(1, "Alien 3 (1992)", "1992-05-22");
    AddMovieRow(2, "Alien (1979)", "1979-05-25");

    const TCollectionItemPtr alien = CreateCollection("Alien");
    ASSERT_TRUE(alien);
    EXPECT_GT(alien->Id, 0);
    EXPECT_EQ(db->Rows("SELECT Id, Name FROM collections"), (TRows{{alien->Id, "Alien"}}));

    IncludeCollectionMovie(alien, 1);
    IncludeCollectionMovie(alien, 2);
    EXPECT_EQ(alien->Movies, (QList<int>{2, 1})) << "read again in release order";
    EXPECT_EQ(MovieRowsOf(alien->Id), (TRows{{1}, {2}}));

    EXPECT_TRUE(RenameCollection(alien, "Xenomorph"));
    // A refused rename must leave the earlier name in both the item and the table, which the next
    // two checks confirm.
    EXPECT_FALSE(RenameCollection(alien, ""));
    EXPECT_EQ(alien->Name, "Xenomorph");
    EXPECT_EQ(db->Rows("SELECT Name FROM collections"), (TRows{{"Xenomorph"}}));

    ExcludeCollectionMovie(alien, 1);
    EXPECT_EQ(alien->Movies, (QList<int>{2}));
    EXPECT_EQ(MovieRowsOf(alien->Id), (TRows{{2}}));

    LoadCollections();
    ASSERT_EQ(GetCollections().size(), 1u);
    EXPECT_EQ(GetCollections()[0]->Name, "Xenomorph");
    EXPECT_EQ(GetCollections()[0]->Movies, (QList<int>{2}));
}

TEST_P(MovieCollections, AnEmptyNameLeavesNoCollection) {
    Connect();
    const TCollectionItemPtr item = AddCollectionItem();
    EXPECT_EQ(GetCollections().size(), 1u);
    // The item is already in the list before it is saved, so the refused save has to take it out
    // again.
    EXPECT_FALSE(SaveNewCollection(item, ""));
    EXPECT_TRUE(GetCollections().empty());
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM collections"), (TRows{{0}}));
}

TEST_P(MovieCollections, DeletingRemovesTheMovieRowsSoANewCollectionStartsEmpty) {
    Connect();
    AddMovieRow(1, "Alien (1979)", "1979-05-25");
    AddMovieRow(2, "Aliens (1986)", "1986-07-18");
    const TCollectionItemPtr keep = CreateCollection("Keep");
    IncludeCollectionMovie(keep, 1);
    const TCollectionItemPtr gone = CreateCollection("Gone");
    // Movie 1 is in both collections, so a delete that went by movie instead of collection would
    // also empty Keep.
    IncludeCollectionMovie(gone, 1);
    IncludeCollectionMovie(gone, 2);
    const int goneId = gone->Id;

    RemoveCollection(gone);
    EXPECT_EQ(GetCollections().size(), 1u);
    EXPECT_TRUE(MovieRowsOf(goneId).isEmpty());
    EXPECT_EQ(MovieRowsOf(keep->Id), (TRows{{1}}));

    const TCollectionItemPtr fresh = CreateCollection("Fresh");
    // Where the id is reused, any movie row left from Gone would now show up as a movie of Fresh.
    ASSERT_TRUE(fresh);
    // SQLite hands out the deleted row's id again.
    if (!IsMySql()) EXPECT_EQ(fresh->Id, goneId);
    EXPECT_TRUE(fresh->Movies.isEmpty());
    LoadCollections();
    ASSERT_EQ(GetCollections().size(), 2u);
    EXPECT_EQ(GetCollections()[1]->Id, fresh->Id);
    EXPECT_TRUE(GetCollections()[1]->Movies.isEmpty());
}

TEST_P(MovieCollections, ANewCollectionDoesNotTakeOverMovieRowsLeftBehind) {
    if (IsMySql()) GTEST_SKIP() << "MariaDB enforces the foreign key; no such rows can exist there";
    Connect();
    AddMovieRow(1, "Alien (1979)", "1979-05-25");
    // What a database that never cascaded its deletes holds: movie rows of a
    // collection id that is no longer there, the id the next insert gives.
    const int nextId = 1;
    db->Run({QString("INSERT INTO collection_movie (Collection, Movie) VALUES (%1, 1)").arg(nextId)});

    const TCollectionItemPtr fresh = CreateCollection("Fresh");
    ASSERT_TRUE(fresh);
    // Without this match the leftover row would belong to another id, and the empty results below
    // would prove nothing.
    EXPECT_EQ(fresh->Id, nextId);
    EXPECT_TRUE(MovieRowsOf(nextId).isEmpty());
    LoadCollections();
    EXPECT_TRUE(GetCollections()[0]->Movies.isEmpty());
}

TEST_P(MovieCollections, AFailedInsertLeavesNoCollectionWithAnotherCollectionsId) {
    Connect();
    const TCollectionItemPtr first = CreateCollection("First");
    ASSERT_TRUE(first);
    // The table with the foreign key goes first, since MariaDB refuses to drop a table that
    // another one still references.
    db->Run({"DROP TABLE collection_movie", "DROP TABLE collections"});

    const TCollectionItemPtr item = AddCollectionItem();
    EXPECT_FALSE(SaveNewCollection(item, "Second"));
    ASSERT_EQ(GetCollections().size(), 1u);
    // Compares the pointers, so the surviving entry must be the very item created first, not one
    // with equal values.
    EXPECT_EQ(GetCollections()[0], first);
    EXPECT_TRUE(LogLines().filter("Error saving collection Second").size() == 1) << LogLines().join('\n').toStdString();
}

INSTANTIATE_DATABASE_TEST(MovieCollections);

}  // namespace
