// pursexport: opens the expense file (or standard input), streams it through run.hpp and
// writes the result; the only file and stream handling of the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/run.hpp"

namespace {

// The output is held in memory up to this, then in a temporary file.
constexpr std::size_t kSpoolMemory = 1 << 20;

// false with errno set when the bytes could not all be written.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int fail(const std::string& what) {
    write_all(2, "pursexport: " + what + ": " + std::strerror(errno) + "\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const exporter::CommandLine command = exporter::parse_command_line(args);
    switch (command.action) {
        case exporter::CommandLine::Action::help:
            return write_all(1, exporter::help_text()) ? 0 : fail("write error");
        case exporter::CommandLine::Action::version:
            return write_all(1, exporter::version_text()) ? 0 : fail("write error");
        case exporter::CommandLine::Action::usage_error:
            write_all(2, "pursexport: " + command.error +
                             "\nTry 'pursexport --help' for more information.\n");
            return 2;
        case exporter::CommandLine::Action::run:
            break;
    }

    const exporter::Options& options = command.options;
    int fd = 0;
    if (options.file != "-") {
        // A pipe is read as it comes; a device or a socket is refused rather than read forever.
        struct stat st {};
        if (::stat(options.file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) &&
            !S_ISDIR(st.st_mode)) {
            write_all(2, "pursexport: " + options.file + ": is not a regular file\n");
            return 1;
        }
        fd = ::open(options.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return fail(options.file);
    }
    ledger::LedgerReader in(fd, exporter::kLongestLine);
    exporter::Spool out(kSpoolMemory);
    const int status = exporter::export_ledger(in, options, out, [](const std::string& m) { write_all(2, m); });
    if (status != 0) return status;
    if (!out.copy_to(1)) return fail("write error");
    return 0;
}
