#include "exporter/run.hpp"

#include <fcntl.h>
#include <getopt.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "exporter/formats.hpp"
#include "exporter/sort.hpp"
#include "exporter/text.hpp"
#include "dostext/utf8.hpp"
#include "ledger/command_line.hpp"
#include "ledger/data_directory.hpp"
#include "ledger/record.hpp"

#ifndef PURSEXPORT_VERSION
#error "PURSEXPORT_VERSION is set by the build (the project's version)"
#endif

namespace exporter {

namespace {

constexpr std::string_view kProgram = "pursexport";

// The values getopt_long gives for the options without a short form.
enum : int {
    kFormat = 256,
    kYear,
    kWrapYear,
    kAccountPrefix,
    kCashAccount,
    kDeclare,
    kSort,
    kGuardFormulas,
    kSkipBad,
    kBegin,
    kEnd,
};

// clang-format off
constexpr char kShortOptions[] = "f:o:hV";

const ::option kLongOptions[] = {
    {"file", required_argument, nullptr, 'f'},
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, kFormat},
    {"year", required_argument, nullptr, kYear},
    {"wrap-year", no_argument, nullptr, kWrapYear},
    {"account-prefix", required_argument, nullptr, kAccountPrefix},
    {"cash-account", required_argument, nullptr, kCashAccount},
    {"declare", no_argument, nullptr, kDeclare},
    {"sort", no_argument, nullptr, kSort},
    {"guard-formulas", no_argument, nullptr, kGuardFormulas},
    {"skip-bad", no_argument, nullptr, kSkipBad},
    {"begin", required_argument, nullptr, kBegin},
    {"end", required_argument, nullptr, kEnd},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// clang-format on

using ledger::quoted;

CommandLine usage_error(std::string message) { return CommandLine::usage_error(std::move(message)); }

// An option without a value, set in options.
void set_flag(int option, Options& options) {
    switch (option) {
        case kSkipBad: options.read.skip_bad = true; break;
        case kDeclare: options.write.declare = true; break;
        case kSort: options.sort = true; break;
        case kWrapYear: options.read.wrap_year = true; break;
        case kGuardFormulas: options.write.guard_formulas = true; break;
        default: break;
    }
}

// An option's value, checked and set in options: nothing when it was, else what is wrong.
std::optional<std::string> set_value(int option, const std::string& value, Options& options) {
    switch (option) {
        case kFormat: {
            const auto format = format_named(value);
            if (!format) return "invalid format " + quoted(value) + " (use csv, journal or beancount)";
            options.write.format = *format;
            return std::nullopt;
        }
        case kBegin:
        case kEnd: {
            const auto date = ledger::parse_iso_date(value);
            if (!date) return ledger::date_error(value);
            (option == kBegin ? options.read.period.begin : options.read.period.end) = date;
            return std::nullopt;
        }
        case kYear:
            options.read.year = ledger::parse_year(value);
            if (!options.read.year) return "invalid year " + quoted(value) + " (four digits, such as 2024)";
            return std::nullopt;
        case kAccountPrefix: {
            const auto prefix = valid_account_prefix(value);
            if (!prefix) {
                return "invalid account prefix " + quoted(value) + " (account names joined by ':', such as expenses)";
            }
            options.write.account_prefix = *prefix;
            return std::nullopt;
        }
        case kCashAccount: {
            const auto cash = valid_account_prefix(value);
            if (!cash) {
                return "invalid cash account " + quoted(value) + " (account names joined by ':', such as assets:cash)";
            }
            options.write.cash_account = *cash;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args, std::string_view data_directory) {
    CommandLine c;
    std::vector<std::string> files;
    const std::string error =
        ledger::scan_command_line(kProgram, args, kShortOptions, kLongOptions,
                                  [&](int option, const std::string& value) -> std::optional<std::string> {
                                      switch (option) {
                                          case 1:  // an operand
                                          case 'f': files.push_back(value); break;
                                          case 'o': c.options.output = value; break;
                                          case 'h': c.action = CommandLine::Action::help; return "";
                                          case 'V': c.action = CommandLine::Action::version; return "";
                                          case kFormat:
                                          case kBegin:
                                          case kEnd:
                                          case kYear:
                                          case kAccountPrefix:
                                          case kCashAccount: return set_value(option, value, c.options);
                                          default: set_flag(option, c.options); break;
                                      }
                                      return std::nullopt;
                                  });
    if (!error.empty()) return usage_error(error);
    if (c.action != CommandLine::Action::run) return c;

    if (auto wrong = ledger::files_error(files)) return usage_error(*wrong);
    c.options.files = ledger::files_to_read(std::move(files), data_directory);
    if (auto error = ledger::period_error(c.options.read.period)) return usage_error(*error);
    if (auto error = options_error(c.options.write)) return usage_error(*error);
    return c;
}

std::string help_text() {
    // clang-format off
    return "Usage: pursexport [OPTION]... [FILE]...\n"
           "Write the transactions of purslog expense files, one after the other, in a form\n"
           "that accounting programs import. Without FILE, read purslog.dat in the\n"
           "directory PURSLOG_DIR names, else in the current directory; with FILE -, read\n"
           "standard input.\n"
           "\n"
           "  -f, --file=FILE         a file to read, as an operand is (may be repeated)\n"
           "  -o, --output=FILE       write FILE, replaced only when the export succeeded;\n"
           "                            standard output by default\n"
           "      --format=FORMAT     csv (the default), journal or beancount\n"
           "      --begin=DATE        only the transactions on or after DATE (YYYY-MM-DD)\n"
           "      --end=DATE          only the transactions before DATE (YYYY-MM-DD)\n"
           "      --year=YYYY         the year of the transactions; by default the one in\n"
           "                            characters 18-21 of each file's first line\n"
           "      --wrap-year         a step back from Nov or Dec to Jan or Feb in file\n"
           "                            order starts the next year\n"
           "      --sort              transactions by date (stable); file order otherwise\n"
           "      --account-prefix=ACCOUNT\n"
           "                          the parent account of the categories (default:\n"
           "                            expenses)\n"
           "      --cash-account=ACCOUNT\n"
           "                          the account that pays (default: assets:cash)\n"
           "      --declare           journal: declare the commodity and the accounts, as\n"
           "                            hledger check --strict and ledger --strict want\n"
           "      --guard-formulas    csv: a text cell that begins with = + - @ gets a '\n"
           "                            in front, so a spreadsheet shows it as text\n"
           "      --skip-bad          leave out the lines that are not transactions, after\n"
           "                            reporting them, instead of failing\n"
           "  -h, --help              display this help and exit\n"
           "  -V, --version           output version information and exit\n"
           "\n"
           "Formats (UTF-8):\n"
           "  csv        RFC 4180, CR LF line ends: a header row, then one row per\n"
           "             transaction: date (YYYY-MM-DD), amount, person, item, category\n"
           "  journal    hledger and ledger: each transaction posts the amount in dollars\n"
           "             to ACCOUNT:CATEGORY (ACCOUNT:uncategorised without one), balanced\n"
           "             against the cash account\n"
           "  beancount  the same in USD, under valid account names (Expenses:Car-Repair)\n"
           "             opened on their first day; the category as written in metadata\n"
           "\n"
           "The files are read as DOS text in code page 437 (lines ending in CR LF, CR or\n"
           "LF; a Ctrl-Z byte ends the data). Lines that are not transactions are\n"
           "reported on standard error with their line numbers, and so are records dated\n"
           "after today and months that go back in file order.\n"
           "\n"
           "Exit status: 0 when exported, 1 when a file cannot be read or has lines\n"
           "that are not transactions (nothing is written then), 2 for a wrong command\n"
           "line.\n";
    // clang-format on
}

std::string version_text() { return ledger::version_text(kProgram, PURSEXPORT_VERSION); }

namespace {

// Between the thread that writes behind and a signal handler that empties the file: a
// write that starts once the handler has set stopping does not happen, and the handler
// waits for one that started before. Lock-free, and so safe in a handler.
std::atomic<bool> g_stopping{false};
std::atomic<bool> g_writing{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void stop_writes_behind() {
    g_stopping.store(true);
    while (g_writing.load()) {
        // A write of one block: well under a millisecond.
    }
}

// The thread that writes the blocks of a spool with Failure::at_flush, one at a time: a
// write is waited for before the next is started. It takes no signal, so that they come to
// the program's own thread as they did before it.
struct Spool::Behind {
    explicit Behind(int fd) : fd(fd) {
        sigset_t all, old;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &old);
        thread = std::thread([this] { run(); });
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    ~Behind() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }
    Behind(const Behind&) = delete;
    Behind& operator=(const Behind&) = delete;

    // Starts writing the bytes at offset at; they stay as they are until wait() returns.
    void start(std::string_view b, std::uint64_t at) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            bytes = b;
            offset = at;
            busy = true;
        }
        changed.notify_all();
    }
    // Waits for the write under way, if any: the errno of the first that failed, else 0;
    // written is then the offset it was to write at, all that was written before it.
    int wait(std::uint64_t& written) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !busy; });
        if (error != 0) written = failed_at;
        return error;
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return busy || quit; });
            if (!busy) return;
            const std::string_view b = bytes;
            const std::uint64_t at = offset;
            lock.unlock();
            g_writing.store(true);
            const int e = g_stopping.load() || ledger::write_all_at(fd, b, at) ? 0 : errno;
            g_writing.store(false);
            lock.lock();
            if (error == 0 && e != 0) {
                error = e;
                failed_at = at;
            }
            busy = false;
            changed.notify_all();
        }
    }

    int fd;
    std::mutex mutex;
    std::condition_variable changed;
    std::string_view bytes;
    std::uint64_t offset = 0, failed_at = 0;
    bool busy = false, quit = false;
    int error = 0;
    std::thread thread;  // last, so that it starts once the rest is there
};

