#pragma once
// The movie library as the screens see it: one movie per movie name found in
// the movie folders, with a file per resolution, filled from the movie rows.
// Answers the banner grid in its Movies mode, takes the movie keys while the
// movie screen owns the keyboard, marks movies watched and switches the
// movie search mode. One instance lives for the run (MovieHandlerInst).
#include "screens/NavigationHandler.h"
#include "core/Keys.h"
#include "library/AppTypes.h"
#include "library/LibraryLinks.h"
#include "library/MovieClass.h"
#include "library/MoviesDatabase.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The screens that show one movie, and the Modern pages, as the movie handler
// uses them. Each unit fills its part once it exists; an empty part does
// nothing.
// A tile of the movie grid: the movie it shows (none on an empty tile) and
// that movie's position in the list shown.
class TVisMovie : public TNavigationItem {
public:
    TMoviePtr Movie;
    int Index = 0;
    bool Selected = false;
};
using TVisMoviePtr = std::shared_ptr<TVisMovie>;

struct TMovieScreenLinks {
    // The full-screen movie page for a grid tile (Tfr_movieLayout.Show with SourceHandler).
    std::function<void(const TVisMoviePtr& tile)> ShowMoviePage;
    // Fills and shows the movie pop-up Tfrm_movieInfo beside a grid tile.
    std::function<void(const TVisMoviePtr& tile)> ShowMoviePopup;
    // The Modern side of SelectMovieModern: hides the movies and home pages
    // and the menu, and takes the menu down.
    std::function<void()> HideModernLayout;
    // The movie page for a tile of a Modern row (Tfr_movieLayout.Show).
    std::function<void(const TNewMoviePtr& movie, TMovieSourceOpen source)> ShowMoviePageModern;
    // The caption of the pop-up's format label ("1080p"); empty while there is none.
    std::function<QString()> PopupFormat;
    std::function<void(const QString& date)> ShowPopupPlayed;     // the pop-up's lbl_played
    std::function<bool()> MoviePageVisible;                       // fr_movieLayout shows
    std::function<void(const QString& text)> ShowPageLastPlayed;  // the page's lbl_lastplayed
    std::function<void()> ReloadModernMovieLists;                 // Tfr_moviesModern.ReloadMovieLists
};

class TMovieHandler : public TMovieLists {
public:
    TMovieHandler();
    ~TMovieHandler();
    TMovieHandler(const TMovieHandler&) = delete;
    TMovieHandler& operator=(const TMovieHandler&) = delete;

    static constexpr int TileCount = 18;

    TMovieSearchMode SearchMode = TMovieSearchMode::All;
    bool visible = false;                       // the movie screen owns the keys
    TMoviePtr movieSelected;                    // the movie of the highlighted grid tile
    TMovieList movieNewestList;                 // Classic newest-movie tiles
    TNavigationItemListPtr VisMovies;           // the 18 grid tiles (TVisMovie)
    QString SearchQuery;
    TMovieList LastAddedMovies;
    TMovieList Suggestions;
    TMovieList RecentlyWatched;
    std::vector<TMovieCollectionPtr> MovieCollections;
    TMovieScreenLinks Screens;

    // Makes the 18 tiles with their name labels and puts the handler in its
    // places: the grid's Movies mode, the key dispatcher's movie screen and
    // the main window's Enter.
    void Init();

    // List building.
    void BuildMovieList();
    void AddMovie(const TMoviePtr& movie, const QString& filename);
    TMoviePtr LoadMovieInfo(const TMoviePtr& movie);
    void ClearMovieList();
    void CheckMovieImages();
    // The home rows of the movie list, built after every rebuild of the list:
    // the latest additions, the recently watched movies, the suggestions and
    // the collections with the next movie to watch of each.
    void BuildHomeLists();
    void CreateLastAddedMovies();
    void CreateRecentlyWatched();
    void CreateSuggestions();
    void CreateMovieCollections();
    // The DBId of the next movie to watch of a collection (the last entry of
    // MovieCollections with that id); -1 when there is none.
    int GetCollectionLatestMovieId(int CollectionId) const;
    // The Classic newest-movie tiles, one per row in the order given, on
    // NewestParent (the Classic home frame; the main window while there is none).
    void AddMovieNewest(const TMovie_DtoList& movies);
    QPointer<QWidget> NewestParent;
    // The suggestions' order is drawn anew at each build from this seed, or
    // from the clock when it is not set.
    std::optional<quint32> SuggestionSeed;

