#pragma once
// The full-screen movie page of the Modern layout: poster, title, year,
// length, genres, plot, media details, backdrop and actor photos, and a row
// of buttons (Play Movie, Resume, Back, Update Info, Previous, Next). Opened
// from the movie grid and from the Modern home and movies rows; while it is
// visible the key dispatcher gives it the keys and the player poll updates
// its movie's position once a second.
#include "screens/Controls.h"
#include "core/Keys.h"
#include "library/AppTypes.h"
#include "library/MovieClass.h"
#include "library/MoviesUpdate.h"
#include "screens/MovieHandler.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <functional>

// A button of the page: a panel with a caption. Hint holds the button's word.
class TButtonPanel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QString Hint;
};

// State of the page for the whole run.
extern TMoviePtr PageMovie;          // the movie shown
extern int PageCollectionId;         // opened from the collections row: its id, else -1
extern int PageCollectionIndex;      // ... and the movie's position in it, else -1
extern TMovieSourceOpen PageSource;  // where the page was opened from
extern QList<QPointer<TButtonPanel>> PageButtons;  // in the order play, resume, back, update, previous, next
extern int PageButtonIndex;                       // the highlighted button
extern QList<QPointer<TJvImage>> CastImages;      // actor photos of the shown movie
extern QList<QPointer<QLabel>> CastLabels;        // their name and character labels

// What the page needs from screens and routines built in other units. Each
// unit fills its entries; an empty entry does nothing.
struct TMoviePageLinks {
    // "Update Info": the TMDB refresh of one movie (the library's routines).
    std::function<void(const QString& fileName, const QString& imdbId)> UpdateMovieFromTmdb = ::UpdateMovieFromTmdb;
    std::function<void(const QString& dbIdText, const QString& cleanedName)> VerifyMoviePoster = ::VerifyMoviePoster;
    // Back to the Modern layout.
    std::function<bool()> HomeHasFilledList;     // Tfr_homeModern.HasFilledList
    std::function<void()> HomeCreateHomeMedia;   // Tfr_homeModern.CreateHomeMedia
    std::function<void(int)> HomeSelectBanner;   // Tfr_homeModern.SelectBanner
    std::function<void()> LayoutModernInit;      // Tfr_layoutModern.Init
    // The home rows' collections made again (TMovieHandler.CreateMovieCollections).
    std::function<void()> CreateMovieCollections;
};
extern TMoviePageLinks MoviePageLinks;

// The texts of the page.
// "--" stays; "136 min" gives "2hr 16min"; any other text is shown as it is.
QString FormatRuntime(const QString& runtime);
// "Alien (1979)" gives the title "Alien" and the year "1979"; a name without
// "(" is all title.
QString MovieTitleOf(const QString& imdbName);
QString MovieYearOf(const QString& imdbName);
// "Action |  | Science Fiction" gives "Action, ScienceFiction".
QString FormatGenres(const QString& genres);
// "From: 01:02:03".
QString ResumeFromText(qint64 PlayPosition);
// The format the page plays: the first of "2160p", "1080p", "720p", "480p"
// the movie has, else its first format.
QString GetPageFormat(const TMovie& movie);

class Tfr_movieLayout : public QFrame {
    Q_OBJECT
public:
    explicit Tfr_movieLayout(QWidget* parent = nullptr);
    ~Tfr_movieLayout() override;

    // From a Modern home or movies row (SourceHome takes the tile's collection).
    void Show(const TNewMoviePtr& Movie, TMovieSourceOpen Source);
    // From the movie grid: the highlighted tile, or its movie.
    void Show(const TVisMoviePtr& Movie, TMovieSourceOpen Source);
    void Show(const TMoviePtr& Movie, TMovieSourceOpen Source);
    void ShowLayout(TMovieSourceOpen Source);

    // The page's keys (called by the key dispatcher while the page is visible).
    void DoKeyDown(TKey& Key, TShiftState Shift);

    // Called by the player poll.
    void SetLayoutButtons();
    void SelectPlayButton();
    // Stores the player's position and length and sets the buttons by them.
    void SetPlayTime(qint64 PlayPosition, qint64 PlayLength);
    void SetNextMovie();
    TMoviePtr GetMovie() const { return PageMovie; }

    void SetTheme();

    void FillMoviePage();
    void ClearMoviePage();
    void PlayPageMovie(bool alternate);

    // Designed controls.
    TJvImage* img_backdrop;
    TJvImage* img_background;
    TJvImage* img_movie;
    QLabel* lbl_moviename;
    QLabel* lbl_director;
    QLabel* lbl_year;
    QLabel* lbl_length;
    QLabel* lbl_genres;
    QLabel* lbl_plot;
    QLabel* lbl_videoformat_head;
    QLabel* lbl_videoformat;
    QLabel* lbl_soundformat_head;
    QLabel* lbl_soundformat;
    QLabel* lbl_subtitles_head;
    QLabel* lbl_subtitles;
    QLabel* lbl_outdated;
    QLabel* lbl_lastplayed;
    QLabel* lbl_resumefrom;
    TLoadingAnimation* updating;
    TLoadingAnimation* loading;
    TButtonPanel* pnl_playmovie;
    TButtonPanel* pnl_resume;
    TButtonPanel* pnl_back;
    TButtonPanel* pnl_updateinfo;
    TButtonPanel* pnl_previousmovie;
    TButtonPanel* pnl_nextmovie;

private:
    void ConnectScreens();
    QLabel* MakeLabel(const char* name, const QString& caption, const QRect& room);
    TButtonPanel* MakeButton(const char* name, const char* hint, const QString& caption, int left, int width);
    QList<TButtonPanel*> ButtonPanels() const;
    QString HighlightedHint() const;
    void DrawButton(int index, bool highlighted);
    void MoveHighlight(int step);
    void FillCast();
    void ShowPoster();
    void SetPlot(const QString& text);
    void UpdateMovieInfo();
    void UpdatePoster(const QString& id);
    void ShowCollectionMovie(bool next);
    void GoBack();

    bool busy_ = false;  // a refresh, collection step or Back is under way
};

extern Tfr_movieLayout* fr_movieLayout;
