/*
 * Lets the user walk down and up a folder tree in one list and switches to a second list when the
 * folder reached holds videos. A step changes PlayFolder and LastEnteredName first, LoadFolder
 * then fills the lists from them, and SetFocusList comes last because it uses up the flags and the
 * row left behind. An empty LastEnteredName stands for the top level. ListEntryTargets runs
 * parallel to the rows of folderList and turns a row into its path, so the two must grow and
 * shrink together.
 */
#include "screens/FolderManager.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/ScreenHost.h"
#include "options/OptionsMenu.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "library/AppTypes.h"
#include "library/Database.h"
#include "platform/AppFolder.h"
#include "screens/FileManager.h"
#include "screens/LayoutClassic.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

TFolderManager* FolderManagerInst = nullptr;

namespace {
// Folder paths as the settings and the lists write them compare without a
// trailing separator.
QString FolderKey(const QString& path) { return path.isEmpty() ? path : QDir::cleanPath(path); }

bool InFolderList(const QStringList& folders, const QString& path, Qt::CaseSensitivity cs) {
    const QString key = FolderKey(path);
    for (const QString& folder : folders) {
        // Blank list entries are skipped, so an empty path is not taken for a configured folder.
        // "/tv/" in the settings matches "/tv"; "/TV" matches as well only when cs ignores case.
        if (!folder.isEmpty() && QString::compare(FolderKey(folder), key, cs) == 0) return true;
    }
    return false;
}

constexpr int FileListPoints = 22;
constexpr int FileListLongCaption = 83;

bool FolderListCaptionTaken(const QString& caption) {
    if (!ScreenHostInst) return false;
    // The rows are read live, so while LoadFolder is still filling the list, a second series
    // folder already finds the "Series" row of the first and is left out.
    for (int row = 0; row < ScreenHostInst->folderList->count(); ++row) {
        if (ScreenHostInst->folderList->item(row)->text() == caption) return true;
    }
    return false;
}
}  // namespace

bool IsSeriesFolder(const QString& path) { return InFolderList(SeriesFolderList, path, Qt::CaseInsensitive); }
bool IsMovieFolder(const QString& path) { return InFolderList(MovieFolderList, path, Qt::CaseInsensitive); }
bool IsMediaFolder(const QString& path) { return InFolderList(MediaFolderList, path, Qt::CaseSensitive); }

QStringList ListSubFolders(const QString& folder) {
    // QDir takes an empty path as the current directory, so without this check a blank folder
    // would list the program's working directory.
    if (folder.isEmpty()) return {};
    QStringList result;
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        if (!IsVideoFile(name)) result << name;
    }
    return result;
}

QStringList ListVideoFiles(const QString& folder) {
    if (folder.isEmpty()) return {};
    QStringList result;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        if (IsVideoFile(name)) result << name;
    }
    return result;
}

QString FolderCaption(const QString& path, const QString& name, bool (*captionTaken)(const QString&)) {
    QString caption = name;
    if (IsSeriesFolder(path)) caption = "Series";
    else if (IsMovieFolder(path)) caption = "Movies";
    else return caption;
    return captionTaken && captionTaken(caption) ? QString() : caption;
}

QHash<QString, QString> FileListMarks(const QStringList& fileNames) {
    if (fileNames.isEmpty() || !myCon().Connected()) return {};
    // Read from the table, not the cache: a database shared with other
    // machines has their marks too. A file played under another case of its
    // name still shows its mark.
    try {
        return ReadLastPlayedMarks(fileNames);
    } catch (const std::exception& e) {
        logging("Error reading the played marks of " + PlayFolder + ": " + ExceptionMessage(e));
        // With no marks each caption falls back to the bare file name, so a failed query costs the
        // marks but not the list.
        return {};
    }
}

QString FileListCaption(const QString& fileName, const QHash<QString, QString>& marks) {
    const QString lastPlayed = marks.value(PlayedKey(fileName));
    if (lastPlayed.isEmpty()) return fileName;
    // "Unknown" is how the movie list keeps a record marked by hand ("1" in the table).
    if (lastPlayed == "1" || lastPlayed == "Unknown") return fileName + " <*>";
    // A value that is no "dd-mm-yyyy" date shows as a mark without date: the
    // launch takes off only the marks it knows, and would play "name <value>".
    const QString dated = fileName + " <" + lastPlayed + ">";
    return StripPlayedMark(dated) == fileName ? dated : fileName + " <*>";
}

int FileListFontPoints(const QStringList& captions) {
    int points = FileListPoints;
    for (const QString& caption : captions) {
        if (caption.size() <= FileListLongCaption) continue;
        // Five characters over the limit cost one point: 93 characters give 22 - 10 / 5 = 20. The
        // longest caption decides for the whole list. At 200 characters the sum is -1.4, which the
        // lower limit at the end turns into 1, as a font needs a positive size.
        const int size = int(std::lround(FileListPoints - double(caption.size() - FileListLongCaption) / 5));
        points = std::min(points, size);
    }
    return std::max(points, 1);
}

void StepUpFolder() {
    BackPending = true;
    EnteredFolder = false;
    const QString current = FolderKey(PlayFolder);
    // From "/media/tv/Show" the cut at the last slash gives "/media/tv" and the name "tv". A
    // folder directly under the root goes to "/" with an empty name, and a path without a slash
    // leaves both empty.
    const qsizetype slash = current.lastIndexOf('/');
    PlayFolder = slash > 0 ? current.left(slash) : (slash == 0 ? QString("/") : QString());
    LastEnteredName = PlayFolder.mid(PlayFolder.lastIndexOf('/') + 1);
    if (IsMediaFolder(PlayFolder)) LastEnteredName.clear();
}

