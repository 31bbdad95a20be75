// pursexport's command line (GNU style: long options, "--opt=value" or "--opt value",
// unique prefixes, "--", "-" for standard input) and one export run from the file's bytes
// to the output and the messages. main.cpp does the reading and writing; ledger.hpp and
// formats.hpp the work.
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
    bool skip_bad = false;
    std::string file = "purslog.dat";  // "-" is standard input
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

// Exports the ledger's bytes. Every line that is not a record is reported with its number;
// unless skip_bad is set, one of them fails the run and nothing is output.
Outcome run_export(std::string_view data, const Options& options);

}  // namespace exporter
