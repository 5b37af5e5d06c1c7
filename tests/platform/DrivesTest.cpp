// The drive list of the options browser: which mounts of a mountinfo text are
// offered, removable disks from a sysfs tree, and the real system's list.
#include "platform/Drives.h"
#include "tests/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// These lines come before the mounts of each case. Before the " - " stand the mount id, parent id,
// device number, root and mount point; after it the file system type, source and options. Of the
// five only "/" may be offered; proc, sysfs, devtmpfs and the tmpfs on /run must drop out.
const QByteArray RootLine = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
                            "25 22 0:22 / /proc rw,nosuid,nodev,noexec shared:12 - proc proc rw\n"
                            "26 22 0:23 / /sys rw,nosuid shared:2 - sysfs sysfs rw\n"
                            "27 22 0:5 / /dev rw,nosuid shared:3 - devtmpfs udev rw,size=8000k\n"
                            "28 22 0:25 / /run rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,size=1600k\n";

TDriveRules Rules() {
    TDriveRules rules;
    rules.Home = "/home/joe";
    rules.User = "joe";
    // A USB stick sdb with one partition and an optical drive.
    rules.RemovableDevices = {"8:16", "/dev/sdb", "8:17", "/dev/sdb1", "11:0", "/dev/sr0"};
    return rules;
}

struct MountCase {
    const char* Name;
    QByteArray Lines;       // mounts after "/" and the kernel's own
    QStringList Offered;    // after "/" and the home folder
};

class DriveSelection : public ::testing::TestWithParam<MountCase> {};

// Root and home lead the result in each case, so a case lists just what its own mounts add.
TEST_P(DriveSelection, OffersFixedAndNetworkDrivesOnly) {
    const QStringList drives = SelectUserDrives(ParseMountInfo(RootLine + GetParam().Lines), Rules());
    EXPECT_EQ(drives, QStringList({"/", "/home/joe"}) + GetParam().Offered);
}

// Network mounts count wherever they are, local disks only in the usual places for user drives:
// nfs on /srv/films is kept, xfs on /srv/data is not. Under /run/media the next folder must be the
// user's own. With two mounts on one path the later one decides: nfs over autofs gives the path
// once, tmpfs over ext4 removes it. In mountinfo a blank is written as the octal code \040 and has
// to be decoded.
INSTANTIATE_TEST_SUITE_P(
    Table, DriveSelection,
    ::testing::Values(
        MountCase{"Ext4OnRootOnce", "", {}},
        MountCase{"NfsUnderMntKept", "40 22 0:45 / /mnt/nas rw shared:30 - nfs4 nas:/export rw,vers=4.2\n",
                  {"/mnt/nas"}},
        MountCase{"NfsElsewhereKept", "40 22 0:45 / /srv/films rw shared:30 - nfs nas:/films rw\n", {"/srv/films"}},
        MountCase{"CifsKept", "40 22 0:46 / /home/joe/share rw shared:30 - cifs //nas/share rw\n",
                  {"/home/joe/share"}},
        MountCase{"SshfsKept", "40 22 0:47 / /home/joe/remote rw shared:30 - fuse.sshfs joe@box: rw\n",
                  {"/home/joe/remote"}},
        MountCase{"FixedDiskUnderMediaKept", "41 22 8:33 / /media/data rw shared:31 - ext4 /dev/sdc1 rw\n",
                  {"/media/data"}},
        MountCase{"NtfsUnderRunMediaOfUserKept",
                  "41 22 8:49 / /run/media/joe/Films rw shared:31 - fuseblk /dev/sdd1 rw\n",
                  {"/run/media/joe/Films"}},
        MountCase{"RunMediaOfOtherUserLeftOut",
                  "41 22 8:49 / /run/media/ann/Films rw shared:31 - ext4 /dev/sdd1 rw\n", {}},
        MountCase{"UsbVfatUnderMediaLeftOut", "41 22 8:17 / /media/x rw shared:31 - vfat /dev/sdb1 rw\n", {}},
        MountCase{"UsbKnownBySourceOnlyLeftOut", "41 22 0:61 / /media/y rw shared:31 - btrfs /dev/sdb1 rw\n", {}},
        MountCase{"OpticalLeftOut", "42 22 11:0 / /media/cdrom ro shared:32 - iso9660 /dev/sr0 ro\n", {}},
        MountCase{"DiscImageLeftOut", "42 22 7:0 / /mnt/iso ro shared:32 - udf /dev/loop0 ro\n", {}},
        MountCase{"TmpfsUnderMntLeftOut", "43 22 0:50 / /mnt/ram rw shared:33 - tmpfs tmpfs rw\n", {}},
        MountCase{"LocalDiskOutsideUserFoldersLeftOut", "44 22 8:65 / /srv/data rw shared:34 - xfs /dev/sde1 rw\n",
                  {}},
        MountCase{"EscapedBlankDecoded", "41 22 8:33 / /media/My\\040Films rw shared:31 - ext4 /dev/sdc1 rw\n",
                  {"/media/My Films"}},
        MountCase{"AutomountThenNfsOnce",
                  "45 22 0:52 / /mnt/auto rw shared:35 - autofs systemd-1 rw\n"
                  "46 45 0:53 / /mnt/auto rw shared:36 - nfs nas:/auto rw\n",
                  {"/mnt/auto"}},
        MountCase{"MountedOverByTmpfsLeftOut",
                  "45 22 8:33 / /mnt/disk rw shared:35 - ext4 /dev/sdc1 rw\n"
                  "46 45 0:54 / /mnt/disk rw shared:36 - tmpfs tmpfs rw\n",
                  {}},
        MountCase{"MalformedLineSkipped", "garbage without separator\n47 22 8:33 / /mnt/ok rw - ext4 /dev/sdc1 rw\n",
                  {"/mnt/ok"}}),
    CaseName());

