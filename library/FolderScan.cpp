/*
 * Walks a folder tree with one thread-pool task per folder and gathers a record for each video
 * file found. GetFolderFiles starts the first task and then waits. A task reads its own folder,
 * starts further tasks for the sub-folders and hands over its records as it ends. All of them
 * share one TFolderScan and take its Lock for each short access. The wait can trust the end of the
 * task list because a task adds its sub-folder tasks before it finishes itself.
 */
#include "library/FolderScan.h"

#include "core/Errors.h"
#include "core/Logging.h"
#include "platform/AppFolder.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <ctime>

namespace {
bool IsThumbnailCache(const QString& name) { return name.compare("thumbs.db", Qt::CaseInsensitive) == 0; }

TKorluFilePtr MakeRecord(const TFolderReader& folder, const TFolderEntry& entry, const QString& path) {
    if (IsThumbnailCache(entry.Name) || !IsVideoFile(entry.Name)) return nullptr;
    TFileTimes times;
    // A file whose times cannot be read is left out of the result, as if it were no video.
    if (!folder.ReadFileTimes(entry, times)) return nullptr;
    auto file = std::make_shared<TKorluFile>();
    file->Name = entry.Name;
    file->Path = path;
    file->LastModified = FileTimeToLocalDateTime(times.LastWrite);
    file->CreationDate = FileTimeToLocalDateTime(times.Creation);
    return file;
}

// A folder's records join the result in one step when its task ends, however
// it ends, so that the tasks do not queue for the lock file by file.
class TFolderRecords {
public:
    explicit TFolderRecords(TFolderScan& scan) : scan_(scan) {}
    ~TFolderRecords() {
        if (records_.empty()) return;
        QMutexLocker lock(&scan_.Lock);
        scan_.Files.insert(scan_.Files.end(), std::make_move_iterator(records_.begin()),
                           std::make_move_iterator(records_.end()));
    }
    void Add(TKorluFilePtr record) { records_.push_back(std::move(record)); }

private:
    TFolderScan& scan_;
    TKorluFileList records_;
};

// True the first time a scan reaches this folder.
bool FirstVisit(const TFolderReader& folder, TFolderScan& scan) {
    QMutexLocker lock(&scan.Lock);
    // Test and mark are one step under the lock, so two tasks that reach one folder by different
    // links cannot both get true.
    return scan.Visited.insert(folder.Id()).second;
}
}  // namespace

TKorluFileList GetFolderFiles(const QString& folder) {
    tzset();  // the tasks convert file times in the zone as it is now
    auto scan = std::make_shared<TFolderScan>();
    StartDirectoryTask(folder, scan);
    WaitForFolderTasks(*scan);
    QMutexLocker lock(&scan->Lock);
    return std::move(scan->Files);
}

void StartDirectoryTask(const QString& path, const TFolderScanPtr& scan) {
    QMutexLocker lock(&scan->Lock);
    scan->Tasks.push_back(QtConcurrent::run(QThreadPool::globalInstance(), [path, scan] {
        ProcessDirectory(path, scan);
    }));
}

void ProcessDirectory(const QString& path, const TFolderScanPtr& scan) {
    try {
        TFolderReader folder(path);
        if (!folder.IsOpen() || !FirstVisit(folder, *scan)) return;
        // Its destructor runs before the task counts as finished, so the waiting caller finds the
        // records in Files, even those gathered before an exception.
        TFolderRecords records(*scan);
        TFolderEntry entry;
        while (folder.Next(entry)) {
            if (entry.IsFolder) {
                StartDirectoryTask(PathJoin(path, entry.Name), scan);
            } else if (TKorluFilePtr record = MakeRecord(folder, entry, path)) {
                records.Add(std::move(record));
            }
        }
    } catch (const std::exception& e) {
        logging("Error processing directory " + path + ": " + ExceptionMessage(e));
    } catch (...) {
        logging("Error processing directory " + path + ": unknown error");
    }
}

void WaitForFolderTasks(TFolderScan& scan) {
    for (size_t index = 0;; ++index) {
        QFuture<void> task;
        {
            QMutexLocker lock(&scan.Lock);
            if (index >= scan.Tasks.size()) return;
            // Copied under the lock, because a running task may append to Tasks and move its
            // elements.
            task = scan.Tasks[index];
        }
        task.waitForFinished();
    }
}
