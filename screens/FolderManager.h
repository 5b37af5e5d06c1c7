#pragma once
// Folder browsing in the main window's folder list: the sub-folders of the
// folder being browsed (PlayFolder), with ".." first below the top level.
// Entering a folder lists it; a folder that holds video files shows them in
// the file list instead. Also the folder helpers the Classic home list and
// the file list share.
#include "core/Keys.h"

#include <QHash>
#include <QString>
#include <QStringList>

class TFolderManager {
public:
    // Events of folderList (bound by the main window at start-up).
    void folderListKeyDown(TKey& Key, TShiftState Shift);
    void folderListKeyUp(TKey& Key, TShiftState Shift);
    void folderListDblClick();

    // Enter on the focused item of folderList: that folder is listed, or ".." steps up.
    void EnterFolder();
    // Lists PlayFolder: its sub-folders in folderList and, below the top
    // level, ".." and its video files in fileList.
    void LoadFolder();
    // Selects the item the user came from (after a step up) or the first
    // one (after entering), and gives the visible list the focus.
    void SetFocusList();
};

extern TFolderManager* FolderManagerInst;

// --- Shared by the Classic home list and the file list -------------------------

// Whether a path is one of the configured series / movie folders (without
// regard to case) or exactly one of the media folders.
bool IsSeriesFolder(const QString& path);
bool IsMovieFolder(const QString& path);
bool IsMediaFolder(const QString& path);

// The folders of a folder that the lists show, by name without regard to
// case: hidden folders and names of video files left out. Empty for a
// folder that is gone or cannot be read.
QStringList ListSubFolders(const QString& folder);
// The video files of a folder (hidden ones too), by name without regard to case.
QStringList ListVideoFiles(const QString& folder);

// The caption of a sub-folder: "Series" for a series folder and "Movies" for
// a movie folder while `captionTaken` says the list has none yet (empty: the
// folder is left out), else the folder's name.
QString FolderCaption(const QString& path, const QString& name, bool (*captionTaken)(const QString&));

// The played marks of the files of a list, read from the database in one
// go (FileListCaption's `marks`); none without a connection.
QHash<QString, QString> FileListMarks(const QStringList& fileNames);
// A file-list caption: the file name with its played mark, " <dd-mm-yyyy>"
// for a play record with a date, " <*>" for one without.
QString FileListCaption(const QString& fileName, const QHash<QString, QString>& marks);
// The file list's font size in points for its captions: 22, smaller for
// captions longer than 83 characters (the smallest of Round(22 - (length - 83) / 5)).
int FileListFontPoints(const QStringList& captions);

// One folder up from PlayFolder: BackPending set, EnteredFolder cleared,
// PlayFolder its parent, LastEnteredName the new folder's name (empty at a
// media folder: the top level).
void StepUpFolder();
