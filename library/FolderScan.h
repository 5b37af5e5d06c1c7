#pragma once
// Lists every video file below a folder, reading the sub-folders in parallel
// on the application's thread pool: one task per folder.
#include "library/AppTypes.h"

#include <QFuture>
#include <QMutex>
#include <QString>
#include <memory>
#include <set>
#include <vector>

// What the tasks of one scan share. Lock guards the three containers; it is
// held only to append or read an entry, never while a folder is read or a
// task is waited for.
struct TFolderScan {
    QMutex Lock;
    TKorluFileList Files;             // the result
    std::vector<QFuture<void>> Tasks;  // in the order they were started; grows while tasks run
    std::set<TFolderId> Visited;      // folders already read, so links that loop end
};
using TFolderScanPtr = std::shared_ptr<TFolderScan>;

// Every video file below `folder` (thumbs.db aside), in no particular order.
// Blocks until the whole tree is read. A folder that is missing or may not be
// read adds nothing; the rest of the tree is still read. A folder reached a
// second time (through a link) is read once.
TKorluFileList GetFolderFiles(const QString& folder);

// Starts the task that reads `path`; the task is in scan->Tasks on return.
void StartDirectoryTask(const QString& path, const TFolderScanPtr& scan);
// The body of one task: adds the folder's video files, starts a task per sub-folder.
void ProcessDirectory(const QString& path, const TFolderScanPtr& scan);
// Waits until every task of the scan has finished, including tasks started
// while waiting.
void WaitForFolderTasks(TFolderScan& scan);
