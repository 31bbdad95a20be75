// pursadd's command line: the five answers of one transaction, or a batch file of them, or
// the last transaction to take back; where the files are; whether to write. command_line.cpp
// reads it; add.hpp and main.cpp do what it asks.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "answers/transaction.hpp"
#include "dostext/date.hpp"
#include "ledger/command_line.hpp"

namespace adder {

enum class Mode { one, batch, undo_last };

struct Options {
    Mode mode = Mode::one;
    std::array<std::string, answers::kQuestionCount> answers;  // as given (UTF-8)
    std::string batch;                                         // the batch file; "-" standard input
    char separator = '\t';
    bool dry_run = false;
    std::string directory;           // "" for the current one
    std::optional<dos::Date> today;  // --today; the clock's by default

    // The ledger and the abbreviations file in the directory.
    std::string expense_file() const;
    std::string abbreviations_file() const;
};

using CommandLine = ledger::CommandLine<Options>;

// The arguments after the program name; data_directory holds the ledger when the command
// line names none ("" for the current directory; main.cpp gives PURSLOG_DIR).
CommandLine parse_command_line(const std::vector<std::string>& args, std::string_view data_directory = {});

std::string help_text();
std::string version_text();

}  // namespace adder
