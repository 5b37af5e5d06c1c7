#pragma once
// Series folder trees made in the test's program folder, and the main window
// with its series handler for driving the series screens by key.
#include "app/Main.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "library/ImageCache.h"
#include "library/SeriesDatabase.h"
#include "platform/AppFolder.h"
#include "screens/SerieHandler.h"
#include "tests/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// Folders and files under one root; every path is relative to the root.
class SeriesTree {
public:
    explicit SeriesTree(const QString& root) : root_(root) { QDir().mkpath(root_); }
    QString Root() const { return root_; }
    QString Path(const QString& relative) const { return PathJoin(root_, relative); }
    void Folder(const QString& relative) const { QDir().mkpath(Path(relative)); }
    void File(const QString& relative, const QByteArray& content = "x") const {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QFile file(Path(relative));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    // A series folder with seasons "Season 01".. of `episodes` files each
    // ("Show.S01E01.mkv" ..); season names with two digits sort in order.
    void SerieWithSeasons(const QString& serie, int seasons, int episodes = 1) const {
        for (int s = 1; s <= seasons; ++s) {
            const QString season = QString("Season %1").arg(s, 2, 10, QChar('0'));
            Folder(serie + "/" + season);
            for (int e = 1; e <= episodes; ++e) {
                File(QString("%1/%2/Show.S%3E%4.mkv").arg(serie, season).arg(s, 2, 10, QChar('0')).arg(e, 2, 10,
                                                                                                        QChar('0')));
            }
        }
    }
    // A series folder of `episodes` files without season folders.
    void SerieWithoutSeasons(const QString& serie, int episodes) const {
        Folder(serie);
        for (int e = 1; e <= episodes; ++e) File(QString("%1/Show.S01E%2.mkv").arg(serie).arg(e, 2, 10, QChar('0')));
    }

private:
    QString root_;
};

// A picture file in the image cache.
inline void CachePicture(TImageKind kind, const QString& name, int width, int height) {
    QDir().mkpath(ImageCacheFolder(kind));
    QFile file(CachedImagePath(kind, name));
    file.open(QIODevice::WriteOnly);
    file.write(MakeJpeg(width, height));
}

// The main window with its handlers, a series folder in the program folder
// and the keys of the dispatcher. Without a database unless a test connects.
class SeriesScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::make_unique<TempAppFolder>();
        tree = std::make_unique<SeriesTree>(home->Path() + "tv");
        frm_main = new Tfrm_main();
        // After the options store loaded its (empty) folder lists.
        SeriesFolderList = {tree->Root()};
        handler = SerieHandlerInst;
        grid = NavigationHandlerInst;
    }
    void TearDown() override {
        SetLauncherHook(nullptr);
        delete frm_main;
        SeriesFolderList.clear();
        tree.reset();
        home.reset();
    }

    // Builds the list and opens the grid on it, as the Classic home list does.
    void OpenGrid() {
        handler->BuildSeriesList();
        grid->NavigationMode = TNavigationMode::Series;
        grid->Load(handler->VisSeries);
        grid->Visible = true;
    }
    // Highlights the tile of a series and presses Enter on it.
    void OpenSerie(const QString& folder) {
        if (!grid->Visible) OpenGrid();
        Press(VK_HOME);
        for (int i = 0; i < 18 && Selected() != folder; ++i) Press(VK_RIGHT);
        ASSERT_EQ(Selected(), folder);
        Press(VK_RETURN);
    }
    QString Selected() const { return handler->serieSelected ? handler->serieSelected->Folder : QString(); }
    void Press(TKey key, TShiftState shift = {}) { frm_main->ApplicationMessage(key, shift); }

    // Seasons view.
    int FramedSlot() { return handler->GetVisSeasonSelected(); }
    int WindowStart() { return handler->GetVisSeasonIndex(0); }
    int SlotTop() { return handler->GetVisSeasonList().front()->Banner->y(); }
    int FilledSlots() {
        int filled = 0;
        for (const auto& slot : handler->GetVisSeasonList()) filled += slot->Season != nullptr;
        return filled;
    }

    // Episode view.
    int RedRow() const { return handler->GetVisEpisodeSelected(); }
    int RowsStart() const { return handler->VisEpisodes.front()->Episode ? handler->VisEpisodes.front()->Index : -1; }
    int RowTop() const { return handler->VisEpisodes.front()->Banner->y(); }
    int VisibleRows() const {
        int rows = 0;
        for (const auto& row : handler->VisEpisodes) rows += !row->Banner->isHidden();
        return rows;
    }

    std::unique_ptr<TempAppFolder> home;
    std::unique_ptr<SeriesTree> tree;
    TSerieHandler* handler = nullptr;
    TNavigationHandler* grid = nullptr;
};
