// The banner grid over the real movie list: 10,000 movies, each with a row
// and a cached poster. Time per key (Right, PageDown) paging through the whole
// list, and the process's peak memory afterwards. Targets: median per key
// under one 60 Hz frame (16 ms), peak RSS under 400 MB.
//
// The walks run on the main window as designed (1920x1080), then again on a
// TV of 1280x720, where the window is drawn scaled down on its stage: a key
// there must not cost more than at 1920x1080. (Run the program under
// QT_SCALE_FACTOR=0.6667 for the cost of Qt's own scaling, which lays every
// control out again at the smaller size.)
//
// Made once in /tmp/korlumax-movie-grid-bench, which is also the program
// folder of the run: the posters in movies/ (262x393 JPEGs, the size the
// image cache stores), a movie folder media/ of 10,000 empty movie files, and
// the library database Korlumax.db with a row per movie whose texts are as
// long as the movie refresh makes them.
#include "app/Main.h"
#include "screens/NavigationHandler.h"
#include "library/Database.h"
#include "library/MoviesDatabase.h"
#include "screens/DesignStage.h"
#include "screens/MovieHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int MovieCount = 10000;
const char* const BenchHome = "/tmp/korlumax-movie-grid-bench";

QString PosterPath(int id) { return QString("%1/movies/%2.jpg").arg(BenchHome).arg(id); }

// A poster with a poster's detail: gradient, shapes, a title and grain, so
// that its JPEG is about as large as a real one of that size.
void MakePoster(int id) {
    QRandomGenerator random(static_cast<quint32>(id) * 2654435761u);
    QImage image(262, 393, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 393);
    gradient.setColorAt(0, QColor::fromHsv(random.bounded(360), 160, 200));
    gradient.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 180, 220, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(random.bounded(262), random.bounded(393), 20 + random.bounded(140), 20 + random.bounded(140));
    }
    painter.setPen(Qt::white);
    painter.setFont(QFont("DejaVu Sans", 26, QFont::Bold));
    painter.drawText(QRect(10, 300, 242, 80), Qt::AlignCenter | Qt::TextWordWrap, QString("Movie %1").arg(id));
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = static_cast<int>(random.bounded(24)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    image.save(PosterPath(id), "JPG", 85);
}

void MakePostersOnce() {
    const QString done = QString("%1/movies/complete").arg(BenchHome);
    if (QFile::exists(done)) return;
    QDir().mkpath(QString("%1/movies").arg(BenchHome));
    std::vector<int> ids(MovieCount);
    std::iota(ids.begin(), ids.end(), 1);
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    QtConcurrent::blockingMap(&pool, ids, [](int id) { MakePoster(id); });
    QFile marker(done);
    marker.open(QIODevice::WriteOnly);
}

qint64 StatusKb(const QByteArray& field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}
qint64 PeakRssKb() { return StatusKb("VmHWM:"); }
qint64 CurrentRssKb() { return StatusKb("VmRSS:"); }

QString MovieFileName(int id) { return QString("Movie.%1.2001.1080p.mkv").arg(id, 5, 10, QChar('0')); }
QString MovieName(int id) { return QString("Movie %1 (2001)").arg(id, 5, 10, QChar('0')); }

void MakeMovieFolderOnce() {
    const QString folder = QString("%1/media").arg(BenchHome);
    const QString done = folder + "/complete.txt";
    if (QFile::exists(done)) return;
    QDir().mkpath(folder);
    for (int id = 1; id <= MovieCount; ++id) {
        QFile file(folder + "/" + MovieFileName(id));
        file.open(QIODevice::WriteOnly);
    }
    QFile marker(done);
    marker.open(QIODevice::WriteOnly);
}

// One row per movie (ids 1 to 10,000), with texts of the size the movie
// refresh stores.
void MakeRowsOnce() {
    {
        QSqlQuery count = OpenQuery("SELECT COUNT(*) FROM movies");
        if (count.next() && count.value(0).toInt() == MovieCount) return;
    }
    QSqlDatabase handle = myCon().Handle();
    handle.transaction();
    QSqlQuery insert(handle);
    insert.prepare("INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre, Runtime,"
                   " Soundformats, Picture, Regioncode, Bluray, ReleaseDate, VideoInfo, Subtitles)"
                   " VALUES (?, ?, ?, ?, ?, ?, '7.1/10 from 2345 users', 'Some Director', 'Drama |  | Thriller',"
                   " '112 min', 'DTS-HD MA', ?, 'Region free', 0, '2001-05-25', '1080p HEVC', 'English, German')");
    QStringList castLines;
    for (int member = 0; member < 12; ++member) {
        castLines << QString("%1 - Actor Name %1 - Character Name %1").arg(1000 + member);
    }
    const QString cast = castLines.join("\r\n");
    const QString plot = QString("A plot summary of a movie, told in a few sentences. ").repeated(8);
    for (int id = 1; id <= MovieCount; ++id) {
        insert.addBindValue(id);
        insert.addBindValue(MovieName(id));
        insert.addBindValue(QString("tt%1").arg(id + 1000000));
        insert.addBindValue(MovieName(id));
        insert.addBindValue(plot);
        insert.addBindValue(cast);
        insert.addBindValue(QString("https://image.example/t/p/original/poster%1.jpg").arg(id));
        insert.exec();
    }
    handle.commit();
}

