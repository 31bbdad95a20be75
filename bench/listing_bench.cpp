// Listing mode against the size of the expense file: the time to the first page for a
// small and a large ledger (the same when the listing streams), the time to page through
// the large one, and the peak memory of a process that lists it to the end.
//
//   listing_bench [records]      time and memory, large file of `records` lines (1000000)
//   listing_bench --peak FILE    list FILE to the end, answering every prompt; print the
//                                number of pages and the peak resident memory
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recorder/listing.hpp"
#include "screenkit/memory_backend.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Answers every prompt at once and keeps nothing.
class AnswerAll : public sk::Backend {
public:
    int read_key(const sk::Screen&, int) override {
        ++prompts;
        return ' ';
    }
    bool monochrome_display() const override { return false; }
    dos::Date today() const override { return {2025, 1, 2}; }
    long long prompts = 0;
};

void write_ledger(const std::string& path, long records) {
    std::ofstream out(path, std::ios::binary);
    out << "Cash expenses of 2025\r\n\r\n\r\n\r\n\r\n\r\n";
    char line[128];
    for (long i = 0; i < records; ++i) {
        std::snprintf(line, sizeof line, " Mar%4ld%15s   %-24s   %-12s   %-12s\r\n", i % 28 + 1,
                      (std::to_string(i % 1000) + ".50").c_str(), "Corner Grocer", "Food", "Household");
        out << line;
    }
}

// One listing up to its first prompt, where the key script runs out.
double first_page_us(const std::string& path) {
    auto start = Clock::now();
    sk::MemoryBackend backend;
    sk::Console console(backend);
    try {
        recorder::list_expenses(console, path);
    } catch (const sk::ScriptEnd&) {
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Stats {
    double median, min;
};

Stats stats(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.front()};
}

void warm_up(const std::string& path, int runs) {
    for (int i = 0; i < runs; ++i) first_page_us(path);
}

// Peak resident memory of this process image, from the kernel's high-water mark.
long peak_kb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return -1;
}

int peak_mode(const std::string& path) {
    AnswerAll backend;
    sk::Console console(backend);
    recorder::list_expenses(console, path);
    std::printf("%lld %ld\n", backend.prompts, peak_kb());
    return 0;
}

// Runs this program in --peak mode on the file (a fresh process image, so its high-water
// mark is its own) and reads back pages and peak.
bool measure_peak(const std::string& path, long long& prompts, long& kb) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl("/proc/self/exe", "listing_bench", "--peak", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[128] = {};
    ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return n > 0 && std::sscanf(buffer, "%lld %ld", &prompts, &kb) == 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) return peak_mode(argv[2]);
    const long large = argc > 1 ? std::atol(argv[1]) : 1000000;

    const fs::path dir = fs::temp_directory_path() / ("listing_bench." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string small_file = (dir / "small.dat").string();
    const std::string middle_file = (dir / "middle.dat").string();
    const std::string large_file = (dir / "large.dat").string();
    write_ledger(small_file, 100);
    write_ledger(middle_file, 1000);  // more than one 64 KiB read, like the large file
    write_ledger(large_file, large);
    std::printf("ledger of %ld records: %ju bytes\n", large, static_cast<std::uintmax_t>(fs::file_size(large_file)));

    constexpr int kRuns = 2000;
    warm_up(large_file, 50);  // warm the page cache and the allocator
    // Interleaved, so that drift of the machine falls on all three alike.
    std::vector<double> t_small, t_middle, t_large;
    for (int i = 0; i < kRuns; ++i) {
        t_small.push_back(first_page_us(small_file));
        t_middle.push_back(first_page_us(middle_file));
        t_large.push_back(first_page_us(large_file));
    }
    Stats small = stats(t_small), middle = stats(t_middle), big = stats(t_large);
    std::printf("time to the first page, %d runs each:\n", kRuns);
    std::printf("  %9d records: median %8.1f us  min %8.1f us\n", 100, small.median, small.min);
    std::printf("  %9d records: median %8.1f us  min %8.1f us\n", 1000, middle.median, middle.min);
    std::printf("  %9ld records: median %8.1f us  min %8.1f us\n", large, big.median, big.min);
    std::printf("  ratio %ld/100 records: %.2f, %ld/1000 records: %.2f (medians)\n", large, big.median / small.median,
                large, big.median / middle.median);

    {
        AnswerAll backend;
        sk::Console console(backend);
        auto start = Clock::now();
        recorder::list_expenses(console, large_file);
        double s = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("whole listing of %ld records: %.3f s, %lld prompts, %.0f records/s\n", large, s, backend.prompts,
                    large / s);
    }

    long long prompts_small = 0, prompts_large = 0;
    long kb_small = 0, kb_large = 0;
    if (measure_peak(small_file, prompts_small, kb_small) && measure_peak(large_file, prompts_large, kb_large)) {
        std::printf("peak resident memory listing to the end (own process):\n");
        std::printf("  %9d records: %ld kB (%lld prompts)\n", 100, kb_small, prompts_small);
        std::printf("  %9ld records: %ld kB (%lld prompts)\n", large, kb_large, prompts_large);
    } else {
        std::printf("peak memory: could not run the --peak child\n");
    }
    fs::remove_all(dir);
    return 0;
}
