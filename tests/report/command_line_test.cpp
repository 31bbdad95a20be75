/*
 * Checks how parse_command_line turns an argument list into a CommandLine that holds an action,
 * the options and an error text. The parser reports trouble in its result, so the first test reads
 * the options of lists it accepts, and the second compares whole error messages for lists it
 * refuses. A change of wording in a message therefore has to be made in the table of cases too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/options.hpp"

namespace {

using report::CommandLine;
using Action = report::CommandLine::Action;

TEST(ReportArguments, ChooseTheReportThePeriodAndTheFiles) {
    // Mixes both ways to give a value (--by=person and --top 5) and puts a file between options.
    // That file and the one given with -f end up in one list, in the order given.
    const CommandLine c = report::parse_command_line(
        {"--by=person", "--top", "5", "-p", "2025-03", "--compare", "--budget", "b.txt", "--format=csv", "a.dat", "-f",
         "b.dat", "--today=2026-01-02", "--year", "2024", "--wrap-year", "--skip-bad"});
    // Prints the parser's own message on failure and ends the test, since the checks below need a
    // parse that worked.
    ASSERT_EQ(c.action, Action::run) << c.error;
    const report::Options& o = c.options;
    EXPECT_EQ(o.by, report::Key::person);
    EXPECT_EQ(o.top, 5U);
    ASSERT_TRUE(o.period);
    EXPECT_EQ(o.period->begin, (dos::Date{2025, 3, 1}));
    // The end is exclusive: 2025-03 runs from 1 March up to, but not including, 1 April.
    EXPECT_EQ(o.period->end, (dos::Date{2025, 4, 1}));
    EXPECT_TRUE(o.period_is_month && o.compare && o.read.wrap_year && o.read.skip_bad);
    EXPECT_EQ(o.budget, "b.txt");
    EXPECT_EQ(o.format, report::Format::csv);
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.dat", "b.dat"}));
    EXPECT_EQ(o.today, (dos::Date{2026, 1, 2}));
    EXPECT_EQ(o.read.year, 2024);

    const CommandLine defaults = report::parse_command_line({});
    EXPECT_EQ(defaults.options.files, std::vector<std::string>{"purslog.dat"});
    EXPECT_FALSE(defaults.options.period || defaults.options.by || defaults.options.compare);
    EXPECT_EQ(defaults.options.format, report::Format::text);

    const CommandLine range = report::parse_command_line({"--begin", "2025-03-05", "--end=2025-04-01"});
    ASSERT_TRUE(range.options.period);
    EXPECT_FALSE(range.options.period_is_month);
    EXPECT_EQ(range.options.period->begin, (dos::Date{2025, 3, 5}));
    // The beginning may stay open: with --end alone there is a period, but its begin is empty.
    EXPECT_EQ(report::parse_command_line({"--end=2025-04-01"}).options.period->begin, std::nullopt);
    // Help wins over the bad key after it, which would otherwise be a usage error.
    EXPECT_EQ(report::parse_command_line({"--help", "--by=nonsense"}).action, Action::help);
    EXPECT_EQ(report::parse_command_line({"-V"}).action, Action::version);

    EXPECT_EQ(defaults.options.mode, report::Mode::report);
    // A check run still takes the output format, a reading option and files. The second test has
    // the report options it refuses.
    const CommandLine check = report::parse_command_line({"--check", "--format=csv", "--wrap-year", "a.dat"});
    ASSERT_EQ(check.action, Action::run) << check.error;
    EXPECT_EQ(check.options.mode, report::Mode::check);
    EXPECT_EQ(check.options.format, report::Format::csv);
    // Giving --check once more after the conflict does not clear it.
    EXPECT_EQ(report::parse_command_line({"--codes", "--check", "--check"}).action, Action::usage_error);
    EXPECT_EQ(report::parse_command_line({"--codes"}).options.mode, report::Mode::codes);
}

TEST(ReportArguments, WrongOnesSayWhat) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Several bad values sit just past an edge: 0 is one below the range of --top, 5x starts as a
    // number but goes on, and 2025-13 is one past the last month. The prefix --b fits three
    // options, so its message names them.
    const std::vector<Case> cases = {
        {{"--by=payee"}, "invalid key 'payee' (use category, person, item or month)"},
        {{"--top=0"}, "invalid number '0' for --top (1 to 100000)"},
        {{"--top=5x"}, "invalid number '5x' for --top (1 to 100000)"},
        {{"-p", "2025-13"}, "invalid period '2025-13' (YYYY or YYYY-MM, such as 2024 or 2024-03)"},
        {{"-p", "2025", "--begin=2025-01-01"}, "-p/--period cannot be given with --begin or --end"},
        {{"--begin=2025-02-01", "--end=2025-01-01"},
         "the period is empty: --begin 2025-02-01 is not before --end 2025-01-01"},
        {{"--today=yesterday"}, "invalid date 'yesterday' (YYYY-MM-DD, such as 2024-03-05)"},
        {{"--format=json"}, "invalid format 'json' (use text or csv)"},
        {{"--html=p.html", "--format=csv"}, "--html writes a page, not CSV: give one of --html and --format=csv"},
        {{"-", "-"}, "standard input ('-') given more than once"},
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--b=x"}, "option '--b' is ambiguous; possibilities: '--begin' '--by' '--budget'"},
        {{"--compare=yes"}, "option '--compare' doesn't allow an argument"},
        {{"--top"}, "option '--top' requires an argument"},
        {{"--check", "--codes"}, "--check and --codes are two runs: give one of them"},
        {{"--check", "--by=item"},
         "--check looks at every transaction of the files and makes no report: it takes no --by"},
        {{"--codes", "-p", "2025"},
         "--codes looks at every transaction of the files and makes no report: it takes no -p/--period"},
        {{"--check", "--end=2025-01-01"},
         "--check looks at every transaction of the files and makes no report: it takes no --begin/--end"},
        {{"--html=x.html", "--check"},
         "--check looks at every transaction of the files and makes no report: it takes no --html"},
    };
    for (const Case& c : cases) {
        const CommandLine got = report::parse_command_line(c.args);
        // The label is the first argument, so a case needs at least one. Cases that begin with
        // --check share a label, and the error text tells them apart.
        EXPECT_EQ(got.action, Action::usage_error) << c.args.front();
        EXPECT_EQ(got.error, c.error) << c.args.front();
    }
}

}  // namespace
