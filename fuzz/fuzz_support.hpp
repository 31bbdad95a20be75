// What the fuzz targets share: a scratch directory of their own for the files they read
// and write, whole-file reads and writes, and a check that reports a broken property and
// aborts, so that libFuzzer keeps the input that broke it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A directory made once per process under $TMPDIR (or /tmp), removed at exit.
inline const std::string& scratch_dir() {
    // Never destroyed, so that the exit handler that removes it can still read it.
    static const std::string* dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/purs-fuzz.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch_dir(), ec);
        });
        return new std::string(pattern);
    }();
    return *dir;
}

inline std::string scratch_path(const char* name) { return scratch_dir() + "/" + name; }

inline void write_file(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            std::perror("write");
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The whole file; "" when it is missing.
inline std::string read_file(const std::string& path) {
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

inline void remove_file(const std::string& path) { ::unlink(path.c_str()); }

// Printable form of bytes for a failure message: CP437 bytes outside ASCII as \xNN.
inline std::string show(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

// The lines of DOS text as every reader of the ledger takes them: a line ends at CR, CR LF
// or a lone LF; byte 26 ends the data; a last line without a line end counts. hidden is
// set to the number of the line on which the end mark stands when anything but marks and
// line ends follows it, else 0.
inline std::vector<std::string> dos_lines(std::string_view bytes, std::uint64_t* hidden = nullptr) {
    const std::size_t mark = bytes.find('\x1a');
    const std::string_view data = bytes.substr(0, mark);
    std::vector<std::string> lines;
    std::size_t i = 0;
    bool ended = true;  // the last line had a line end, or there is none
    while (i < data.size()) {
        std::string line;
        while (i < data.size() && data[i] != '\r' && data[i] != '\n') line += data[i++];
        ended = i < data.size();
        if (ended) {
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            ++i;
        }
        lines.push_back(line);
    }
    if (hidden != nullptr) {
        *hidden = 0;
        if (mark != std::string_view::npos &&
            bytes.find_first_not_of(std::string_view("\x1a\r\n", 3), mark) != std::string_view::npos) {
            *hidden = ended ? lines.size() + 1 : lines.size();
        }
    }
    return lines;
}

// The names in a directory other than keep: files a run should not have left.
inline std::vector<std::string> other_files(const std::string& dir, const std::string& keep) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().filename() != keep) out.push_back(e.path().filename().string());
    }
    return out;
}

[[noreturn]] inline void fail(const char* file, int line, const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n%s:%d: property broken: %s\n%s\n", file, line, what, detail.c_str());
    std::abort();
}

}  // namespace fuzz

// FUZZ_CHECK(condition, detail): detail is a std::string built only when the check fails.
#define FUZZ_CHECK(cond, detail)                                        \
    do {                                                                \
        if (!(cond)) ::fuzz::fail(__FILE__, __LINE__, #cond, (detail)); \
    } while (0)
