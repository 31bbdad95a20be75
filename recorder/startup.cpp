/*
 * Decides palette, file names and mode in one pass over the command tail, where each step works on
 * what the one before left.
 */
#include "recorder/startup.hpp"

#include "dostext/text.hpp"
#include "ledger/data_directory.hpp"

namespace recorder {

StartUp start_up(std::string_view command_tail, bool monochrome_display, std::string_view data_directory) {
    StartUp s;
    s.monochrome = monochrome_display;
    s.expense_file = ledger::in_directory(data_directory, ledger::kLedgerName);
    s.abbreviations_file = ledger::in_directory(data_directory, ledger::kAbbreviationsName);

    std::size_t first = command_tail.find_first_not_of(" \t");
    s.command = first == std::string_view::npos ? std::string() : std::string(command_tail.substr(first));
    if (s.command.empty()) {
        s.mode = Mode::entry;
        return s;
    }

    int p = dos::find(s.command, "m");
    if (p == 0) p = dos::find(s.command, "M");
    if (p != 0) {
        s.monochrome = true;
        // Positions count from 1, with 0 for not found: in "m NEW" p is 1, and cutting two
        // characters leaves "NEW".
        s.command.erase(static_cast<std::size_t>(p - 1), 2);
    }

    int q = dos::find(s.command, "-");
    if (q != 0) {
        std::string prefix = s.command.substr(static_cast<std::size_t>(q));
        std::size_t start = prefix.find_first_not_of(std::string_view(" \0", 2));
        prefix = start == std::string::npos ? std::string() : prefix.substr(start);
        // The name is joined on as it stands, so the directory must end in its own "/".
        s.expense_file = prefix + std::string(ledger::kLedgerName);
        s.abbreviations_file = prefix + std::string(ledger::kAbbreviationsName);
    }

    // "NEW -/x/" is a listing, since the directory text stays in the command.
    s.mode = s.command == "NEW" ? Mode::new_year : Mode::listing;
    return s;
}

}  // namespace recorder
