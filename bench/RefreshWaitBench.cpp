// A library refresh of four movies against a local TMDB that hangs, while a
// 100 ms timer on the main window's event loop measures how late it fires:
// one title's search drips two bytes a second, another title's movie object
// is never answered (the connection is taken and nothing sent), a third
// title's credits come at 100 bytes a second (above the stall rate: they
// arrive, in about eight seconds), the fourth answers at once. The stuck
// requests end at the stall limit (15 s each). Counters: the timer's worst
// and median lateness during the refresh, in milliseconds. Goal: worst under
// 100 ms on a quiet machine (a request that held the event loop would make it
// the whole length of a stuck request).
//
// The same refresh runs first against the same TMDB answering every request
// at once (the two requests that hang fail at once instead); the counter
// "same" is 1 when both refreshes did the same: the same rows and pictures,
// and the same requests failed (their log lines without the reason, which
// differs: "no answer within 15 s" against "HTTP 503 Service Unavailable").
//
// Runs once: korlumax_bench --benchmark_filter=RefreshWhileTmdbHangs
#include "app/Main.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "core/Services.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/MoviesDatabase.h"
#include "library/MoviesUpdate.h"
#include "options/OptionsMenu.h"
#include "screens/MovieHandler.h"
#include "screens/Progress.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <httplib.h>
#include <memory>
#include <thread>
#include <vector>

