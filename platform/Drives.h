#pragma once
// The places a user picks media from, in place of drive letters: "/", the
// home folder, the file systems mounted under /media, /mnt and
// /run/media/<user>, and network file systems wherever they are mounted.
// Removable media (USB sticks, optical discs) and memory file systems are
// never offered.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One line of /proc/self/mountinfo.
struct TMountPoint {
    QString Path;    // where it is mounted, escapes decoded
    QString FsType;  // "ext4", "nfs4", "fuse.sshfs", ...
    QString Source;  // "/dev/sdb1", "server:/export", ...
    QString Device;  // "major:minor"
};

// The mounts of a mountinfo text in mount order; malformed lines are skipped.
QList<TMountPoint> ParseMountInfo(const QByteArray& text);

struct TDriveRules {
    QString Home;  // the home folder; offered when not empty
    QString User;  // the user name of /run/media/<user>
    // Removable block devices and their partitions, each as "major:minor"
    // and as "/dev/<name>".
    QSet<QString> RemovableDevices;
};

// The drives to offer, "/" first, then the home folder, then the mounts in
// mount order. A mount point mounted over keeps only its last mount.
QStringList SelectUserDrives(const QList<TMountPoint>& mounts, const TDriveRules& rules);

// The removable disks of a sysfs tree (<sysRoot>/block/<disk>/removable is
// "1"), with their partitions.
QSet<QString> RemovableBlockDevices(const QString& sysRoot = QStringLiteral("/sys"));

// The drives of this computer and user, read from /proc/self/mountinfo and /sys.
QStringList UserDrives();