Spool::Spool(std::size_t memory_limit, int file, Failure failure)
    : limit_(memory_limit), file_(file), own_file_(file < 0), failure_(failure) {
    // What is held before a spill, and the record that reaches the limit: the block never grows.
    constexpr std::size_t kRecordRoom = 1 << 16;
    if (limit_ <= (1u << 24)) text_.reserve(limit_ + kRecordRoom);
    if (limit_ <= (1u << 24) && failure_ == Failure::at_flush) spare_.reserve(limit_ + kRecordRoom);
}

Spool::~Spool() {
    behind_.reset();
    if (own_file_ && file_ >= 0) ::close(file_);
}

// The full block handed to the thread behind, once it has written the one before; after a
// write that failed, what comes is dropped.
void Spool::hand_on() {
    if (!behind_) behind_ = std::make_unique<Behind>(file_);
    if (error_ == 0) error_ = behind_->wait(spilled_);
    if (error_ == 0) {
        text_.swap(spare_);
        behind_->start(spare_.view(), spilled_);
        spilled_ += spare_.size();
    }
    text_.clear();
}

void Spool::stop() {
    if (behind_ && error_ == 0) error_ = behind_->wait(spilled_);
    text_.clear();
}

bool Spool::spill() {
    if (failure_ == Failure::at_flush && file_ >= 0) {
        hand_on();
        return true;
    }
    if (error_ == 0) {
        if (file_ < 0 && (file_ = temporary_file()) < 0) return false;
        if (ledger::write_all_at(file_, text_.view(), spilled_)) {
            spilled_ += text_.size();
        } else if (failure_ == Failure::ends_run) {
            return false;
        } else {
            error_ = errno;
        }
    }
    text_.clear();  // after a failed write, what comes is dropped
    return true;
}

