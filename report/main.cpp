// pursreport: reads the expense files through run.hpp and writes the report to standard
// output, as text or CSV, or as an HTML page to the file of --html (ledger/output_file.hpp);
// the only stream and clock handling of the program.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dostext/date.hpp"
#include "ledger/command_line.hpp"
#include "ledger/data_directory.hpp"
#include "ledger/file_safety.hpp"
#include "ledger/output_file.hpp"
#include "report/html.hpp"
#include "report/run.hpp"
#include "report/writers.hpp"

namespace {

using ledger::write_all;

// Gives back 1 so that a caller can report a failure and end with its exit status in one return
// statement. The result of the write is dropped, as there is nowhere left to report it.
int say_error(const std::string& what, const std::string& why) {
    write_all(2, "pursreport: " + what + ": " + why + "\n");
    return 1;
}

// The page into its file, replaced only once it is complete.
int write_page(const std::string& path, const std::string& page, const std::vector<ledger::FileId>& inputs) {
    if (path == "-") {
        // Standard output may be redirected onto a file that was read, as with >>, and the page
        // would then end up inside a ledger.
        if (ledger::is_one_of(1, inputs))
            return say_error("standard output", ledger::IoResult{ledger::kOutputIsInput}.message());
        return write_all(1, page) ? 0 : say_error("write error", std::strerror(errno));
    }
    ledger::OutputFile output;
    if (const ledger::IoResult r = output.open(path, inputs); !r.ok()) return say_error(path, r.message());
    if (!write_all(output.fd(), page)) return say_error(path, std::strerror(errno));
    // Replacing the file can fail even after every byte was written, so success is returned only
    // after this. The earlier returns leave the output uncommitted.
    if (const ledger::IoResult r = output.commit(); !r.ok()) return say_error(path, r.message());
    return 0;
}

// --check and --codes: the list, or the code sheet, on standard output.
int check(const report::Options& options, const dos::Date& today, const ledger::Say& say) {
    const report::CheckResult result = report::make_check(options, today, say);
    // The reason has already gone out through say, and no partial list is printed.
    if (result.status != 0) return result.status;
    if (ledger::is_one_of(1, result.inputs)) {
        return say_error("standard output", ledger::IoResult{ledger::kOutputIsInput}.message());
    }
    const bool csv = options.format == report::Format::csv;
    std::string out;
    if (options.mode == report::Mode::codes) {
        out = csv ? report::csv_report(result.codes) : report::text_report(result.codes);
    } else {
        out = csv ? report::check_csv(result.findings) : report::check_text(result.findings);
    }
    if (!write_all(1, out)) return say_error("write error", std::strerror(errno));
    // With --check, one finding or twenty give 1 and none gives 0; --codes gives 0 even when the
    // same run collected findings.
    return options.mode == report::Mode::check && !result.findings.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With argc 0 the range is empty; starting at argv + 1 would put its start past its end. With
    // argc 3 it holds two strings.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const report::CommandLine command = report::parse_command_line(args, ledger::data_directory());
    // A negative status means the run goes on; 0 or more ends it here as the exit status.
    if (const int status = ledger::answer_command_line("pursreport", command.action, report::help_text(),
                                                       report::version_text(), command.error);
        status >= 0) {
        return status;
    }

    ledger::remove_replacements_on_signals();
    const report::Options& options = command.options;
    const dos::Date today = options.today ? *options.today : dos::local_today();
    // Year 0 marks a date the clock could not give; it must stop here, before the periods are
    // worked out from it.
    if (today.year == 0) return say_error("today", "the clock gives no date; give one with --today");

    const auto to_stderr = [](const std::string& m) { write_all(2, m); };
    if (options.mode != report::Mode::report) return check(options, today, to_stderr);

    const report::Result result = report::make_report(options, today, to_stderr);
    if (result.status != 0) return result.status;
    // Comes before the test of standard output below, which would otherwise refuse a page bound
    // for a file; write_page makes that test itself for "-".
    if (!options.html.empty()) return write_page(options.html, report::html_page(result.report), result.inputs);
    if (ledger::is_one_of(1, result.inputs)) {
        return say_error("standard output", ledger::IoResult{ledger::kOutputIsInput}.message());
    }
    if (options.format == report::Format::csv) {
        // Goes to standard error to keep the CSV free of prose; the CSV is still written and the
        // status can still be 0.
        if (!result.report.nothing.empty()) write_all(2, "pursreport: " + result.report.nothing + "\n");
        return write_all(1, report::csv_report(result.report)) ? 0 : say_error("write error", std::strerror(errno));
    }
    return write_all(1, report::text_report(result.report)) ? 0 : say_error("write error", std::strerror(errno));
}
