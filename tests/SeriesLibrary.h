#pragma once
// A library for the series refresh on one back-end: a program folder with a
// series folder, its database, a fake TMDB on 127.0.0.1 and the main window
// with the "Updating!" box and the confirm box.
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/MoviesUpdate.h"
#include "library/SeriesDatabase.h"
#include "platform/AppFolder.h"
#include "platform/Launcher.h"
#include "screens/SerieHandler.h"
#include "shell/Confirm.h"
#include "shell/Dates.h"
#include "shell/Logging.h"
#include "shell/Main.h"
#include "shell/OptionsMenu.h"
#include "shell/progress.h"
#include "tests/DatabaseFixture.h"
#include "tests/SeriesFixtures.h"

#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <gtest/gtest.h>

namespace series_library {
inline const QString ApiKey = "0123456789abcdef0123456789abcdef";
inline const QDate TodayDate(2031, 5, 15);
inline const QString TodayText = "15-05-2031";

inline bool UnderCi() { return qgetenv("CI") == "true"; }

// --- A fake TMDB ------------------------------------------------------------------------------------

struct TFakeSerie {
    int Id = 0;
    QString Poster;                       // "poster_path"
    QMap<QString, QString> SeasonPosters;  // season number: "poster_path"
    // "season/episode" ("1/5"): the episode's name; its still is "/still-S-E.jpg"
    // unless listed in NoStill.
    QMap<QString, QString> Episodes;
    QSet<QString> NoStill;
};

// Answers the series search by folder name, the series objects, the episodes
// (404 for one it does not have) and the pictures of the image host. The test
// changes it between refreshes; the server thread reads it under the lock.
class TFakeTmdb {
public:
    explicit TFakeTmdb(FakeWebServer& server) : server_(server) {
        server.RoutePrefix("/3/", [this](const TRecordedRequest& request) { return Answer(request); });
        server.RoutePrefix("/img/", [](const TRecordedRequest& request) {
            return request.Path.contains("/still-") ? JpegReply(1280, 720) : JpegReply(500, 750);
        });
    }
    void Add(const QString& folder, const TFakeSerie& serie) {
        QMutexLocker lock(&mutex_);
        byName_.insert(folder, serie.Id);
        series_.insert(serie.Id, serie);
    }
    // Every episode request answers so (0: as TMDB would).
    void FailEpisodes(const TFakeReply& reply) {
        QMutexLocker lock(&mutex_);
        episodeFailure_ = reply;
    }
    void AnswerEpisodes() {
        QMutexLocker lock(&mutex_);
        episodeFailure_ = TFakeReply{0};
    }
    // Requests whose path begins with the prefix.
    int Count(const QString& prefix) const {
        int count = 0;
        for (const TRecordedRequest& request : server_.Requests()) count += request.Path.startsWith(prefix);
        return count;
    }
    int EpisodeRequests(int serieId, int season, int episode) const {
        return Count(QString("/3/tv/%1/season/%2/episode/%3").arg(serieId).arg(season).arg(episode));
    }
    int SerieObjectRequests(int serieId) const {
        int count = 0;
        for (const TRecordedRequest& request : server_.Requests()) {
            count += request.Path == QString("/3/tv/%1").arg(serieId);
        }
        return count;
    }

private:
    TFakeReply Answer(const TRecordedRequest& request) {
        QMutexLocker lock(&mutex_);
        const QStringList parts = request.Path.split('/', Qt::SkipEmptyParts);  // "3", "tv", ...
        if (request.Params.value("api_key") != ApiKey) return TFakeReply{401, R"({"status_code":7})"};
        if (request.Path == "/3/search/tv") {
            const int id = byName_.value(request.Params.value("query"), 0);
            const QByteArray results = id ? QString(R"([{"id":%1,"name":"x"}])").arg(id).toUtf8() : "[]";
            return TFakeReply{200, R"({"page":1,"results":)" + results + "}"};
        }
        if (parts.size() == 3 && parts[1] == "tv") {
            const auto serie = series_.constFind(parts[2].toInt());
            if (serie == series_.constEnd()) return TFakeReply{404, R"({"status_code":34})"};
            QJsonArray seasons;
            for (auto it = serie->SeasonPosters.begin(); it != serie->SeasonPosters.end(); ++it) {
                seasons.append(QJsonObject{{"season_number", it.key().toInt()}, {"poster_path", it.value()}});
            }
            const QJsonObject object{{"id", serie->Id}, {"poster_path", serie->Poster}, {"seasons", seasons}};
            return TFakeReply{200, QJsonDocument(object).toJson()};
        }
        if (parts.size() == 7 && parts[1] == "tv" && parts[3] == "season" && parts[5] == "episode") {
            if (episodeFailure_.Status != 0) return episodeFailure_;
            const auto serie = series_.constFind(parts[2].toInt());
            const QString key = parts[4] + "/" + parts[6];
            if (serie == series_.constEnd() || !serie->Episodes.contains(key)) {
                return TFakeReply{404, R"({"status_code":34,"status_message":"not found"})"};
            }
            const QJsonValue still = serie->NoStill.contains(key)
                                         ? QJsonValue(QJsonValue::Null)
                                         : QJsonValue(QString("/still-%1-%2.jpg").arg(parts[4], parts[6]));
            const QJsonObject object{{"id", 1000 + parts[6].toInt()},
                                     {"name", serie->Episodes.value(key)},
                                     {"still_path", still},
                                     {"air_date", QString("2020-01-%1").arg(parts[6].toInt(), 2, 10, QChar('0'))}};
            return TFakeReply{200, QJsonDocument(object).toJson()};
        }
        return TFakeReply{404, R"({"status_code":34})"};
    }

    FakeWebServer& server_;
    QMutex mutex_;
    QMap<QString, int> byName_;
    QMap<int, TFakeSerie> series_;
    TFakeReply episodeFailure_{0};
};

inline QString Quoted(const QString& value) { return value.isNull() ? QString("NULL") : "'" + value + "'"; }

inline QSize PictureSize(const QString& path) { return QImageReader(path).size(); }

// --- The library: a program folder with a series folder, its database, the
// fake TMDB and the main window with the "Updating!" box ---------------------------------------

class SeriesLibrary {
public:
    void Start(TTestBackend backend) {
        if (backend == TTestBackend::MariaDB) {
            const TMySqlServer server = TestMySqlServer();
            REQUIRE_MYSQL(server);
        }
        home = std::make_unique<TempAppFolder>();
        ResetLog();
        db = std::make_unique<TTestDatabase>(backend, home->Path());
        ASSERT_TRUE(db->Ready());
        tree = std::make_unique<SeriesTree>(home->Path() + "tv");
        tmdb = std::make_unique<TFakeTmdb>(server);
        home->WriteServices({{"tmdb_api", server.BaseUrl()}, {"tmdb_images", server.BaseUrl() + "/img"},
                             {"tmdb_key", ApiKey}});
        QMap<QString, QString> settings = db->Settings();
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
        SerieDtos.clear();
        SeasonDtos.clear();
        SeasonEpisodeDtos.clear();
        SerieEpisodeDtos.clear();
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

    std::unique_ptr<TempAppFolder> home;
    std::unique_ptr<TTestDatabase> db;
    std::unique_ptr<SeriesTree> tree;
    FakeWebServer server;
    std::unique_ptr<TFakeTmdb> tmdb;
    TSerieHandler* handler = nullptr;
    TNavigationHandler* grid = nullptr;
    std::vector<QStringList> launches;
    bool started = false;
};

}  // namespace series_library
