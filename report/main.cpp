// pursreport: reads the expense files through run.hpp and writes the report to standard
// output, as text or CSV, or as an HTML page to the file of --html (ledger/output_file.hpp);
// the only stream and clock handling of the program.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dostext/date.hpp"
#include "ledger/command_line.hpp"
#include "ledger/file_safety.hpp"
#include "ledger/output_file.hpp"
#include "report/html.hpp"
#include "report/run.hpp"
#include "report/writers.hpp"

namespace {

using ledger::write_all;

int say(const std::string& what, const std::string& why) {
    write_all(2, "pursreport: " + what + ": " + why + "\n");
    return 1;
}

// The page into its file, replaced only once it is complete.
int write_page(const std::string& path, const std::string& page, const std::vector<ledger::FileId>& inputs) {
    if (path == "-") {
        if (ledger::is_one_of(1, inputs))
            return say("standard output", ledger::IoResult{ledger::kOutputIsInput}.message());
        return write_all(1, page) ? 0 : say("write error", std::strerror(errno));
    }
    ledger::OutputFile output;
    if (const ledger::IoResult r = output.open(path, inputs); !r.ok()) return say(path, r.message());
    if (!write_all(output.fd(), page)) return say(path, std::strerror(errno));
    if (const ledger::IoResult r = output.commit(); !r.ok()) return say(path, r.message());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const report::CommandLine command = report::parse_command_line(args);
    if (const int status = ledger::answer_command_line("pursreport", command.action, report::help_text(),
                                                       report::version_text(), command.error);
        status >= 0) {
        return status;
    }

    ledger::remove_replacements_on_signals();
    const report::Options& options = command.options;
    const dos::Date today = options.today ? *options.today : dos::local_today();
    if (today.year == 0) return say("today", "the clock gives no date; give one with --today");

    const report::Result result = report::make_report(options, today, [](const std::string& m) { write_all(2, m); });
    if (result.status != 0) return result.status;
    if (!options.html.empty()) return write_page(options.html, report::html_page(result.report), result.inputs);
    if (ledger::is_one_of(1, result.inputs)) {
        return say("standard output", ledger::IoResult{ledger::kOutputIsInput}.message());
    }
    if (options.format == report::Format::csv) {
        if (!result.report.nothing.empty()) write_all(2, "pursreport: " + result.report.nothing + "\n");
        return write_all(1, report::csv_report(result.report)) ? 0 : say("write error", std::strerror(errno));
    }
    return write_all(1, report::text_report(result.report)) ? 0 : say("write error", std::strerror(errno));
}
