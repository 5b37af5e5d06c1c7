// The folder scan on a large media tree, against `find DIR -type f` on the
// same tree in the same run. Target: the scan takes at most 1.5 times as long
// as find.
//
// The tree: 5,000 folders (50 top folders of 99 sub-folders each) holding
// 100,000 files, 20 per folder: 12 video files and 8 others (subtitles,
// pictures, .nfo, thumbs.db). It is made once per run in /tmp and removed at
// the end.
#include "library/FolderScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int TopFolders = 50;
constexpr int SubFolders = 99;
constexpr int FilesPerFolder = 20;
constexpr int VideosPerFolder = 12;
constexpr int Folders = TopFolders * (1 + SubFolders);
constexpr size_t Videos = size_t(Folders) * VideosPerFolder;

void MakeFiles(const std::string& folder) {
    static const char* videos[] = {".mkv", ".mp4", ".avi", ".m2ts"};
    static const char* others[] = {".srt", ".nfo", ".jpg", ".txt"};
    for (int i = 0; i < FilesPerFolder; ++i) {
        std::string name;
        if (i < VideosPerFolder) name = "Episode " + std::to_string(i) + videos[i % 4];
        else if (i == FilesPerFolder - 1) name = "thumbs.db";
        else name = "extra " + std::to_string(i) + others[i % 4];
        const int fd = open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
}

// The tree, made on first use by one thread per core.
class TBenchTree {
public:
    static TBenchTree& Get() {
        static TBenchTree tree;
        return tree;
    }
    QString Root() const { return dir_.path(); }

private:
    TBenchTree() : dir_(QDir::tempPath() + "/korlumax-scan-bench-XXXXXX") {
        const std::string root = dir_.path().toStdString();
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (int top = int(t); top < TopFolders; top += int(threads)) {
                    const std::string folder = root + "/Show " + std::to_string(top);
                    mkdir(folder.c_str(), 0755);
                    MakeFiles(folder);
                    for (int sub = 0; sub < SubFolders; ++sub) {
                        const std::string inner = folder + "/Season " + std::to_string(sub);
                        mkdir(inner.c_str(), 0755);
                        MakeFiles(inner);
                    }
                }
            });
        }
        for (auto& worker : workers) worker.join();
    }
    QTemporaryDir dir_;
};

double ScanSeconds(const QString& root) {
    QElapsedTimer timer;
    timer.start();
    const TKorluFileList files = GetFolderFiles(root);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (files.size() != Videos) {
        std::fprintf(stderr, "scan found %zu video files, expected %zu\n", files.size(), Videos);
        return -1;
    }
    return seconds;
}

double FindSeconds(const QString& root) {
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    find.start("find", {root, "-type", "f"});
    if (!find.waitForFinished(-1) || find.exitCode() != 0) return -1;
    return timer.nsecsElapsed() / 1e9;
}

// Each iteration runs both on the warm tree, one after the other; the
// iteration time is the scan's.
void BM_FolderScanAgainstFind(benchmark::State& state) {
    const QString root = TBenchTree::Get().Root();
    ScanSeconds(root);  // warm the caches for both
    FindSeconds(root);
    double scanTotal = 0, findTotal = 0;
    for (auto _ : state) {
        const double scan = ScanSeconds(root);
        const double find = FindSeconds(root);
        if (scan < 0 || find < 0) {
            state.SkipWithError("the scan or find failed");
            return;
        }
        scanTotal += scan;
        findTotal += find;
        state.SetIterationTime(scan);
    }
    const double n = double(state.iterations());
    state.counters["scan_ms"] = scanTotal / n * 1000;
    state.counters["find_ms"] = findTotal / n * 1000;
    state.counters["ratio"] = scanTotal / findTotal;
    state.counters["files"] = double(size_t(Folders) * FilesPerFolder);
    state.counters["folders"] = Folders;
    std::printf("GetFolderFiles %.1f ms, find %.1f ms, ratio %.2f (target at most 1.5)\n", scanTotal / n * 1000,
                findTotal / n * 1000, scanTotal / findTotal);
}
BENCHMARK(BM_FolderScanAgainstFind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace
