#pragma once
// The program started in the Classic layout over a folder tree made in the
// test, driven by real key events to the focused control.
#include "screens/AppTheme.h"
#include "screens/Confirm.h"
#include "screens/Debug.h"
#include "screens/FileSorting.h"
#include "app/Main.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "screens/Progress.h"
#include "screens/SplashScreen.h"
#include "core/Dates.h"
#include "core/Logging.h"
#include "library/Database.h"
#include "library/MoviesDatabase.h"
#include "library/SeriesDatabase.h"
#include "options/OptionsMovieCollections.h"
#include "platform/AppFolder.h"
#include "platform/Launcher.h"
#include "screens/FileManager.h"
#include "screens/FolderManager.h"
#include "screens/LayoutClassic.h"
#include "screens/MovieHandler.h"
#include "screens/MovieInfo.h"
#include "screens/SerieHandler.h"
#include "tests/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << "{";
    for (const QString& text : texts) *os << " \"" << text.toStdString() << "\"";
    *os << " }";
}

// Folders and files under one root; paths are relative to it.
class ClassicTree {
public:
    explicit ClassicTree(const QString& root) : Root(root) { QDir().mkpath(root); }
    QString Path(const QString& relative) const { return PathJoin(Root, relative); }
    void Folder(const QString& relative) const { QDir().mkpath(Path(relative)); }
    void File(const QString& relative, const QByteArray& content = "video") const {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QFile file(Path(relative));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    QString Root;
};

struct TRecordedLaunch {
    QString Program;
    QStringList Arguments;
};

// The forms of the program block, the main window shown and FormShow run.
class ClassicProgram {
public:
    void StartProgram() {
        qputenv("KORLUMAX_NODB_MESSAGE_MS", "0");
        LayoutKind = TKorluLayout::Classic;
        InitKorlumaxResources();
        InstallFontSubstitutes();
        frm_splash = new Tfrm_splash();
        if (SplashCreated) SplashCreated();
        frm_splash->show();
        CreateProgramForms();
        frm_main->show();
        frm_main->FormShow();
        frm_main->activateWindow();
        QApplication::processEvents();
    }
    void StopProgram() {
        DestroyProgramForms();
        SetLauncherHook(nullptr);
        SetFixedNow(QDateTime());
        MovieDtos.clear();
        PlayedDtos.clear();
        MovieSearchResults.clear();
        CollectionList.clear();
        SelectionStack.clear();
        ListEntryTargets.clear();
        LastEnteredName.clear();
        PlayFolder.clear();
        BackPending = false;
        EnteredFolder = false;
        TwitchChannels.clear();
        MediaFolderList.clear();
        SeriesFolderList.clear();
        MovieFolderList.clear();
        LayoutKind = TKorluLayout::Classic;
    }
    // Records what would start instead of starting it.
    void RecordLaunches() {
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            Launches.push_back({program, arguments});
            TLaunchResult result;
            result.Started = true;
            result.ProcessId = 4242;
            return result;
        });
    }

    // A key pressed and released on the control that has the focus (the
    // window when none has), as the platform delivers it.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = frm_main;
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }

    TKorluList* homeList() const { return fr_layoutClassic->homeList; }
    static QStringList Captions(const TKorluList* list) {
        QStringList captions;
        for (int row = 0; row < list->count(); ++row) captions << list->item(row)->text();
        return captions;
    }
    static QList<int> Icons(const TKorluList* list) {
        QList<int> icons;
        for (int row = 0; row < list->count(); ++row) icons << list->ImageIndex(row);
        return icons;
    }
    QStringList Home() const { return Captions(homeList()); }
    QStringList Folders() const { return Captions(frm_main->folderList); }
    QStringList Files() const { return Captions(frm_main->fileList); }
    // The caption of the current row of a list; empty when none.
    static QString Current(const TKorluList* list) { return list->currentItem() ? list->currentItem()->text() : QString(); }
    // Moves the home list's selection to an entry, by the arrow keys.
    void SelectHome(const QString& caption) { SelectRow(homeList(), caption); }
    // Moves a list's selection to a row by the arrow keys (an icon list steps
    // with Left and Right, the file list with Up and Down).
    void SelectRow(TKorluList* list, const QString& caption) {
        const bool icons = list->viewMode() == QListView::IconMode;
        for (int i = 0; i < list->count() && Current(list) != caption; ++i) Key(icons ? Qt::Key_Right : Qt::Key_Down);
        for (int i = 0; i < list->count() && Current(list) != caption; ++i) Key(icons ? Qt::Key_Left : Qt::Key_Up);
        ASSERT_EQ(Current(list), caption);
    }

    std::vector<TRecordedLaunch> Launches;
    // Runs when the splash is made, before it shows.
    std::function<void()> SplashCreated;
};