    // Look-ups; null when nothing matches.
    TMoviePtr GetMovieByStr(const QString& name) const;
    TMoviePtr GetMovieById(int Id) const;
    TMoviePtr GetMovieByFileName(const QString& filename) const override;

    // The grid callbacks of mode Movies.
    void SelectMovieItem(const TNavigationItemPtr& navItem);
    void LoadMovieImages(int index);
    int GetVisMovieIndex(const TNavigationItemPtr& visItem) const;
    int GetSelectedMovieVisIndex() const;
    int GetMovieCount() const;
    bool IsMovieEqual(const TNavigationItemPtr& navitem, TItemPosition pos, int Index) const;
    TNavigationClient NavigationClient();

    // Puts the movie at `MovieIndex` of movieList on one tile.
    void LoadTheMovieImage(const TNavigationItemPtr& navItem, int MovieIndex);
    // The first of the 18 tiles whose frame shows; -1 when none.
    int GetSelectedVisMovie() const;
    // A tile of a movie without poster: the placeholder and the movie's name.
    void ShowPlaceholder(TVisMovie& tile);

    // Keys, marks and search.
    void MovieKeyDown(TKey key, TShiftState shift);
    void SelectMovie();
    void SelectMovieModern(const TNewMoviePtr& selMovie, TMovieSourceOpen Source);
    void SetMovieWatched(const TMoviePtr& movie);
    void SetMovieAsPlayed();
    void SwitchSearchMode();
    static QString GetSearchModeName(TMovieSearchMode mode);
    // Ctrl+U: the highlighted tile's movie fetched anew from TMDB.
    void RefreshSelectedMovie();
    // The TMDB part of Ctrl+U, with the values the movie had before: its row
    // (a failure is logged), the poster check and the poster scaling of the
    // movie refresh; a movie without row before gets its poster by the id of
    // the row the refresh made.
    void RefreshMovieFromTmdb(const QString& fileName, const QString& imdbId, int dbId, const QString& imdbName);

    // The search is active while there is a search text or a mode other than
    // All; the list in use is then MovieSearchResults.
    bool SearchActive() const;
    // The movie at a position of the list in use; null outside it.
    TMoviePtr MovieAt(int position) const;
    // The file a watched mark of a movie without row goes to: the format the
    // pop-up shows, else the best format.
    QString PopupFormatFile(const TMovie& movie) const;

    // The file name as the movie list knows it: a leading "the." in any case
    // written "The.". The movie's key and its row's name come from this form;
    // the formats keep the name as it is on disk.
    static QString ListFileName(const QString& fileName);

private:
    struct TPosterJob;
    void PlaceMovie(TVisMovie& tile, const TMoviePtr& movie, int shownIndex, std::vector<TPosterJob>* jobs);
    void ClearTile(TVisMovie& tile);
    void ShowPosters(std::vector<TPosterJob>& jobs);
    bool LoadPoster(TMovie& movie);
    QPixmap Placeholder(const QSize& size);
    TVisMoviePtr HighlightedTile() const;
    int PositionOf(const QString& moviestr) const;
    void RebuildPositions() const;

    TMovie_DtoPtr FindRowByName(const QString& name);

    mutable QHash<QString, int> positions_;  // moviestr -> first position in movieList
    mutable size_t positionsCount_ = 0;      // the list's size when positions_ was right
    // The movie rows by name, as FindMovieDtoByName finds them, for the
    // cache generation it was made from.
    QHash<QString, TMovie_DtoPtr> rowsByName_;
    quint64 rowsGeneration_ = 0;
    std::deque<std::weak_ptr<TPicture>> heldPosters_;
    QPixmap placeholder_;
    bool selecting_ = false;
    bool switchingMode_ = false;
};

// The folder that holds one of a movie's files. A movie keeps the folder of
// the file it was first found by; a file of another resolution may lie in
// another movie folder, the last one (in list order) that holds it.
QString MovieFileFolder(const TMovie& movie, const QString& fileName);

// Ctrl+D in the movie grid: deletes the row of the movie on the highlighted
// tile and its poster; the movie stays in the list (its files stay) and its
// tile shows the placeholder.
void DeleteMovie();
