// pursexport: opens the expense files (or standard input), streams them through run.hpp and
// writes the result to standard output or to the output file (ledger/output_file.hpp); the
// only file, stream and clock handling of the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dostext/date.hpp"
#include "exporter/run.hpp"
#include "ledger/command_line.hpp"
#include "ledger/data_directory.hpp"
#include "ledger/dated_records.hpp"
#include "ledger/file_safety.hpp"
#include "ledger/output_file.hpp"

namespace {

using ledger::write_all;

// The output is held in memory up to this, then in a file.
constexpr std::size_t kSpoolMemory = 1 << 20;

int say(const std::string& what, const std::string& why) {
    write_all(2, "pursexport: " + what + ": " + why + "\n");
    return 1;
}

int fail(const std::string& what) { return say(what, std::strerror(errno)); }

// The catchable signals that end a program, and the one a file grown past its limit sends.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ};

// Standard output holds the part of an export under way.
volatile sig_atomic_t g_output_under_way = 0;

// Only async-signal-safe calls: standard output emptied while it holds part of an export,
// then the signal again with its default action (the handler was installed with
// SA_RESETHAND, and the signal is delivered once it returns).
void empty_output_and_end(int signal) {
    if (g_output_under_way != 0) {
        exporter::stop_writes_behind();
        if (::ftruncate(1, 0) != 0) {
            // Nothing more can be done on the way out.
        }
    }
    ::raise(signal);
}

void empty_output_on_signals() {
    for (int s : kEndingSignals) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = empty_output_and_end;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND;
        ::sigaction(s, &act, nullptr);
    }
}

// Whether fd is a regular file as the shell's > leaves it: empty, at its start, open for
// writing and not for appending. The export then goes straight into it as it is made,
// instead of through a temporary file, and the file is emptied again when the run fails
// or a signal ends it: it ends as it would have.
bool fresh_file(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_APPEND) != 0 || (flags & O_ACCMODE) == O_RDONLY) return false;
    return ::lseek(fd, 0, SEEK_CUR) == 0;
}

// Standard output written straight: emptied when the run failed or a write did, else left
// where a write of it all would have left it; the exit status.
int end_straight_output(int status, exporter::Spool& out) {
    if (status == 0 && out.flush()) {
        g_output_under_way = 0;
        ::lseek(1, static_cast<off_t>(out.written()), SEEK_SET);
        return 0;
    }
    const int error = errno;
    out.stop();
    g_output_under_way = 0;
    if (::ftruncate(1, 0) == 0) ::lseek(1, 0, SEEK_SET);
    if (status != 0) return status;
    errno = error;
    return fail("write error");
}

// The local date; none when the clock cannot say.
std::optional<dos::Date> today() {
    const dos::Date date = dos::local_today();
    if (date.year == 0) return std::nullopt;
    return date;
}

// Every file opened, before anything is read, so that a wrong name stops the run at once:
// 0, or the status to end with when one cannot be opened (said so).
int open_inputs(const std::vector<std::string>& files, std::vector<int>& fds) {
    for (const std::string& file : files) {
        const int fd = ledger::open_input(file);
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

// The run over the files opened, into out; the status it ends with.
int export_files(const exporter::Options& options, const std::vector<int>& fds, exporter::Spool& out) {
    exporter::Export run(options, out, [](const std::string& m) { write_all(2, m); });
    for (std::size_t i = 0; i < fds.size(); ++i) {
        ledger::LedgerReader in(fds[i], exporter::kLongestLine);
        const bool go_on = run.add(in, options.files[i]);
        if (fds[i] != 0) ::close(fds[i]);
        if (!go_on) break;
    }
    return run.finish();
}

// The output of a run that succeeded put in the file of -o; the exit status.
int end_output_file(const std::string& path, ledger::OutputFile& output, exporter::Spool& out) {
    const bool written = output.replaces() ? out.flush() : out.copy_to(output.fd());
    if (!written) return fail(path);
    if (const ledger::IoResult r = output.commit(); !r.ok()) return say(path, r.message());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const exporter::CommandLine command = exporter::parse_command_line(args, ledger::data_directory());
    if (const int status = ledger::answer_command_line("pursexport", command.action, exporter::help_text(),
                                                       exporter::version_text(), command.error);
        status >= 0) {
        return status;
    }

    ledger::remove_replacements_on_signals();
    exporter::Options options = command.options;
    options.read.today = today();
    std::vector<int> fds;
    if (const int status = open_inputs(options.files, fds); status != 0) return status;
    std::vector<ledger::FileId> inputs;
    for (int fd : fds) {
        if (const auto id = ledger::file_id(fd)) inputs.push_back(*id);
    }

    const bool to_file = !options.output.empty() && options.output != "-";
    ledger::OutputFile output;
    if (to_file) {
        if (const ledger::IoResult r = output.open(options.output, inputs); !r.ok()) {
            return say(options.output, r.message());
        }
    } else if (ledger::is_one_of(1, inputs)) {
        return say("standard output", ledger::IoResult{ledger::kOutputIsInput}.message());
    }
    const bool straight = !to_file && fresh_file(1);
    if (straight) {
        empty_output_on_signals();
        g_output_under_way = 1;
    }
    const int spool_file = straight ? 1 : to_file && output.replaces() ? output.fd() : -1;
    exporter::Spool out(kSpoolMemory, spool_file,
                        straight ? exporter::Spool::Failure::at_flush : exporter::Spool::Failure::ends_run);
    const int status = export_files(options, fds, out);
    if (straight) return end_straight_output(status, out);
    if (status != 0) return status;
    if (!to_file) return out.copy_to(1) ? 0 : fail("write error");
    return end_output_file(options.output, output, out);
}
