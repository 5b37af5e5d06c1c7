// Runs a fuzz target once over every file of its corpus, without libFuzzer:
//     fuzz_<target>_regress <file or folder>...
// Folders are read recursively, files in name order. A property that fails
// or a sanitizer finding ends the run; so does an input that takes longer
// than KORLUMAX_FUZZ_INPUT_SECONDS (default 60) and so would freeze the program.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {
char CurrentInput[4096];

void OnTooLong(int) {
    const char text[] = "fuzz: input took too long: ";
    [[maybe_unused]] ssize_t written = write(2, text, sizeof(text) - 1);
    written = write(2, CurrentInput, strlen(CurrentInput));
    written = write(2, "\n", 1);
    _exit(3);
}

std::vector<std::filesystem::path> CorpusFiles(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        if (std::filesystem::is_directory(given)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(given)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
        } else if (std::filesystem::is_regular_file(given)) {
            files.push_back(given);
        } else {
            std::fprintf(stderr, "fuzz: no such file or folder: %s\n", argv[i]);
            std::exit(2);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

unsigned InputSeconds() {
    const char* text = std::getenv("KORLUMAX_FUZZ_INPUT_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? unsigned(seconds) : 60;
}
}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::filesystem::path> files = CorpusFiles(argc, argv);
    if (files.empty()) {
        std::fprintf(stderr, "fuzz: no corpus input given\n");
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    std::signal(SIGALRM, OnTooLong);
    const unsigned seconds = InputSeconds();
    for (const auto& file : files) {
        std::snprintf(CurrentInput, sizeof(CurrentInput), "%s", file.c_str());
        std::ifstream stream(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "fuzz: %s (%zu bytes)\n", file.c_str(), bytes.size());
        alarm(seconds);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        alarm(0);
    }
    std::fprintf(stderr, "fuzz: %zu inputs passed\n", files.size());
    // The program's windows and servers are not torn down one by one.
    std::fflush(nullptr);
    std::quick_exit(0);
}
