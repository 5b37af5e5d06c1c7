#pragma once
// The options screen with its real pages on the real main window, driven by
// key codes through the dispatcher; a folder tree as the home folder, which
// the browser offers as a drive.
#include "screens/AppTheme.h"
#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "core/Logging.h"
#include "library/Database.h"
#include "tests/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <SimpleIni.h>
#include <gtest/gtest.h>
#include <optional>

// A value of a settings.ini as stored in the file; nothing when the key is missing.
inline std::optional<QString> StoredSetting(const QString& settingsFile, const QString& key) {
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (ini.LoadFile(QFile::encodeName(settingsFile).constData()) != SI_OK) return std::nullopt;
    const char* value = ini.GetValue("settings", key.toUtf8().constData(), nullptr);
    if (!value) return std::nullopt;
    return QString::fromUtf8(value);
}

class OptionPagesFixture {
public:
    enum TCategory { Media = 0, TvShow = 1, Movie = 2, Gamepad = 3, Other = 4 };

    // Makes the folder tree and points HOME at it; settings go to the
    // program folder before the main window starts.
    void SetUpTree() {
        oldHome_ = qgetenv("HOME");
        root = QDir(tree_.path()).canonicalPath();
        qputenv("HOME", QFile::encodeName(root));
        SetThemeColors(false);
        LayoutKind = TKorluLayout::Classic;
        ResetLog();
    }
    void TearDownTree() {
        const QString log = LogLines().join('\n');
        EXPECT_FALSE(log.contains("Error in")) << log.toStdString();
        delete frm_main;
        frm_main = nullptr;
        myCon().Close();
        qputenv("HOME", oldHome_);
        SetThemeColors(false);
        LayoutKind = TKorluLayout::Classic;
    }

    void StartMain() {
        frm_main = new Tfrm_main();
        options = frm_main->fr_options;
        options->show();
    }

    void Press(TKey key) { frm_main->ApplicationMessage(key, {}); }
    void Press(const QList<TKey>& keys) {
        for (TKey key : keys) Press(key);
    }
    // From the Media category (where the screen starts) into a page.
    void OpenPage(TCategory category) {
        for (int i = 0; i < category; ++i) Press(VK_DOWN);
        Press(VK_RIGHT);
    }

    void MakeFolder(const QString& path) const { QDir(root).mkpath(path); }
    void MakeFile(const QString& path, bool executable) const {
        QFile file(QDir(root).filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) permissions |= QFile::ExeOwner | QFile::ExeUser;
        file.setPermissions(permissions);
    }
    QString TreePath(const QString& relative) const { return root + '/' + relative; }

    // The browser's entries.
    QStringList BrowserEntries() const {
        QStringList entries;
        if (!OptionsBrowser) return entries;
        for (int i = 0; i < OptionsBrowser->count(); ++i) entries << OptionsBrowser->item(i)->text();
        return entries;
    }
    void BrowserKey(TKey key) { options->BrowserKeyDown(key, {}); }
    void SelectInBrowser(const QString& entry) {
        const int row = static_cast<int>(BrowserEntries().indexOf(entry));
        ASSERT_GE(row, 0) << entry.toStdString() << " not in " << BrowserEntries().join(", ").toStdString();
        OptionsBrowser->setCurrentRow(row);
    }
    // From the drive list into a folder of the tree: the tree's root is a drive.
    void BrowseTo(const QStringList& folders) {
        SelectInBrowser(root);
        BrowserKey(VK_RETURN);
        for (const QString& folder : folders) {
            SelectInBrowser(folder);
            BrowserKey(VK_RETURN);
        }
    }

    std::optional<QString> StoredValue(const QString& key) const { return StoredSetting(home.File("settings.ini"), key); }

    static QColor ColorOf(const QWidget* label) { return FontColorOf(label); }
    static bool Highlighted(const QWidget* label) { return ColorOf(label) == ToQColor(HighlightColor); }

    TempAppFolder home;
    QString root;
    Tfr_options* options = nullptr;

private:
    QTemporaryDir tree_;
    QByteArray oldHome_;
};
