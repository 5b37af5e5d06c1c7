#pragma once
// The media, series and movie pages of the options screen: where the library
// comes from. The media page chooses the three player programs and lists the
// media folders; the series page lists the series folders, chooses the
// default series search mode and opens the series TMDB-id editor; the movie
// page lists the movie folders, chooses the default movie search mode,
// switches backdrops and actor pictures, and opens the movie TMDB-id editor
// and the movie collections. Every change is stored at once; folder changes
// rebuild the lists that depend on them.
#include "screens/Controls.h"
#include "options/OptionsMenu.h"
#include "library/AppTypes.h"

#include <QList>
#include <QString>
#include <functional>

class Tfr_options;

// A page with a folder list: one label per folder in a group box, entry n at
// top 40n + 3; the labels' texts in child order are the stored list. 'E' on
// the folder stop starts editing it (Up and Down move the selection, 'D'
// removes the selected folder, 'B' stores the list and ends editing); 'A' in
// the browser adds the selected folder.
class TFolderListPage : public TOptionPage {
    Q_OBJECT
public:
    TFolderListPage(const QString& name, const QString& category, QWidget* parent);

    // Gives folder entry `index` the highlight colour (selected) or the font
    // colour, font and shadow alike.
    void SetListLabel(int index, bool selected);
    void BrowserAddItem() override;
    // Whether this page's folder list is in edit mode. The shared
    // FolderEditing flag follows the page that is shown, so that one page's
    // edit mode never acts on another page's list.
    bool FolderEditMode() const { return folderEditing_; }
    int SelectedFolder() const { return selectedFolder_; }
    QGroupBox* FolderBox() const { return folderBox_; }

protected:
    Tfr_options* Options() const;
    // The folder stop has the focus (adding and editing work only there).
    virtual bool FolderStopFocused() const = 0;
    // Rebuilds the lists that depend on this page's folders.
    virtual void ReloadFolderLists() = 0;

    TGroupBox* MakeFolderBox(const QString& name, int left, int top);
    void FillFolderList(const QStringList& folders);
    void AddFolderLabel(const QString& folder);
    int FolderCount() const;
    // The folder-list keys.
    bool StartFolderEditing();        // 'E': false when it did not start
    void MoveFolderSelection(int step);  // Up, Down while editing
    void RemoveSelectedFolder();      // 'D' while editing
    void EndFolderEditing();          // 'B' while editing
    void SetFolderEditing(bool editing);
    // The theme colours on every control; the folder being edited keeps its
    // highlight.
    void ApplyPageTheme();
    // Stores the list under the page's category and rebuilds the lists.
    virtual void StoreFoldersAndReload();
    // The browser at the drive list, selection on the first entry, focused.
    void OpenBrowser();
    // The search mode `step` away from `current` among `count` modes, stored
    // under the option `key` in the file and the store.
    static int StepSearchMode(const QString& key, int current, int step, int count);

    TGroupBox* folderBox_ = nullptr;
    QString category_;
    bool folderEditing_ = false;
    int selectedFolder_ = 0;

private:
    QList<TJvLabel*> FolderLabels() const;
    void LayOutFolderLabels();
};

// One row of the media page: its caption (a navigation stop) and the label
// that shows its value (none for the folder row).
class TKorluSetting {
public:
    TJvLabel* SettingLabel = nullptr;
    TJvLabel* Setting = nullptr;
};

class Tfr_optionsMedia : public TFolderListPage {
    Q_OBJECT
public:
    explicit Tfr_optionsMedia(QWidget* parent);

    void CreateFrame() override;
    void Activate() override;
    void MediaKeyDown(TKey Key) override;
    void SetOptionColor() override;
    QString GetActiveObjectName() override;
    void BrowserSelectItem() override;

    // The option each row edits, in row order.
    static const QStringList MediaRowKeys;

    TJvLabel* setting_prg_media;
    TJvLabel* lbl_prg_media;
    TJvLabel* lbl_prg_bluray;
    TJvLabel* setting_prg_bluray;
    TJvLabel* lbl_prg_alt;
    TJvLabel* setting_prg_alt;
    TJvLabel* setting_mediafolders;
    TGroupBox* gb_mediafolders;

    QList<TKorluSetting> Rows;

protected:
    bool FolderStopFocused() const override;
    void ReloadFolderLists() override;
    void StoreFoldersAndReload() override;

private:
    void SelectRow(int row);
    void SetRowHighlight(int row, bool highlighted);
    bool IsProgramRow(int row) const { return row >= 0 && row < 3; }
    bool built_ = false;
};

