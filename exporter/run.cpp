#include "exporter/run.hpp"

#include <getopt.h>

#include <algorithm>
#include <tuple>

#include "exporter/formats.hpp"
#include "exporter/ledger.hpp"

#ifndef PURSEXPORT_VERSION
#error "PURSEXPORT_VERSION is set by the build (the project's version)"
#endif

namespace exporter {

namespace {

constexpr std::string_view kProgram = "pursexport";

// The values getopt_long gives for the options without a short form.
enum : int {
    kFormat = 256, kYear, kWrapYear, kAccountPrefix, kCashAccount, kDeclare, kSort, kGuardFormulas,
    kSkipBad,
};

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
    const std::string_view name = arg.substr(2, arg.find('=') == std::string_view::npos ? std::string_view::npos
                                                                                        : arg.find('=') - 2);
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
            case 1:
                add_file(value);
                break;
            case 'f':
                add_file(value);
                break;
            case 'o':
                c.options.output = value;
                break;
            case 'h':
                c.action = CommandLine::Action::help;
                return c;
            case 'V':
                c.action = CommandLine::Action::version;
                return c;
            case kSkipBad:
                c.options.skip_bad = true;
                break;
            case kDeclare:
                c.options.declare = true;
                break;
            case kSort:
                c.options.sort = true;
                break;
            case kWrapYear:
                c.options.wrap_year = true;
                break;
            case kGuardFormulas:
                c.options.guard_formulas = true;
                break;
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
                c.options.year = parse_year(value);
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
}

std::string version_text() {
    return "pursexport (purslog) " PURSEXPORT_VERSION "\n"
           "Copyright (c) 2026 the purslog developers\n"
           "License MIT: <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string display_name(const std::string& file) { return file == "-" ? "(standard input)" : file; }

namespace {

// One file's records dated and checked line by line, its messages added to the outcome's.
class FileExport {
public:
    FileExport(const Input& input, const Options& options, Outcome& outcome)
        : options_(options), outcome_(outcome), name_(display_name(input.file)), lines_(split_lines(input.data)) {}

    // The records, in file order; false when they cannot be dated (no year).
    bool run(std::vector<Record>& records) {
        std::optional<int> year = options_.year;
        if (!year && !lines_.empty()) year = header_year(lines_[0]);
        int previous_month = 0;
        for (std::size_t i = kHeaderLines; i < lines_.size(); ++i) {
            const std::string& line = lines_[i];
            if (line.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos) continue;
            if (!year) {
                say(at(1), to_utf8("no year in characters 18-21 of the first header line \"" + lines_[0] + "\"") +
                               "; give one with --year");
                return false;
            }
            LineResult result = parse_record(line, *year);
            if (result.record && previous_month > result.record->month) {
                const std::string step = "the months go back from " + month(previous_month) + " to " +
                                         month(result.record->month);
                if (options_.wrap_year) {
                    ++*year;
                    result = parse_record(line, *year);
                    say(at(i + 1), "warning: " + step + "; this and later records are dated in " +
                                       std::to_string(*year));
                } else {
                    say(at(i + 1), "warning: " + step + "; this and later records are dated in " +
                                       std::to_string(*year) + " all the same (--wrap-year dates them in " +
                                       std::to_string(*year + 1) + ")");
                }
            }
            if (!result.record) {
                say(at(i + 1), "not a transaction: " + to_utf8(result.reason));
                ++bad_;
                continue;
            }
            previous_month = result.record->month;
            if (!result.warning.empty()) say(at(i + 1), "warning: " + to_utf8(result.warning));
            const std::string date = iso_date(*result.record);
            if (!options_.today.empty() && date > options_.today) {
                say(at(i + 1), "warning: dated " + date + ", after today (" + options_.today + ")");
            }
            records.push_back(std::move(*result.record));
        }
        return true;
    }

    std::size_t bad() const { return bad_; }
    const std::string& name() const { return name_; }

    void say(std::string_view where, const std::string& text) {
        outcome_.messages += std::string(kProgram) + ": " + std::string(where) + ": " + text + "\n";
    }

private:
    static constexpr std::size_t kHeaderLines = 6;

    std::string at(std::size_t line) const { return name_ + ":" + std::to_string(line); }
    static std::string month(int m) {
        static constexpr const char* kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        return kNames[m - 1];
    }

    const Options& options_;
    Outcome& outcome_;
    std::string name_;
    std::vector<std::string> lines_;
    std::size_t bad_ = 0;
};

}  // namespace

Outcome run_export(const std::vector<Input>& inputs, const Options& options) {
    Outcome outcome;
    std::vector<Record> records;
    bool failed = false;
    for (const Input& input : inputs) {
        FileExport file(input, options, outcome);
        if (!file.run(records)) {
            outcome.status = 1;
            return outcome;
        }
        const std::size_t bad = file.bad();
        if (bad > 0 && !options.skip_bad) {
            file.say(file.name(), lines_count(bad, "line is not a transaction", "lines are not transactions") +
                                      "; nothing exported (--skip-bad leaves them out)");
            failed = true;
        } else if (bad > 0) {
            file.say(file.name(), lines_count(bad, "line", "lines") + " left out");
        }
    }
    if (failed) {
        outcome.status = 1;
        return outcome;
    }

    if (options.sort) {
        std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
            return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
        });
    }
    WriteOptions write;
    write.format = options.format;
    write.account_prefix = options.account_prefix;
    write.cash_account = options.cash_account;
    write.declare = options.declare;
    write.guard_formulas = options.guard_formulas;
    Writer writer(write);
    outcome.output = writer.start();
    for (const Record& r : records) outcome.output += writer.entry(r);
    outcome.output += writer.finish();
    return outcome;
}

}  // namespace exporter
