// ledger::OutputFile on a small world of names that the input builds: regular files, links
// to them (also in chains and dangling), hard links, a FIFO and a directory, of which one is
// read and one is written. Whatever the pair:
// - an output that is the input (the same file by device and inode, however it is named)
//   is refused with kOutputIsInput; a directory with EISDIR; the input is never changed;
// - a FIFO is written as it is and stays a FIFO;
// - any other output is replaced only at commit: before, its bytes are as they were; after,
//   the file it names (through its links) holds the output, a link stays a link, and no
//   temporary file is left beside it, whether the output was committed or dropped.
//
// Input: byte 0 picks the input's name, byte 1 the output's (each one of the names below,
// mod their number), byte 2 bit 0 whether the output is committed; the rest is the output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "ledger/output_file.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 10> kNames = {
    "ledger.dat",  // a regular file
    "other.csv",   // another one
    "link.dat",    // -> ledger.dat
    "chain.dat",   // -> link.dat
    "hard.dat",    // a hard link of ledger.dat
    "out.lnk",     // -> other.csv
    "dangling",    // -> new.csv, which is not there
    "new.csv",     // not there
    "pipe",        // a FIFO
    "folder",      // a directory
};
const std::string kLedger = "ledger bytes\r\n";
const std::string kOther = "other bytes\r\n";

// The world afresh in dir.
void build(const std::string& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    fuzz::write_file(dir + "/ledger.dat", kLedger);
    fuzz::write_file(dir + "/other.csv", kOther);
    fs::create_symlink("ledger.dat", dir + "/link.dat");
    fs::create_symlink("link.dat", dir + "/chain.dat");
    fs::create_hard_link(dir + "/ledger.dat", dir + "/hard.dat");
    fs::create_symlink("other.csv", dir + "/out.lnk");
    fs::create_symlink("new.csv", dir + "/dangling");
    ::mkfifo((dir + "/pipe").c_str(), 0600);
    fs::create_directory(dir + "/folder");
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    if (size < 3) return 0;
    const std::string dir = fuzz::scratch_path("world");
    build(dir);
    const std::string input = dir + "/" + kNames[raw[0] % kNames.size()];
    const std::string output = dir + "/" + kNames[raw[1] % kNames.size()];
    const bool commit = (raw[2] & 1) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(raw + 3), size - 3);
    const bool output_is_input = same_file(input, output);
    const bool was_link = fs::is_symlink(output);
    const std::string before = fs::is_regular_file(output) ? fuzz::read_file(output) : "";

    // The input as a program opens it (a FIFO without waiting for a writer), and its bytes.
    const int in = ::open(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::vector<ledger::FileId> inputs;
    if (in >= 0) {
        if (const auto id = ledger::file_id(in)) inputs.push_back(*id);
    }
    auto input_bytes = [&] {
        char got[256];
        const ssize_t n = in >= 0 && fs::is_regular_file(input) ? ::pread(in, got, sizeof got, 0) : 0;
        return std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0);
    };
    const std::string input_before = input_bytes();
    // A reader on the FIFO, so that opening it to write does not wait.
    const int reader = ::open((dir + "/pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    std::string pipe_bytes;
    {
        ledger::OutputFile out;
        const ledger::IoResult r = out.open(output, inputs);
        if (in >= 0 && output_is_input) {
            FUZZ_CHECK(r.error == ledger::kOutputIsInput, "an input taken as the output: " + r.message());
        } else if (fs::is_directory(output)) {
            FUZZ_CHECK(r.error == EISDIR, "a directory taken as the output: " + r.message());
        } else {
            FUZZ_CHECK(r.ok(), output + ": " + r.message());
            const bool fifo = fs::is_fifo(output);
            FUZZ_CHECK(out.replaces() != fifo, "a FIFO replaced, or a file written in place");
            if (fifo) {
                FUZZ_CHECK(ledger::write_all(out.fd(), bytes.substr(0, 512)), "the FIFO could not be written");
                FUZZ_CHECK(out.commit().ok(), "the FIFO's close failed");
                char got[1024];
                const ssize_t n = ::read(reader, got, sizeof got);
                pipe_bytes.assign(got, n > 0 ? static_cast<std::size_t>(n) : 0);
                FUZZ_CHECK(pipe_bytes == bytes.substr(0, 512), "the FIFO got other bytes");
            } else {
                FUZZ_CHECK(ledger::write_all(out.fd(), bytes), "the replacement could not be written");
                FUZZ_CHECK(fuzz::read_file(output) == before, "the output changed before its commit");
                if (commit) FUZZ_CHECK(out.commit().ok(), "the commit failed");
            }
        }
    }
    FUZZ_CHECK(input_bytes() == input_before, "the input was changed");
    if (in >= 0) ::close(in);
    if (reader >= 0) ::close(reader);

    if (!fs::is_fifo(output) && !fs::is_directory(output) && !(in >= 0 && output_is_input)) {
        const std::string now = fuzz::read_file(output);
        FUZZ_CHECK(now == (commit ? std::string(bytes) : before), "the output holds " + fuzz::show(now));
    }
    FUZZ_CHECK(fs::is_symlink(output) == was_link, "a link was replaced by a file");
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        FUZZ_CHECK(name.find(".tmp") == std::string::npos, "a temporary file was left: " + name);
    }
    return 0;
}