// The series and the movie page: navigation stops, the search mode chosen
// with Left and Right between the signs "<" and ">", and the folder list.
class TSearchModePage : public TFolderListPage {
    Q_OBJECT
public:
    // `wrapStops`: Up on the first stop goes to the last and Down on the last
    // to the first. The search mode is one of `modeCount`, stored under `modeKey`.
    TSearchModePage(const QString& name, const QString& category, bool wrapStops, const QString& modeKey,
                    int modeCount, QWidget* parent);

    void Activate() override;
    void SetOptionColor() override;
    // Moves the focus to stop `newsel`; ignored when out of range.
    void SelectNewItem(int newsel);

    QLabel* lbl_leftsign = nullptr;
    QLabel* lbl_rightsign = nullptr;

    QList<TJvLabel*> Stops;
    bool ModeEditing() const { return modeEditing_; }

protected:
    // The label that shows the search mode, and the name it shows for `mode`.
    virtual QLabel* SearchModeLabel() const = 0;
    virtual QString SearchModeName(int mode) const = 0;
    // The search mode's colour while it is edited, or its colour again after.
    virtual void ColorSearchMode(bool editing) = 0;
    // Builds the page on the first call (`showValues` shows the page's
    // other settings before the stops `navOrder` are collected), makes its
    // browser at (browserLeft, 20) and shows the page.
    void BuildAndShow(const QStringList& navOrder, int browserLeft, int browserWidth, const QStringList& folders,
                      const std::function<void()>& showValues = {});
    void ShowSearchMode(int mode);
    void ChangeSearchMode(int step);
    void StartModeEditing();
    void EndModeEditing();
    void MoveStop(int step);
    // The sub-page that takes the keys while it is shown; null when none is.
    virtual TOptionSubPage* OpenSubPage() const = 0;
    // Whether a key is the page's own: an open sub-page gets it, and the
    // browser takes its keys as the focused control.
    bool PageHasKeys(TKey Key);
    // The keys both pages share: Left and Right (the mode while it is
    // edited; else Left gives the keys back), 'E', 'D' and 'B'.
    void FolderAndModeKeyDown(TKey Key, TJvLabel* stop);

    bool built_ = false;
    bool modeEditing_ = false;

private:
    bool wrapStops_;
    QString modeKey_;
    int modeCount_;
};

class Tfr_optionsTV : public TSearchModePage {
    Q_OBJECT
public:
    explicit Tfr_optionsTV(QWidget* parent);

    void CreateFrame() override;
    void MediaKeyDown(TKey Key) override;
    // Empties the series list and builds it anew from the folders.
    void Reload();

    TJvLabel* setting_series_folder;
    TJvLabel* setting_search_option;
    TJvLabel* lbl_editids;
    TJvLabel* lbl_search_option;
    TGroupBox* gb_seriesFolders;

protected:
    bool FolderStopFocused() const override;
    void ReloadFolderLists() override;
    QLabel* SearchModeLabel() const override;
    QString SearchModeName(int mode) const override;
    void ColorSearchMode(bool editing) override;
    TOptionSubPage* OpenSubPage() const override;
};

class Tfr_optionsMovie : public TSearchModePage {
    Q_OBJECT
public:
    explicit Tfr_optionsMovie(QWidget* parent);

    void CreateFrame() override;
    void MediaKeyDown(TKey Key) override;
    // Empties the movie list and builds it anew from the folders.
    void Reload();
    // A sub-page closed: the focus returns to the stop that opened it.
    void SetOptionActive(TMovieSubOption Option);

    QLabel* setting_search_option;
    TJvLabel* setting_movies_folder;
    TJvLabel* lbl_usebackdrops;
    TJvLabel* setting_usebackdrop;
    TJvLabel* lbl_useactorimgs;
    TJvLabel* setting_moviedbid;
    TJvLabel* lbl_searchoption;
    TJvLabel* setting_useactorimg;
    TJvLabel* setting_moviecollections;
    TGroupBox* gb_moviefolders;

protected:
    bool FolderStopFocused() const override;
    void ReloadFolderLists() override;
    QLabel* SearchModeLabel() const override;
    QString SearchModeName(int mode) const override;
    void ColorSearchMode(bool editing) override;
    TOptionSubPage* OpenSubPage() const override;
};
