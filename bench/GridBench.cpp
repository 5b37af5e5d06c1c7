// The banner grid over 10,000 movies, each with a cached poster: time per key
// (Right, PageDown) paging through the whole list, and the process's peak
// memory afterwards. Targets: median per key under one 60 Hz frame (16 ms),
// peak RSS under 400 MB.
//
// The posters are made once in /tmp/korlumax-grid-bench/movies (262x393
// JPEGs, the size the image cache stores); that folder is also the program
// folder of the run.
#include "library/Picture.h"
#include "shell/Main.h"
#include "shell/NavigationHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int MovieCount = 10000;
const char* const BenchHome = "/tmp/korlumax-grid-bench";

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

// The movie list as the grid's client sees it: a poster file per movie, read
// into the movie's picture the first time its tile shows, kept compressed.
class BenchMovies {
public:
    struct TBenchTile : TNavigationItem {
        int Item = -1;
    };
    struct TBenchMovie {
        int Id;
        TPicturePtr Banner = NewPicture();
    };

    BenchMovies() : Tiles(std::make_shared<TNavigationItemList>()) {
        for (int i = 0; i < MovieCount; ++i) Movies.push_back({i + 1});
        for (int slot = 0; slot < TNavigationHandler::SlotCount; ++slot) Tiles->push_back(std::make_shared<TBenchTile>());
        Placeholder = QPixmap::fromImage(ResourceImage("DEFAULT_SERIE"));
    }

    static int ItemOf(const TNavigationItemPtr& tile) { return static_cast<const TBenchTile&>(*tile).Item; }

    TNavigationClient Client() {
        TNavigationClient client;
        client.Select = [this](const TNavigationItemPtr& tile) { Selected = ItemOf(tile); };
        client.LoadBanners = [this](int start) { LoadBanners(start); };
        client.ListIndex = [](const TNavigationItemPtr& tile) { return std::max(ItemOf(tile), 0); };
        client.ItemCount = [this] { return static_cast<int>(Movies.size()) - 1; };
        client.SelectedSlot = [this] {
            int slot = 0;
            for (int i = 0; i < TNavigationHandler::SlotCount; ++i) {
                if (Selected >= 0 && ItemOf((*Tiles)[i]) == Selected) slot = i;
            }
            return slot;
        };
        client.IsEqual = [this](const TNavigationItemPtr& tile, TItemPosition pos, int index) {
            const int reference = pos == TItemPosition::First  ? 0
                                  : pos == TItemPosition::Last ? static_cast<int>(Movies.size()) - 1
                                                               : index;
            return reference >= 0 && reference < static_cast<int>(Movies.size()) && ItemOf(tile) == reference;
        };
        client.SelectedObject = [this]() -> std::shared_ptr<void> {
            return Selected >= 0 ? std::shared_ptr<void>(Movies[Selected].Banner) : nullptr;
        };
        return client;
    }

    // Decodes and scales the page's posters on the thread pool, then puts
    // them on the tiles: a page costs a few posters' time, not eighteen.
    void LoadBanners(int start) {
        struct TJob {
            TBenchTile* Tile;
            TBenchMovie* Movie;
            QImage Picture;
        };
        std::vector<TJob> jobs;
        for (int slot = 0; slot < TNavigationHandler::SlotCount; ++slot) {
            auto& tile = static_cast<TBenchTile&>(*(*Tiles)[slot]);
            const int item = start + slot;
            if (item >= static_cast<int>(Movies.size())) {
                tile.Item = -1;
                if (tile.Banner) tile.Banner->Clear();
                continue;
            }
            tile.Item = item;
            TBenchMovie& movie = Movies[item];
            // Read here: the kept bytes then live together in the main heap,
            // apart from the workers' short-lived decoding buffers.
            if (movie.Banner->IsEmpty()) movie.Banner->LoadFromFile(PosterPath(movie.Id));
            jobs.push_back({&tile, &movie, {}});
        }
        const QSize size(NavigationHandlerInst->BanWidth, NavigationHandlerInst->BanHeight);
        QtConcurrent::blockingMap(jobs, [size](TJob& job) {
            const QImage picture = job.Movie->Banner->ToImage();
            if (!picture.isNull()) job.Picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        });
        for (TJob& job : jobs) {
            if (!job.Tile->Banner) continue;
            if (job.Picture.isNull()) {
                job.Tile->Banner->SetPicture(Placeholder);
            } else {
                job.Tile->Banner->SetPicture(QPixmap::fromImage(std::move(job.Picture)));
            }
        }
    }

    std::vector<TBenchMovie> Movies;
    TNavigationItemListPtr Tiles;
    QPixmap Placeholder;
    int Selected = -1;
};

// One program run for all benchmarks: the main window over the bench folder.
void EnsureMainWindow() {
    if (frm_main) return;
    MakePostersOnce();
    qputenv("KORLUMAX_HOME", BenchHome);
    frm_main = new Tfrm_main();
    frm_main->show();
    QCoreApplication::processEvents();
    qint64 posterBytes = 0;
    for (int id = 1; id <= MovieCount; ++id) posterBytes += QFileInfo(PosterPath(id)).size();
    std::printf("%d posters in %s/movies, %.1f KB each on average; main window up: RSS %.0f MB\n", MovieCount,
                BenchHome, posterBytes / 1024.0 / MovieCount, CurrentRssKb() / 1024.0);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Pages through the whole list with one key, timing each key from its
// delivery to the window until the repaint it caused is done.
void WalkWithKey(benchmark::State& state, Qt::Key qtKey, const char* name) {
    EnsureMainWindow();
    for (auto _ : state) {
        state.PauseTiming();
        auto movies = std::make_unique<BenchMovies>();
        TNavigationHandler* grid = NavigationHandlerInst;
        grid->NavigationMode = TNavigationMode::Movies;
        grid->SetClient(TNavigationMode::Movies, movies->Client());
        grid->Load(movies->Tiles);
        grid->Visible = true;
        QCoreApplication::processEvents();
        state.ResumeTiming();

        std::vector<double> times, dispatchTimes;
        const int last = MovieCount - 1;
        while (movies->Selected != last && times.size() < static_cast<size_t>(2 * MovieCount)) {
            QElapsedTimer timer;
            timer.start();
            QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
            QCoreApplication::sendEvent(frm_main, &press);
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
                    name, MovieCount, times.size(), median, worst, movies->Selected == last ? "yes" : "no", peakMb);
        std::fflush(stdout);
        grid->RemoveVisItems();
        grid->Visible = false;
        grid->SetClient(TNavigationMode::Movies, {});
        movies.reset();
        state.ResumeTiming();
    }
}

void BM_GridRight(benchmark::State& state) { WalkWithKey(state, Qt::Key_Right, "Right"); }
void BM_GridPageDown(benchmark::State& state) { WalkWithKey(state, Qt::Key_PageDown, "PageDown"); }

BENCHMARK(BM_GridRight)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPageDown)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
