// Look-up time in the abbreviations file: every look-up reads the file from its start, so
// the cost grows with the file. Measured with 100 and 100,000 records, for a code that is
// the last record and for a code that is missing (both read the whole file).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "recorder/abbreviations.hpp"

namespace {

namespace fs = std::filesystem;

// A file of n item records, "i" and a code that is never "z", then one "p z" record.
std::string make_file(long n) {
    static std::string dir;
    if (dir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "brfbench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
        std::atexit([] { fs::remove_all(dir); });
    }
    std::string path = dir + "/purslog" + std::to_string(n) + ".brf";
    if (!fs::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        const std::string codes = "abcdefghijklmnopqrstuvwxy0123456789";
        for (long i = 0; i + 1 < n; ++i) {
            out << "i " << codes[static_cast<std::size_t>(i) % codes.size()] << " Item number " << i << "\r\n";
        }
        out << "p z Zoo Supplies\r\n";
    }
    return path;
}

// One look-up; aborts when the answer is not what the file says, so a broken reader
// cannot pass for a fast one.
void look_up(const std::string& path, char code, const char* expected) {
    std::string answer(1, code);
    recorder::expand_abbreviation('p', answer, path);
    if (answer != expected) std::abort();
}

}  // namespace

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>

static void BM_LookUpLastRecord(benchmark::State& state) {
    const std::string path = make_file(state.range(0));
    for (auto _ : state) look_up(path, 'z', "Zoo Supplies");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(path)));
}
static void BM_LookUpMissingCode(benchmark::State& state) {
    const std::string path = make_file(state.range(0));
    for (auto _ : state) look_up(path, 'q', "q");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_LookUpLastRecord)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpMissingCode)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

#else

int main() {
    for (long n : {100L, 100000L}) {
        const std::string path = make_file(n);
        const int rounds = n > 1000 ? 50 : 5000;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) look_up(path, 'z', "Zoo Supplies");
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("%7ld records: %.4f ms per look-up (%d look-ups)\n", n, took.count() / rounds, rounds);
    }
}

#endif
