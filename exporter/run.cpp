#include "exporter/run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "exporter/formats.hpp"

#ifndef PURSEXPORT_VERSION
#error "PURSEXPORT_VERSION is set by the build (the project's version)"
#endif

namespace exporter {

namespace {

constexpr std::string_view kProgram = "pursexport";

struct LongOption {
    std::string_view name;
    bool takes_value;
};

constexpr LongOption kOptions[] = {
    {"format", true}, {"year", true},  {"account-prefix", true},
    {"skip-bad", false}, {"help", false}, {"version", false},
};

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

CommandLine usage_error(std::string message) {
    CommandLine c;
    c.action = CommandLine::Action::usage_error;
    c.error = std::move(message);
    return c;
}

// The option a name stands for: itself, or the one option it is a prefix of.
const LongOption* find_option(std::string_view name, std::string& error) {
    const LongOption* found = nullptr;
    std::string candidates;
    int matches = 0;
    for (const LongOption& o : kOptions) {
        if (o.name == name) return &o;
        if (o.name.substr(0, name.size()) == name) {
            found = &o;
            ++matches;
            candidates += " '--" + std::string(o.name) + "'";
        }
    }
    if (matches == 1) return found;
    if (matches == 0) {
        error = "unrecognized option '--" + std::string(name) + "'";
    } else {
        error = "option '--" + std::string(name) + "' is ambiguous; possibilities:" + candidates;
    }
    return nullptr;
}

std::string lines_count(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine c;
    bool have_file = false;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool is_option = !options_end && arg.size() > 1 && arg[0] == '-';
        if (!is_option) {
            if (have_file) return usage_error("extra operand " + quoted(arg));
            c.options.file = arg;
            have_file = true;
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        if (arg[1] != '-') return usage_error("invalid option -- " + quoted(arg.substr(1, 1)));

        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        std::string error;
        const LongOption* option = find_option(name, error);
        if (option == nullptr) return usage_error(error);
        const std::string full = "--" + std::string(option->name);

        std::string value;
        if (option->takes_value) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return usage_error("option " + quoted(full) + " requires an argument");
            }
        } else if (equals != std::string::npos) {
            return usage_error("option " + quoted(full) + " doesn't allow an argument");
        }

        if (option->name == "help") {
            c.action = CommandLine::Action::help;
            return c;
        }
        if (option->name == "version") {
            c.action = CommandLine::Action::version;
            return c;
        }
        if (option->name == "skip-bad") {
            c.options.skip_bad = true;
        } else if (option->name == "format") {
            if (value == "csv") {
                c.options.format = Format::csv;
            } else if (value == "journal") {
                c.options.format = Format::journal;
            } else {
                return usage_error("invalid format " + quoted(value) + " (use csv or journal)");
            }
        } else if (option->name == "year") {
            c.options.year = ledger::parse_year(value);
            if (!c.options.year) {
                return usage_error("invalid year " + quoted(value) + " (four digits, such as 2024)");
            }
        } else if (option->name == "account-prefix") {
            const auto prefix = valid_account_prefix(value);
            if (!prefix) {
                return usage_error("invalid account prefix " + quoted(value) +
                                   " (account names joined by ':', such as expenses)");
            }
            c.options.account_prefix = *prefix;
        }
    }
    return c;
}

std::string help_text() {
    return "Usage: pursexport [OPTION]... [FILE]\n"
           "Write the transactions of a purslog expense file to standard output in a form\n"
           "that accounting programs import. FILE is purslog.dat in the current directory\n"
           "when not given; with FILE -, read standard input.\n"
           "\n"
           "      --format=FORMAT     csv (the default) or journal\n"
           "      --year=YYYY         the year of the transactions; by default the one in\n"
           "                            characters 18-21 of the file's first line\n"
           "      --account-prefix=ACCOUNT\n"
           "                          the parent account of the categories in a journal\n"
           "                            (default: expenses)\n"
           "      --skip-bad          leave out the lines that are not transactions, after\n"
           "                            reporting them, instead of failing\n"
           "      --help              display this help and exit\n"
           "      --version           output version information and exit\n"
           "\n"
           "Formats (UTF-8):\n"
           "  csv      RFC 4180, CR LF line ends: a header row, then one row per\n"
           "           transaction: date (YYYY-MM-DD), amount, person, item, category\n"
           "  journal  hledger and ledger: each transaction posts the amount in dollars to\n"
           "           ACCOUNT:CATEGORY (ACCOUNT:uncategorised without one), balanced\n"
           "           against assets:cash\n"
           "\n"
           "The file is read as DOS text in code page 437 (lines ending in CR LF, CR or\n"
           "LF; a Ctrl-Z byte ends the data). Lines that are not transactions are\n"
           "reported on standard error with their line numbers.\n"
           "\n"
           "Exit status: 0 when exported, 1 when the file cannot be read or has lines\n"
           "that are not transactions (nothing is written then), 2 for a wrong command\n"
           "line.\n";
}

