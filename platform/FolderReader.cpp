/*
 * Lists a folder and reads file times through direct system calls. The constructor opens the
 * folder once and keeps its stream and descriptor; Next walks the stream, and the member
 * ReadFileTimes looks an entry up relative to the descriptor by its native name, so no full path
 * has to be built. Both ways of reading times end in StatxTimes.
 */
#include "platform/FolderReader.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr qint64 UnixEpochInFileTime = 116444736000000000LL;

bool StatxTimes(int folderFd, const char* name, TFileTimes& times) {
    struct statx info;
    if (statx(folderFd, name, 0, STATX_TYPE | STATX_MTIME | STATX_BTIME, &info) != 0) return false;
    // statx follows links here, so a link to a folder is refused as well.
    if (S_ISDIR(info.stx_mode)) return false;
    times.LastWrite = UnixTimeToFileTime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    // The returned mask tells whether the file system really supplied a creation time.
    times.Creation = (info.stx_mask & STATX_BTIME)
                         ? UnixTimeToFileTime(info.stx_btime.tv_sec, info.stx_btime.tv_nsec)
                         : times.LastWrite;
    return true;
}
}  // namespace

TFileTime UnixTimeToFileTime(qint64 seconds, qint64 nanoseconds) {
    // One second and 500 ns after the Unix epoch gives 116444736000000000 + 10000000 + 5;
    // remainders below 100 ns are dropped.
    return UnixEpochInFileTime + seconds * 10000000LL + nanoseconds / 100;
}

bool ReadFileTimes(const QString& path, TFileTimes& times) {
    return StatxTimes(AT_FDCWD, QFile::encodeName(path).constData(), times);
}

TFolderReader::TFolderReader(const QString& path) : path_(path) {
    if (path.isEmpty()) return;
    // O_DIRECTORY makes the call fail for anything but a folder, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    DIR* dir = fstat(fd, &info) == 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        // fdopendir takes over the descriptor only when it succeeds, so on failure it must be
        // closed here.
        close(fd);
        return;
    }
    dir_ = dir;
    fd_ = fd;
    id_ = {quint64(info.st_dev), quint64(info.st_ino)};
}

TFolderReader::~TFolderReader() {
    if (dir_) closedir(static_cast<DIR*>(dir_));  // closes fd_ too
}

bool TFolderReader::Next(TFolderEntry& entry) {
    if (!dir_) return false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* raw = readdir(static_cast<DIR*>(dir_));
        if (!raw) {
            if (errno != 0) throw std::system_error(errno, std::generic_category());
            return false;
        }
        const char* name = raw->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;

        unsigned char type = raw->d_type;
        struct stat info;
        // Some file systems do not report the type with the name. Only then is an extra call
        // needed, and an entry that cannot be examined counts as a file.
        if (type == DT_UNKNOWN) {
            type = DT_REG;
            if (fstatat(fd_, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISDIR(info.st_mode)) type = DT_DIR;
                if (S_ISLNK(info.st_mode)) type = DT_LNK;
            }
        }
        // A link counts as what it points to; a broken link as a file whose
        // times cannot be read.
        if (type == DT_LNK) type = fstatat(fd_, name, &info, 0) == 0 && S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;

        // Copied because the next readdir may overwrite the buffer that holds the name.
        entry.NativeName = QByteArray(name);
        entry.Name = QFile::decodeName(entry.NativeName);
        entry.IsFolder = type == DT_DIR;
        return true;
    }
}

bool TFolderReader::ReadFileTimes(const TFolderEntry& entry, TFileTimes& times) const {
    if (!dir_) return false;
    return StatxTimes(fd_, entry.NativeName.constData(), times);
}