bool Spool::flush() {
    if (!text_.empty() && !spill()) return false;
    if (behind_ && error_ == 0) error_ = behind_->wait(spilled_);
    if (error_ != 0) {
        errno = error_;
        return false;
    }
    return true;
}

namespace {

// The bytes [at, end) of the file from, written to fd in blocks through memory; false with
// errno set.
bool copy_through_memory(int from, off_t at, std::uint64_t end, int fd) {
    char block[65536];
    while (static_cast<std::uint64_t>(at) < end) {
        const ssize_t got = ::pread(from, block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        if (!ledger::write_all(fd, {block, static_cast<std::size_t>(got)})) return false;
        at += got;
    }
    return true;
}

// The first end bytes of the file from, written to fd: by sendfile where the kernel takes
// fd as its target, else through memory; false with errno set.
bool copy_file(int from, std::uint64_t end, int fd) {
    off_t at = 0;
    while (static_cast<std::uint64_t>(at) < end) {
        const ssize_t n = ::sendfile(fd, from, &at, static_cast<std::size_t>(end - static_cast<std::uint64_t>(at)));
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) continue;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        if (errno != EINVAL && errno != ENOSYS) return false;
        return copy_through_memory(from, at, end, fd);
    }
    return true;
}

}  // namespace

bool Spool::copy_to(int fd) {
    if (file_ >= 0 && spilled_ > 0 && !copy_file(file_, spilled_, fd)) return false;
    return ledger::write_all(fd, text_.view());
}

