// The recorder's notices about its files on row 21: what was NOT SAVED and why, what the
// ledger hides after an end mark, a ledger of another year, a new year not started, and the
// wait for a file another program holds locked.
// The form (entry_form.cpp) and the new year (recorder.cpp) show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ledger/file_safety.hpp"
#include "ledger/ledger_file.hpp"
#include "screenkit/console.hpp"

namespace recorder {

constexpr int kNoticeRow = 21;

// "What NOT SAVED in file: reason" (or another verb), the file name shortened from the left
// when the line would not fit, so that the reason always shows.
std::string failure_text(const std::string& what, const std::string& file, const std::string& reason,
                         const std::string& verb = "NOT SAVED in");

// Writes the notice on row 21 in the notice colours (colours.hpp); clear_notice blanks the row.
void show_notice(sk::Console& console, const std::string& text);
void clear_notice(sk::Console& console);

// "FILE is not a regular file", and "FILE: lines from N on follow an end mark ...".
std::string unreadable_text(const std::string& file, const ledger::IoResult& r);
std::string hidden_lines_text(const std::string& file, std::uint64_t line);

// "FILE is the ledger of 2026, not 2027: purslog NEW starts 2027".
std::string other_year_text(const std::string& file, std::string_view ledger_year, std::string_view this_year);

// What the first screen should say about the ledger before anything is saved: that it is no
// regular file, or from which line its lines follow an end mark (and are read by nobody),
// or that its header year (characters 18 to 21 of the first line) is not the year of today
// ("mm-dd-yyyy"); "" when all is well, or when the ledger is missing or its header holds
// no year.
std::string ledger_notice(const std::string& expense_file, int this_year);

// Why the new year was not started: the copy of last year that could not be saved, or the
// ledger left unchanged; "" when it was started.
std::string new_year_failure_text(const std::string& expense_file, const ledger::NewYearResult& r);

// While another program holds the lock of file: says so on row 21 and reads the keyboard,
// so that Escape gives up (the caller reports NOT SAVED) and Ctrl-C or a signal end the run
// as anywhere else, with unfinished (say "Transaction NOT SAVED in purslog.dat") and the
// reason left as the console's parting words. done() blanks the row again if the notice
// was shown.
class LockWait {
public:
    LockWait(sk::Console& console, std::string file, std::string unfinished)
        : console_(console), file_(std::move(file)), unfinished_(std::move(unfinished)) {}
    ledger::KeepWaiting keep_waiting();
    void done();

private:
    sk::Console& console_;
    std::string file_, unfinished_;
    bool shown_ = false;
};

// What the parting words say about a file another program held until the run ended.
constexpr const char* kEndedWhileWaiting = "the run ended while another program held it";

}  // namespace recorder
