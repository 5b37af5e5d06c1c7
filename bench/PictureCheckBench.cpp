// The check a refresh makes of every cached picture it knows
// (IsCachedPicture: the movie posters, series banners, season posters and
// episode stills of the whole library), over 2,000 posters of 262x393 and
// 2,000 stills of 640x360 as the cache stores them. Against two references
// in the same run: the header-only test (the file's metadata and its first
// bytes, the least any check reads) and decoding every picture whole.
// Counter "us_per_picture". Target: the check within twice the header-only
// test, and far below a decode.
//
// The pictures are made once in /tmp/korlumax-picture-check-bench.
#include "library/ImageCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

constexpr int PicturesPerSize = 2000;
const char* const BenchFolder = "/tmp/korlumax-picture-check-bench";

// A picture with detail and grain, so that its JPEG is about as large as a
// real one of that size.
QImage MakePicture(int n, int width, int height) {
    QRandomGenerator random(static_cast<quint32>(n) * 2654435761u);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv(random.bounded(360), 160, 200));
    gradient.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 60));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 20; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 180, 220, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(random.bounded(width), random.bounded(height), 20 + random.bounded(140),
                            20 + random.bounded(140));
    }
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = random.bounded(-12, 13);
            const QRgb pixel = line[x];
            line[x] = qRgb(qBound(0, qRed(pixel) + grain, 255), qBound(0, qGreen(pixel) + grain, 255),
                           qBound(0, qBlue(pixel) + grain, 255));
        }
    }
    return image;
}

// The pictures' paths, made on first use.
const QStringList& Pictures() {
    static const QStringList paths = [] {
        QStringList made;
        QDir().mkpath(BenchFolder);
        const QString marker = QString(BenchFolder) + "/.complete";
        const bool complete = QFile::exists(marker);
        for (int n = 0; n < 2 * PicturesPerSize; ++n) {
            const bool poster = n < PicturesPerSize;
            const QString path = QString("%1/%2.jpg").arg(BenchFolder).arg(n);
            if (!complete) MakePicture(n, poster ? 262 : 640, poster ? 393 : 360).save(path, "JPEG");
            made << path;
        }
        QFile(marker).open(QIODevice::WriteOnly);
        return made;
    }();
    return paths;
}

template <class Check>
void RunCheck(benchmark::State& state, Check check) {
    const QStringList& pictures = Pictures();
    int whole = 0;
    for (auto _ : state) {
        whole = 0;
        for (const QString& path : pictures) whole += check(path) ? 1 : 0;
        benchmark::DoNotOptimize(whole);
    }
    state.counters["pictures"] = double(pictures.size());
    state.counters["whole"] = double(whole);
    state.counters["us_per_picture"] = benchmark::Counter(double(pictures.size()) * 1e-6,
                                                          benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

void BM_PictureCheck_HeaderOnly(benchmark::State& state) {
    RunCheck(state, [](const QString& path) {
        const QFileInfo info(path);
        return info.isFile() && info.size() > 0 && QImageReader(path).canRead();
    });
}
BENCHMARK(BM_PictureCheck_HeaderOnly)->Unit(benchmark::kMillisecond);

void BM_PictureCheck_IsCachedPicture(benchmark::State& state) { RunCheck(state, IsCachedPicture); }
BENCHMARK(BM_PictureCheck_IsCachedPicture)->Unit(benchmark::kMillisecond);

void BM_PictureCheck_DecodeWhole(benchmark::State& state) {
    RunCheck(state, [](const QString& path) { return !QImageReader(path).read().isNull(); });
}
BENCHMARK(BM_PictureCheck_DecodeWhole)->Unit(benchmark::kMillisecond);

}  // namespace
