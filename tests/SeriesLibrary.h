#pragma once
// A library for the series refresh on one back-end: a program folder with a
// series folder, its database, a fake TMDB on 127.0.0.1 and the main window
// with the "Updating!" box and the confirm box.
#include "screens/Confirm.h"
#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "screens/Progress.h"
#include "core/Dates.h"
#include "core/Logging.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/MoviesUpdate.h"
#include "library/SeriesDatabase.h"
#include "platform/AppFolder.h"
#include "platform/Launcher.h"
#include "screens/SerieHandler.h"
#include "tests/DatabaseFixture.h"
#include "tests/FakeTmdb.h"
#include "tests/SeriesFixtures.h"

#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace series_library {
inline const QDate TodayDate(2031, 5, 15);
inline const QString TodayText = "15-05-2031";


inline QString Quoted(const QString& value) { return value.isNull() ? QString("NULL") : "'" + value + "'"; }

inline QSize PictureSize(const QString& path) { return QImageReader(path).size(); }

// --- The library: a program folder with a series folder, its database, the
// fake TMDB and the main window with the "Updating!" box ---------------------------------------

class SeriesLibrary {
public:
    // programParent: where the program folder is made (a small disk of the
    // test's own); the series folders then lie outside it, in MediaRoot().
    void Start(TTestBackend backend, const QString& programParent = {},
               const QMap<QString, QString>& extraSettings = {}) {
        if (backend == TTestBackend::MariaDB) {
            const TMySqlServer server = TestMySqlServer();
            REQUIRE_MYSQL(server);
        }
        home = std::make_unique<TempAppFolder>(programParent);
        mediaRoot = programParent.isEmpty() ? home->Path() : media.path() + "/";
        ResetLog();
        db = std::make_unique<TTestDatabase>(backend, home->Path());
        ASSERT_TRUE(db->Ready());
        tree = std::make_unique<SeriesTree>(mediaRoot + "tv");
        fake.WriteServices(*home);
        QMap<QString, QString> settings = db->Settings();
        settings.insert(extraSettings);
        settings.insert("seriespath", tree->Root() + ";");
        home->WriteSettings(settings);
        Tfr_options::LoadOptions();
        DatabaseKind = GetOptionInt("dbdriver", 0) == 1 ? 1 : 0;
        ASSERT_TRUE(ConnectDatabase()) << LogLines().join('\n').toStdString();
        SetFixedNow(QDateTime(TodayDate, QTime(20, 0)));
        frm_main = new Tfrm_main();
        prog = new Tprog();
        frm_confirm = new Tfrm_confirm();
        handler = SerieHandlerInst;
        grid = NavigationHandlerInst;
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            launches.push_back(QStringList{program} + arguments);
            return TLaunchResult{true, 1, {}, {}};
        });
        started = true;
    }
    void Stop() {
        if (!started) return;
        SetLauncherHook(nullptr);
        delete frm_confirm;
        delete prog;
        prog = nullptr;
        delete frm_main;
        frm_main = nullptr;
        SetFixedNow(QDateTime());
        SeriesFolderList.clear();
        ClearSeriesCaches();
        PlayedDtos.clear();
        db.reset();
        home.reset();
    }

    // Rows written before the program reads them.
    void Serie(int id, const QString& name, int ident, const QString& banner = {}) const {
        db->Run({QString("INSERT INTO series (Id, Name, Ident, Ended, Banner) VALUES (%1, '%2', '%3', 0, %4)")
                     .arg(id)
                     .arg(name)
                     .arg(ident)
                     .arg(Quoted(banner))});
    }
    void Season(int id, int serie, const QString& name, const QString& banner = {}) const {
        db->Run({QString("INSERT INTO seasons (Id, Series, Name, Banner) VALUES (%1, %2, '%3', %4)")
                     .arg(id)
                     .arg(serie)
                     .arg(name, Quoted(banner))});
    }
    void Episode(int id, int season, const QString& name, const QString& airdate = "2020-01-01",
                 const QString& lastPlayed = {}) const {
        db->Run({QString("INSERT INTO episodes (Id, Episodename, SeasonId, Airdate, LastPlayed, AddDate)"
                         " VALUES (%1, '%2', %3, '%4', %5, '01-01-2030')")
                     .arg(id)
                     .arg(name)
                     .arg(season)
                     .arg(airdate, Quoted(lastPlayed))});
    }
    void OwnEpisode(int id, int serie, const QString& seasonNr, const QString& name,
                    const QString& lastPlayed = {}) const {
        db->Run({QString("INSERT INTO episodes (Id, Episodename, SeasonNr, Serie, Airdate, LastPlayed, AddDate)"
                         " VALUES (%1, '%2', '%3', %4, '2020-01-01', %5, '01-01-2030')")
                     .arg(id)
                     .arg(name, seasonNr)
                     .arg(serie)
                     .arg(Quoted(lastPlayed))});
    }
    static void LoadRows() {
        LoadSerieDtos();
        LoadSeasonDtos();
        LoadEpisodeDtos();
        LoadPlayedDtos();
    }

    // The whole-library refresh as the home list starts it: the lists are
    // rebuilt afterwards.
    bool RefreshAll() {
        // Rows the test wrote reach the caches as start-up would load them.
        LoadRows();
        return RefreshLibrary([] { frm_main->ReloadTVList(); });
    }
    TSeriePtr SerieNamed(const QString& folder) const {
        for (const TSeriePtr& serie : handler->seriesList) {
            if (serie->Folder == folder) return serie;
        }
        return nullptr;
    }
    // Builds the list and opens the grid on it, as the Classic home list does.
    void OpenGrid() {
        LoadRows();
        frm_main->ReloadTVList();
        grid->NavigationMode = TNavigationMode::Series;
        grid->Load(handler->VisSeries);
        grid->Visible = true;
    }
    void Press(TKey key, TShiftState shift = {}) { frm_main->ApplicationMessage(key, shift); }

    TRows EpisodeRows() const {
        return db->Rows("SELECT Episodename, SeasonId, SeasonNr, Serie, Airdate, AddDate, LastPlayed FROM episodes"
                        " ORDER BY SeasonId, Serie, Episodename");
    }
    QByteArray NotFoundIni() const { return home->ReadFile("notfound.ini"); }
    bool StillExists(const QString& name) const { return QFileInfo::exists(CachedImagePath(TImageKind::EpisodeStill, name)); }

    QString MediaRoot() const { return mediaRoot; }

    std::unique_ptr<TempAppFolder> home;
    QTemporaryDir media;
    QString mediaRoot;
    std::unique_ptr<TTestDatabase> db;
    std::unique_ptr<SeriesTree> tree;
    FakeTmdb fake;
    FakeWebServer& server = fake.server;
    FakeTmdb* const tmdb = &fake;
    TSerieHandler* handler = nullptr;
    TNavigationHandler* grid = nullptr;
    std::vector<QStringList> launches;
    bool started = false;
};

}  // namespace series_library
