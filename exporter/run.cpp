#include "exporter/run.hpp"

#include <fcntl.h>
#include <getopt.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "exporter/formats.hpp"
#include "exporter/sort.hpp"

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
};

// clang-format off
constexpr char kShortOptions[] = "-:f:o:hV";  // "-": operands come in order, as value 1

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
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// clang-format on

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

CommandLine usage_error(std::string message) {
    CommandLine c;
    c.action = CommandLine::Action::usage_error;
    c.error = std::move(message);
    return c;
}

const ::option* option_of(int value) {
    for (const ::option* o = kLongOptions; o->name != nullptr; ++o)
        if (o->val == value) return o;
    return nullptr;
}

// getopt_long's complaint about an argument, in its own words, as a text (it prints none:
// opterr is 0). arg is the argument it stopped at.
std::string getopt_error(int result, int optopt_value, std::string_view arg) {
    const bool long_form = arg.substr(0, 2) == "--";
    const ::option* option = option_of(optopt_value);
    if (result == ':') {
        if (long_form && option != nullptr) return "option '--" + std::string(option->name) + "' requires an argument";
        return "option requires an argument -- " + quoted(std::string(1, static_cast<char>(optopt_value)));
    }
    if (optopt_value != 0 && long_form && option != nullptr) {
        return "option '--" + std::string(option->name) + "' doesn't allow an argument";
    }
    if (optopt_value != 0) return "invalid option -- " + quoted(std::string(1, static_cast<char>(optopt_value)));
    // An unknown or ambiguous long option: getopt_long says which only on standard error.
    const std::string_view name =
        arg.substr(2, arg.find('=') == std::string_view::npos ? std::string_view::npos : arg.find('=') - 2);
    std::string candidates;
    for (const ::option* o = kLongOptions; o->name != nullptr; ++o)
        if (std::string_view(o->name).substr(0, name.size()) == name) candidates += " '--" + std::string(o->name) + "'";
    if (candidates.empty()) return "unrecognized option '--" + std::string(name) + "'";
    return "option '--" + std::string(name) + "' is ambiguous; possibilities:" + candidates;
}

std::string lines_count(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine c;
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.emplace_back(kProgram);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    std::vector<std::string> files;
    auto add_file = [&](std::string file) { files.push_back(std::move(file)); };
    optind = 0;  // a full restart of getopt's scan, for each command line
    opterr = 0;
    for (;;) {
        const int before = optind;
        const int result = ::getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (result == -1) break;
        const std::string value = optarg != nullptr ? optarg : "";
        switch (result) {
            case 1: add_file(value); break;
            case 'f': add_file(value); break;
            case 'o': c.options.output = value; break;
            case 'h': c.action = CommandLine::Action::help; return c;
            case 'V': c.action = CommandLine::Action::version; return c;
            case kSkipBad: c.options.skip_bad = true; break;
            case kDeclare: c.options.declare = true; break;
            case kSort: c.options.sort = true; break;
            case kWrapYear: c.options.wrap_year = true; break;
            case kGuardFormulas: c.options.guard_formulas = true; break;
            case kFormat:
                if (value == "csv") {
                    c.options.format = Format::csv;
                } else if (value == "journal") {
                    c.options.format = Format::journal;
                } else if (value == "beancount") {
                    c.options.format = Format::beancount;
                } else {
                    return usage_error("invalid format " + quoted(value) + " (use csv, journal or beancount)");
                }
                break;
            case kYear:
                c.options.year = ledger::parse_year(value);
                if (!c.options.year) {
                    return usage_error("invalid year " + quoted(value) + " (four digits, such as 2024)");
                }
                break;
            case kAccountPrefix: {
                const auto prefix = valid_account_prefix(value);
                if (!prefix) {
                    return usage_error("invalid account prefix " + quoted(value) +
                                       " (account names joined by ':', such as expenses)");
                }
                c.options.account_prefix = *prefix;
                break;
            }
            case kCashAccount: {
                const auto cash = valid_account_prefix(value);
                if (!cash) {
                    return usage_error("invalid cash account " + quoted(value) +
                                       " (account names joined by ':', such as assets:cash)");
                }
                c.options.cash_account = *cash;
                break;
            }
            default: {
                // The argument it stopped at: the one before optind, or, inside a group of
                // short options ("-xy"), the one at optind.
                const int at = optind > before ? optind - 1 : optind;
                const std::string arg = at > 0 && at < argc ? storage[static_cast<std::size_t>(at)] : "";
                return usage_error(getopt_error(result, optopt, arg));
            }
        }
    }
    for (int i = optind; i < argc; ++i) add_file(storage[static_cast<std::size_t>(i)]);

    if (std::count(files.begin(), files.end(), "-") > 1) {
        return usage_error("standard input ('-') given more than once");
    }
    if (!files.empty()) c.options.files = std::move(files);
    if (c.options.format == Format::beancount) {
        auto check = [&](const std::string& account, std::string_view what) -> std::optional<CommandLine> {
            if (beancount_account_name(account)) return std::nullopt;
            return usage_error("the " + std::string(what) + " " + quoted(account) +
                               " cannot be a beancount account (it must begin with Assets, Liabilities, "
                               "Equity, Income or Expenses)");
        };
        if (auto e = check(c.options.account_prefix, "account prefix")) return *e;
        if (auto e = check(c.options.cash_account, "cash account")) return *e;
    }
    return c;
}

