#pragma once
// The options screen's root frame. The options store it names (LoadOptions,
// setOption, SaveIniOption ...) is the one of OptionsStore.h.
//
// The screen is a column of five categories with one page beside it. Keys
// reach it from the dispatcher (OptionKeyUp); while InCategory is set they go
// on to the page of the current category. Pages pick programs, folders and
// the database file in one browser list that the root owns the rules of.
#include "core/Keys.h"
#include "core/OptionsStore.h"
#include "library/AppTypes.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QGroupBox;
class QPainter;
class TJvLabel;

// A page of the options screen (media, series, movie, gamepad, general): a
// frame beside the category column that takes keys only through the root.
// Its navigation stops are labels whose Hint holds "nav" and an order word
// (CreateFrameNavList); CurrentStop is the focused one; focus shows by colour.
class TOptionPage : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
    // The first call builds the page; every call shows it. Pages with a
    // browser make theirs anew here with Tfr_options::CreateBrowser.
    virtual void CreateFrame() = 0;
    // Highlights stop CurrentStop (the root has just set it to 0).
    virtual void Activate() = 0;
    // The page's keys while InCategory is set. The page clears InCategory to
    // give the keys back to the category column. While the browser is
    // visible the page ignores them: the browser takes keys as focused control.
    virtual void MediaKeyDown(TKey Key) = 0;
    // Gives every control of the page the theme colours again.
    virtual void SetOptionColor() = 0;

    // What the browser asks of the page that opened it.
    // The caption of the focused stop: with "Program" in it the browser also
    // lists programs, with "Database" the database file.
    virtual QString GetActiveObjectName() { return {}; }
    virtual void BrowserSelectItem() {}  // media page: Enter on a program file
    virtual void BrowserSelectFile() {}  // general page: Enter on the database file, or 'A'
    virtual void BrowserAddItem() {}     // media, series and movie pages: 'A' adds the selected folder
    // The gamepad page's help pictures, loaded once at start.
    virtual void LoadImages() {}
};

// A sub-page opened from a page: the TMDB-id editors and the movie collections.
class TOptionSubPage : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
    virtual void Init() = 0;  // once at start, by CreateOptions
    virtual void SetOptionColor() = 0;
    // Opened by its page: CreateFrame, then Activate. While it is visible the
    // page hands it every key; 'B' closes it and gives the focus back.
    virtual void CreateFrame() { show(); }
    virtual void Activate() {}
    virtual void MediaKeyDown(TKey Key) {}
};

// A TMDB-id editor as the root moves its row focus (MoveMediaOptions).
class TIdEditorPage : public TOptionSubPage {
    Q_OBJECT
public:
    using TOptionSubPage::TOptionSubPage;
    virtual int GetOptionCount() = 0;  // the number of rows less one
    // Moves the row focus; clamps a target past the last row.
    virtual void SelectNewItem(int newsel) = 0;
    // The page counter reads "0/0" while the library list is rebuilt.
    virtual void ClearPageCount() {}
    // The library list was rebuilt: the editor starts again at page 1.
    virtual void FillScrollBox() {}
};

// The database link of one library item, as the TMDB-id editors show it.
class TMediaLink {
public:
    int Id = 0;        // the row id; 0 when no row is known
    QString Filename;  // the movie file name or series folder name asked for
    QString Ident;     // the stored TMDB (series) or IMDb (movie) id; empty when none
    bool Ended = false;  // the series has ended; false for movies
};
using TMediaLinkPtr = std::unique_ptr<TMediaLink>;

// The page each TMDB-id editor shows (1 at the first fill), and the cell of
// the series editor's focused row that has the focus: "id", "ended", or
// empty outside the rows.
extern int SerieIdPage;
extern int MovieIdPage;
extern QString IdEditColumn;

// One category of the column: its label and its page.
struct TOptionItem {
    TJvLabel* lbl = nullptr;
    TOptionPage* frame = nullptr;
};

// The category keys, index 0 to 4; routing compares CategoryNames at
// CurrentCategory with these texts.
extern const QStringList CategoryNames;
extern int CurrentCategory;  // the highlighted category
extern int CurrentStop;      // the focused stop of the open page, shared by all pages
extern bool InCategory;      // keys go to the open page
extern bool FolderEditing;   // a page's folder list is in edit mode (set by the pages)
// The browser list, on the page that created it last; null before the first.
extern QPointer<TNFRListBox> OptionsBrowser;
// The folder the browser lists; empty while it lists the drives.
extern QString BrowserPath;

class Tfr_options : public QFrame {
    Q_OBJECT
public:
    explicit Tfr_options(QWidget* parent = nullptr);

