// pursexport: reads the expense file (or standard input) whole, exports it with run.hpp and
// writes the result; the only file and stream handling of the program.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/run.hpp"

namespace {

// All bytes of the file descriptor; false with errno set when a read fails.
bool read_all(int fd, std::string& data) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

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
    std::string data;
    if (options.file == "-") {
        if (!read_all(0, data)) return fail(exporter::display_name(options.file));
    } else {
        const int fd = ::open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(options.file);
        const bool ok = read_all(fd, data);
        const int error = errno;
        ::close(fd);
        errno = error;
        if (!ok) return fail(options.file);
    }

    const exporter::Outcome outcome = exporter::run_export(data, options);
    write_all(2, outcome.messages);
    if (outcome.status != 0) return outcome.status;
    if (!write_all(1, outcome.output)) return fail("write error");
    return 0;
}
