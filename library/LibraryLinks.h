#pragma once
// How the library reaches the program above it. The library loads and
// refreshes; the program owns the lists it shows, the "Updating!" box and the
// splash. The main window connects the links at start-up; a link left empty
// does nothing.
#include "library/MovieClass.h"
#include "library/SerieClass.h"

#include <QString>
#include <functional>
#include <vector>

// The owner of the movie list (the movie handler), as the refresh sees it.
class TMovieLists {
public:
    TMovieLists() = default;
    virtual ~TMovieLists() = default;
    TMovieLists(const TMovieLists&) = delete;
    TMovieLists& operator=(const TMovieLists&) = delete;

    TMovieList movieList;                       // the library, in sorted folder order
    std::vector<TMovieUpPtr> moviesUpdateList;  // kept for the library refresh
    virtual TMoviePtr GetMovieByFileName(const QString& filename) const = 0;
};
TMovieLists* MovieListsInst();  // null while no movie handler exists

// The owner of the series list (the series handler), as the refresh sees it.
class TSerieLists {
public:
    TSerieLists() = default;
    virtual ~TSerieLists() = default;
    TSerieLists(const TSerieLists&) = delete;
    TSerieLists& operator=(const TSerieLists&) = delete;

    TSerieList seriesList;
    // The seasons of the series from the row caches and its folder.
    virtual void LoadSeasons(const TSeriePtr& serie) = 0;
    // The episodes of a season (null: of a series without seasons).
    virtual void LoadEpisodesFromDB(const TSeasonPtr& Season, const TSeriePtr& Serie) = 0;
    // A still grabbed from the episode file at path into saveloc.
    virtual void GetCustomEpisodeImage(const QString& path, const QString& saveloc) = 0;
};
TSerieLists* SerieListsInst();  // null while no series handler exists

struct TLibraryLinks {
    // The owners of the lists; null while there is none.
    std::function<TMovieLists*()> MovieLists;
    std::function<TSerieLists*()> SerieLists;
    // The "Updating!" box: shown for a whole refresh (withoutActivating keeps
    // the focus where it is), then hidden and reset however the refresh ends.
    std::function<void(bool withoutActivating)> ShowProgress;
    std::function<void()> HideProgress;
    std::function<void(const QString& caption, int maxPos)> SetupProgress;
    std::function<void()> StepProgress;
    std::function<void(const QString& name)> ShowProgressItem;  // the item being refreshed
    std::function<void(const QString& text)> ShowProgressText;  // a line of its own ("Nothing to do...")
    // One step of loading the database at start-up, with its text (the splash).
    std::function<void(const QString& text)> ShowLoadingStep;
    // The files on disk may have changed: the program builds its movie list
    // (or its series list) again, with the screens that show it.
    std::function<void()> MoviesChanged;
    std::function<void()> SeriesChanged;
};
extern TLibraryLinks LibraryLinks;

// Shows the "Updating!" box for a scope.
class TProgressShown {
public:
    explicit TProgressShown(bool withoutActivating = false);
    ~TProgressShown();
    TProgressShown(const TProgressShown&) = delete;
    TProgressShown& operator=(const TProgressShown&) = delete;
};

// The links called only when connected.
void SetupRefreshProgress(const QString& caption, int maxPos);
void StepRefreshProgress();
void ShowRefreshItem(const QString& name);
void ShowRefreshText(const QString& text);