    // Builds the options screen once: the categories, the sub-pages' start-up
    // steps, the store, and the Media page shown (the screen stays hidden).
    // Pages not yet set when it runs are made here (tests set their own).
    void CreateOptions();
    TOptionItem GetOptionItem(const QString& lbl, TOptionPage* frame, int Top, int Left);
    // Shows a category's page (its CreateFrame).
    void CreateOptionItem(TOptionPage* frame);
    // The screen's key handler: every key-down while the screen is visible.
    void OptionKeyUp(TKey& Key, TShiftState Shift);
    // Passes a key to the open page.
    void MediaKeyDown(TKey Key);
    // The theme colours for every direct child of the frame.
    void SetOptionColor();
    // The pages' own SetOptionColor, in the theme's order.
    void SetPagesOptionColor();
    TJvLabel* CurrentCategoryLabel() const;
    QList<TOptionItem> CategoryList;

    // Conventions for the pages.
    // Collects a page's stops: labels whose Hint holds "nav", grouped by the
    // order words; group boxes whose Hint holds "nav" are searched one level down.
    static void CreateFrameNavList(QWidget* control, QList<TJvLabel*>& LabelList, const QStringList& ControlOrder);
    // Toggles a "0"/"1" option, stores it and shows "Yes" or "No"; true for "1".
    static bool SetBoolOptionLabel(TJvLabel* lbl, const QString& OptionName);
    // A label for one folder of a folder list, owned by this frame until the
    // caller gives it its group box (setParent, show) and its top (40n + 3).
    TJvLabel* CreateGroupBoxLabel(const QString& Caption);
    // The texts of the labels of a group box, in child order.
    static QStringList GetGroupBoxLabels(QGroupBox* gb);

    // The browser.
    // A new OptionsBrowser on `parent`, replacing and destroying the last one; hidden.
    void CreateBrowser(int Left, int Top, int Width, QWidget* parent);
    // Empty `folder`: the drives; "..": one level up (from a drive's root the
    // drives again); any other: that entry of BrowserPath (or the drive itself).
    void FillBrowser(const QString& folder);
    // Shows the browser at the drive list, the first entry selected and focused.
    void OpenBrowser();
    static void ListDrivesOfType(QStringList& Drives);
    // The browser's keys: Enter opens a folder or takes a file, 'A' adds or
    // takes the selected entry, 'B' hides the browser.
    void BrowserKeyDown(TKey& Key, TShiftState Shift);
    void BrowserDrawItem(QPainter& painter, int Index, const QRect& Rect, bool selected);
    bool BrowserVisible() const;
    // The full path of a browser entry: a drive is a path of its own, any
    // other entry lies in BrowserPath.
    static QString BrowserEntryPath(const QString& entry);
    // Whether entry Index is a file to take (a program or the database file).
    static bool BrowserEntryIsFile(int Index);

    // Helpers of the TMDB-id editors.
    // Moves the row focus of the editor of the current category: count -1
    // the first row, -2 the last, otherwise `count` rows up (decr) or down.
    void MoveMediaOptions(int count, bool decr);
    // The number of rows on the last page of 15 of the series (TV) or movie list.
    static int GetLeftOverStartPos(bool TV);
    // The database link of a movie file (a video file name) or a series
    // folder name; a link with Id 0 when there is no row.
    static TMediaLinkPtr GetMediaLink(const QString& filename);

    // The pages, children of this frame, made by CreatePages. A sub-page
    // left null (a test that gives only some pages) is a stop that opens
    // nothing.
    TOptionPage* fr_optionsMedia = nullptr;
    TOptionPage* fr_optionsTV = nullptr;
    TOptionPage* fr_optionsMovie = nullptr;
    TOptionPage* fr_optionsGamepad = nullptr;
    TOptionPage* fr_optionsOther = nullptr;
    TIdEditorPage* fr_optionsTVIds = nullptr;
    TIdEditorPage* fr_optionsMovieIds = nullptr;
    TOptionSubPage* fr_optionsMovieCollections = nullptr;

    // The store. Memory and file are changed separately: a change of an
    // option is SaveIniOption with the stored form, then setOption.
    static void LoadOptions();
    static void LoadMediaLists();
    static void setOption(const QString& option, const QString& value);
    static void SaveIniOption(const QString& section, const QString& option, const QString& value);
    static void SaveMediaFolders(const QString& option, const QStringList& items);

    // Sets column `Field` of the rows of `Table` whose column `Id` equals
    // `IdValue`. Table and column names come from the calling code; both
    // values are bound. A failing statement raises EDatabaseError.
    static void SaveSQLOption(const QString& Table, const QString& Field, const QString& Value, const QString& Id,
                              const QString& IdValue);

    // The key under which a category's folder list is stored.
    static QString FolderListKey(const QString& category);
    // Joins folders into the stored form: each followed by ";".
    static QString JoinFolderList(const QStringList& items);
    // Splits a stored folder list; a drive root "X:\" or "/" loses nothing
    // but a lone trailing separator.
    static QStringList SplitFolderList(const QString& value);

    // Key of the media page row at its current stop; set by the media page.
    static QString MediaRowKey;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreatePages();
    void MoveCategory(int step);
    void CloseOptions();
    TOptionPage* CurrentPage() const;
    QString ActiveObjectName() const;
    // The browser is hidden when the dispatcher hands over a key: that key
    // may open it, and must not act in it as well.
    bool browserHiddenAtKey_ = false;
};

// The file that holds the settings.
QString SettingsFile();
