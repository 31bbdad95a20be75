// pursexport's command line (getopt_long: long options, "--opt=value" or "--opt value",
// unique prefixes, "--", "-" for standard input, a few short options) and one export run from
// the files' bytes to the output and the messages, with the year of each record as well as it
// can be known. main.cpp does the reading and writing; ledger.hpp and formats.hpp the work.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/formats.hpp"

namespace exporter {

struct Options {
    Format format = Format::csv;
    std::optional<int> year;
    std::string account_prefix = "expenses";
    std::string cash_account = "assets:cash";
    bool declare = false;
    bool guard_formulas = false;
    bool sort = false;       // by date, stable; file order otherwise
    bool wrap_year = false;  // a month before the one of the record above starts the next year
    bool skip_bad = false;
    std::vector<std::string> files = {"purslog.dat"};  // "-" is standard input
    std::string output;  // empty or "-": standard output
    std::string today;   // "2026-01-05"; empty: no check for records dated after it
};

struct CommandLine {
    enum class Action { run, help, version, usage_error };
    Action action = Action::run;
    Options options;
    std::string error;  // for usage_error, without the program name
};

// The arguments after the program name.
CommandLine parse_command_line(const std::vector<std::string>& args);

std::string help_text();
std::string version_text();

// The file's name as messages show it.
std::string display_name(const std::string& file);

struct Outcome {
    int status = 0;        // 0 exported, 1 the ledger has lines that are not records
    std::string output;    // what goes to standard output; empty unless status is 0
    std::string messages;  // what goes to standard error, UTF-8, one line each
};

struct Input {
    std::string file;  // as given: "-" is standard input
    std::string_view data;
};

// Exports the ledgers' bytes, one after the other, each with its own header year. Every
// line that is not a record is reported with its file and number; unless skip_bad is set,
// one of them fails the run and nothing is output.
Outcome run_export(const std::vector<Input>& inputs, const Options& options);

}  // namespace exporter