// A home of "/" would repeat the root entry, and an empty one would add a blank entry. Both must
// leave the root alone.
TEST(DriveSelection, HomeFolderOnceAndNotWhenUnknown) {
    TDriveRules rules = Rules();
    rules.Home = "/";
    EXPECT_EQ(SelectUserDrives(ParseMountInfo(RootLine), rules), QStringList{"/"});
    rules.Home.clear();
    EXPECT_EQ(SelectUserDrives(ParseMountInfo(RootLine), rules), QStringList{"/"});
}

TEST(RemovableDevices, DisksFlaggedRemovableWithTheirPartitions) {
    QTemporaryDir sys;
    // Creates the missing folders on the way, so the tree can be written file by file in the
    // layout of sysfs.
    const auto write = [&sys](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(sys.filePath(path)).path());
        QFile file(sys.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // A disk with 0 here is fixed, so neither sda nor its partition sda1 may appear in the result.
    write("block/sda/removable", "0\n");
    write("block/sda/dev", "8:0\n");
    write("block/sda/sda1/partition", "1\n");
    write("block/sda/sda1/dev", "8:1\n");
    write("block/sdb/removable", "1\n");
    write("block/sdb/dev", "8:16\n");
    write("block/sdb/sdb1/partition", "1\n");
    write("block/sdb/sdb1/dev", "8:17\n");
    write("block/sdb/queue/dev", "9:9\n");  // not a partition
    // An optical drive without partitions adds just its own number and node.
    write("block/sr0/removable", "1\n");
    write("block/sr0/dev", "11:0\n");
    // A set, since the order does not matter. Device numbers come without the line end that the
    // files have.
    const QSet<QString> expected{"8:16", "/dev/sdb", "8:17", "/dev/sdb1", "11:0", "/dev/sr0"};
    EXPECT_EQ(RemovableBlockDevices(sys.path()), expected);
}

// Runs on the mounts of the machine at hand, so it checks only what holds on any of them.
TEST(UserDrives, RootFirstThenHome) {
    const QStringList drives = UserDrives();
    ASSERT_FALSE(drives.isEmpty());
    EXPECT_EQ(drives.first(), "/");
    // Home comes second when it is an existing folder other than the root; otherwise nothing is
    // said about that place.
    if (QFileInfo(QDir::homePath()).isDir() && QDir::homePath() != "/") EXPECT_EQ(drives.value(1), QDir::homePath());
    EXPECT_FALSE(drives.contains("/proc"));
    EXPECT_FALSE(drives.contains("/sys"));
}
}  // namespace
