/*
 * Builds the list of folders offered as drives. UserDrives gathers the mount table, the home
 * folder, the user name and the removable devices, and hands them to SelectUserDrives, which
 * decides from these alone and reads no files itself. Devices are matched as plain strings, so the
 * two forms that RemovableBlockDevices writes must stay equal to those found in a mount's Device
 * and Source.
 */
#include "platform/Drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

namespace {
// Memory and kernel file systems: nothing a user keeps media on.
bool IsMemoryFileSystem(const QString& type) {
    static const QSet<QString> types{"tmpfs",     "ramfs",    "devtmpfs",   "proc",      "sysfs",
                                     "devpts",    "cgroup",   "cgroup2",    "securityfs", "debugfs",
                                     "tracefs",   "pstore",   "bpf",        "mqueue",    "hugetlbfs",
                                     "configfs",  "fusectl",  "autofs",     "binfmt_misc", "efivarfs",
                                     "rpc_pipefs", "nsfs",    "selinuxfs",  "nfsd"};
    return types.contains(type);
}

bool IsOpticalFileSystem(const QString& type) { return type == "iso9660" || type == "udf"; }

bool IsNetworkFileSystem(const QString& type) {
    static const QSet<QString> types{"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs",
                                     "ceph", "afs", "glusterfs", "fuse.glusterfs"};
    return types.contains(type);
}

// "\040" and the like: mountinfo writes blanks, tabs, newlines and
// backslashes of a path as three octal digits.
QString DecodeMountField(const QByteArray& field) {
    QByteArray decoded;
    decoded.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Only a backslash with three characters after it can be an escape; any other is kept as
        // it stands. In "My\040Disk" octal 040 is 32, a blank, which gives "My Disk".
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                decoded.append(static_cast<char>(code));
                // Together with the loop's own ++i this steps over all four characters of the
                // escape.
                i += 3;
                continue;
            }
        }
        decoded.append(field[i]);
    }
    // The bytes are turned into text only when all are decoded, so a multi-byte character is never
    // converted in pieces.
    return QFile::decodeName(decoded);
}

bool IsAtOrBelow(const QString& path, const QString& folder) {
    // The added slash keeps "/mnt2" from counting as below "/mnt".
    return path == folder || path.startsWith(folder + '/');
}

QString CurrentUserName() {
    if (const passwd* entry = getpwuid(getuid())) return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString ReadSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // sysfs ends its values with a newline; without trimming, the comparison with "1" would fail.
    return QString::fromLatin1(file.readAll()).trimmed();
}
}  // namespace

QList<TMountPoint> ParseMountInfo(const QByteArray& text) {
    QList<TMountPoint> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // Splitting at blanks is possible because blanks inside a path are still escaped here;
        // decoding has to come afterwards.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype separator = fields.indexOf("-");
        // Six fields come before the separator, and the type and source must follow it. A line
        // without "-" gives -1 and fails the first test, so the indexes used below are in range.
        if (separator < 6 || separator + 2 >= fields.size()) continue;
        TMountPoint mount;
        mount.Device = QString::fromLatin1(fields[2]);
        mount.Path = DecodeMountField(fields[4]);
        mount.FsType = QString::fromLatin1(fields[separator + 1]);
        mount.Source = DecodeMountField(fields[separator + 2]);
        mounts.append(mount);
    }
    return mounts;
}

QStringList SelectUserDrives(const QList<TMountPoint>& mounts, const TDriveRules& rules) {
    QStringList drives{"/"};
    // A cleaned path has no trailing slash, so it can equal a mount's path in the duplicate check
    // below.
    const QString home = QDir::cleanPath(rules.Home);
    if (!rules.Home.isEmpty() && !drives.contains(home)) drives.append(home);

    // A mount point mounted over shows only its last mount.
    QList<TMountPoint> visible;
    for (const TMountPoint& mount : mounts) {
        // There is at most one earlier entry per path, so the search can stop at the first hit.
        // Mounts on /mnt/a, /mnt/b and /mnt/a again leave /mnt/b, then /mnt/a.
        for (qsizetype i = 0; i < visible.size(); ++i) {
            if (visible[i].Path == mount.Path) {
                visible.removeAt(i);
                break;
            }
        }
        visible.append(mount);
    }

    QStringList userFolders{"/media", "/mnt"};
    if (!rules.User.isEmpty()) userFolders.append("/run/media/" + rules.User);
    for (const TMountPoint& mount : visible) {
        // Keeps a root or home folder with its own file system from being listed twice.
        if (drives.contains(mount.Path)) continue;
        if (IsMemoryFileSystem(mount.FsType) || IsOpticalFileSystem(mount.FsType)) continue;
        // Either match is enough. Some file systems, btrfs among them, report a device number that
        // belongs to no block device, so only the source name identifies them.
        if (rules.RemovableDevices.contains(mount.Device) || rules.RemovableDevices.contains(mount.Source)) continue;
        bool offered = IsNetworkFileSystem(mount.FsType);
        for (const QString& folder : userFolders) offered = offered || IsAtOrBelow(mount.Path, folder);
        if (offered) drives.append(mount.Path);
    }
    return drives;
}

QSet<QString> RemovableBlockDevices(const QString& sysRoot) {
    QSet<QString> devices;
    const QDir block(sysRoot + "/block");
    // Adds both forms of one device: for the folder sda1 with "8:1" in its dev file, "8:1" and
    // "/dev/sda1".
    const auto addDevice = [&devices](const QDir& folder) {
        const QString number = ReadSmallFile(folder.filePath("dev"));
        if (!number.isEmpty()) devices.insert(number);
        devices.insert("/dev/" + folder.dirName());
    };
    for (const QString& disk : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir diskFolder(block.filePath(disk));
        if (ReadSmallFile(diskFolder.filePath("removable")) != "1") continue;
        addDevice(diskFolder);
        for (const QString& part : diskFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir partFolder(diskFolder.filePath(part));
            // sysfs places a "partition" file in partition folders only, which leaves out
            // neighbours such as "queue" and "holders".
            if (QFileInfo::exists(partFolder.filePath("partition"))) addDevice(partFolder);
        }
    }
    return devices;
}

QStringList UserDrives() {
    QFile mountInfo("/proc/self/mountinfo");
    QByteArray text;
    // If the table cannot be opened the text stays empty, and the result is just "/" and the home
    // folder.
    if (mountInfo.open(QIODevice::ReadOnly)) text = mountInfo.readAll();
    TDriveRules rules;
    const QString home = QDir::homePath();
    if (QFileInfo(home).isDir()) rules.Home = home;
    rules.User = CurrentUserName();
    rules.RemovableDevices = RemovableBlockDevices();
    return SelectUserDrives(ParseMountInfo(text), rules);
}
