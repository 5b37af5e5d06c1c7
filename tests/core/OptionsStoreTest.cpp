/*
 * Checks how settings.ini is loaded into the option store, changed and protected. LoadOptions
 * fills the shared OptionList and the folder lists from the file, and GetOption reads from memory.
 * SaveIniOption changes the file alone, setOption the memory alone, and SaveMediaFolders both,
 * after which LoadMediaLists rebuilds the folder lists. The store outlives a test, so the tests
 * that read it call LoadOptions in their own TempAppFolder first. The last tests cover values
 * stored through ProtectData and the key file they depend on.
 */
#include "options/OptionsMenu.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Logging.h"
#include "platform/Secrets.h"
#include "tests/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Settings is a QByteArray because one row contains a NUL byte, at which a plain C string would
// end. Default is what the caller hands to GetOption, not the default that loading fills in.
struct OptionCase {
    const char* Name;
    QByteArray Settings;  // file content; empty: no file
    const char* Key;
    const char* Default;
    const char* Expected;
};

class OptionsStore : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionsStore, ReadsValueOrLoadDefault) {
    TempAppFolder home;
    const OptionCase& c = GetParam();
    if (!c.Settings.isEmpty()) home.WriteFile("settings.ini", c.Settings);
    Tfr_options::LoadOptions();
    EXPECT_EQ(GetOption(c.Key, c.Default), QString(c.Expected));
    // The store holds a fixed set of names whatever the file contains, so this number has to
    // change together with the list of options.
    EXPECT_EQ(OptionList.size(), 30u);
}

// Two defaults meet here. A name in the store answers with its loaded value even when that is
// empty, so mediaprogram gives "" and not "fallback"; the caller's default counts only for names
// the store lacks, such as "Useresume" or "foo". An empty controller line counts as missing and
// gives "xinput", while an empty useresume stays empty. Text in a number's place is passed on
// unchanged. The garbage row gives its length, 11, because the text starts with a NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionsStore,
    ::testing::Values(
        OptionCase{"NoFileController", "", "controller", "x", "xinput"},
        OptionCase{"NoFileTheme", "", "theme", "", "default"},
        OptionCase{"NoFileTvSearch", "", "tvdefsearch", "", "0"},
        OptionCase{"NoFileMovieSearch", "", "moviedefsearch", "", "0"},
        OptionCase{"NoFileDbName", "", "dbname", "", "korlumax"},
        OptionCase{"NoFileLayout", "", "layout", "", "classic"},
        OptionCase{"NoFileDbDriver", "", "dbdriver", "", "0"},
        OptionCase{"NoFileOtherKeyEmpty", "", "mediaprogram", "fallback", ""},
        OptionCase{"EmptyControllerLine", "[settings]\ncontroller=\n", "controller", "", "xinput"},
        OptionCase{"EmptyValueIgnoresCallerDefault", "[settings]\nuseresume=\n", "useresume", "0", ""},
        OptionCase{"NameIsCaseSensitive", "[settings]\nuseresume=1\n", "Useresume", "0", "0"},
        OptionCase{"FileKeyIsCaseInsensitive", "[settings]\nUSERESUME=1\n", "useresume", "", "1"},
        OptionCase{"UnknownKeysIgnored", "[settings]\nfoo=bar\nuseresume=1\n", "foo", "none", "none"},
        OptionCase{"ValueWithSemicolonAndBackslash", "[settings]\nmediaprogram=C:\\a;b\\mpc-hc.exe\n",
                   "mediaprogram", "", "C:\\a;b\\mpc-hc.exe"},
        OptionCase{"TextWhereNumberBelongs", "[settings]\ndbdriver=abc\n", "dbdriver", "", "abc"},
        OptionCase{"OtherSectionIgnored", "[other]\ncontroller=direct\n", "controller", "", "xinput"},
        OptionCase{"GarbageFile", QByteArray("\x00\x01\x02garbage\n", 11), "controller", "", "xinput"},
        OptionCase{"HeaderWithoutBracket", "[settings]\ncontroller=direct\n[broken\nuseresume=1\n", "useresume", "",
                   "1"}),
    CaseName());

struct FolderCase {
    const char* Name;
    const char* Value;
    QStringList Expected;
};