// --- Events ------------------------------------------------------------------------

void TFolderManager::folderListKeyDown(TKey& Key, TShiftState Shift) {
    if (!ScreenHostInst) return;
    ScreenHostInst->ListKeyDown(Key, Shift, [](bool alternate) { ScreenHostInst->EnterFolder(alternate); });
}

void TFolderManager::folderListKeyUp(TKey& Key, TShiftState) { Key = 0; }

void TFolderManager::folderListDblClick() {
    if (ScreenHostInst) ScreenHostInst->EnterFolder(false);
}

// --- Browsing ----------------------------------------------------------------------

void TFolderManager::EnterFolder() {
    if (!ScreenHostInst) return;
    TKorluList* list = ScreenHostInst->folderList;
    const QListWidgetItem* focused = list->currentItem();
    if (!focused) return;
    if (focused->text() == "..") {
        StepUpFolder();
        // StepUpFolder has already moved PlayFolder, and the name tells where the step ended.
        // Below the top level the parent is listed here; at the top level the targets are dropped,
        // the list is hidden and the home layout takes over.
        if (!LastEnteredName.isEmpty()) {
            LoadFolder();
            SetFocusList();
        } else {
            ListEntryTargets.clear();
            list->hide();
            if (LayoutKind == TKorluLayout::Classic) {
                if (fr_layoutClassic) fr_layoutClassic->Init();
            } else if (ScreenHostInst->OptionsLinks.ModernInit) {
                ScreenHostInst->OptionsLinks.ModernInit();
            }
        }
        return;
    }
    LastEnteredName = focused->text();
    // The focused item itself, not the first one with its caption.
    const int index = list->row(focused);
    // One row is pushed for each level entered; SetFocusList reads the last one on the way back
    // and then drops it.
    SelectionStack.append(index);
    EnteredFolder = true;
    BackPending = false;
    PlayFolder = ListEntryTargets.value(index);
    LoadFolder();
    // The new list's first item is selected (the way back restores the
    // entry left): without a selection the next Enter would find nothing.
    SetFocusList();
}

void TFolderManager::LoadFolder() {
    if (!ScreenHostInst) return;
    TKorluList* folders = ScreenHostInst->folderList;
    TKorluList* files = ScreenHostInst->fileList;
    const bool below = !LastEnteredName.isEmpty();
    if (below) {
        files->clear();
        folders->clear();
        ListEntryTargets.clear();
        if (LayoutKind == TKorluLayout::Classic) ScreenHostInst->RemoveNewest();
        ScreenHostInst->pnl_info->hide();
    } else {
        if (LayoutKind == TKorluLayout::Classic) {
            if (fr_layoutClassic && fr_layoutClassic->isHidden()) fr_layoutClassic->show();
        } else if (ScreenHostInst->OptionsLinks.ModernInit && !ScreenHostInst->LayoutModernScreen.IsVisible()) {
            ScreenHostInst->OptionsLinks.ModernInit();
        }
        ScreenHostInst->pnl_info->show();
    }
    if (PlayFolder.isEmpty()) return;
    folders->show();
    folders->raise();

    // Below the top level the way up comes first, also for a folder that is
    // gone or cannot be read, so the user can always leave it.
    if (below) {
        folders->AddItem("..", imgFolder);
        ListEntryTargets.append(PathJoin(PlayFolder, ".."));
    }
    for (const QString& name : ListSubFolders(PlayFolder)) {
        const QString path = PathJoin(PlayFolder, name);
        const QString caption = FolderCaption(path, name, FolderListCaptionTaken);
        // A folder left out must skip both calls below: adding only the row or only the target
        // would shift the later rows against their paths, and Enter would open the wrong folder.
        if (caption.isEmpty()) continue;
        folders->AddItem(caption, imgFolder);
        ListEntryTargets.append(path);
    }

    if (below) {
        files->AddItem("..", imgFolder);
        const QStringList names = ListVideoFiles(PlayFolder);
        const QHash<QString, QString> marks = FileListMarks(names);
        for (const QString& name : names) files->AddItem(FileListCaption(name, marks), imgVideo);
    }
    QStringList captions;
    for (int row = 0; row < files->count(); ++row) captions << files->item(row)->text();
    const int points = FileListFontPoints(captions);

    // Below the top level row 0 of fileList is "..", so fewer than two rows means no videos and
    // the folder list stays. A video picture in row 1 brings fileList to the front, even when the
    // folder has sub-folders too.
    if (files->count() < 2) {
        files->hide();
        folders->setFocus();
    } else if (files->ImageIndex(1) == imgVideo) {
        folders->hide();
        files->show();
        files->raise();
        files->setFocus();
        files->SelectRow(0);
        ScreenHostInst->SetFileListFontPoints(points);
    }
}

void TFolderManager::SetFocusList() {
    if (!ScreenHostInst) return;
    TKorluList* folders = ScreenHostInst->folderList;
    if (folders->count() == 0) return;
    int row = 0;
    // The list may have become shorter since the row was stored: stored row 5 with three rows left
    // selects row 2. After entering a folder the last stored row belongs to the parent, so it is
    // ignored and row 0 is taken.
    if (!SelectionStack.isEmpty() && !EnteredFolder) row = std::min(SelectionStack.last(), folders->count() - 1);
    folders->SelectRow(row);
    if (!folders->isHidden()) {
        folders->setFocus();
    } else if (!ScreenHostInst->fileList->isHidden()) {
        ScreenHostInst->fileList->setFocus();
    }
    if (BackPending) {
        if (!SelectionStack.isEmpty()) SelectionStack.removeLast();
        BackPending = false;
    }
}
