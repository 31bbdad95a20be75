#include "recorder/recorder.hpp"

#include "recorder/entry_form.hpp"
#include "recorder/expense_file.hpp"
#include "recorder/startup.hpp"

namespace recorder {

void end_of_run(sk::Console& console) {
    console.clear_screen();
    console.cursor_on();
}

void run(sk::Console& console, const std::string& command_tail) {
    StartUp settings = start_up(command_tail, console.adapter_test());
    switch (settings.mode) {
        case Mode::listing:
            list_expenses(console, settings.expense_file, settings.colour_flag);
            break;
        case Mode::new_year: {
            sk::IoResult r = new_year_rewrite(settings.expense_file, console.today());
            std::string notice;
            if (!r.ok()) notice = "New year NOT started, " + settings.expense_file + " unchanged: " + r.message();
            entry_mode(console, settings, notice);
            break;
        }
        case Mode::entry:
            entry_mode(console, settings);
            break;
    }
    end_of_run(console);
}

}  // namespace recorder
