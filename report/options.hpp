// pursreport's command line: which report, of which period, from which files, in which
// form. command_line.cpp reads it; run.hpp makes the report.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dostext/date.hpp"
#include "ledger/command_line.hpp"
#include "ledger/dated_records.hpp"

namespace report {

enum class Key { category, person, item, month };
enum class Format { text, csv };
// What a run gives: the report; a list of what may have been mistyped (--check); the code
// sheet (--codes).
enum class Mode { report, check, codes };

struct Options {
    Mode mode = Mode::report;
    ledger::ReadOptions read;              // the year of the records, --wrap-year, --skip-bad; no period
    std::optional<ledger::Period> period;  // -p, --begin, --end; none: this year
    bool period_is_month = false;          // -p YYYY-MM
    std::optional<Key> by;
    std::size_t top = 0;  // 0: no list of the largest
    bool compare = false;
    std::string budget;  // the budget file, "" for none
    std::string html;    // the page's file, "" for none; "-" standard output
    Format format = Format::text;
    std::optional<dos::Date> today;                    // --today; the clock's by default
    std::vector<std::string> files = {"purslog.dat"};  // "-" is standard input
};

using CommandLine = ledger::CommandLine<Options>;

// The arguments after the program name; data_directory holds the ledger when the command
// line names none ("" for the current directory; main.cpp gives PURSLOG_DIR).
CommandLine parse_command_line(const std::vector<std::string>& args, std::string_view data_directory = {});

std::string help_text();
std::string version_text();

// "category", "person", "item", "month".
std::string key_name(Key key);

}  // namespace report
