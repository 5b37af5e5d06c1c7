#pragma once
// The Modern layout's menu: a column of icon entries at the left edge of the
// main window (Home, Movies, TV Shows, Play Bluray, Youtube, Open Steam,
// Open Twitch, one entry per sub-folder of the other media folders,
// Settings) and, right of it, the content of the selected entry: the home
// page, the movies or TV shows page, the YouTube frame or the other-folder
// list. The menu routes every key: to the page that has the keys, else it
// moves its selection; Right enters a page, Enter opens the entry (the banner
// grid, the options screen, a folder), Ctrl+U refreshes the library.
#include "screens/NavigationHandler.h"
#include "core/Keys.h"
#include "library/AppTypes.h"
#include "screens/HomeModern.h"
#include "screens/Youtube.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class TScreenHost;

// One entry of the menu.
class TModernItem {
public:
    QPointer<QLabel> Lbl;   // the caption
    QPointer<QLabel> Icon;  // one glyph of an icon font
    QString Path;           // a word for the built-in entries, the folder's path for a folder entry
    // The newest files of a folder entry; null for the built-in entries.
    std::shared_ptr<TKorluFileList> LatestFiles;
};
using TModernItemPtr = std::shared_ptr<TModernItem>;



class Tfr_layoutModern : public QFrame {
    Q_OBJECT
public:
    explicit Tfr_layoutModern(QWidget* parent = nullptr);
    ~Tfr_layoutModern() override;

    // Builds the menu from the current options and lists (the selected entry
    // stays) and shows the content of the selected entry.
    void Init();
    // A folder entry 60 pixels below the last entry; its path joins ListEntryTargets.
    void AddMenuItem(const QString& Path, const QString& Caption);
    // The folder entries of the media folder PlayFolder.
    void LoadFolder();
    // Frees the labels of every entry (the screen that takes the whole window
    // hides the menu).
    void LayoutDestroy();
    void LayoutKeyDown(TKey& Key, TShiftState Shift);
    // Enter on the menu, or on the list that shows over the window.
    void EnterFolder(bool alternate);
    void ClearMoviesList();
    void ClearSeriesList();
    // Opens the series of a row tile on its episodes screen, on the season
    // to watch next.
    void SelectTVShow(const TNewSeriePtr& selSerie);
    // Ctrl+U: the library refreshed from TMDB, the lists and pages built again.
    void RefreshLibrary();
    // The selected entry's labels in HighlightColor (the keys are the menu's again).
    void HighlightSelected();
    // The entry's word or path of the selected entry; empty without entries.
    QString SelectedPath() const;

    std::vector<TModernItemPtr> MenuItems;
    int MenuIndex = 0;
    int NextMenuTop = 16;

private:
    void AddEntry(char32_t glyph, const QString& iconFont, const QString& caption, const QString& path,
                  const QString& word);
    void SetEntryColor(int index, TColor color) const;
    void HideContentFrames() const;
    void ShowSelectedContent() const;
    void MoveSelection(int step);
    void EnterPage();
    void OpenGrid(TNavigationMode mode, const TNavigationItemListPtr& tiles);
    void OpenFolderEntry();
    void OpenSettings();

    bool building_ = false;  // Init lets messages run: keys then find no menu
};

extern Tfr_layoutModern* fr_layoutModern;

// Latest files of a folder entry: the video files below it, newest day first
// and within one day by name from Z to A (without regard to case), at most 15,
// with the play marks of their records when the database is connected.
TKorluFileList NewestFolderFiles(const QString& folder);

// Creates the Modern layout's frames on the main window (menu, home page,
// movies and TV shows pages, other-folder list, YouTube frame).
void CreateModernFrames(TScreenHost* mainWindow);
// Puts the Modern layout in its places in the other units: the key
// dispatcher, the gamepad, the playback tracking, the options screen, the
// banner grid, the movie page, the movie and series handlers and the
// general options page.
void ConnectModernLayout(TScreenHost* mainWindow);
// Start-up's Modern layout: the home page, the movies and TV shows pages,
// the menu and the saved YouTube channels.
void CreateModernLayout();