struct Export::State {
    State(const Options& o, Spool& s, Say say_line)
        : options(o),
          out(s),
          records(o.read, ledger::Voice{kProgram, "exported"}, std::move(say_line)),
          writer(make_writer(o.write)) {}

    // The record into the output, or into the sorter; false when it cannot be held.
    bool put(const RecordView& r, const std::string& name) {
        const bool ok = options.sort ? sorter.add(r) : (writer->entry(r, out.text()), out.settle());
        if (!ok) records.say(name, cannot_hold_text(errno));
        return ok;
    }

    const Options& options;
    Spool& out;
    ledger::DatedRecords records;
    std::unique_ptr<FormatWriter> writer;
    RecordSorter sorter;
};

Export::Export(const Options& options, Spool& out, Say say)
    : state_(std::make_unique<State>(options, out, std::move(say))) {
    state_->writer->start(out.text());
}

Export::~Export() = default;

void Export::cannot_open(const std::string& file, const std::string& reason) {
    state_->records.cannot_open(file, reason);
}

bool Export::add(ledger::LedgerReader& in, const std::string& file) {
    State& s = *state_;
    const std::string name = display_name(file);
    // Once the run has failed nothing will be output: only the messages count. It fails
    // between files, or where the reading of one stops.
    const bool output = !s.records.failed();
    return s.records.add_views(in, file, [&](const RecordView& r, std::uint64_t) { return !output || s.put(r, name); });
}

int Export::finish() {
    State& s = *state_;
    if (s.records.failed()) return 1;
    if (s.options.sort) {
        bool held = true;
        const bool read_back = s.sorter.drain([&](const Record& r) {
            s.writer->entry(view_of(r), s.out.text());
            held = s.out.settle();
            return held;
        });
        if (!read_back || !held) {
            s.records.say(cannot_hold_text(errno));
            return 1;
        }
    }
    s.writer->finish(s.out.text());
    if (!s.out.settle()) {
        s.records.say(cannot_hold_text(errno));
        return 1;
    }
    return 0;
}

Outcome run_export(const std::vector<Input>& inputs, const Options& options) {
    Outcome outcome;
    Spool out;
    Export run(options, out, [&](const std::string& m) { outcome.messages += m; });
    for (const Input& input : inputs) {
        ledger::LedgerReader in(input.data, kLongestLine);
        if (!run.add(in, input.file)) break;
    }
    outcome.status = run.finish();
    if (outcome.status == 0) outcome.output.assign(out.held());
    return outcome;
}

}  // namespace exporter
