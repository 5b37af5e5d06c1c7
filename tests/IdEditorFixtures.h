#pragma once
// The TMDB-id editors under test: the main window with its real options
// screen and editors, series and movie folders made in the test, the fake
// TMDB, and rows of either back-end. Keys go through the dispatcher as the
// keyboard's would; the result list, which has the keyboard while it shows,
// gets real key presses.
#include "screens/AppTheme.h"
#include "app/Main.h"
#include "core/Logging.h"
#include "library/MoviesDatabase.h"
#include "library/MoviesUpdate.h"
#include "library/SeriesDatabase.h"
#include "options/OptionsTvIds.h"
#include "options/OptionsMedia.h"
#include "options/OptionsMovieIds.h"
#include "screens/MovieHandler.h"
#include "screens/SerieHandler.h"
#include "tests/DatabaseFixture.h"
#include "tests/FakeTmdb.h"
#include "tests/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class IdEditorScreen {
public:
    void StartMain() {
        SetThemeColors(false);
        LayoutKind = TKorluLayout::Classic;
        frm_main = new Tfrm_main();
        options = frm_main->fr_options;
        options->show();
        tvIds = qobject_cast<Tfr_optionsTVIds*>(options->fr_optionsTVIds);
        movieIds = qobject_cast<Tfr_optionsMovieIds*>(options->fr_optionsMovieIds);
        tvPage = qobject_cast<Tfr_optionsTV*>(options->fr_optionsTV);
        moviePage = qobject_cast<Tfr_optionsMovie*>(options->fr_optionsMovie);
    }
    void StopMain() {
        delete frm_main;
        frm_main = nullptr;
        ClearSeriesCaches();
        MovieDtos.clear();
        SeriesFolderList.clear();
        MovieFolderList.clear();
        SetThemeColors(false);
    }

    void Press(TKey key) { frm_main->ApplicationMessage(key, {}); }
    void Press(const QList<TKey>& keys) {
        for (TKey key : keys) Press(key);
    }
    // From the start of the options screen: the series page, its "Edit
    // MovieDB id's" stop, Enter.
    void OpenSeriesEditor() { Press({VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}); }
    // The movie page, Up twice (it wraps) to "Edit Movie DB Id's", Enter.
    void OpenMovieEditor() { Press({VK_DOWN, VK_DOWN, VK_RIGHT, VK_UP, VK_UP, VK_RETURN}); }

    // A real key press on a result list.
    static void BoxKey(TIdEditorFrame* editor, Qt::Key key) { QTest::keyClick(editor->ResultsBox, key); }
    static bool Shown(const QWidget* widget) { return widget && !widget->isHidden(); }
    static bool HasFocusColours(const QWidget* cell) {
        return cell->palette().color(QPalette::Base) == ToQColor(SelBackColor) &&
               cell->palette().color(QPalette::Text) == ToQColor(SelFontColor);
    }
    static bool HasPlainColours(const QWidget* cell) {
        return cell->palette().color(QPalette::Base) == ToQColor(BackColor) &&
               cell->palette().color(QPalette::Text) == ToQColor(FontColor);
    }
    static bool Highlighted(const QWidget* label) { return FontColorOf(label) == ToQColor(HighlightColor); }
    // The rows whose cells carry the focus colours.
    static QList<int> ColouredRows(const TIdEditorFrame* editor) {
        QList<int> rows;
        for (int row = 0; row < TIdEditorFrame::RowCount; ++row) {
            if (HasFocusColours(editor->RowEdit(row))) rows << row;
        }
        return rows;
    }
    static QList<int> ColouredRows(const Tfr_optionsTVIds* editor) {
        QList<int> rows;
        for (int row = 0; row < TIdEditorFrame::RowCount; ++row) {
            const TSerieOptPtr& opt = editor->SerieIdRows[row];
            if (HasFocusColours(opt->Edit_ID) || HasFocusColours(opt->hasEnded)) rows << row;
        }
        return rows;
    }

    Tfr_options* options = nullptr;
    Tfr_optionsTVIds* tvIds = nullptr;
    Tfr_optionsMovieIds* movieIds = nullptr;
    Tfr_optionsTV* tvPage = nullptr;
    Tfr_optionsMovie* moviePage = nullptr;
};