class FolderLists : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderLists, SplitAsStored) {
    EXPECT_EQ(Tfr_options::SplitFolderList(GetParam().Value), GetParam().Expected);
}

// A trailing backslash is dropped for a bare drive only: "E:\" becomes "E:", while "D:\Series\"
// keeps its own. The semicolon ends an entry, so a final one adds no empty entry, and a last entry
// without one still counts.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderLists,
    ::testing::Values(FolderCase{"DriveRootLosesBackslash", "D:\\Movies;E:\\;", {"D:\\Movies", "E:"}},
                      FolderCase{"TrailingBackslashKept", "D:\\Series\\;", {"D:\\Series\\"}},
                      FolderCase{"LastEntryWithoutSemicolon", "D:\\A;D:\\B", {"D:\\A", "D:\\B"}},
                      FolderCase{"LinuxPaths", "/media/films;/srv/tv/;", {"/media/films", "/srv/tv/"}},
                      FolderCase{"Empty", "", {}}),
    CaseName());

// A settings.ini that cannot be read: the store holds the defaults, one line
// says so, and a later change does not replace the file with that one key.
struct UnreadableCase {
    const char* Name;
    bool Folder;  // a folder where the file belongs; else a file without read rights
};

class UnreadableSettings : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableSettings, StartWithTheDefaultsAndKeepTheFile) {
    // Root reads files whatever their mode says, so the case without read rights means something
    // only for an ordinary user.
    RUN_AS_UNPRIVILEGED_USER();
    TempAppFolder home;
    ResetLog();
    const QString path = home.File("settings.ini");
    if (GetParam().Folder) {
        ASSERT_TRUE(QDir().mkpath(path));
    } else {
        // None of the three values equals what loading fills in by itself, so a file that was read
        // after all would show in the checks below.
        home.WriteSettings({{"controller", "direct"}, {"dbname", "mine"}, {"useresume", "1"}});
        QFile::setPermissions(path, QFile::Permissions());
        // Tries the file itself, since some environments ignore modes even for users other than
        // root.
        if (QFile(path).open(QIODevice::ReadOnly)) SKIP_OUTSIDE_CI("running with rights that ignore modes");
    }
    Tfr_options::LoadOptions();
    EXPECT_EQ(OptionList.size(), 30u);
    EXPECT_EQ(GetOption("controller"), "xinput");
    EXPECT_EQ(GetOption("dbname"), "korlumax");
    // The empty answer in place of "0" shows that useresume is in the store, although nothing
    // could be read for it.
    EXPECT_EQ(GetOption("useresume", "0"), "");
    EXPECT_EQ(LogLines().filter("settings.ini").size(), 1) << LogLines().join('\n').toStdString();

