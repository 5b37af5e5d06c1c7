#pragma once
// Reads the entries of one folder and the time stamps of its files, the way
// the folder scan needs them: every entry (hidden ones too), each named as a
// folder or a file, with as few system calls as the file system allows.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A file time in UTC, counted in 100-ns units since 1601-01-01.
using TFileTime = qint64;

// The file time of a moment given in seconds and nanoseconds since 1970-01-01 UTC.
TFileTime UnixTimeToFileTime(qint64 seconds, qint64 nanoseconds);

struct TFileTimes {
    TFileTime LastWrite = 0;
    TFileTime Creation = 0;  // the last write time where the file system keeps no creation time
};

// Reads a file's times by its full path; false when the file cannot be read.
bool ReadFileTimes(const QString& path, TFileTimes& times);

// Device and inode: the same folder reached by two paths has the same id.
struct TFolderId {
    quint64 Device = 0;
    quint64 Inode = 0;
    friend bool operator<(const TFolderId& a, const TFolderId& b) {
        return a.Device != b.Device ? a.Device < b.Device : a.Inode < b.Inode;
    }
    friend bool operator==(const TFolderId& a, const TFolderId& b) {
        return a.Device == b.Device && a.Inode == b.Inode;
    }
};

struct TFolderEntry {
    QString Name;
    QByteArray NativeName;  // the name as the file system holds it
    bool IsFolder = false;  // a folder, or a link to one; anything else counts as a file
};

// One open folder. A folder that is missing or may not be read opens as
// empty (IsOpen() false); Next() then finds nothing.
class TFolderReader {
public:
    explicit TFolderReader(const QString& path);
    ~TFolderReader();
    TFolderReader(const TFolderReader&) = delete;
    TFolderReader& operator=(const TFolderReader&) = delete;

    bool IsOpen() const { return dir_ != nullptr; }
    TFolderId Id() const { return id_; }
    // The next entry other than "." and ".."; false at the end. Raises
    // std::system_error when the file system fails in the middle of the folder.
    bool Next(TFolderEntry& entry);
    // The times of a file of this folder; false when they cannot be read.
    bool ReadFileTimes(const TFolderEntry& entry, TFileTimes& times) const;

private:
    QString path_;
    void* dir_ = nullptr;  // DIR*
    int fd_ = -1;
    TFolderId id_;
};
