#pragma once
// Movie collections: named groups of library movies (the parts of a film
// series), always in release order. They are loaded once at start-up, kept in
// memory for the run and written to the tables collections and
// collection_movie at every change. The collections editor shows and edits
// them; the movie page and the home rows read them.
#include "library/MovieClass.h"
#include "shell/Controls.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

// The editor row that shows a collection: its panel and the three cells.
// Made by the editor; empty until then.
struct TCollectionComponents {
    QPointer<QFrame> Panel;
    QPointer<TJvLabel> Name;
    QPointer<TJvLabel> Edit;
    QPointer<TJvLabel> Delete;
};

// One collection.
class TCollectionItem {
public:
    int Id = 0;          // row id in table collections; 0 until it is saved
    QString Name;        // the collection's name, as the editor's Name cell shows it
    QList<int> Movies;   // ids of table movies, by ascending release date
    TCollectionComponents Components;
};
using TCollectionItemPtr = std::shared_ptr<TCollectionItem>;
using TCollectionList = std::vector<TCollectionItemPtr>;

// Every collection in the order of the loading query, new ones appended.
extern TCollectionList CollectionList;

// Loads every collection and its movies (start-up step "Loading Collections";
// the splash shows each collection's name while it is visible). A failing
// read is logged and leaves the collections read so far.
void LoadCollections();
// The movie ids of a collection in ascending release date.
QList<int> LoadCollectionMovies(int CollectionId);

const TCollectionList& GetCollections();
// The first collection with that id; null when none.
TCollectionItemPtr FindCollection(int CollectionId);

// The next / previous movie of a collection. MovieIndex is a position in the
// collection's Movies; it moves on by one unless it is already at the last
// position (at 0 for the previous one), and the answer is the library movie
// at the new position. Null (and MovieIndex unchanged) for an unknown
// collection, an empty one, a position outside the list or a movie that is no
// longer in the library.
TMoviePtr GetCollectionNextMovie(int CollectionId, int& MovieIndex);
TMoviePtr GetCollectionPreviousMovie(int CollectionId, int& MovieIndex);
// The database id of the collection's last movie (the latest release); -1
// for an unknown or empty collection or a last movie not in the library.
int GetCollectionLastMovieId(int CollectionId);
// Whether any collection holds the movie.
bool IsMoviePartOfCollection(int movieId);

// The library movie of a database id (the movie list's look-up); null when
// the library has none.
TMoviePtr GetCollectionMovie(int movieId);

// Writes. Each changes the table and the collections in memory alike; a
// failing statement is logged.

// Appends a collection that is still being named (Id 0, no movies).
TCollectionItemPtr AddCollectionItem();
// Saves a collection appended by AddCollectionItem under `name`: its row is
// inserted and it takes the new row's id. An empty name, or an insert that
// fails, drops the item from CollectionList and gives false, so that no
// collection is left in memory without its own row.
bool SaveNewCollection(const TCollectionItemPtr& item, const QString& name);
// AddCollectionItem and SaveNewCollection in one; null when it was not saved.
TCollectionItemPtr CreateCollection(const QString& name);
// Renames a saved collection; an empty name changes nothing (false).
bool RenameCollection(const TCollectionItemPtr& item, const QString& name);
// Deletes a collection with its movie rows, in one transaction, and drops it
// from CollectionList.
void RemoveCollection(const TCollectionItemPtr& item);
// Adds a movie to a collection (the list is read again in release order) or
// takes it out.
void IncludeCollectionMovie(const TCollectionItemPtr& item, int movieId);
void ExcludeCollectionMovie(const TCollectionItemPtr& item, int movieId);