std::string help_text() {
    // clang-format off
    return "Usage: pursexport [OPTION]... [FILE]...\n"
           "Write the transactions of purslog expense files, one after the other, in a form\n"
           "that accounting programs import. FILE is purslog.dat in the current directory\n"
           "when not given; with FILE -, read standard input.\n"
           "\n"
           "  -f, --file=FILE         a file to read, as an operand is (may be repeated)\n"
           "  -o, --output=FILE       write FILE, replaced only when the export succeeded;\n"
           "                            standard output by default\n"
           "      --format=FORMAT     csv (the default), journal or beancount\n"
           "      --year=YYYY         the year of the transactions; by default the one in\n"
           "                            characters 18-21 of each file's first line\n"
           "      --wrap-year         a month that comes before the month of the record\n"
           "                            above it starts the next year\n"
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

std::string version_text() {
    // clang-format off
    return "pursexport (purslog) " PURSEXPORT_VERSION "\n"
           "Copyright (c) 2026 the purslog developers\n"
           "License MIT: <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
    // clang-format on
}

std::string display_name(const std::string& file) { return file == "-" ? "(standard input)" : file; }

namespace {

int temporary_file() {
    const char* dir = std::getenv("TMPDIR");
    const std::string base = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        std::string name = base + "/pursexport.XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    return fd;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

Spool::~Spool() {
    if (own_file_ && file_ >= 0) ::close(file_);
}

bool Spool::spill() {
    if (file_ < 0 && (file_ = temporary_file()) < 0) return false;
    if (!ledger::write_all_at(file_, text_, spilled_)) return false;
    spilled_ += text_.size();
    text_.clear();
    return true;
}

bool Spool::flush() { return text_.empty() || spill(); }

bool Spool::copy_to(int fd) {
    if (file_ >= 0 && spilled_ > 0) {
        off_t at = 0;
        // sendfile where the kernel takes fd as its target, else blocks through memory.
        while (static_cast<std::uint64_t>(at) < spilled_) {
            const ssize_t n =
                ::sendfile(fd, file_, &at, static_cast<std::size_t>(spilled_ - static_cast<std::uint64_t>(at)));
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) continue;
            if (n == 0) {
                errno = EIO;
                return false;
            }
            if (errno != EINVAL && errno != ENOSYS) return false;
            char block[65536];
            while (static_cast<std::uint64_t>(at) < spilled_) {
                const ssize_t got = ::pread(file_, block, sizeof block, at);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    if (got == 0) errno = EIO;
                    return false;
                }
                if (!write_all(fd, {block, static_cast<std::size_t>(got)})) return false;
                at += got;
            }
        }
    }
    return write_all(fd, text_);
}

namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

struct Export::State {
    State(const Options& o, Spool& s, Say say_line)
        : options(o), out(s), say_line(std::move(say_line)), writer(write_options(o)) {}

    static WriteOptions write_options(const Options& o) {
        WriteOptions w;
        w.format = o.format;
        w.account_prefix = o.account_prefix;
        w.cash_account = o.cash_account;
        w.declare = o.declare;
        w.guard_formulas = o.guard_formulas;
        return w;
    }

    void say(std::string_view where, const std::string& text) {
        say_line(std::string(kProgram) + ": " + std::string(where) + ": " + text + "\n");
    }

    // The record into the output, or into the sorter; false when it cannot be held.
    bool put(const Record& r, const std::string& name) {
        if (failed) return true;  // nothing will be output: only the messages count now
        const bool ok = options.sort ? sorter.add(r) : (writer.entry(r, out.text()), out.settle());
        if (!ok) say(name, std::string("cannot hold the output: ") + std::strerror(errno));
        return ok;
    }

    // Whether the record is dated after options.today (when it is given), worked out once
    // for each run of records of one day.
    bool after_today(const Record& r) {
        if (options.today.empty()) return false;
        if (r.year != checked.year || r.month != checked.month || r.day != checked.day) {
            checked = {r.year, r.month, r.day};
            char text[kIsoDateRoom];
            checked_after_today =
                std::string_view(text, static_cast<std::size_t>(put_iso_date(text, r) - text)) > options.today;
        }
        return checked_after_today;
    }

    const Options& options;
    Spool& out;
    Say say_line;
    Writer writer;
    RecordSorter sorter;
    bool failed = false;
    struct {
        int year = 0, month = 0, day = 0;  // no record's: months start at 1
    } checked;                             // the date that after_today() last worked out
    bool checked_after_today = false;
};

Export::Export(const Options& options, Spool& out, Say say)
    : state_(std::make_unique<State>(options, out, std::move(say))) {
    state_->writer.start(out.text());
}

Export::~Export() = default;

void Export::cannot_open(const std::string& file, const std::string& reason) {
    state_->say(display_name(file), reason);
    state_->failed = true;
}

bool Export::add(ledger::LedgerReader& in, const std::string& file) {
    State& s = *state_;
    const Options& options = s.options;
    const std::string name = display_name(file);
    auto at = [&](std::uint64_t line) { return name + ":" + std::to_string(line); };

    std::optional<int> year = options.year ? options.year : ledger::header_year(in.first_line());
    ledger::Record record;
    std::string reason, warning;
    std::size_t bad = 0, records = 0, body_lines = 0;
    int previous_month = 0;
    std::string_view line;
    while (in.next(line)) {
        ++body_lines;
        const bool cut = in.line_length() > line.size();
        if (!cut && ledger::blank_line(line)) continue;
        if (!year) {
            s.say(at(1), to_utf8("no year in characters 18-21 of the first header line \"" +
                                 std::string(in.first_line()) + "\"") +
                             "; give one with --year");
            s.failed = true;
            return false;
        }
        if (cut) {
            ++bad;
            s.say(at(in.line_number()), "not a transaction: " + std::to_string(in.line_length()) +
                                            " characters, longer than any record line");
            continue;
        }
        bool is_record = ledger::parse_record(line, *year, record, reason, warning);
        if (is_record && previous_month > record.month) {
            const std::string step = std::string("the months go back from ") + kMonthNames[previous_month - 1] +
                                     " to " + kMonthNames[record.month - 1];
            if (options.wrap_year) {
                ++*year;
                is_record = ledger::parse_record(line, *year, record, reason, warning);
                s.say(at(in.line_number()),
                      "warning: " + step + "; this and later records are dated in " + std::to_string(*year));
            } else {
                s.say(at(in.line_number()), "warning: " + step + "; this and later records are dated in " +
                                                std::to_string(*year) + " all the same (--wrap-year dates them in " +
                                                std::to_string(*year + 1) + ")");
            }
        }
        if (!is_record) {
            ++bad;
            s.say(at(in.line_number()), "not a transaction: " + to_utf8(reason));
            continue;
        }
        previous_month = record.month;
        if (!warning.empty()) s.say(at(in.line_number()), "warning: " + to_utf8(warning));
        if (s.after_today(record)) {
            s.say(at(in.line_number()), "warning: dated " + iso_date(record) + ", after today (" + options.today + ")");
        }
        ++records;
        if (!s.put(record, name)) {
            s.failed = true;
            return false;
        }
    }
    if (in.read_error() != 0) {
        s.say(name, std::strerror(in.read_error()));
        s.failed = true;
        return false;
    }
    if (const std::uint64_t hidden = in.hidden_from_line(); hidden != 0) {
        s.say(at(hidden), "warning: the lines from here on follow an end mark (Ctrl-Z) and are not exported");
    }
    if (bad > 0 && !options.skip_bad) {
        s.say(name, lines_count(bad, "line is not a transaction", "lines are not transactions") +
                        "; nothing exported (--skip-bad leaves them out)");
        s.failed = true;
        return true;
    }
    if (bad > 0) s.say(name, lines_count(bad, "line", "lines") + " left out");
    if (records == 0 && in.has_data()) {
        const int header = in.header_lines();
        if (header < ledger::kHeaderLines) {
            s.say(name, "no transactions: " + lines_count(static_cast<std::size_t>(header), "line", "lines") +
                            ", where a ledger has six header lines before its records");
        } else if (body_lines > 0) {
            s.say(name, "no transactions after the six header lines");
        }
    }
    return true;
}

int Export::finish() {
    State& s = *state_;
    if (s.failed) return 1;
    if (s.options.sort) {
        bool held = true;
        const bool read_back = s.sorter.drain([&](const Record& r) {
            s.writer.entry(r, s.out.text());
            held = s.out.settle();
            return held;
        });
        if (!read_back || !held) {
            s.say_line(std::string(kProgram) + ": cannot hold the output: " + std::strerror(errno) + "\n");
            return 1;
        }
    }
    s.writer.finish(s.out.text());
    if (!s.out.settle()) {
        s.say_line(std::string(kProgram) + ": cannot hold the output: " + std::strerror(errno) + "\n");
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
    if (outcome.status == 0) outcome.output = out.held();
    return outcome;
}

}  // namespace exporter