    // Saving keeps the other keys by starting from the file's present content. Without that
    // content the result would hold theme alone, so the save has to fail.
    EXPECT_THROW(Tfr_options::SaveIniOption("settings", "theme", "dark"), std::exception);
    if (!GetParam().Folder) {
        // The read right must come back first, or the comparison could not see the content.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(home.ReadFile("settings.ini"), "[settings]\ncontroller=direct\ndbname=mine\nuseresume=1\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableSettings,
                         ::testing::Values(UnreadableCase{"NoReadRights", false}, UnreadableCase{"Folder", true}),
                         CaseName());

// Comments, the unknown key mystery and the section [extra] are not in the store. They survive
// only if the save edits the file's own text and does not write the file anew from OptionList.
TEST(OptionsStoreWrites, SaveIniOptionChangesOnlyItsKey) {
    TempAppFolder home;
    home.WriteFile("settings.ini",
                   "; my own notes\n[settings]\n; player\nmediaprogram=/usr/bin/mpv\nmystery=42\n"
                   "[extra]\nkeep=yes\n");
    Tfr_options::LoadOptions();
    Tfr_options::SaveIniOption("settings", "useresume", "1");
    // Replaces a key that is already there, while useresume above is a new one; the old mpv line
    // must not remain beside the new.
    Tfr_options::SaveIniOption("settings", "mediaprogram", "/usr/bin/vlc");
    const QString text = QString::fromUtf8(home.ReadFile("settings.ini"));
    EXPECT_TRUE(text.contains("; my own notes"));
    EXPECT_TRUE(text.contains("; player"));
    EXPECT_TRUE(text.contains("mystery=42"));
    EXPECT_TRUE(text.contains("keep=yes"));
    EXPECT_TRUE(text.contains("useresume=1"));
    EXPECT_TRUE(text.contains("mediaprogram=/usr/bin/vlc"));
    EXPECT_FALSE(text.contains("mediaprogram=/usr/bin/mpv"));
    // Memory is changed separately.
    EXPECT_EQ(GetOption("mediaprogram"), "/usr/bin/mpv");
}

// An empty value is stored as a key with nothing after the equals sign; the line is not left out.
TEST(OptionsStoreWrites, EmptyValueWritesKeyAndEquals) {
    TempAppFolder home;
    Tfr_options::LoadOptions();
    Tfr_options::SaveIniOption("settings", "mediaFolders", "");
    EXPECT_TRUE(home.ReadFile("settings.ini").contains("mediaFolders="));
}

// setOption changes names the store already has. An unknown one is ignored without an error, so
// GetOption still answers with the caller's default "d".
TEST(OptionsStoreWrites, SetOptionUnknownNameDoesNotGrowStore) {
    TempAppFolder home;
    Tfr_options::LoadOptions();
    Tfr_options::setOption("nosuchkey", "1");
    EXPECT_EQ(OptionList.size(), 30u);
    EXPECT_EQ(GetOption("nosuchkey", "d"), "d");
}

TEST(OptionsStoreWrites, SaveMediaFoldersStoresJoinedListInFileAndMemory) {
    TempAppFolder home;
    Tfr_options::LoadOptions();
    // The first argument chooses the key: "TV Show" writes seriespath, and "Media" further down
    // writes mediaFolders. A semicolon follows each folder, the last one included, which is the
    // form SplitFolderList takes apart.
    Tfr_options::SaveMediaFolders("TV Show", {"/srv/Series", "/mnt/Shows"});
    EXPECT_EQ(GetOption("seriespath"), "/srv/Series;/mnt/Shows;");
    EXPECT_TRUE(home.ReadFile("settings.ini").contains("seriespath=/srv/Series;/mnt/Shows;"));
    // The lists themselves follow at the next reload.
    EXPECT_TRUE(SeriesFolderList.isEmpty());
    Tfr_options::LoadMediaLists();
    EXPECT_EQ(SeriesFolderList, QStringList({"/srv/Series", "/mnt/Shows"}));

    // An empty list is stored as an empty value and must come back as no folders, not as one
    // folder with an empty name.
    Tfr_options::SaveMediaFolders("Media", {});
    Tfr_options::LoadMediaLists();
    EXPECT_TRUE(home.ReadFile("settings.ini").contains("mediaFolders="));
    EXPECT_TRUE(MediaFolderList.isEmpty());
}

TEST(OptionsStoreWrites, UnwritableFolderRaisesToCaller) {
    RUN_AS_UNPRIVILEGED_USER();
    TempAppFolder home;
    Tfr_options::LoadOptions();
    // Without the write right on the folder no file can be created in it, and the test has written
    // no settings.ini that could be changed in place. Loading comes before this, so the failure
    // belongs to the save.
    QFile::setPermissions(home.Path(), QFile::ReadOwner | QFile::ExeOwner);
    // Creating a probe file shows whether the mode is enforced at all; where it is not, the save
    // would succeed and prove nothing.
    if (QFile(home.File("probe")).open(QIODevice::WriteOnly)) SKIP_OUTSIDE_CI("running with rights that ignore modes");
    EXPECT_THROW(Tfr_options::SaveIniOption("settings", "useresume", "1"), std::exception);
    // Files in a folder without the write right cannot be deleted, so the right is given back
    // before the folder is cleaned up.
    QFile::setPermissions(home.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A settings.ini that is no regular file of a sane size is not read (a FIFO
// would wait for a writer for ever, a huge file would be read whole): the
// store holds the defaults, one line says so, and a change does not replace it.
struct NoFileCase {
    const char* Name;
    bool Fifo;  // else a sparse file larger than any settings file
};

class SettingsThatIsNoFile : public ::testing::TestWithParam<NoFileCase> {};

TEST_P(SettingsThatIsNoFile, StartWithTheDefaultsAndLeaveItAlone) {
    TempAppFolder home;
    ResetLog();
    const QString path = home.File("settings.ini");
    const QByteArray settings = "[settings]\ncontroller=direct\n";
    if (GetParam().Fifo) {
        // Opening a FIFO for reading blocks until a writer appears, so code that opens it without
        // looking at its type would hang the test, not fail it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        home.WriteFile("settings.ini", settings);
        // Growing the file by resize writes no data, so it takes hardly any disk space. It is one
        // byte over the limit and still starts with a valid controller=direct, which would show if
        // it were read.
        ASSERT_TRUE(QFile::resize(path, MaxIniFileBytes + 1));
    }
    Tfr_options::LoadOptions();
    EXPECT_EQ(GetOption("controller"), "xinput");
    EXPECT_EQ(LogLines().filter("settings.ini").size(), 1) << LogLines().join('\n').toStdString();
    EXPECT_THROW(Tfr_options::SaveIniOption("settings", "theme", "dark"), std::exception);
    const QFileInfo after(path);
    if (GetParam().Fifo) {
        // A save that puts a new file in place of the old path would leave a regular file here;
        // the FIFO must still be one.
        EXPECT_FALSE(after.isFile());
        EXPECT_TRUE(after.exists());
    } else {
        EXPECT_EQ(after.size(), MaxIniFileBytes + 1);
        EXPECT_TRUE(home.ReadFile("settings.ini").startsWith(settings));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsThatIsNoFile,
                         ::testing::Values(NoFileCase{"Fifo", true}, NoFileCase{"Oversized", false}), CaseName());

// A line break (or NUL) in a value would end its line early and make the rest
// keys of their own, such as another player program; it is refused, and the
// file and the store stay as they were.
struct LineBreakCase {
    const char* Name;
    // A QString can hold the NUL of the last row in its middle, where a C string would end after
    // "Films".
    QString Folder;
};

class LineBreakValues : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(LineBreakValues, AreRefusedAndChangeNothing) {
    TempAppFolder home;
    home.WriteSettings({{"mediaprogram", "/usr/bin/mpv"}, {"seriespath", "/srv/a;"}});
    const QByteArray before = home.ReadFile("settings.ini");
    Tfr_options::LoadOptions();
    // One bad folder refuses the whole list, the good "/srv/a" before it included.
    EXPECT_THROW(Tfr_options::SaveMediaFolders("TV Show", {"/srv/a", GetParam().Folder}), EKorlumaxError);
    // The same text is tried as a key, since a line break in a name splits the line just as one in
    // a value does.
    EXPECT_THROW(Tfr_options::SaveIniOption("settings", GetParam().Folder, "1"), EKorlumaxError);
    EXPECT_EQ(home.ReadFile("settings.ini"), before);
    // The old value in memory shows that the list is checked before the store is changed, not
    // after.
    EXPECT_EQ(GetOption("seriespath"), "/srv/a;");
    // Loading again reads the file as the next start would, so a second mediaprogram line would
    // show up here.
    Tfr_options::LoadOptions();
    EXPECT_EQ(GetOption("mediaprogram"), "/usr/bin/mpv");
    EXPECT_EQ(SeriesFolderList, QStringList{"/srv/a"});
}

// Written as it is, the first row would give the line "mediaprogram=/media/usb/run-me", and the
// semicolon added after the folder would fall on the "x" line below it. A lone carriage return is
// refused too, because the INI reader also ends lines there.
INSTANTIATE_TEST_SUITE_P(
    Table, LineBreakValues,
    ::testing::Values(LineBreakCase{"LineFeed", "Films\nmediaprogram=/media/usb/run-me\nx"},
                      LineBreakCase{"CarriageReturn", "Films\rmediaprogram=/media/usb/run-me"},
                      LineBreakCase{"CrLf", "Films\r\nmediaprogram=/media/usb/run-me"},
                      LineBreakCase{"Nul", QString("Films") + QChar(0) + "more"}),
    CaseName());

// Protected values: tokens and the database password are stored protected
// and held plain in memory.
TEST(ProtectedOptions, RoundTripThroughTheFile) {
    TempAppFolder home;
    const QString stored = ProtectData("s3cret-token");
    // An empty result would pass the next check without proving anything, so it stops the test.
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains("s3cret"));
    home.WriteSettings({{"ytaccess", stored}, {"dbpass", ProtectData("db-pass")}});
    Tfr_options::LoadOptions();
    EXPECT_EQ(GetOption("ytaccess"), "s3cret-token");
    EXPECT_EQ(GetOption("dbpass"), "db-pass");
}

// A value that cannot be unprotected is treated by its key: a token becomes empty, while dbpass is
// taken as it stands in the file.
TEST(ProtectedOptions, ValueThatDoesNotUnprotect) {
    QString foreign;
    {
        // The inner scope ends this folder before the next one is made, so foreign was protected
        // with a key that home does not have.
        TempAppFolder other;  // another user's key
        foreign = ProtectData("their-token");
    }
    TempAppFolder home;
    ResetLog();
    home.WriteSettings({{"ytaccess", foreign}, {"ytrefresh", "damaged!!"}, {"dbpass", "plain-old-password"}});
    Tfr_options::LoadOptions();
    // Neither the stored forms nor the password reach the log.
    const QString logged = LogLines().join('\n') + QString::fromUtf8(home.ReadFile("log.txt"));
    for (const QString& secret : {foreign, QString("damaged!!"), QString("plain-old-password")}) {
        EXPECT_FALSE(logged.contains(secret)) << secret.toStdString();
    }
    EXPECT_EQ(GetOption("ytaccess"), "");   // sign in again
    EXPECT_EQ(GetOption("ytrefresh"), "");
    EXPECT_EQ(GetOption("dbpass"), "plain-old-password");  // an older file's plain password
    EXPECT_FALSE(UnprotectData(foreign).has_value());
}

// A key file of the wrong size protects nothing and unprotects nothing; the
// next value to protect gets a new private key instead of being lost.
TEST(ProtectedOptions, DamagedKeyFileIsReplacedByTheNextProtection) {
    TempAppFolder home;
    // The path is read after the TempAppFolder is made, so that it names the key file this test
    // works with.
    const QString keyFile = qEnvironmentVariable("XDG_CONFIG_HOME") + "/korlumax/secret.key";
    // Protecting a value creates the key file if there is none, which gives the block below a file
    // to damage.
    const QString before = ProtectData("old-token");
    ASSERT_FALSE(before.isEmpty());
    {
        // The inner scope closes the file, so the five bytes are on disk before UnprotectData
        // looks at them.
        QFile file(keyFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("short");
    }
    // The value was protected a moment ago in this same process, so the failure also shows that
    // the key is taken from the file and not from a copy in memory.
    EXPECT_FALSE(UnprotectData(before).has_value());
    EXPECT_EQ(QFile(keyFile).size(), 5);  // reading alone changes nothing
    const QString after = ProtectData("new-token");
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(UnprotectData(after), std::optional<QString>("new-token"));
    // A whole key is 32 bytes long; the five-byte file has been replaced, not added to.
    EXPECT_EQ(QFile(keyFile).size(), 32);
    // The mask keeps the read and write bits of group and others; an empty result means that none
    // of them is set.
    EXPECT_EQ(QFile::permissions(keyFile) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_FALSE(QFile::exists(keyFile + ".new"));
    // The new key stays: a second value is protected with it.
    EXPECT_EQ(UnprotectData(ProtectData("second")), std::optional<QString>("second"));
    // Had the second call made yet another key, the value protected before it could no longer be
    // read.
    EXPECT_EQ(UnprotectData(after), std::optional<QString>("new-token"));
}

TEST(ProtectedOptions, KeyFileIsPrivate) {
    TempAppFolder home;
    // The result is not needed; the call is there because it creates the key file.
    ProtectData("x");
    const QString keyFile = qEnvironmentVariable("XDG_CONFIG_HOME") + "/korlumax/secret.key";
    ASSERT_TRUE(QFile::exists(keyFile));
    EXPECT_EQ(QFile::permissions(keyFile) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}
}  // namespace
