/*
 * Turns the program's arguments into a CommandLine: a run with its options and files, a request
 * for help or the version, or a usage error. The scan hands each option to a callback, which sets
 * the flags itself and passes options with a value on to set_value. Checks that need more than one
 * option wait until the scan is over, so the order of the options on the command line does not
 * matter to them; the period options are held apart in PeriodOptions until then. The helpers
 * report a problem as a string and success as nullopt, and the first problem found ends the parse.
 */
#include <algorithm>
#include <charconv>

#include "ledger/command_line.hpp"
#include "ledger/data_directory.hpp"
#include "report/options.hpp"

#ifndef PURSREPORT_VERSION
#error "PURSREPORT_VERSION is set by the build (the project's version)"
#endif

namespace report {

namespace {

constexpr std::string_view kProgram = "pursreport";

// The values getopt_long gives for the options without a short form.
enum : int {
    // Starts above every character value, so that these numbers cannot collide with 'f', 'p', 'h'
    // and 'V', nor with the 1 that stands for an operand, in the same switch.
    kBegin = 256,
    kEnd,
    kBy,
    kTop,
    kCompare,
    kBudget,
    kHtml,
    kFormat,
    kYear,
    kWrapYear,
    kSkipBad,
    kToday,
    kCheck,
    kCodes,
};

// clang-format off
constexpr char kShortOptions[] = "f:p:hV";

// With a null third field getopt_long returns the fourth, which is the number the switches below
// test; --file thus arrives as 'f', just like -f. The entry of zeros marks the end of the table
// and must stay last.
const ::option kLongOptions[] = {
    {"file", required_argument, nullptr, 'f'},
    {"period", required_argument, nullptr, 'p'},
    {"begin", required_argument, nullptr, kBegin},
    {"end", required_argument, nullptr, kEnd},
    {"by", required_argument, nullptr, kBy},
    {"top", required_argument, nullptr, kTop},
    {"compare", no_argument, nullptr, kCompare},
    {"budget", required_argument, nullptr, kBudget},
    {"html", required_argument, nullptr, kHtml},
    {"format", required_argument, nullptr, kFormat},
    {"year", required_argument, nullptr, kYear},
    {"wrap-year", no_argument, nullptr, kWrapYear},
    {"skip-bad", no_argument, nullptr, kSkipBad},
    {"today", required_argument, nullptr, kToday},
    {"check", no_argument, nullptr, kCheck},
    {"codes", no_argument, nullptr, kCodes},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// clang-format on

using ledger::quoted;

CommandLine usage_error(std::string message) { return CommandLine::usage_error(std::move(message)); }

// Compares with key_name, so the words --by accepts are spelled in one place. The match is exact,
// capitals included, and a new Key is accepted only once it is in this list.
std::optional<Key> key_named(const std::string& name) {
    for (Key k : {Key::category, Key::person, Key::item, Key::month})
        if (key_name(k) == name) return k;
    return std::nullopt;
}

// Where the period options are: -p alone, or --begin and --end.
struct PeriodOptions {
    std::optional<ledger::Period> p;
    // Means something only when p is set: tells a month such as 2024-03 from a year.
    bool p_is_month = false;
    ledger::Period range;
    // Set by either of --begin and --end, so one of them alone already counts as a range.
    bool range_given = false;
};

// from_chars takes no leading blank or plus sign, and the test of end refuses trailing characters:
// "10x" stops at x and is an error, as are an empty value and one too large for size_t. Zero is
// refused because a top of 0 means that the option was not given. o.top changes only when the
// value is good.
std::optional<std::string> set_top(const std::string& value, Options& o) {
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc{} || end != value.data() + value.size() || n == 0 || n > 100000) {
        return "invalid number " + quoted(value) + " for --top (1 to 100000)";
    }
    o.top = n;
    return std::nullopt;
}

std::optional<std::string> set_format(const std::string& value, Options& o) {
    if (value == "text") {
        o.format = Format::text;
    } else if (value == "csv") {
        o.format = Format::csv;
    } else {
        return "invalid format " + quoted(value) + " (use text or csv)";
    }
    return std::nullopt;
}

// An option's value, checked and set: nothing when it was, else what is wrong.
std::optional<std::string> set_value(int option, const std::string& value, Options& o, PeriodOptions& period) {
    switch (option) {
        case 'p':
            period.p = ledger::parse_period(value);
            // The length tells the two forms apart: "2024-03" has 7 characters, "2024" has 4. The
            // flag is set before the check, but a bad value ends the parse and it is not used.
            period.p_is_month = value.size() == 7;
            if (!period.p) return "invalid period " + quoted(value) + " (YYYY or YYYY-MM, such as 2024 or 2024-03)";
            return std::nullopt;
        case kBegin:
        case kEnd:
        // The three options share the date check. --today goes straight into the options, while
        // the bounds wait in period, since whether they may be used depends on -p and on the mode.
        case kToday: {
            const auto date = ledger::parse_iso_date(value);
            if (!date) return ledger::date_error(value);
            if (option == kToday) {
                o.today = date;
            } else {
                (option == kBegin ? period.range.begin : period.range.end) = date;
                period.range_given = true;
            }
            return std::nullopt;
        }
        case kBy:
            o.by = key_named(value);
            if (!o.by) return "invalid key " + quoted(value) + " (use category, person, item or month)";
            return std::nullopt;
        case kTop: return set_top(value, o);
        case kFormat: return set_format(value, o);
        case kYear:
            o.read.year = ledger::parse_year(value);
            if (!o.read.year) return "invalid year " + quoted(value) + " (four digits, such as 2024)";
            return std::nullopt;
        case kBudget:
        case kHtml:
            // An empty name must be refused here: an empty budget or html in the options stands
            // for an option not given, so it would be ignored without a word.
            if (value.empty()) return "an empty file name for --" + std::string(option == kBudget ? "budget" : "html");
            (option == kBudget ? o.budget : o.html) = value;
            return std::nullopt;
        // An option without a case above is accepted and has no effect, so a new option that takes
        // a value needs its own case.
        default: return std::nullopt;
    }
}

// The period of -p, or of --begin and --end; what is wrong when both are given.
std::optional<std::string> settle_period(const PeriodOptions& period, Options& o) {
    // This comes first because the branches below would otherwise let -p win and drop the range
    // silently.
    if (period.p && period.range_given) return "-p/--period cannot be given with --begin or --end";
    // The range is checked as a whole only now, when both bounds are known, whichever was given
    // first.
    if (auto error = ledger::period_error(period.range)) return error;
    if (period.p) {
        o.period = period.p;
        o.period_is_month = period.p_is_month;
    } else if (period.range_given) {
        // period_is_month keeps its value here, even for a range that covers exactly one month.
        // With no period option at all, o.period is left as it was.
        o.period = period.range;
    }
    return std::nullopt;
}

// What a --check or --codes run cannot be given with; none when nothing is there.
std::optional<std::string> mode_error(const Options& o, const PeriodOptions& period, int modes) {
    // modes is a set of bits, 1 for --check and 2 for --codes, so 3 means that both were given.
    // Giving --check twice still makes 1 and is accepted.
    if (modes == 3) return "--check and --codes are two runs: give one of them";
    if (o.mode == Mode::report) return std::nullopt;
    const std::string mode = o.mode == Mode::check ? "--check" : "--codes";
    // Lists what these two modes refuse. An option missing from the list is accepted with them,
    // such as --year, --skip-bad or --format. The period is looked up in PeriodOptions because
    // settle_period has not yet copied it to the options.
    const std::pair<bool, const char*> given[] = {
        {o.by.has_value(), "--by"},
        {o.top > 0, "--top"},
        {!o.budget.empty(), "--budget"},
        {o.compare, "--compare"},
        {!o.html.empty(), "--html"},
        {period.p.has_value(), "-p/--period"},
        {period.range_given, "--begin/--end"},
    };
    const char* other = nullptr;
    for (const auto& [is_given, name] : given) {
        // Only the first match is named, in the order of the list and not of the command line:
        // --top=5 --by=item gives a message about --by.
        if (is_given && other == nullptr) other = name;
    }
    if (other == nullptr) return std::nullopt;
    return mode + " looks at every transaction of the files and makes no report: it takes no " + other;
}

}  // namespace

// These names are also the words that --by accepts, through key_named, so changing one changes the
// command line.
std::string key_name(Key key) {
    switch (key) {
        case Key::category: return "category";
        case Key::person: return "person";
        case Key::item: return "item";
        case Key::month: return "month";
    }
    return "";
}

// The scan comes first, then the files, the mode, the period and the output format. Each step
// returns at its first problem, so one usage error is reported at a time.
CommandLine parse_command_line(const std::vector<std::string>& args, std::string_view data_directory) {
    CommandLine c;
    std::vector<std::string> files;
    PeriodOptions period;
    int modes = 0;
    const std::string error =
        ledger::scan_command_line(kProgram, args, kShortOptions, kLongOptions,
                                  [&](int option, const std::string& value) -> std::optional<std::string> {
                                      switch (option) {
                                          case 1:  // an operand
                                          // Operands and -f values go into one list, in the order
                                          // in which the scan delivers them.
                                          case 'f': files.push_back(value); break;
                                          // Returns an empty string, not nullopt as for an
                                          // accepted option. Being empty, it is not taken for an
                                          // error after the scan, and the action is returned
                                          // instead.
                                          case 'h': c.action = CommandLine::Action::help; return "";
                                          case 'V': c.action = CommandLine::Action::version; return "";
                                          case kCompare: c.options.compare = true; break;
                                          case kWrapYear: c.options.read.wrap_year = true; break;
                                          case kSkipBad: c.options.read.skip_bad = true; break;
                                          case kCheck:
                                          case kCodes:
                                              c.options.mode = option == kCheck ? Mode::check : Mode::codes;
                                              // The mode itself holds only the last one given; the
                                              // bits remember both, so that mode_error can tell.
                                              modes |= option == kCheck ? 1 : 2;
                                              break;
                                          default: return set_value(option, value, c.options, period);
                                      }
                                      return std::nullopt;
                                  });
    if (!error.empty()) return usage_error(error);
    // Help and version leave before the checks of files and combinations, so --help together with
    // --check and --codes still gives the help.
    if (c.action != CommandLine::Action::run) return c;

    // The names must be checked before the next step, which moves the list away.
    if (auto wrong = ledger::files_error(files)) return usage_error(*wrong);
    c.options.files = ledger::files_to_read(std::move(files), data_directory);
    // Goes before settle_period, so that --check with -p and --begin is told what --check cannot
    // take, not that the two period options clash.
    if (auto wrong = mode_error(c.options, period, modes)) return usage_error(*wrong);
    if (auto wrong = settle_period(period, c.options)) return usage_error(*wrong);
    if (!c.options.html.empty() && c.options.format == Format::csv) {
        return usage_error("--html writes a page, not CSV: give one of --html and --format=csv");
    }
    return c;
}

// Written by hand and not derived from the option table: a new option needs an entry in
// kLongOptions, a case in a switch and its lines here. Limits and defaults named in the text must
// be changed along with the code.
std::string help_text() {
    // clang-format off
    return "Usage: pursreport [OPTION]... [FILE]...\n"
           "Answer what purslog expense files are kept for: totals by month and by\n"
           "category, person or item, the largest transactions, comparisons with the year\n"
           "before, budgets. Without FILE, read purslog.dat in the directory PURSLOG_DIR\n"
           "names, else in the current directory; with FILE -, read standard input.\n"
           "\n"
           "With no report option: this year month by month, then this month by category\n"
           "beside the month before and the same month a year before.\n"
           "\n"
           "  -f, --file=FILE         a file to read, as an operand is (may be repeated)\n"
           "  -p, --period=PERIOD     YYYY (a year) or YYYY-MM (a month); this year by\n"
           "                            default, this month for a budget\n"
           "      --begin=DATE        the period's first day (YYYY-MM-DD)\n"
           "      --end=DATE          the first day after the period (YYYY-MM-DD)\n"
           "      --by=KEY            totals by category, person, item or month, largest\n"
           "                            first, with count and share\n"
           "      --top=N             the N largest transactions\n"
           "      --compare           beside each total the same period a year before,\n"
           "                            from the new year's copies (purslog-YYYY.dat)\n"
           "      --budget=FILE       budget, spent, left and percent used by category;\n"
           "                            FILE holds one monthly amount and category a line\n"
           "      --html=FILE         write the report as one HTML page with charts,\n"
           "                            replaced only when complete\n"
           "      --format=FORMAT     text (the default) or csv\n"
           "      --year=YYYY         the year of the transactions; by default the one in\n"
           "                            characters 18-21 of each file's first line\n"
           "      --wrap-year         a step back from Nov or Dec to Jan or Feb in file\n"
           "                            order starts the next year\n"
           "      --skip-bad          leave out the lines that are not transactions, after\n"
           "                            reporting them, instead of failing\n"
           "      --today=DATE        take DATE (YYYY-MM-DD) as today\n"
           "      --check             list what may have been mistyped or is worth a code,\n"
           "                            each with FILE:LINE and what to do; reads the\n"
           "                            purslog.brf beside each FILE\n"
           "      --codes             print the codes of that purslog.brf by question: text,\n"
           "                            uses in FILE and the letters still free\n"
           "  -h, --help              display this help and exit\n"
           "  -V, --version           output version information and exit\n"
           "\n"
           "Amounts are summed exactly in cents; a refund (a negative amount) reduces its\n"
           "total. The files are read as pursexport reads them, with the same warnings.\n"
           "\n"
           "Exit status: 0 when reported (also when the period holds no transaction), 1\n"
           "when a file cannot be read or has lines that are not transactions, or the\n"
           "budget file has a wrong line, 2 for a wrong command line. With --check: 0\n"
           "when nothing is listed, 1 when something is (or a file cannot be read).\n";
    // clang-format on
}

std::string version_text() { return ledger::version_text(kProgram, PURSREPORT_VERSION); }

}  // namespace report
