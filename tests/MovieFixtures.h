#pragma once
// The movie list under test: a movie folder tree of small files made in the
// test, the main window with its real movie handler and grid, rows of table
// movies and posters in the picture cache.
#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/FileSorting.h"
#include "app/Main.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "core/Dates.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/MoviesDatabase.h"
#include "screens/MovieHandler.h"
#include "tests/DatabaseFixture.h"
#include "tests/Fixtures.h"
#include "tests/GridFixtures.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <gtest/gtest.h>

// Makes files and folders under one root.
class MovieFolderTree {
public:
    explicit MovieFolderTree(const QString& root) : Root(root) { QDir().mkpath(root); }
    // A small file (its size does not matter to the list).
    void File(const QString& folder, const QString& name) const {
        QDir().mkpath(Path(folder));
        QFile file(Path(folder) + "/" + name);
        file.open(QIODevice::WriteOnly);
        file.write("movie");
    }
    void Folder(const QString& folder, const QString& name) const { QDir().mkpath(Path(folder) + "/" + name); }
    QString Path(const QString& folder) const { return Root + "/" + folder; }
    // The "moviespath" value for some folders (each entry ends with ";").
    QString Option(const QStringList& folders) const {
        QString value;
        for (const QString& folder : folders) value += Path(folder) + ";";
        return value;
    }
    QString Root;
};

// A poster of one colour in the picture cache, under a name (a row id).
inline void WritePoster(const QString& name, const QColor& color, QSize size = QSize(262, 393)) {
    QDir().mkpath(ImageCacheFolder(TImageKind::MoviePoster));
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    image.save(CachedImagePath(TImageKind::MoviePoster, name), "JPG", 95);
}

inline bool NearColor(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

inline QString SqlValue(const QString& value) {
    return value.isNull() ? QString("NULL") : "'" + QString(value).replace("'", "''") + "'";
}

// One row of table movies; a null lastPlayed stores NULL.
inline QString MovieRowSql(int id, const QString& name, const QString& imdbName, const QString& lastPlayed = QString(),
                           const QString& sound = QString()) {
    return QString("INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre, Runtime,"
                   " Picture, Bluray, LastPlayed, Soundformats) VALUES (%1, %2, 'tt%1', %3, 'Plot', '', 'R', 'D', 'G',"
                   " '90 min', '', 0, %4, %5)")
        .arg(id)
        .arg(SqlValue(name), SqlValue(imdbName), SqlValue(lastPlayed), SqlValue(sound));
}

// The main window with its movie handler and grid, and the keys that drive them.
class MovieScreen {
public:
    // The main window (which loads the options store and makes the handlers)
    // and the movie list from the folders of "moviespath".
    void StartMain() {
        frm_main = new Tfrm_main();
        handler = MovieHandlerInst;
        grid = NavigationHandlerInst;
    }
    void StopMain() {
        delete frm_main;
        frm_main = nullptr;
        MovieDtos.clear();
        PlayedDtos.clear();
        MovieSearchResults.clear();
        SetFixedNow(QDateTime());
        LayoutKind = TKorluLayout::Classic;
    }
    void OpenGrid() {
        grid->NavigationMode = TNavigationMode::Movies;
        grid->Load(handler->VisMovies);
        grid->Visible = true;
    }
    void Press(TKey key, TShiftState shift = {}) { frm_main->ApplicationMessage(key, shift); }
    // A real key event delivered to the main window (the dispatcher's filter sees it).
    void SendKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(frm_main, &press);
    }
    TVisMovie& TileAt(int slot) const { return static_cast<TVisMovie&>(*(*handler->VisMovies)[slot]); }
    int Slot() const { return grid->GetVisItemSelected(); }
    // The list position of the movie on the highlighted tile.
    int Item() const { return handler->GetVisMovieIndex(grid->Tile(Slot())); }
    int Window() const { return grid->GetListIndex(0); }
    QString SelectedName() const { return handler->movieSelected ? handler->movieSelected->moviestr : QString(); }
    TMoviePtr Movie(const QString& moviestr) const { return handler->GetMovieByStr(moviestr); }
    QStringList Names() const {
        QStringList names;
        for (const TMoviePtr& movie : handler->movieList) names << movie->moviestr;
        return names;
    }

    TMovieHandler* handler = nullptr;
    TNavigationHandler* grid = nullptr;
};

// A program folder without database and a movie folder tree.
class MovieListTest : public ::testing::Test, public MovieScreen {
protected:
    void SetUp() override {
        LayoutKind = TKorluLayout::Classic;
        tree = std::make_unique<MovieFolderTree>(home.Path() + "media");
    }
    void TearDown() override { StopMain(); }
    void Start(const QStringList& folders, const QMap<QString, QString>& extra = {}) {
        QMap<QString, QString> settings = extra;
        settings.insert("moviespath", tree->Option(folders));
        home.WriteSettings(settings);
        StartMain();
        handler->BuildMovieList();
    }

    TempAppFolder home;
    std::unique_ptr<MovieFolderTree> tree;
};

// The same over a database of either back-end.
class MovieDatabaseTest : public DatabaseTest, public MovieScreen {
protected:
    void SetUp() override {
        if (!SetUpLibrary()) return;
        tree = std::make_unique<MovieFolderTree>(home->Path() + "media");
        LayoutKind = TKorluLayout::Classic;
    }
    void TearDown() override {
        StopMain();
        DatabaseTest::TearDown();
    }
    // Settings with the movie folders, the main window, the caches, the list.
    void Start(const QStringList& folders, const QMap<QString, QString>& extra = {}) {
        QMap<QString, QString> settings = extra;
        settings.insert("moviespath", tree->Option(folders));
        WriteSettings(settings);
        StartMain();
        LoadMovieDtos();
        LoadPlayedDtos();
        handler->BuildMovieList();
    }

    std::unique_ptr<MovieFolderTree> tree;
};
