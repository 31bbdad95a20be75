// The abbreviation look-up in a 100,000-line purslog.brf beside its limit, measured in the
// same run: a plain read of the file in 64 KiB blocks with a memchr scan for the line ends.
// Each look-up is the first of a transaction, as the entry form makes it: it reads the
// whole file into the table of codes, so both read the whole file. Then one transaction of
// three coded answers (person, item, category), in time against one scan and in the bytes
// it read against the file's size: the answers after the first read nothing. Rounds take
// the two in turns, so that a busy moment of the machine falls on both alike; the medians
// and their ratio are printed.
//
//     abbreviations_bench [ROUNDS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "answers/codes.hpp"

namespace {

namespace fs = std::filesystem;

constexpr long kLines = 100000;

std::string work_directory() {
    static std::string dir;
    if (dir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "brfbench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
        std::atexit([] { fs::remove_all(dir); });
    }
    return dir;
}

// kLines - 1 records of the given field letters in turn, codes never "z", then "p z Zoo
// Supplies" on the last line.
std::string make_file(const std::string& name, const std::string& letters) {
    const std::string path = work_directory() + "/" + name + ".brf";
    std::ofstream out(path, std::ios::binary);
    const std::string codes = "abcdefghijklmnopqrstuvwxy0123456789";
    for (long i = 0; i + 1 < kLines; ++i) {
        const auto n = static_cast<std::size_t>(i);
        out << letters[n % letters.size()] << ' ' << codes[n % codes.size()] << " Item number " << i << "\r\n";
    }
    out << "p z Zoo Supplies\r\n";
    return path;
}

// The limit: the file read in 64 KiB blocks, its line ends found with memchr. Gives the
// number of lines, which the caller checks, so that the scan cannot be left out.
long memchr_scan(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    static char buffer[65536];
    long lines = 0;
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        const char* p = buffer;
        const char* end = buffer + n;
        while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            ++lines;
            p = static_cast<const char*>(nl) + 1;
        }
    }
    ::close(fd);
    return lines;
}

// One look-up in a transaction as the entry form makes it; aborts when the answer is not
// what the file says, so that a broken reader cannot pass for a fast one.
void look_up(answers::TransactionCodes& codes, char letter, char code, const char* expected) {
    std::string answer(1, code);
    codes.expand(letter, answer);
    if (answer != expected) {
        std::fprintf(stderr, "abbreviations_bench: look-up of %c %c gave \"%s\"\n", letter, code, answer.c_str());
        std::abort();
    }
}

// The three coded answers of one transaction: the person on the last line, an item and a
// category that no record has. Gives the bytes read.
std::uint64_t transaction(const std::string& path) {
    answers::TransactionCodes codes(path);
    look_up(codes, 'p', 'z', "Zoo Supplies");
    look_up(codes, 'i', 'z', "z");
    look_up(codes, 'c', 'z', "z");
    return codes.bytes_read();
}

template <typename F>
double milliseconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Case {
    const char* what;
    std::string path;
    char letter, code;
    const char* expected;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
    const std::string items = make_file("items", "i");
    const std::string mixed = make_file("mixed", "pic");
    // clang-format off
    const Case cases[] = {
        {"code on the last line", items, 'p', 'z', "Zoo Supplies"},
        {"code missing", items, 'p', 'q', "q"},
        {"p, i, c lines, last line", mixed, 'p', 'z', "Zoo Supplies"},
    };
    // clang-format on
    std::printf(
        "abbreviation look-up in a %ld-line file (%.1f MB) against a 64 KiB read + memchr scan,\n"
        "median of %d rounds taken in turns (ms):\n",
        kLines, static_cast<double>(fs::file_size(items)) / 1e6, rounds);
    for (const Case& c : cases) {
        std::vector<double> ours, limit;
        for (int i = 0; i < rounds; ++i) {
            ours.push_back(milliseconds([&] {
                answers::TransactionCodes codes(c.path);
                look_up(codes, c.letter, c.code, c.expected);
            }));
            limit.push_back(milliseconds([&] {
                if (memchr_scan(c.path) != kLines) std::abort();
            }));
        }
        const double a = median(ours), b = median(limit);
        std::printf("  %-28s %8.3f ms | memchr scan %.3f ms: ratio %.2f\n", c.what, a, b, a / b);
    }

    std::vector<double> ours, limit;
    std::uint64_t bytes = 0;
    for (int i = 0; i < rounds; ++i) {
        ours.push_back(milliseconds([&] { bytes = transaction(mixed); }));
        limit.push_back(milliseconds([&] {
            if (memchr_scan(mixed) != kLines) std::abort();
        }));
    }
    const double a = median(ours), b = median(limit);
    std::printf("  %-28s %8.3f ms | memchr scan %.3f ms: ratio %.2f\n", "p, i, c in one transaction", a, b, a / b);
    const double size = static_cast<double>(fs::file_size(mixed));
    std::printf("  %-28s %8.3f MB | file size %.3f MB: ratio %.2f\n", "read for p, i, c",
                static_cast<double>(bytes) / 1e6, size / 1e6, static_cast<double>(bytes) / size);
}
