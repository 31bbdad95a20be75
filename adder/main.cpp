// pursadd: adds transactions to the ledger, or takes the last one back, from the command
// line; the only stream, clock and signal handling of the program. What is added is worked
// out whole first (add.hpp), then written in one append to each file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "adder/add.hpp"
#include "adder/batch.hpp"
#include "adder/options.hpp"
#include "dostext/text.hpp"
#include "dostext/utf8.hpp"
#include "ledger/abbreviations.hpp"
#include "ledger/command_line.hpp"
#include "ledger/data_directory.hpp"
#include "ledger/file_safety.hpp"
#include "ledger/ledger_file.hpp"
#include "ledger/record.hpp"

namespace {

using ledger::write_all;

constexpr auto kLockPause = std::chrono::milliseconds(20);
constexpr int kLockTries = 3000;  // a minute

void say(const std::string& text) { write_all(2, "pursadd: " + text + "\n"); }

int fail(const std::string& what, const std::string& why) {
    say(what + ": " + why);
    return 1;
}

// Waits for a file another program holds, saying so once; gives up after a minute.
ledger::KeepWaiting waiting_for(const std::string& file) {
    return [file, tries = 0]() mutable {
        if (tries == 0) say("waiting for " + file + ", which another program is changing...");
        std::this_thread::sleep_for(kLockPause);
        return ++tries < kLockTries;
    };
}

// A line of the ledger as the terminal shows it: UTF-8, no blanks at its end, a line end.
std::string shown(std::string_view cp437) { return dos::to_utf8(dos::trim_right(cp437)) + "\n"; }

int nothing_added() {
    say("nothing was added");
    return 1;
}

int print_error() { return fail("write error", std::strerror(errno)); }

// The batch file's bytes, standard input for "-".
bool read_all(const std::string& name, std::string& data, std::string& why) {
    ledger::Fd owned;
    int fd = 0;
    if (name != "-") {
        owned = ledger::Fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
        if (!owned) {
            why = std::strerror(errno);
            return false;
        }
        fd = owned.get();
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

// The year the ledger's records are read in: its header's, else today's.
int ledger_year(const std::string& path, int today_year) {
    ledger::LedgerReader reader(path);
    return ledger::header_year(reader.first_line()).value_or(today_year);
}

std::string batch_name(const adder::Options& options) {
    return options.batch == "-" ? std::string("standard input") : options.batch;
}

std::string where(const adder::Options& options, std::uint64_t line) {
    if (line == 0) return "";
    return batch_name(options) + ":" + std::to_string(line) + ": ";
}

// The entries to add: the command line's answers, or the batch's lines; false when the
// batch cannot be read. problems gets the lines that hold no five answers.
bool read_entries(const adder::Options& options, std::vector<adder::Entry>& entries,
                  std::vector<adder::Problem>& problems) {
    if (options.mode != adder::Mode::batch) {
        entries.push_back({0, options.answers});
        return true;
    }
    std::string data, why;
    if (!read_all(options.batch, data, why)) {
        fail(batch_name(options), why);
        return false;
    }
    adder::Batch batch = adder::read_batch(data, options.separator);
    entries = std::move(batch.entries);
    problems = std::move(batch.problems);
    return true;
}

// The codes, then the records, each file in one append.
int write_plan(const adder::Options& options, const adder::Plan& plan, int year) {
    const std::string brf = options.abbreviations_file();
    const std::string ledger_file = options.expense_file();
    if (ledger::IoResult r = ledger::define_all(brf, plan.definitions, waiting_for(brf)); !r.ok()) {
        return fail(brf, r.message() + "; nothing was added");
    }
    std::vector<ledger::RecordFields> records;
    records.reserve(plan.transactions.size());
    for (const answers::Transaction& t : plan.transactions) records.push_back(t.fields);
    if (ledger::IoResult r = ledger::append_records(ledger_file, records, year, waiting_for(ledger_file)); !r.ok()) {
        return fail(ledger_file, r.message() + "; nothing was added" +
                                     (plan.definitions.empty() ? "" : " (the codes defined are in " + brf + ")"));
    }
    return 0;
}

int add(const adder::Options& options, const dos::Date& today) {
    std::vector<adder::Entry> entries;
    std::vector<adder::Problem> problems;
    if (!read_entries(options, entries, problems)) return 1;

    const std::string ledger_file = options.expense_file();
    adder::Planner planner(options.abbreviations_file(), today, ledger_year(ledger_file, today.year));
    for (const adder::Entry& e : entries) planner.add(e);
    const adder::Plan& plan = planner.plan();
    // Every line that is wrong, in the order of the lines.
    problems.insert(problems.end(), plan.problems.begin(), plan.problems.end());
    std::stable_sort(problems.begin(), problems.end(),
                     [](const adder::Problem& a, const adder::Problem& b) { return a.line < b.line; });
    for (const adder::Problem& p : problems) say(where(options, p.line) + p.why);
    if (!problems.empty()) return nothing_added();
    for (const adder::Problem& p : plan.notes) say(where(options, p.line) + p.why);
    if (plan.transactions.empty()) {
        say(batch_name(options) + " holds no transaction");
        return 0;
    }
    if (!options.dry_run) {
        if (const int status = write_plan(options, plan, today.year); status != 0) return status;
    }
    std::string lines;
    for (const answers::Transaction& t : plan.transactions) lines += shown(t.shown_line());
    return write_all(1, lines) ? 0 : print_error();
}

int undo_last(const adder::Options& options, const dos::Date& today) {
    const std::string ledger_file = options.expense_file();
    const std::string undo_file = ledger::undo_name(ledger_file);
    const ledger::TakeBack t =
        ledger::take_back_last(ledger_file, undo_file, today.year, waiting_for(ledger_file), options.dry_run);
    using Outcome = ledger::TakeBack::Outcome;
    switch (t.outcome) {
        case Outcome::taken: return write_all(1, shown(t.line)) ? 0 : print_error();
        case Outcome::no_transaction: return fail(ledger_file, "no transaction to take back");
        case Outcome::not_a_transaction:
            return fail(ledger_file + ":" + std::to_string(t.line_number),
                        "the last line is not a transaction (" + t.reason + "); nothing was taken back");
        case Outcome::failed: break;
    }
    return fail(ledger_file, t.result.message() + "; nothing was taken back" +
                                 (t.kept ? " (the line is in " + undo_file + " all the same)" : ""));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const adder::CommandLine command = adder::parse_command_line(args, ledger::data_directory());
    if (const int status = ledger::answer_command_line("pursadd", command.action, adder::help_text(),
                                                       adder::version_text(), command.error);
        status >= 0) {
        return status;
    }
    ledger::remove_replacements_on_signals();
    const adder::Options& options = command.options;
    const dos::Date today = options.today ? *options.today : dos::local_today();
    if (today.year == 0) return fail("today", "the clock gives no date; give one with --today");
    return options.mode == adder::Mode::undo_last ? undo_last(options, today) : add(options, today);
}
