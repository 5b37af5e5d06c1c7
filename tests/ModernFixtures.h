#pragma once
// The program started in the Modern layout ("layout" = "modern" in
// settings.ini) over a library made in the test: a media folder with movie,
// series and other folders, their rows on either back-end, and real key
// events to the dispatcher and the focused control.
#include "screens/HomeModern.h"
#include "screens/LayoutModern.h"
#include "screens/MovieLayout.h"
#include "screens/MoviesModern.h"
#include "screens/OthersModern.h"
#include "screens/SeriesModern.h"
#include "tests/ClassicFixtures.h"
#include "tests/DatabaseFixture.h"
#include "tests/MovieFixtures.h"
#include "tests/SeriesFixtures.h"


namespace modern {

inline QString Quoted(const QString& value) { return value.isNull() ? QString("NULL") : "'" + value + "'"; }

// Sets a file's modification time.
inline void SetModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

class ModernProgram : public ClassicProgram {
public:
    // The menu's captions in order.
    static QStringList Menu() {
        QStringList captions;
        for (const TModernItemPtr& item : fr_layoutModern->MenuItems) captions << (item->Lbl ? FullLabelText(item->Lbl) : "-");
        return captions;
    }
    static QString Selected() {
        const int index = fr_layoutModern->MenuIndex;
        const auto& items = fr_layoutModern->MenuItems;
        if (index < 0 || index >= int(items.size()) || !items[size_t(index)]->Lbl) return QString();
        return FullLabelText(items[size_t(index)]->Lbl);
    }
    // Whether an entry's labels are in the highlight colour.
    static bool Highlighted(int index) {
        const TModernItemPtr& item = fr_layoutModern->MenuItems[size_t(index)];
        return FontColorOf(item->Lbl) == ToQColor(HighlightColor) && FontColorOf(item->Icon) == ToQColor(HighlightColor);
    }
    // Moves the menu's selection down to an entry.
    void SelectMenu(const QString& caption) {
        for (size_t i = 0; i < fr_layoutModern->MenuItems.size() && Selected() != caption; ++i) Key(Qt::Key_Down);
        ASSERT_EQ(Selected(), caption);
    }
    static bool Shows(const QWidget* widget) { return widget && !widget->isHidden(); }
    // Which Modern content frames show, by name.
    static QStringList ShownFrames() {
        QStringList shown;
        if (Shows(fr_homeModern)) shown << "home";
        if (Shows(fr_moviesModern)) shown << "movies";
        if (Shows(fr_seriesModern)) shown << "series";
        if (Shows(fr_othersModern)) shown << "others";
        if (Shows(fr_youtube)) shown << "youtube";
        return shown;
    }

    // The tile of a row whose border shows; -1 when none.
    template <typename TileList>
    static int Framed(const TileList& tiles) {
        if (!tiles) return -1;
        for (size_t i = 0; i < tiles->size(); ++i) {
            const auto& border = (*tiles)[i]->Border;
            if (border && !border->isHidden()) return int(i);
        }
        return -1;
    }
    template <typename TileList>
    static QStringList Names(const TileList& tiles);

    void Screenshot(const QString& name, QWidget* widget = nullptr) const {
        QString folder = qEnvironmentVariable("KORLUMAX_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        (widget ? widget : frm_main)->grab().save(PathJoin(folder, name + ".png"));
    }
};

template <>
inline QStringList ModernProgram::Names(const TNewMovieListPtr& tiles) {
    QStringList names;
    if (tiles) {
        for (const TNewMoviePtr& tile : *tiles) names << tile->Movie->imdbName;
    }
    return names;
}
template <>
inline QStringList ModernProgram::Names(const TNewSerieListPtr& tiles) {
    QStringList names;
    if (tiles) {
        for (const TNewSeriePtr& tile : *tiles) names << tile->Serie->Folder;
    }
    return names;
}

// The library on one back-end: the media folder "media" with "Films" (the
// movie folder), "TV" (the series folder) and other folders, their rows, and
// the program started on it in the Modern layout.
class ModernLibrary : public DatabaseTest, public ModernProgram {
protected:
    static inline const QDateTime FixedNow{QDate(2024, 6, 30), QTime(20, 15)};

    void SetUp() override {
        if (!SetUpLibrary()) return;
        media = std::make_unique<ClassicTree>(home->Path() + "media");
        media->Folder("Films");
        media->Folder("TV");
        SetFixedNow(FixedNow);
    }
    void TearDown() override {
        StopProgram();
        DatabaseTest::TearDown();
    }
    // The program in the Modern layout over the library.
    void Start(QMap<QString, QString> settings = {}) {
        if (!settings.contains("layout")) settings.insert("layout", "modern");
        settings.insert("mediaFolders", media->Root + ";");
        settings.insert("moviespath", media->Path("Films") + ";");
        settings.insert("seriespath", media->Path("TV") + ";");
        WriteSettings(settings);
        StartProgram();
    }

    // A movie file of the movie folder with its row ("Alien (1979)" for
    // "Alien.1979.1080p.mkv"); a null lastPlayed stores NULL ("Never").
    void Movie(int id, const QString& title, int year, const QString& lastPlayed = QString()) {
        QString file = title;
        file.replace(' ', '.');
        media->File(QString("Films/%1.%2.1080p.mkv").arg(file).arg(year));
        const QString name = QString("%1 (%2)").arg(title).arg(year);
        // Released on New Year's Day of its year: collections go in release order.
        db->Run({MovieRowSql(id, name, name, lastPlayed),
                 QString("UPDATE movies SET ReleaseDate = '%1-01-01' WHERE Id = %2").arg(year).arg(id)});
    }
    // A collection of movies in this order.
    void Collection(int id, const QString& name, const QList<int>& movies) {
        db->Run({QString("INSERT INTO collections (Id, Name) VALUES (%1, '%2')").arg(id).arg(name)});
        for (int i = 0; i < movies.size(); ++i) {
            db->Run({QString("INSERT INTO collection_movie (Collection, Movie, Position) VALUES (%1, %2, %3)")
                         .arg(id)
                         .arg(movies[i])
                         .arg(i)});
        }
    }
    // A series folder with one season "Season 01" of `episodes` files and
    // their rows; the first `watched` episodes are marked watched on the
    // days before `watchedOn`, the last one on that day. Episode ids are
    // id * 100 + n.
    void Serie(int id, const QString& folder, int episodes, int watched = 0,
               const QDate& watchedOn = QDate(2024, 6, 1), const QString& addDate = "01-01-2024") {
        db->Run({QString("INSERT INTO series (Id, Name, Ident, Ended) VALUES (%1, '%2', '0', 0)").arg(id).arg(folder),
                 QString("INSERT INTO seasons (Id, Series, Name) VALUES (%1, %1, 'Season 01')").arg(id)});
        for (int n = 1; n <= episodes; ++n) {
            media->File(QString("TV/%1/Season 01/Show.S01E%2.mkv").arg(folder).arg(n, 2, 10, QChar('0')));
            const QString played =
                n <= watched ? watchedOn.addDays(n - watched).toString("dd-MM-yyyy") : QString();
            db->Run({QString("INSERT INTO episodes (Id, Episodename, SeasonId, Airdate, LastPlayed, AddDate)"
                             " VALUES (%1, '%2. Episode %3', %4, '2020-01-01', %5, '%6')")
                         .arg(id * 100 + n)
                         .arg(n, 2, 10, QChar('0'))
                         .arg(n)
                         .arg(id)
                         .arg(Quoted(played), addDate)});
        }
    }

    std::unique_ptr<ClassicTree> media;
};

}  // namespace modern
