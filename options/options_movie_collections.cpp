/*
 * Keeps a list of shared collection items in step with two database tables. LoadCollections
 * creates the items first and fills in their movie ids afterwards; look-ups scan the list and
 * resolve ids through the movie handler, so an id can yield null. A write queues its statement
 * with AddSql, binds values with AddQueryParam and runs it with ExecutePending, in that order. A
 * new item goes from AddCollectionItem to SaveNewCollection, which gives it an id or takes it off
 * the list again. The write functions log a failed statement, while LoadCollectionMovies lets the
 * exception through to its caller.
 */
#include "options/options_movie_collections.h"

#include "library/Database.h"
#include "screens/MovieHandler.h"
#include "shell/Main.h"
#include "shell/Errors.h"
#include "shell/Logging.h"
#include "shell/Messages.h"
#include "shell/SplashScreen.h"

#include <QSqlError>

#include <algorithm>

TCollectionList CollectionList;

namespace {

void SplashText(const QString& text) {
    if (!frm_splash || !frm_splash->isVisible()) return;
    frm_splash->SetText(text);
    // Lets the new text be painted during the load. Other handlers can run here too, so callers
    // must not rely on the list staying unchanged across this call.
    LetMessagesRun();
}

// Runs the statements of `work` as one transaction on the program's
// connection: all of them or none.
template <typename Fn>
void InTransaction(Fn&& work) {
    QSqlDatabase db = myCon().Handle();
    // Thrown before the work starts, so its statements never run outside a transaction.
    if (!db.transaction()) throw EDatabaseError("Could not start a transaction: " + db.lastError().text());
    try {
        work();
    } catch (...) {
        // The rollback ends the transaction before the exception goes on, so the shared connection
        // is not left inside it.
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The text is read before the rollback, which can replace the connection's last error.
        const QString error = db.lastError().text();
        db.rollback();
        throw EDatabaseError("Could not commit: " + error);
    }
}

void DropFromList(const TCollectionItemPtr& item) {
    // Compares pointers, not ids, so an unsaved item with Id 0 is dropped without touching another
    // one. Holders of the shared pointer keep the item alive.
    CollectionList.erase(std::remove(CollectionList.begin(), CollectionList.end(), item), CollectionList.end());
}

// The movie at a position of a collection; null when the position is outside
// the list or the library no longer has the movie.
TMoviePtr MovieAt(const TCollectionItem& collection, int index) {
    if (index < 0 || index >= collection.Movies.size()) return nullptr;
    return GetCollectionMovie(collection.Movies.at(index));
}

// Moves a copy of the position and stops at the ends. With three movies, position 1 and step 1
// give 2; from 2 the same step stays at 2 and returns the last movie again. Position 5 is not
// moved by step 1 and gives null.
TMoviePtr StepCollection(int CollectionId, int& MovieIndex, int step) {
    const TCollectionItemPtr collection = FindCollection(CollectionId);
    if (!collection || collection->Movies.isEmpty()) return nullptr;
    int index = MovieIndex;
    const int last = static_cast<int>(collection->Movies.size()) - 1;
    if (step > 0 && index < last) ++index;
    if (step < 0 && index > 0) --index;
    TMoviePtr movie = MovieAt(*collection, index);
    // The caller's position changes only when a movie was found there, so a failed step leaves it
    // as it was.
    if (movie) MovieIndex = index;
    return movie;
}

}  // namespace

void LoadCollections() {
    CollectionList.clear();
    try {
        QSqlQuery query = OpenQuery("SELECT Id, Name FROM collections");
        while (query.next()) {
            const QString name = query.value("Name").toString();
            SplashText("Creating " + name);
            auto item = std::make_shared<TCollectionItem>();
            CollectionList.push_back(item);
            SplashText("Created " + name);
            item->Id = query.value("Id").toInt();
            item->Name = name;
        }
    } catch (const std::exception& e) {
        logging("Error loading collections: " + ExceptionMessage(e));
        // The collections read before the failure stay listed, but with no movies, as the second
        // pass is skipped.
        return;
    }
    // A copy: messages run in between, and nothing may hold the list's iterators then.
    const TCollectionList collections = CollectionList;
    for (const TCollectionItemPtr& item : collections) {
        SplashText("Loading " + item->Name);
        try {
            // Each collection has its own try block, so one that fails stays without movies and
            // the others still load.
            item->Movies = LoadCollectionMovies(item->Id);
        } catch (const std::exception& e) {
            logging("Error loading collections: " + ExceptionMessage(e));
        }
        LetMessagesRun();
    }
}

QList<int> LoadCollectionMovies(int CollectionId) {
    QList<int> movies;
    // The left join is there for the release date. It also keeps ids that have no row in movies,
    // so users of the list must allow for a null movie.
    QSqlQuery query = OpenQuery(
        "SELECT cm.MOVIE FROM collection_movie cm LEFT JOIN movies m ON cm.Movie = m.Id "
        "WHERE cm.collection = :collection ORDER BY m.ReleaseDate",
        {{"collection", CollectionId}});
    while (query.next()) movies.append(query.value(0).toInt());
    return movies;
}

const TCollectionList& GetCollections() { return CollectionList; }

TCollectionItemPtr FindCollection(int CollectionId) {
    for (const TCollectionItemPtr& item : CollectionList) {
        // Unsaved items have Id 0, so asking for 0 returns the first of them, if there is one.
        if (item->Id == CollectionId) return item;
    }
    return nullptr;
}

TMoviePtr GetCollectionNextMovie(int CollectionId, int& MovieIndex) { return StepCollection(CollectionId, MovieIndex, 1); }

