// The series list of a large library: building it from 3,000 series folders,
// and the continue-watching list over the row caches of 3,000 series with
// 5 seasons of 20 episodes each. Targets: each under 500 ms, so that start-up
// and every watched mark stay quick.
//
// The folders are made once in /tmp/korlumax-series-bench/tv.
#include "options/OptionsMenu.h"
#include "core/Dates.h"
#include "library/SeriesDatabase.h"
#include "platform/AppFolder.h"
#include "screens/SerieHandler.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

constexpr int SerieCount = 3000;
const char* const SeriesRoot = "/tmp/korlumax-series-bench/tv";

void MakeSeriesFolders() {
    const QString marker = PathJoin(SeriesRoot, ".complete");
    if (QFile::exists(marker)) return;
    for (int i = 0; i < SerieCount; ++i) {
        const QString name = i % 7 == 0 ? QString("The Serie %1").arg(i) : QString("Serie %1").arg(i);
        QDir().mkpath(PathJoin(SeriesRoot, name, "Season 01"));
    }
    QFile file(marker);
    file.open(QIODevice::WriteOnly);
}

void BM_BuildSeriesList(benchmark::State& state) {
    MakeSeriesFolders();
    SeriesFolderList = {SeriesRoot};
    TSerieHandler handler;
    for (auto _ : state) {
        handler.ClearSeriesList();
        handler.BuildSeriesList();
        benchmark::DoNotOptimize(handler.seriesList.size());
    }
    state.counters["series"] = static_cast<double>(handler.seriesList.size());
    SeriesFolderList.clear();
}
BENCHMARK(BM_BuildSeriesList)->Unit(benchmark::kMillisecond);

void BM_ContinueWatching(benchmark::State& state) {
    TSerieHandler handler;
    SeasonDtos.clear();
    SeasonEpisodeDtos.clear();
    int episodeId = 0;
    for (int s = 1; s <= SerieCount; ++s) {
        auto serie = std::make_shared<TSerie>();
        serie->DbId = s;
        handler.seriesList.push_back(serie);
        auto seasons = std::make_shared<TSeason_DtoList>();
        for (int n = 0; n < 5; ++n) {
            auto season = std::make_shared<TSeason_Dto>();
            season->Id = s * 10 + n;
            season->SerieID = s;
            seasons->push_back(season);
            auto episodes = std::make_shared<TEpisode_DtoList>();
            for (int e = 0; e < 20; ++e) {
                auto episode = std::make_shared<TEpisode_Dto>();
                episode->Id = ++episodeId;
                // Most series watched in order to the end; every fifth left halfway.
                const bool watched = s % 5 != 0 || n < 2;
                episode->LastPlayed = watched ? FormatPlayDate(QDate(2020, 1, 1).addDays(n * 20 + e)) : QString();
                episodes->push_back(episode);
            }
            SeasonEpisodeDtos.insert(season->Id, episodes);
        }
        SeasonDtos.insert(s, seasons);
    }
    for (auto _ : state) {
        handler.CreateContinueWatching();
        benchmark::DoNotOptimize(handler.ContinueWatching.size());
    }
    state.counters["listed"] = static_cast<double>(handler.ContinueWatching.size());
    SeasonDtos.clear();
    SeasonEpisodeDtos.clear();
}
BENCHMARK(BM_ContinueWatching)->Unit(benchmark::kMillisecond);

}  // namespace
