/*
 * Turns the command tail into settings, sets the palette and runs the one mode chosen, handing the
 * entry form its notice as a callable.
 */
#include "recorder/recorder.hpp"

#include "ledger/ledger_file.hpp"
#include "recorder/entry_form.hpp"
#include "recorder/listing.hpp"
#include "recorder/notices.hpp"
#include "recorder/startup.hpp"

namespace recorder {

void run(sk::Console& console, const std::string& command_tail, const std::string& data_directory) {
    StartUp settings = start_up(command_tail, console.monochrome_display(), data_directory);
    // Looks at the ledger when called, not here, so after a new year it sees the file as it then
    // is.
    const auto what_the_ledger_says = [&] { return ledger_notice(settings.expense_file, console.today().year); };
    console.set_monochrome(settings.monochrome);
    switch (settings.mode) {
        case Mode::listing: list_expenses(console, settings.expense_file); break;
        case Mode::new_year: {
            LockWait wait(console, settings.expense_file,
                          "New year NOT started, " + settings.expense_file + " unchanged");
            ledger::NewYearResult r =
                ledger::start_new_year(settings.expense_file, console.today().year, wait.keep_waiting());
            wait.done();
            const std::string failure = new_year_failure_text(settings.expense_file, r);
            // A failed new year still opens the entry form, with the reason shown in place of the
            // ledger's own notice.
            entry_mode(console, settings, [&] { return failure.empty() ? what_the_ledger_says() : failure; });
            break;
        }
        case Mode::entry: entry_mode(console, settings, what_the_ledger_says); break;
    }
}

}  // namespace recorder