std::string version_text() {
    return "pursexport (purslog) " PURSEXPORT_VERSION "\n"
           "Copyright (c) 2026 the purslog developers\n"
           "License MIT: <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string display_name(const std::string& file) { return file == "-" ? "(standard input)" : file; }

Spool::~Spool() {
    if (file_ >= 0) ::close(file_);
}

bool Spool::settle() {
    if (text_.size() < limit_) return true;
    if (file_ < 0) {
        const char* dir = std::getenv("TMPDIR");
        const std::string base = dir != nullptr && *dir != '\0' ? dir : "/tmp";
#ifdef O_TMPFILE
        file_ = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
        if (file_ < 0) {
            std::string name = base + "/pursexport.XXXXXX";
            file_ = ::mkstemp(name.data());
            if (file_ < 0) return false;
            ::unlink(name.c_str());
        }
    }
    if (!ledger::write_all_at(file_, text_, static_cast<std::uint64_t>(::lseek(file_, 0, SEEK_END)))) return false;
    text_.clear();
    return true;
}

bool Spool::copy_to(int fd) {
    auto write_all = [fd](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    };
    if (file_ >= 0) {
        char block[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(file_, block, sizeof block, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            if (!write_all({block, static_cast<std::size_t>(n)})) return false;
            at += n;
        }
    }
    return write_all(text_);
}

int export_ledger(ledger::LedgerReader& in, const Options& options, Spool& out,
                  const std::function<void(const std::string&)>& say_line) {
    const std::string name = display_name(options.file);
    auto say = [&](std::string_view where, const std::string& text) {
        say_line(std::string(kProgram) + ": " + std::string(where) + ": " + text + "\n");
    };
    auto at = [&](std::uint64_t line) { return name + ":" + std::to_string(line); };
    auto blank = [](std::string_view line) { return line.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos; };

    const std::optional<int> year = options.year ? options.year : ledger::header_year(in.first_line());
    if (options.format == Format::csv) out.text() += kCsvHeader;
    ledger::Record record;
    std::string reason, warning;
    std::size_t bad = 0, records = 0, body_lines = 0;
    std::string_view line;
    while (in.next(line)) {
        ++body_lines;
        const bool cut = in.line_length() > line.size();
        if (!cut && blank(line)) continue;
        if (!year) {
            say(at(1), to_utf8("no year in characters 18-21 of the first header line \"" + std::string(in.first_line()) +
                               "\"") + "; give one with --year");
            return 1;
        }
        if (cut) {
            ++bad;
            say(at(in.line_number()), "not a transaction: " + std::to_string(in.line_length()) +
                                          " characters, longer than any record line");
        } else if (ledger::parse_record(line, *year, record, reason, warning)) {
            if (!warning.empty()) say(at(in.line_number()), "warning: " + to_utf8(warning));
            if (options.format == Format::csv) {
                append_csv_row(out.text(), record);
            } else {
                append_journal_entry(out.text(), record, options.account_prefix, records == 0);
            }
            ++records;
            if (!out.settle()) {
                say(name, std::string("cannot hold the output: ") + std::strerror(errno));
                return 1;
            }
        } else {
            ++bad;
            say(at(in.line_number()), "not a transaction: " + to_utf8(reason));
        }
    }
    if (in.read_error() != 0) {
        say(name, std::strerror(in.read_error()));
        return 1;
    }
    if (const std::uint64_t hidden = in.hidden_from_line(); hidden != 0) {
        say(at(hidden), "warning: the lines from here on follow an end mark (Ctrl-Z) and are not exported");
    }
    if (bad > 0 && !options.skip_bad) {
        say(name, lines_count(bad, "line is not a transaction", "lines are not transactions") +
                      "; nothing exported (--skip-bad leaves them out)");
        return 1;
    }
    if (bad > 0) say(name, lines_count(bad, "line", "lines") + " left out");
    if (records == 0 && in.has_data()) {
        const int header = in.header_lines();
        if (header < ledger::kHeaderLines) {
            say(name, "no transactions: " + lines_count(static_cast<std::size_t>(header), "line", "lines") +
                          ", where a ledger has six header lines before its records");
        } else if (body_lines > 0) {
            say(name, "no transactions after the six header lines");
        }
    }
    return 0;
}

Outcome run_export(std::string_view data, const Options& options) {
    Outcome outcome;
    ledger::LedgerReader in(data, kLongestLine);
    Spool out;
    outcome.status = export_ledger(in, options, out, [&](const std::string& m) { outcome.messages += m; });
    if (outcome.status == 0) outcome.output = out.held();
    return outcome;
}

}  // namespace exporter
