#pragma once
// The search panel with its on-screen keyboard, the one text input of the
// program: a grid of 3 x 13 keys and a space bar under the text being typed.
// It edits the search text of the banner grid, a value of the general
// settings page, or a name or the search text of the collection editor. The
// unit also holds the search of the movie and series lists and the result
// lists that the grid and the handlers page through while a search is active.
#include "core/Keys.h"
#include "library/AppTypes.h"
#include "library/MovieClass.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <array>
#include <functional>

class QLabel;
class TJvImage;

// Positions in the movie handler's movieList of the movies that match the
// current search text and search mode, in list order.
extern QList<int> MovieSearchResults;
// The same for the series handler's seriesList.
extern QList<int> SerieSearchResults;
// Read by the YouTube screens; channels and videos cannot be searched, so
// these stay empty.
extern QList<int> ChannelSearchResults;
extern QList<int> VideoSearchResults;

// Whether a movie passes a search mode (the comparisons are case-sensitive).
bool MoviePassesSearchMode(const TMovie& movie, TMovieSearchMode mode);

// Runs a movie search and reloads the grid from the first result. "mc" (with
// a mode other than All) filters by the mode alone, loading missing movie
// details and rebuilding the grid; "#" finds names that begin with a digit;
// a text ending in "<" searches without its last two characters; "<" alone
// changes nothing. Other texts: names beginning with the text first, then
// (for two or more characters) names holding it; an empty text lists every
// movie of the mode.
void SearchMovie(const QString& query);
// The same over the series folders. The mode Unplayed keeps the series with
// unwatched episodes; the mode pass works their count out first.
void SearchSerie(const QString& query);
// The searches for a text typed on the keyboard: a typed "mc" is a text like
// any other, never the mode change.
void SearchMovieText(const QString& query);
void SearchSerieText(const QString& query);
// A search is running; it may let window messages run (the mode pass after
// every item).
bool SearchRunning();

// The caption of a setting's value label that holds no value.
extern const QString NotSetCaption;  // "<not set>"
// The value that a setting's value label stands for: empty for the
// placeholder "<not set>", the kept clear text for a password label (its
// name contains "pass"), else its caption. Whatever stores a value that the
// keyboard edited reads it through this.
QString SettingLabelValue(const QLabel* label);
// Shows a value on a setting's value label: a password label shows one "."
// per character and keeps the text itself apart from its caption.
void ShowSettingLabelValue(QLabel* label, const QString& text);

// The general settings page as the keyboard edits its values. Filled by that
// page; while empty, the page counts as hidden.
struct TKeyboardSettingsPage {
    std::function<bool()> Visible;
    // The value label of the focused stop (GetSettingLabel with "setting");
    // null when the stop has none.
    std::function<QLabel*()> GetSettingLabel;
    // The component name of the focused stop (CurrentStop).
    std::function<QString()> CurrentStopName;
    // Stores the database setting of the focused stop, reconnects and rebuilds.
    std::function<void()> SaveDatabaseSettings;
    bool IsVisible() const { return Visible && Visible(); }
};

// The collection editor as the keyboard edits its names and its search box.
// Filled by that page; while empty, the editor counts as hidden.
struct TKeyboardCollectionEditor {
    std::function<bool()> Visible;
    std::function<bool()> MovieListVisible;  // sb_optMovielist shows
    std::function<QString()> SearchText;     // the text of edit_search
    std::function<void(const QString&)> SetSearchText;
    std::function<void()> ShowMovies;
    std::function<QString()> GetCollectionName;
    std::function<void(const QString&)> SetCollectionName;
    // Ends the naming; run by Up on the first key row before the panel closes.
    std::function<void()> FinalizeCollectionName;
    bool IsVisible() const { return Visible && Visible(); }
};

class Tfr_filesort : public QFrame {
    Q_OBJECT
public:
    explicit Tfr_filesort(QWidget* parent = nullptr);

    static constexpr int Rows = 3;
    static constexpr int Columns = 13;
    static constexpr int KeyCount = Rows * Columns;
    static constexpr int BackKey = 12;
    static constexpr int CapsKey = 25;
    static constexpr int AltKey = 38;
    static constexpr int PanelHeight = 282;

    // Designed controls.
    QLabel* lbl_search;  // the text being typed (grid context)
    QLabel* Label1;      // "Search mode:"
    QLabel* lbl_mode;    // the name of the current search mode
    TJvImage* img_space;
    TJvImage* border_spacebar;
    TJvImage* icon_spacebar;
    // Key images, highlight frames and captions by row and column (from 0).
    TJvImage* KeyImage(int row, int column) const { return keyImages_[row][column]; }
    TJvImage* KeyBorder(int row, int column) const { return keyBorders_[row][column]; }
    QLabel* KeyLabel(int row, int column) const { return keyLabels_[row][column]; }

    // State.
    QList<TJvImage*> KeyBorders;  // the 39 frames in key order: 13 x row + column
    int SelectedKey = 0;          // the highlighted key
    bool AltLayer = false;        // the symbol layer shows
    bool CapsOn = true;           // letters are typed in capitals

    // Where the keyboard types besides the grid; filled by those pages.
    TKeyboardSettingsPage SettingsPage;
    TKeyboardCollectionEditor CollectionEditor;

    // Builds the keyboard and takes its place beside the grid and the series
    // list; once, at start-up.
    void Init();
    // Gives the keys their background and the frames their picture; a
    // missing (null) picture leaves them without one.
    void AssignKeyPictures(const QImage& background, const QImage& frame);
    // Shows the panel at the top of the screen or docked at its bottom.
    void ShowFr(bool top);
    // Moves the highlight to a key; positions outside the keys do nothing.
    void ShowBorder(int newsel);
    void SortKeyDown(TKey key, TShiftState shift);
    // Switches between the letter layer and the symbol layer.
    void SetKeyBoard();
    // Switches the case of the letter captions.
    void SetKeyBoardCaps();
    // The theme's font colour for every label but the one-character key caps.
    void ApplyTheme();

    // The text being typed over the grid, whole, and setting it.
    QString SearchText() const;
    void ShowSearchText(const QString& text);
    // The typed value of a key.
    QString KeyHint(int index) const;
    bool SpaceBarHighlighted() const;

private:
    enum class TTarget { None, Grid, Settings, Collection };
    TTarget ActiveTarget() const;
    QString TextOfTarget(TTarget target) const;
    void ApplyText(TTarget target, const QString& text);
    void PressKey();
    void LeaveDownwards();
    void MoveHighlight(int newsel);
    void HighlightSpaceBar(bool on);
    // A key caption's most size; the caption is fitted to its key again.
    void SetKeyCaptionSize(QLabel* label, int fontHeight);

    std::array<std::array<TJvImage*, Columns>, Rows> keyImages_{};
    std::array<std::array<TJvImage*, Columns>, Rows> keyBorders_{};
    std::array<std::array<QLabel*, Columns>, Rows> keyLabels_{};
};