// One program run for all benchmarks: the main window over the bench folder,
// the rows loaded and the movie list built from the movie folder.
void EnsureMainWindow() {
    if (frm_main) return;
    MakePostersOnce();
    MakeMovieFolderOnce();
    qputenv("KORLUMAX_HOME", BenchHome);
    {
        QFile settings(QString("%1/settings.ini").arg(BenchHome));
        settings.open(QIODevice::WriteOnly | QIODevice::Truncate);
        settings.write(QString("[settings]\nmoviespath=%1/media;\n").arg(BenchHome).toUtf8());
    }
    frm_main = new Tfrm_main();
    frm_main->show();
    QCoreApplication::processEvents();
    if (!ConnectDatabase()) {
        std::printf("no library database in %s\n", BenchHome);
        return;
    }
    MakeRowsOnce();
    QElapsedTimer timer;
    timer.start();
    LoadMovieDtos();
    const double loadMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    MovieHandlerInst->BuildMovieList();
    const double buildMs = timer.nsecsElapsed() / 1e6;
    qint64 posterBytes = 0;
    for (int id = 1; id <= MovieCount; ++id) posterBytes += QFileInfo(PosterPath(id)).size();
    std::printf("%zu movies with rows (rows loaded in %.0f ms, list built in %.0f ms), posters %.1f KB each on "
                "average; RSS %.0f MB\n",
                MovieHandlerInst->movieList.size(), loadMs, buildMs, posterBytes / 1024.0 / MovieCount,
                CurrentRssKb() / 1024.0);
    std::fflush(stdout);
}

// Keys come to the window the desktop shows, as the platform's keys do.
QObject* KeyTarget() {
    QWindow* window = KeyWindowOf(frm_main);
    return window ? static_cast<QObject*>(window) : frm_main;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Pages through the whole list with one key from its first movie, timing each
// key from its delivery to the window until the repaint it caused is done.
void WalkWithKey(benchmark::State& state, Qt::Key qtKey, const char* name) {
    EnsureMainWindow();
    TMovieHandler* movies = MovieHandlerInst;
    TNavigationHandler* grid = NavigationHandlerInst;
    const TMoviePtr last = movies->movieList.empty() ? nullptr : movies->movieList.back();
    if (!last) {
        state.SkipWithError("no movie list");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        movies->movieSelected = nullptr;
        grid->NavigationMode = TNavigationMode::Movies;
        grid->Load(movies->VisMovies);
        grid->Visible = true;
        QCoreApplication::processEvents();
        state.ResumeTiming();

        std::vector<double> times, dispatchTimes;
        while (movies->movieSelected != last && times.size() < static_cast<size_t>(2 * MovieCount)) {
            QElapsedTimer timer;
            timer.start();
            QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
            QCoreApplication::sendEvent(KeyTarget(), &press);
            dispatchTimes.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }

        state.PauseTiming();
        const double median = Median(times);
        const double worst = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
        const double peakMb = PeakRssKb() / 1024.0;
        state.counters["keys"] = static_cast<double>(times.size());
        state.counters["median_ms"] = median;
        state.counters["median_dispatch_ms"] = Median(dispatchTimes);
        state.counters["worst_ms"] = worst;
        state.counters["peak_rss_MB"] = peakMb;
        std::printf("%s over %d movies: %zu keys, median %.2f ms, worst %.2f ms per key (target: median < 16 ms); "
                    "reached the last movie: %s; peak RSS %.0f MB (target < 400 MB)\n",
                    name, MovieCount, times.size(), median, worst, movies->movieSelected == last ? "yes" : "no",
                    peakMb);
        std::fflush(stdout);
        grid->RemoveVisItems();
        grid->Visible = false;
        state.ResumeTiming();
    }
}

// From here on the main window shows on a stage for a TV of 1280x720.
void ShowOn720pStage() {
    EnsureMainWindow();
    if (!frm_main || IsStaged(frm_main)) return;
    frm_main->hide();
    SetDesignStageScale(StageScaleForScreen(1280, 720));
    StageWindow(frm_main);
    frm_main->show();
    QCoreApplication::processEvents();
}

void BM_GridRight(benchmark::State& state) { WalkWithKey(state, Qt::Key_Right, "Right"); }
void BM_GridPageDown(benchmark::State& state) { WalkWithKey(state, Qt::Key_PageDown, "PageDown"); }
void BM_GridRight720p(benchmark::State& state) {
    ShowOn720pStage();
    WalkWithKey(state, Qt::Key_Right, "Right at 1280x720");
}
void BM_GridPageDown720p(benchmark::State& state) {
    ShowOn720pStage();
    WalkWithKey(state, Qt::Key_PageDown, "PageDown at 1280x720");
}

BENCHMARK(BM_GridRight)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPageDown)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridRight720p)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPageDown720p)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
