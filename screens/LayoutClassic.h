#pragma once
// The home screen of the Classic layout: a large icon list with the fixed
// entries (options, Blu-ray player, Steam, Twitch) and one entry per folder
// of the media folders, series and movie folders shown as "Series" and
// "Movies", with the newest episodes and movies beside it. From here the
// user browses folders, opens the series or movie grid, and starts the
// library refresh.
#include "core/Keys.h"

#include <QFrame>

class TKorluList;

class Tfr_layoutClassic : public QFrame {
    Q_OBJECT
public:
    explicit Tfr_layoutClassic(QWidget* parent = nullptr);
    ~Tfr_layoutClassic() override;

    // Builds the home list and shows the frame.
    void Init();
    // The fixed entries and the newest rows.
    void BuildHome();
    // A folder entry (icon 0) whose target is PlayFolder joined with `Path`.
    void addListItem(const QString& Caption, const QString& Path);
    // Appends the sub-folders of PlayFolder to the home list.
    void LoadFolder();
    // Enter on the focused home entry, or on the list that shows over the frame.
    void EnterFolder(bool alternate);
    // Selects and focuses the first entry with that caption; without one, the
    // first entry or the one the user came back to.
    void setFocusList(const QString& Caption);
    // The newest-episode and newest-movie tiles beside the home list.
    void LoadNewest();
    // Frees the newest tiles and empties the series and movie lists (the
    // caller builds them again).
    void DestroyNewest();

    // Events of homeList.
    void homeListKeyDown(TKey& Key, TShiftState Shift);
    void homeListKeyUp(TKey& Key, TShiftState Shift);
    void homeListDblClick();

    // Ctrl+F: the folders and files below the series and movie folders, into
    // "folder-structure.txt" and "file-structure.txt" in the program folder.
    void WriteStructureFiles();
    // Ctrl+U: the whole library refreshed from TMDB and built again, shown
    // in the "Updating!" box.
    void RefreshLibrary();
    // What the refresh builds again once the rows are reloaded: the newest
    // tiles, the movie and series lists with their home rows, the counters.
    void RebuildAfterRefresh();

    TKorluList* homeList;

private:
    void OpenHomeFolder(int index);
    void OpenTwitch();
    void OpenOptions();
    void OpenGrid(bool series);
};

extern Tfr_layoutClassic* fr_layoutClassic;
