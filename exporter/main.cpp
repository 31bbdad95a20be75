// pursexport: reads the expense files (or standard input) whole, exports them with run.hpp
// and writes the result to standard output or into place as the output file; the only file,
// stream and clock handling of the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// The bytes of a file, or of standard input for "-"; false with errno set.
bool read_input(const std::string& file, std::string& data) {
    if (file == "-") return read_all(0, data);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = read_all(fd, data);
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

// The local date, "2026-01-05".
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[16] = "";
    if (::localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Puts the bytes in place as the file: written to a temporary file beside it (beside the
// file a symbolic link names), synced, given the old file's permissions (a new one's as
// the umask allows), and renamed over it. On failure the old file is as it was; false with
// errno set.
bool replace_file(const std::string& path, std::string_view bytes) {
    std::string target = path;
    char resolved[PATH_MAX];
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && ::realpath(path.c_str(), resolved) != nullptr) target = resolved;

    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = dir + "." + base + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;

    mode_t mode = 0;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    const int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return true;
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

    exporter::Options options = command.options;
    options.today = today();
    // Every file is read before anything is exported: the data stays alive for the inputs.
    std::vector<std::string> data(options.files.size());
    std::vector<exporter::Input> inputs;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        if (!read_input(options.files[i], data[i])) return fail(exporter::display_name(options.files[i]));
        inputs.push_back({options.files[i], data[i]});
    }

    const exporter::Outcome outcome = exporter::run_export(inputs, options);
    write_all(2, outcome.messages);
    if (outcome.status != 0) return outcome.status;
    if (options.output.empty() || options.output == "-") {
        if (!write_all(1, outcome.output)) return fail("write error");
    } else if (!replace_file(options.output, outcome.output)) {
        return fail(options.output);
    }
    return 0;
}
