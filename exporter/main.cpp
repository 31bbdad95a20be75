// pursexport: opens the expense files (or standard input), streams them through run.hpp and
// writes the result to standard output or into place as the output file; the only file,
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
#include "ledger/file_safety.hpp"

namespace {

using ledger::write_all;

// The output is held in memory up to this, then in a file.
constexpr std::size_t kSpoolMemory = 1 << 20;

int fail(const std::string& what) {
    write_all(2, "pursexport: " + what + ": " + std::strerror(errno) + "\n");
    return 1;
}

// The file opened for reading, or standard input for "-"; -1 with errno set. A pipe is
// read as it comes; a device or a socket is refused rather than read forever.
int open_input(const std::string& file) {
    if (file == "-") return 0;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISDIR(st.st_mode)) {
        errno = 0;
        return -1;
    }
    return ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

// The local date, "2026-01-05".
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[16] = "";
    if (::localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The output file, written beside its place and put there only when the export succeeded:
// a temporary file beside it (beside the file a symbolic link names), synced, given the old
// file's permissions (a new one's as the umask allows), and renamed over it. Until then,
// and whenever something fails, the old file is as it was.
class OutputFile {
public:
    ~OutputFile() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(temporary_.c_str());
        }
    }

    // false with errno set.
    bool create(const std::string& path) {
        target_ = path;
        char resolved[PATH_MAX];
        exists_ = ::stat(path.c_str(), &old_) == 0;
        if (exists_ && S_ISDIR(old_.st_mode)) {
            errno = EISDIR;  // said before any work, rather than when the rename fails
            return false;
        }
        if (exists_ && ::realpath(path.c_str(), resolved) != nullptr) target_ = resolved;
        const std::size_t slash = target_.rfind('/');
        dir_ = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
        temporary_ = dir_ + "." + base + ".XXXXXX";
        fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
        return fd_ >= 0;
    }
    int fd() const { return fd_; }

    // false with errno set; the temporary file is gone either way.
    bool commit() {
        mode_t mode = 0;
        if (exists_) {
            mode = old_.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        bool ok = ::fchmod(fd_, mode) == 0 && ::fsync(fd_) == 0;
        int error = errno;
        if (::close(fd_) != 0 && ok) {
            ok = false;
            error = errno;
        }
        fd_ = -1;
        if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            ::unlink(temporary_.c_str());
            errno = error;
            return false;
        }
        const int dir_fd = ::open(dir_.empty() ? "." : dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd >= 0) {
            ::fsync(dir_fd);
            ::close(dir_fd);
        }
        return true;
    }

private:
    std::string target_, dir_, temporary_;
    struct stat old_ {};
    bool exists_ = false;
    int fd_ = -1;
};

// The answer to a command line that asks for no export, to end with; -1 for an export.
int answer(const exporter::CommandLine& command) {
    switch (command.action) {
        case exporter::CommandLine::Action::help: return write_all(1, exporter::help_text()) ? 0 : fail("write error");
        case exporter::CommandLine::Action::version:
            return write_all(1, exporter::version_text()) ? 0 : fail("write error");
        case exporter::CommandLine::Action::usage_error:
            write_all(2, "pursexport: " + command.error + "\nTry 'pursexport --help' for more information.\n");
            return 2;
        case exporter::CommandLine::Action::run: break;
    }
    return -1;
}

// Every file opened, before anything is read, so that a wrong name stops the run at once:
// 0, or the status to end with when one cannot be opened (said so).
int open_inputs(const std::vector<std::string>& files, std::vector<int>& fds) {
    for (const std::string& file : files) {
        const int fd = open_input(file);
        if (fd < 0) {
            if (errno == 0) {
                write_all(2, "pursexport: " + file + ": is not a regular file\n");
                return 1;
            }
            return fail(exporter::display_name(file));
        }
        fds.push_back(fd);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const exporter::CommandLine command = exporter::parse_command_line(args);
    if (const int status = answer(command); status >= 0) return status;

    exporter::Options options = command.options;
    options.today = today();
    std::vector<int> fds;
    if (const int status = open_inputs(options.files, fds); status != 0) return status;

    const bool to_file = !options.output.empty() && options.output != "-";
    OutputFile output;
    if (to_file && !output.create(options.output)) return fail(options.output);
    exporter::Spool out(kSpoolMemory, to_file ? output.fd() : -1);
    exporter::Export run(options, out, [](const std::string& m) { write_all(2, m); });
    for (std::size_t i = 0; i < fds.size(); ++i) {
        ledger::LedgerReader in(fds[i], exporter::kLongestLine);
        const bool go_on = run.add(in, options.files[i]);
        if (fds[i] != 0) ::close(fds[i]);
        if (!go_on) break;
    }
    const int status = run.finish();
    if (status != 0) return status;
    if (!to_file) return out.copy_to(1) ? 0 : fail("write error");
    if (!out.flush() || !output.commit()) return fail(options.output);
    return 0;
}