// Folders and files under one root.
class EditorFolders {
public:
    explicit EditorFolders(const QString& root) : Root(root) { QDir().mkpath(root); }
    void Folder(const QString& relative) const { QDir().mkpath(Root + "/" + relative); }
    void File(const QString& relative) const {
        const QString path = Root + "/" + relative;
        QDir().mkpath(path.left(path.lastIndexOf('/')));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    QString Option() const { return Root + ";"; }
    QString Root;
};

// "Show 01" ... : series folder names that sort in their number's order.
inline QStringList NumberedNames(const QString& prefix, int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << QString("%1 %2").arg(prefix).arg(i, 2, 10, QChar('0'));
    return names;
}

// One row of table series.
inline QString SerieRowSql(int id, const QString& name, const QString& ident, int ended = 0) {
    return QString("INSERT INTO series (Id, Name, Ident, Ended, Banner) VALUES (%1, '%2', '%3', %4, '')")
        .arg(id)
        .arg(QString(name).replace("'", "''"), ident)
        .arg(ended);
}

// Series hits of a search, ids from `firstId` on.
inline QList<TFakeSerieHit> SerieHits(const QString& name, int count, int firstId = 1000) {
    QList<TFakeSerieHit> hits;
    for (int i = 0; i < count; ++i) {
        hits.append(TFakeSerieHit{firstId + i, QString("%1 (%2)").arg(name).arg(i + 1),
                                  QString("20%1-01-15").arg(10 + i % 10), "About " + name + " " + QString::number(i + 1),
                                  i % 2 ? "de" : "en"});
    }
    return hits;
}

// The editors on a program folder without database.
class IdEditorTest : public ::testing::Test, public IdEditorScreen {
protected:
    void SetUp() override {
        ResetLog();
        home = std::make_unique<TempAppFolder>();
        tmdb.WriteServices(*home);
        series = std::make_unique<EditorFolders>(home->Path() + "tv");
        movies = std::make_unique<EditorFolders>(home->Path() + "movies");
    }
    void TearDown() override {
        StopMain();
        home.reset();
    }
    // Movie files, the main window and the movie list.
    void StartWithMovies(const QStringList& files) {
        for (const QString& file : files) movies->File(file);
        home->WriteSettings({{"moviespath", movies->Option()}});
        StartMain();
        frm_main->ReloadMovieList();
    }
    // Series folders, the main window and the series list.
    void StartWithSeries(const QStringList& names) {
        for (const QString& name : names) series->Folder(name + "/Season 01");
        home->WriteSettings({{"seriespath", series->Option()}});
        StartMain();
        frm_main->ReloadTVList();
    }

    FakeTmdb tmdb;
    std::unique_ptr<TempAppFolder> home;
    std::unique_ptr<EditorFolders> series;
    std::unique_ptr<EditorFolders> movies;
};

// The editors over rows of both back-ends.
class IdEditorRowsTest : public DatabaseTest, public IdEditorScreen {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        tmdb.WriteServices(*home);
        series = std::make_unique<EditorFolders>(home->Path() + "tv");
        movies = std::make_unique<EditorFolders>(home->Path() + "movies");
    }
    void TearDown() override {
        const QString log = LogLines().join('\n');
        EXPECT_FALSE(log.contains("Error in")) << log.toStdString();
        StopMain();
        DatabaseTest::TearDown();
    }
    // Rows, folders, settings, the main window, the caches and the lists, as
    // start-up makes them.
    void Start(const QStringList& rows, const QStringList& serieFolders, const QStringList& movieFiles = {}) {
        QMap<QString, QString> settings;
        for (const QString& name : serieFolders) series->Folder(name + "/Season 01");
        for (const QString& file : movieFiles) movies->File(file);
        if (!serieFolders.isEmpty()) settings.insert("seriespath", series->Option());
        if (!movieFiles.isEmpty()) settings.insert("moviespath", movies->Option());
        WriteSettings(settings);
        Connect();
        MigratePlayColumns();
        if (!rows.isEmpty()) db->Run(rows);
        StartMain();
        frm_main->LoadDtos();
        frm_main->LoadOptionsTVandMovie();
    }
    TSeriePtr Serie(const QString& folder) const {
        for (const TSeriePtr& serie : SerieHandlerInst->seriesList) {
            if (serie->Folder == folder) return serie;
        }
        return nullptr;
    }

    FakeTmdb tmdb;
    std::unique_ptr<EditorFolders> series;
    std::unique_ptr<EditorFolders> movies;
};