namespace {
using namespace std::chrono_literals;

struct TBenchMovie {
    int Id;
    QString Title;
    QString Year;
    QString File;
};

const TBenchMovie Alien{348, "Alien", "1979", "Alien.1979.1080p.mkv"};
const TBenchMovie BladeRunner{78, "Blade Runner", "1982", "Blade.Runner.1982.1080p.mkv"};  // its search drips
const TBenchMovie Casablanca{289, "Casablanca", "1942", "Casablanca.1942.1080p.mkv"};  // its movie is never answered
const TBenchMovie Dune{841, "Dune", "1984", "Dune.1984.1080p.mkv"};  // its credits come at 100 bytes a second
const TBenchMovie Movies[] = {Alien, BladeRunner, Casablanca, Dune};

std::string Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

const TBenchMovie* MovieById(int id) {
    for (const TBenchMovie& movie : Movies) {
        if (movie.Id == id) return &movie;
    }
    return nullptr;
}

QJsonObject MovieObject(const TBenchMovie& movie) {
    return {{"id", movie.Id},
            {"imdb_id", QString("tt%1").arg(movie.Id, 7, 10, QChar('0'))},
            {"title", movie.Title},
            {"release_date", movie.Year + "-06-01"},
            {"vote_average", 7.5},
            {"vote_count", 1000 + movie.Id},
            {"overview", "About " + movie.Title + "."},
            {"runtime", 100 + movie.Id % 30},
            {"genres", QJsonArray{QJsonObject{{"id", 18}, {"name", "Drama"}}}},
            {"poster_path", QString("/poster-%1.jpg").arg(movie.Id)},
            {"backdrop_path", QJsonValue::Null}};
}

QJsonObject Credits(const TBenchMovie& movie) {
    QJsonArray cast;
    for (int n = 1; n <= 6; ++n) {
        cast.append(QJsonObject{{"id", movie.Id * 100 + n},
                                {"name", QString("Actor %1").arg(n)},
                                {"character", QString("Role %1").arg(n)},
                                {"profile_path", QJsonValue::Null}});
    }
    const QJsonArray crew{QJsonObject{{"name", "Director " + movie.Title}, {"job", "Director"}}};
    return {{"id", movie.Id}, {"cast", cast}, {"crew", crew}};
}

QByteArray Poster() {
    QImage image(600, 900, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// TMDB and its image host on 127.0.0.1. Hanging or not, every title gets
// the same answers in the end; a request that would hang fails at once
// while the TMDB answers normally.
class TBenchTmdb {
public:
    TBenchTmdb() : poster_(Poster().toStdString()) {
        server_.set_tcp_nodelay(true);
        server_.Get("/3/search/movie", [this](const httplib::Request& request, httplib::Response& response) {
            const QString query = QString::fromStdString(request.get_param_value("query"));
            const TBenchMovie* found = nullptr;
            for (const TBenchMovie& movie : Movies) {
                if (QString(movie.Title).replace(' ', '+') == query || movie.Title == query) found = &movie;
            }
            QJsonArray results;
            if (found) results.append(QJsonObject{{"id", found->Id}, {"title", found->Title}});
            const std::string body = Json({{"page", 1}, {"results", results}});
            if (found && found->Id == BladeRunner.Id) return Drip(response);
            response.set_content(body, "application/json");
        });
        server_.Get(R"(/3/movie/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            const TBenchMovie* movie = MovieById(std::stoi(request.matches[1]));
            if (!movie) return NotFound(response);
            if (movie->Id == Casablanca.Id) return NeverAnswer(response);
            response.set_content(Json(MovieObject(*movie)), "application/json");
        });
        server_.Get(R"(/3/movie/(\d+)/credits)", [this](const httplib::Request& request, httplib::Response& response) {
            const TBenchMovie* movie = MovieById(std::stoi(request.matches[1]));
            if (!movie) return NotFound(response);
            const std::string body = Json(Credits(*movie));
            if (movie->Id == Dune.Id && hanging_) return Slowly(body, response);
            response.set_content(body, "application/json");
        });
        server_.Get(R"(/img/t/p/original/poster-\d+\.jpg)",
                    [this](const httplib::Request&, httplib::Response& response) {
                        response.set_content(poster_, "image/jpeg");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~TBenchTmdb() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    QString BaseUrl() const { return QString("http://127.0.0.1:%1").arg(port_); }
    void Hang(bool hanging) { hanging_ = hanging; }

private:
    static void NotFound(httplib::Response& response) {
        response.status = 404;
        response.set_content(R"({"status_code":34})", "application/json");
    }
    // Without hanging, what would hang fails at once.
    bool FailsAtOnce(httplib::Response& response) const {
        if (hanging_) return false;
        response.status = 503;
        response.set_content("busy", "text/plain");
        return true;
    }
    void Drip(httplib::Response& response) {
        if (FailsAtOnce(response)) return;
        response.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
            if (stopping_ || !sink.is_writable()) return false;
            sink.write("{\"", 2);
            std::this_thread::sleep_for(1s);
            return true;
        });
    }
    void NeverAnswer(httplib::Response& response) {
        if (FailsAtOnce(response)) return;
        // Holds the connection without a byte until the client gives up.
        const auto start = std::chrono::steady_clock::now();
        while (!stopping_ && std::chrono::steady_clock::now() - start < 20s) std::this_thread::sleep_for(50ms);
    }
    void Slowly(const std::string& body, httplib::Response& response) {
        response.set_content_provider(body.size(), "application/json",
                                      [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (stopping_) return false;
                                          const size_t piece = std::min<size_t>(10, body.size() - offset);
                                          std::this_thread::sleep_for(100ms);
                                          sink.write(body.data() + offset, piece);
                                          return true;
                                      });
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> hanging_{false};
    std::atomic<bool> stopping_{false};
    std::string poster_;
};

// What a refresh did: the movie rows and picture files it left, and its log
// lines without their failure reasons (the program folder's path written as
// "<home>"): which requests failed, not why.
struct TRefreshResult {
    QStringList Rows;
    QStringList Pictures;
    QStringList Log;
    bool operator==(const TRefreshResult& other) const {
        return Rows == other.Rows && Pictures == other.Pictures && Log == other.Log;
    }
};

QStringList MovieRows() {
    QStringList rows;
    QSqlQuery query(myCon().Handle());
    query.exec("SELECT * FROM movies ORDER BY Id");
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) values << query.value(i).toString();
        rows << values.join('|');
    }
    return rows;
}

QStringList PictureFiles() {
    QStringList files;
    const QDir folder(ImageCacheFolder(TImageKind::MoviePoster));
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Name)) {
        files << QString("%1 %2").arg(file.fileName()).arg(file.size());
    }
    return files;
}

