/*
 * Turns the arguments into an Options value, a request for help or the version, or an error
 * message. parse_command_line works in two steps: the scan stores options as they come, gathering
 * operands and flags in Given, and settle_mode then judges the combination and picks the mode.
 * Conflicts wait for the second step, so the order in which options were written does not matter
 * to them. No file is opened here: a batch file that cannot be read shows up only when main.cpp
 * reads it.
 */
#include "adder/options.hpp"

#include "ledger/data_directory.hpp"
#include "ledger/dated_records.hpp"

#ifndef PURSADD_VERSION
#error "PURSADD_VERSION is set by the build (the project's version)"
#endif

namespace adder {

namespace {

constexpr std::string_view kProgram = "pursadd";

// The values getopt_long gives for the options without a short form.
enum : int { kSeparator = 256, kToday };

// clang-format off
constexpr char kShortOptions[] = "b:nud:hV";

// An option with a short form returns that letter, so both spellings reach the same case; the two
// without one return values from 256 up, clear of the letters. getopt_long needs the row of zeros
// to find the end of the table.
const ::option kLongOptions[] = {
    {"batch", required_argument, nullptr, 'b'},
    {"separator", required_argument, nullptr, kSeparator},
    {"dry-run", no_argument, nullptr, 'n'},
    {"undo-last", no_argument, nullptr, 'u'},
    {"directory", required_argument, nullptr, 'd'},
    {"today", required_argument, nullptr, kToday},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// clang-format on

using ledger::quoted;

CommandLine usage_error(std::string message) { return CommandLine::usage_error(std::move(message)); }

// What the command line gave, before it is checked as a whole.
struct Given {
    std::vector<std::string> operands;
    // Flags are needed because the values alone cannot tell: o.separator is a tab both by default
    // and after a --separator that gives a tab.
    bool batch = false, separator = false, undo = false;
};

// Checks and stores the value of one option. The result is the message for a bad value, or
// std::nullopt when it was taken; an option given twice keeps its last value.
std::optional<std::string> set_value(int option, const std::string& value, Options& o, Given& given) {
    switch (option) {
        case 'b':
            if (value.empty()) return "an empty file name for --batch";
            o.batch = value;
            given.batch = true;
            return std::nullopt;
        case kSeparator:
            // The batch is split at a single byte, so a character of several UTF-8 bytes, such as
            // "é" with two, fails the size test. A line feed or a carriage return would clash with
            // the line ends that read_batch cuts at.
            if (value.size() != 1 || value[0] == '\n' || value[0] == '\r' ||
                static_cast<unsigned char>(value[0]) > 127) {
                return "invalid separator " + quoted(value) + " (one ASCII character, such as ';')";
            }
            o.separator = value[0];
            given.separator = true;
            return std::nullopt;
        case 'd':
            if (value.empty()) return "an empty directory for --directory";
            o.directory = value;
            return std::nullopt;
        case kToday: {
            const auto date = ledger::parse_iso_date(value);
            if (!date) return ledger::date_error(value);
            o.today = date;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// The run the options and operands ask for, or what is wrong with them.
std::optional<std::string> settle_mode(Options& o, const Given& given) {
    const std::size_t n = given.operands.size();
    // --undo-last is judged before --batch, so when both are given the message speaks of undoing
    // and the batch name is not used.
    if (given.undo) {
        if (given.batch) return "--undo-last takes back a transaction: it adds no batch";
        if (n > 0)
            return "--undo-last takes no answers, but " + std::to_string(n) + (n == 1 ? " was" : " were") + " given";
        o.mode = Mode::undo_last;
    } else if (given.batch) {
        if (n > 0) return "--batch reads the answers from its file: give no answers on the command line";
        o.mode = Mode::batch;
    } else {
        // The count must be exact before the copy below: o.answers has kQuestionCount places and
        // is filled by position. An empty operand counts as well, so "" for today's date is one of
        // the five.
        if (n != answers::kQuestionCount) {
            return "five answers are needed (DATE AMOUNT PERSON ITEM CATEGORY), but " + std::to_string(n) +
                   (n == 1 ? " was" : " were") + " given";
        }
        for (std::size_t i = 0; i < n; ++i) o.answers[i] = given.operands[i];
        o.mode = Mode::one;
    }
    // Runs once the mode is chosen, so it catches --separator both with answers on the command
    // line and with --undo-last.
    if (given.separator && o.mode != Mode::batch) return "--separator is for the lines of --batch";
    return std::nullopt;
}

}  // namespace

// Both paths are built on each call, so they follow the directory finally chosen, be it from -d or
// from data_directory.
std::string Options::expense_file() const { return ledger::in_directory(directory, ledger::kLedgerName); }
std::string Options::abbreviations_file() const { return ledger::in_directory(directory, ledger::kAbbreviationsName); }

CommandLine parse_command_line(const std::vector<std::string>& args, std::string_view data_directory) {
    CommandLine c;
    // Set before the scan, so that -d replaces it.
    c.options.directory = data_directory;
    Given given;
    const std::string error = ledger::scan_command_line(
        kProgram, args, kShortOptions, kLongOptions,
        [&](int option, const std::string& value) -> std::optional<std::string> {
            switch (option) {
                case 1: given.operands.push_back(value); break;
                // An empty message, unlike std::nullopt, is a result, yet it passes as no error
                // below. As action is no longer run, the command line is returned before
                // settle_mode, and --help needs no answers beside it. --version works the same
                // way.
                case 'h': c.action = CommandLine::Action::help; return "";
                case 'V': c.action = CommandLine::Action::version; return "";
                case 'n': c.options.dry_run = true; break;
                case 'u': given.undo = true; break;
                default: return set_value(option, value, c.options, given);
            }
            return std::nullopt;
        },
        true);
    // An error from the scan comes first, then help or version; only a real run has its options
    // checked against each other.
    if (!error.empty()) return usage_error(error);
    if (c.action != CommandLine::Action::run) return c;
    if (auto wrong = settle_mode(c.options, given)) return usage_error(*wrong);
    return c;
}

// Written by hand, not derived from kLongOptions: an option added or changed there needs its lines
// here too.
std::string help_text() {
    // clang-format off
    return "Usage: pursadd [OPTION]... DATE AMOUNT PERSON ITEM CATEGORY\n"
           "  or:  pursadd [OPTION]... -b FILE\n"
           "  or:  pursadd [OPTION]... --undo-last\n"
           "Add a transaction to purslog.dat, the ledger, with the answers purslog's form\n"
           "would be given, by the form's rules; print the record as the form shows it\n"
           "before it is accepted. The ledger and purslog.brf are in the directory\n"
           "PURSLOG_DIR names, else in the current directory, unless -d names one.\n"
           "\n"
           "  DATE      \"\" for today, -6 for six days back, 3/5 for March 5\n"
           "  AMOUNT    12.5 is stored as 12.50; -4 is a refund\n"
           "  PERSON, ITEM, CATEGORY\n"
           "            a text, or one character: the code purslog.brf has for it; x/Text\n"
           "            defines the code x as Text and answers Text\n"
           "\n"
           "  -b, --batch=FILE      add the transactions of FILE (- for standard input),\n"
           "                          one a line, the five answers separated by tabs; lines\n"
           "                          starting with # and blank lines are skipped. Every\n"
           "                          line is checked first: when one is wrong, nothing is\n"
           "                          written\n"
           "      --separator=CHAR  the batch's answers are separated by CHAR, not tabs\n"
           "  -n, --dry-run         check and print, but write nothing\n"
           "  -u, --undo-last       take back the last transaction of the ledger: print it,\n"
           "                          keep it in purslog-undo.dat beside the ledger, and\n"
           "                          take it out of the ledger\n"
           "  -d, --directory=DIR   the ledger and purslog.brf are in DIR, not in\n"
           "                          PURSLOG_DIR or the current directory\n"
           "      --today=DATE      take DATE (YYYY-MM-DD) as today\n"
           "  -h, --help            display this help and exit\n"
           "  -V, --version         output version information and exit\n"
           "\n"
           "A DATE or AMOUNT that is - and a number (-6, -4.50, -.5) is an answer, not an\n"
           "option; an answer of another kind that starts with - follows --.\n"
           "\n"
           "Exit status: 0 when added (or taken back), 1 when an answer is wrong or a file\n"
           "cannot be read or written (then nothing is added), 2 for a wrong command line.\n";
    // clang-format on
}

std::string version_text() { return ledger::version_text(kProgram, PURSADD_VERSION); }

}  // namespace adder