TMoviePtr GetCollectionPreviousMovie(int CollectionId, int& MovieIndex) {
    return StepCollection(CollectionId, MovieIndex, -1);
}

int GetCollectionLastMovieId(int CollectionId) {
    const TCollectionItemPtr collection = FindCollection(CollectionId);
    if (!collection || collection->Movies.isEmpty()) return -1;
    // The ids are sorted by release date, so the last position holds the latest release.
    const TMoviePtr movie = MovieAt(*collection, static_cast<int>(collection->Movies.size()) - 1);
    return movie ? movie->DBId : -1;
}

bool IsMoviePartOfCollection(int movieId) {
    return std::any_of(CollectionList.begin(), CollectionList.end(),
                       [movieId](const TCollectionItemPtr& item) { return item->Movies.contains(movieId); });
}

TCollectionItemPtr AddCollectionItem() {
    auto item = std::make_shared<TCollectionItem>();
    // Appending can move the vector's storage, so iterators into CollectionList do not survive
    // this call.
    CollectionList.push_back(item);
    return item;
}

bool SaveNewCollection(const TCollectionItemPtr& item, const QString& name) {
    if (!item) return false;
    if (name.isEmpty()) {
        // The item was appended before it had a name, so giving up on the name has to take it off
        // the list.
        DropFromList(item);
        return false;
    }
    try {
        int newId = 0;
        InTransaction([&] {
            AddSql("INSERT INTO collections (Name) VALUES (:name)");
            AddQueryParam(TQueryParam("name", name));
            ExecutePending();
            newId = LastInsertId("collections");
            // Throwing inside the transaction also undoes the insert.
            if (newId <= 0) throw EDatabaseError("The new collection got no id");
            // Movie rows that a collection of this id left behind (a database
            // that did not cascade its deletes) must not pass to the new one.
            AddSql("DELETE FROM collection_movie WHERE Collection = :collection");
            AddQueryParam(TQueryParam("collection", newId));
            ExecutePending();
        });
        // The item is changed only after the commit; a failure before that leaves it with Id 0 and
        // off the list.
        item->Id = newId;
        item->Name = name;
        item->Movies.clear();
        return true;
    } catch (const std::exception& e) {
        logging("Error saving collection " + name + ": " + ExceptionMessage(e));
        DropFromList(item);
        return false;
    }
}

TCollectionItemPtr CreateCollection(const QString& name) {
    TCollectionItemPtr item = AddCollectionItem();
    return SaveNewCollection(item, name) ? item : nullptr;
}

bool RenameCollection(const TCollectionItemPtr& item, const QString& name) {
    if (!item || name.isEmpty()) return false;
    item->Name = name;
    try {
        AddSql("UPDATE collections SET Name = :name WHERE Id = :id");
        AddQueryParam(TQueryParam("name", name));
        AddQueryParam(TQueryParam("id", item->Id));
        ExecutePending();
        return true;
    } catch (const std::exception& e) {
        logging("Error renaming collection " + name + ": " + ExceptionMessage(e));
        return false;
    }
}

void RemoveCollection(const TCollectionItemPtr& item) {
    if (!item) return;
    try {
        InTransaction([&] {
            // The movie rows go first, so none refers to a collection row that is already deleted.
            AddSql("DELETE FROM collection_movie WHERE Collection = :collection");
            AddQueryParam(TQueryParam("collection", item->Id));
            ExecutePending();
            AddSql("DELETE FROM collections WHERE Id = :id");
            AddQueryParam(TQueryParam("id", item->Id));
            ExecutePending();
        });
    } catch (const std::exception& e) {
        logging("Error deleting collection " + item->Name + ": " + ExceptionMessage(e));
    }
    // Others may still hold this item; they then see a collection without movies.
    item->Movies.clear();
    DropFromList(item);
}

void IncludeCollectionMovie(const TCollectionItemPtr& item, int movieId) {
    if (!item) return;
    // The id is put at the end for now: adding 7 to 4, 9 gives 4, 9, 7 until the reload below
    // sorts it by release date. If the insert failed, a successful reload drops the id again, as
    // the table does not have it. If the reload fails, the provisional order stays.
    item->Movies.append(movieId);
    try {
        AddSql("INSERT INTO collection_movie (Collection, Movie) VALUES (:collection, :movie)");
        AddQueryParam(TQueryParam("collection", item->Id));
        AddQueryParam(TQueryParam("movie", movieId));
        ExecutePending();
    } catch (const std::exception& e) {
        logging("Error adding movie to collection " + item->Name + ": " + ExceptionMessage(e));
    }
    try {
        item->Movies = LoadCollectionMovies(item->Id);
    } catch (const std::exception& e) {
        logging("Error loading collections: " + ExceptionMessage(e));
    }
}

void ExcludeCollectionMovie(const TCollectionItemPtr& item, int movieId) {
    if (!item) return;
    // Takes out every occurrence of the id. The others keep their order, so no reload is needed
    // here.
    item->Movies.removeAll(movieId);
    try {
        AddSql("DELETE FROM collection_movie WHERE Collection = :collection AND Movie = :movie");
        AddQueryParam(TQueryParam("collection", item->Id));
        AddQueryParam(TQueryParam("movie", movieId));
        ExecutePending();
    } catch (const std::exception& e) {
        logging("Error removing movie from collection " + item->Name + ": " + ExceptionMessage(e));
    }
}

TMoviePtr GetCollectionMovie(int movieId) {
    // Gives null as well while there is no movie handler.
    return MovieHandlerInst ? MovieHandlerInst->GetMovieById(movieId) : nullptr;
}