// Lateness of a timer that should fire every 100 ms, in milliseconds.
class TLatenessProbe {
public:
    TLatenessProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            lateness_.push_back(double(now - last_ - 100));
            last_ = now;
        });
    }
    void Start() {
        clock_.start();
        last_ = 0;
        timer_.start(100);
    }
    void Stop() { timer_.stop(); }
    double Worst() const { return lateness_.empty() ? 0 : *std::max_element(lateness_.begin(), lateness_.end()); }
    double Median() const {
        if (lateness_.empty()) return 0;
        std::vector<double> sorted = lateness_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    size_t Ticks() const { return lateness_.size(); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    std::vector<double> lateness_;
};

// One refresh in a fresh program folder with its SQLite library and the
// main window shown; `probe` watches the event loop while it runs.
TRefreshResult RefreshOnce(const TBenchTmdb& tmdb, TLatenessProbe* probe) {
    QTemporaryDir home(QDir::tempPath() + "/korlumax-refresh-bench-XXXXXX");
    qputenv("KORLUMAX_HOME", QFile::encodeName(home.path()));
    QDir(home.path()).mkpath("media");
    for (const TBenchMovie& movie : Movies) {
        QFile file(home.filePath("media/" + movie.File));
        file.open(QIODevice::WriteOnly);
        file.write("movie");
    }
    QFile services(home.filePath("services.ini"));
    services.open(QIODevice::WriteOnly);
    services.write(QString("[services]\ntmdb_api=%1\ntmdb_images=%1/img\ntmdb_key=0123456789abcdef0123456789abcdef\n")
                       .arg(tmdb.BaseUrl())
                       .toUtf8());
    services.close();
    ReloadServiceSettings();
    QFile settings(home.filePath("settings.ini"));
    settings.open(QIODevice::WriteOnly);
    settings.write(QString("[settings]\ndbdriver=0\nmoviespath=%1/media;\n").arg(home.path()).toUtf8());
    settings.close();
    ResetLog();
    Tfr_options::LoadOptions();
    DatabaseKind = 0;
    TRefreshResult result;
    if (!ConnectDatabase()) return result;
    MigratePlayColumns();
    frm_main = new Tfrm_main();
    prog = new Tprog();
    frm_main->show();
    LoadMovieDtos();
    LoadPlayedDtos();
    MovieHandlerInst->BuildMovieList();

    if (probe) probe->Start();
    RefreshLibrary([] {
        MovieHandlerInst->ClearMovieList();
        MovieHandlerInst->BuildMovieList();
    });
    if (probe) probe->Stop();

    result.Rows = MovieRows();
    result.Pictures = PictureFiles();
    for (const QString& line : LogLines()) result.Log << FailureWithoutReason(line).replace(home.path(), "<home>");
    delete prog;
    prog = nullptr;
    delete frm_main;
    frm_main = nullptr;
    myCon().Close();
    MovieDtos.clear();
    PlayedDtos.clear();
    return result;
}

void BM_RefreshWhileTmdbHangs(benchmark::State& state) {
    TBenchTmdb tmdb;
    tmdb.Hang(false);
    const TRefreshResult normal = RefreshOnce(tmdb, nullptr);
    tmdb.Hang(true);
    TLatenessProbe probe;
    TRefreshResult hanging;
    for (auto _ : state) hanging = RefreshOnce(tmdb, &probe);
    state.counters["worst_ms"] = probe.Worst();
    state.counters["median_ms"] = probe.Median();
    state.counters["ticks"] = double(probe.Ticks());
    state.counters["same"] = !normal.Rows.isEmpty() && hanging == normal ? 1 : 0;
    if (!(hanging == normal)) {
        state.SetLabel("results differ: rows " + std::to_string(normal.Rows.size()) + "/" +
                       std::to_string(hanging.Rows.size()) + ", log " + std::to_string(normal.Log.size()) + "/" +
                       std::to_string(hanging.Log.size()));
    }
}
BENCHMARK(BM_RefreshWhileTmdbHangs)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
