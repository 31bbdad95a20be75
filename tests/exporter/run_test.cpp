#include "exporter/run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using exporter::CommandLine;
using exporter::Format;
using Action = exporter::CommandLine::Action;

// ---------------------------------------------------------------------------------------
// Command line

struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    Action action;
    Format format;
    // Compared through value_or(0), so that a row without a year needs no optional.
    int year;  // 0 for none
    std::string prefix;
    bool skip_bad;
    // The one file expected. Rows that give none expect the default, purslog.dat.
    std::string file;
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class Arguments : public ::testing::TestWithParam<ArgsCase> {};

// Each row states all the options, not just those it sets, so an option that disturbs the default
// of another shows up. The "help" row depends on this: parsing stops at --help, so --bogus is not
// reported, yet the journal format given before it stands. In after_double_dash the text --help is
// a file name, because nothing behind "--" is an option.
TEST_P(Arguments, GiveTheOptions) {
    const ArgsCase& c = GetParam();
    const CommandLine got = exporter::parse_command_line(c.args);
    // The parser's own error is added, since a refused row would otherwise show only two differing
    // action values.
    EXPECT_EQ(got.action, c.action) << got.error;
    EXPECT_EQ(got.options.write.format, c.format);
    EXPECT_EQ(got.options.read.year.value_or(0), c.year);
    EXPECT_EQ(got.options.write.account_prefix, c.prefix);
    EXPECT_EQ(got.options.read.skip_bad, c.skip_bad);
    // Compares the whole list, so a default file left in beside a given one would fail.
    EXPECT_EQ(got.options.files, std::vector<std::string>{c.file});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    ::testing::Values(
        ArgsCase{"none", {}, Action::run, Format::csv, 0, "expenses", false, "purslog.dat"},
        ArgsCase{"all_separate",
                 {"--format", "journal", "--year", "2024", "--account-prefix", "Ausgaben:Bar", "--skip-bad", "a.dat"},
                 Action::run, Format::journal, 2024, "Ausgaben:Bar", true, "a.dat"},
        ArgsCase{"all_joined", {"--format=journal", "--year=1992", "--account-prefix=x"}, Action::run,
                 Format::journal, 1992, "x", false, "purslog.dat"},
        ArgsCase{"file_first", {"a.dat", "--format=csv"}, Action::run, Format::csv, 0, "expenses", false, "a.dat"},
        ArgsCase{"stdin", {"-"}, Action::run, Format::csv, 0, "expenses", false, "-"},
        ArgsCase{"prefixes_of_names", {"--form=journal", "--skip", "--y", "2000"}, Action::run, Format::journal,
                 2000, "expenses", true, "purslog.dat"},
        ArgsCase{"last_one_wins", {"--format=journal", "--format=csv"}, Action::run, Format::csv, 0, "expenses",
                 false, "purslog.dat"},
        ArgsCase{"after_double_dash", {"--", "--help"}, Action::run, Format::csv, 0, "expenses", false, "--help"},
        ArgsCase{"help", {"--format=journal", "--help", "--bogus"}, Action::help, Format::journal, 0, "expenses",
                 false, "purslog.dat"},
        ArgsCase{"version", {"--vers"}, Action::version, Format::csv, 0, "expenses", false, "purslog.dat"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Arguments, FilesComeInTheOrderGivenWhetherOperandsOrFileOptions) {
    // Mixes the ways to name a file: operand, -f with a separate value, --file= and the joined
    // -fd.dat. They share one list in the order typed. The -f behind "--" is itself a file name
    // and takes no value.
    const CommandLine got = exporter::parse_command_line(
        {"a.dat", "-f", "b.dat", "--format=journal", "--file=c.dat", "-fd.dat", "e.dat", "--", "-f"});
    ASSERT_EQ(got.action, Action::run) << got.error;
    EXPECT_EQ(got.options.files, (std::vector<std::string>{"a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "-f"}));
}

TEST(Arguments, NewOptionsAndShortForms) {
    // The cash account and prefix begin with Assets and Expenses because the beancount format
    // restricts the first name. The blank in "Cash book" is accepted and kept as typed.
    const CommandLine got = exporter::parse_command_line({"-o", "out.journal", "--cash-account=Assets:Wallet",
                                                          "--declare", "--sort", "--wrap-year", "--guard-formulas",
                                                          "--format=beancount", "--account-prefix=Expenses:Cash book"});
    ASSERT_EQ(got.action, Action::run) << got.error;
    EXPECT_EQ(got.options.output, "out.journal");
    EXPECT_EQ(got.options.write.cash_account, "Assets:Wallet");
    EXPECT_EQ(got.options.write.account_prefix, "Expenses:Cash book");
    EXPECT_EQ(got.options.write.format, Format::beancount);
    EXPECT_TRUE(got.options.write.declare && got.options.sort && got.options.read.wrap_year &&
                got.options.write.guard_formulas);

    // An empty argument list shows the defaults: none of the switches set above may be on unasked.
    // The empty output name means that no -o was given.
    const CommandLine defaults = exporter::parse_command_line({});
    EXPECT_EQ(defaults.options.output, "");
    EXPECT_EQ(defaults.options.write.cash_account, "assets:cash");
    EXPECT_FALSE(defaults.options.write.declare || defaults.options.sort || defaults.options.read.wrap_year ||
                 defaults.options.write.guard_formulas);

    EXPECT_EQ(exporter::parse_command_line({"-h"}).action, Action::help);
    // As with --help, the version option ends the parsing, so --bogus behind it causes no usage
    // error.
    EXPECT_EQ(exporter::parse_command_line({"-V", "--bogus"}).action, Action::version);
    // The later value wins even when the two spellings differ; --out is enough to mean --output.
    EXPECT_EQ(exporter::parse_command_line({"--output=x", "--out", "y"}).options.output, "y");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    // The whole error text. A long option given in short is named in full there: --out is reported
    // as '--output'.
    std::string error;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// An abbreviation must fit one option only: --f could be --file or --format and is refused, while
// --form is accepted in the table above. Format names have no such leeway, not even in case. The
// beancount_prefix row gives the prefix before the format, so the account check cannot happen
// while the prefix is being read; it has to wait until all arguments are known. In stdin_twice one
// "-" is an operand and the other a -f value, and both count.
TEST_P(UsageError, SaysWhatIsWrong) {
    const CommandLine got = exporter::parse_command_line(GetParam().args);
    EXPECT_EQ(got.action, Action::usage_error);
    EXPECT_EQ(got.error, GetParam().error);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    ::testing::Values(
        UsageCase{"unknown", {"--colour"}, "unrecognized option '--colour'"},
        UsageCase{"short", {"-x", "csv"}, "invalid option -- 'x'"},
        UsageCase{"short_no_value", {"a.dat", "-o"}, "option requires an argument -- 'o'"},
        UsageCase{"long_no_value", {"--out"}, "option '--output' requires an argument"},
        UsageCase{"ambiguous", {"--f=x"}, "option '--f' is ambiguous; possibilities: '--file' '--format'"},
        UsageCase{"flag_with_value", {"--help=me"}, "option '--help' doesn't allow an argument"},
        UsageCase{"cash", {"--cash-account", "(cash)"},
                  "invalid cash account '(cash)' (account names joined by ':', such as assets:cash)"},
        UsageCase{"beancount_prefix", {"--account-prefix=spent", "--format=beancount"},
                  "the account prefix 'spent' cannot be a beancount account (it must begin with Assets, "
                  "Liabilities, Equity, Income or Expenses)"},
        UsageCase{"beancount_cash", {"--format=beancount", "--cash-account=assets:\xe2\x82\xac"},
                  "the cash account 'assets:\xe2\x82\xac' cannot be a beancount account (it must begin with "
                  "Assets, Liabilities, Equity, Income or Expenses)"},
        UsageCase{"stdin_twice", {"-", "-f", "-"}, "standard input ('-') given more than once"},
        UsageCase{"no_value", {"--year"}, "option '--year' requires an argument"},
        UsageCase{"value_not_wanted", {"--skip-bad=yes"}, "option '--skip-bad' doesn't allow an argument"},
        UsageCase{"format", {"--format=xml"}, "invalid format 'xml' (use csv, journal or beancount)"},
        UsageCase{"format_case", {"--format", "CSV"}, "invalid format 'CSV' (use csv, journal or beancount)"},
        UsageCase{"year_short", {"--year=24"}, "invalid year '24' (four digits, such as 2024)"},
        UsageCase{"year_letters", {"--year", "20x4"}, "invalid year '20x4' (four digits, such as 2024)"},
        UsageCase{"prefix", {"--account-prefix", "a::b"},
                  "invalid account prefix 'a::b' (account names joined by ':', such as expenses)"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Help, FitsEightyColumnsAndNamesEveryOption) {
    // Checked line by line, so a failure prints the line that is too long. The limit of 80 leaves
    // out the line end, which getline removes.
    std::istringstream lines(exporter::help_text());
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << line;
    for (const char* option : {"--format", "--year", "--account-prefix", "--skip-bad", "--help", "--version"}) {
        // Only looks for the option's text anywhere in the help. An option missing from the list
        // above is not checked, so a new one should be added there.
        EXPECT_NE(exporter::help_text().find(option), std::string::npos) << option;
    }
}

TEST(Version, IsTheProjectVersion) {
    const char* source = std::getenv("PURS_SOURCE_DIR");
    // Stops here when the variable is not set: building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(source, nullptr) << "PURS_SOURCE_DIR names the source tree";
    std::ifstream in(std::string(source) + "/CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    // A named string, because the match results hold iterators into it; it has to live until m[1]
    // is read below.
    const std::string cmake = text.str();
    // Group 1 takes the digits and points behind VERSION in the project() call. If CMakeLists.txt
    // could not be opened the text is empty, and the test fails here.
    ASSERT_TRUE(std::regex_search(cmake, m, std::regex(R"(project\(\S+ VERSION ([0-9.]+))")));
    // Compares the first line only, so the text below it can change freely.
    EXPECT_EQ(exporter::version_text().substr(0, exporter::version_text().find('\n')),
              "pursexport (purslog) " + m[1].str());
}

// ---------------------------------------------------------------------------------------
// One run

const std::string kHeader = "Cash expenses of 2024\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
const std::string kGood1 = " Mar   5          12.50   Office Depot               paper          office         \r\n";
// Accepted, but with a warning: the reading of 1,000.00 stops at the comma and gives 1.00. The
// byte \x82 is é in code page 437 and has to come out as UTF-8.
const std::string kGood2 = " Apr   1       1,000.00   Caf\x82                       lunch          food           \r\n";
const std::string kBadMonth = " Mxr   5          12.50   Office Depot               paper          office         \r\n";
// Correct in its columns and wrong only by the calendar, as April has 30 days, so its message also
// names the year in use.
const std::string kBadDay = " Apr  31           1.00   x                          y              z              \r\n";

// Sets just what the tests vary; the rest keeps its defaults. A test that needs a year sets it on
// the copy it gets back.
exporter::Options options(bool skip_bad, Format format = Format::csv, std::string file = "purslog.dat") {
    exporter::Options o;
    o.read.skip_bad = skip_bad;
    o.write.format = format;
    o.files = {std::move(file)};
    return o;
}

// One file, named as the options name it.
exporter::Outcome run_export(std::string_view data, const exporter::Options& o) {
    // The name is taken from the options so that the messages show it, as purslog.dat:8 does.
    // Using at() makes an empty file list throw instead of reading past the end. The text is only
    // viewed; a string joined in the call lasts until the full expression ends.
    return exporter::run_export({{o.files.at(0), data}}, o);
}

// A warning alone leaves the status at 0 and the record in the output. The end mark comes last
// with nothing behind it, so it adds no message.
TEST(Run, ExportsAndWarns) {
    const exporter::Outcome out = run_export(kHeader + kGood1 + kGood2 + "\x1a", options(false));
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.output,
              "date,amount,person,item,category\r\n"
              "2024-03-05,12.50,Office Depot,paper,office\r\n"
              "2024-04-01,1.00,Caf\u00e9,lunch,food\r\n");
    EXPECT_EQ(out.messages,
              "pursexport: purslog.dat:8: warning: the amount \"1,000.00\" is exported as 1.00, as the "
              "recorder showed it ($1.00)\n");
}

TEST(Run, BadLinesFailTheExportAndNothingIsWritten) {
    const exporter::Outcome out =
        run_export(kHeader + kGood1 + kBadMonth + kGood2 + kBadDay, options(false, Format::journal));
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.output, "");
    // clang-format off
    EXPECT_EQ(out.messages,
              "pursexport: purslog.dat:8: not a transaction: unknown month \"Mxr\" in columns 2-4\n"
              "pursexport: purslog.dat:9: warning: the amount \"1,000.00\" is exported as 1.00, as the "
              "recorder showed it ($1.00)\n"
              "pursexport: purslog.dat:10: not a transaction: day 31 is not in Apr 2024, which has 30 days\n"
              "pursexport: purslog.dat: 2 lines are not transactions; nothing exported (--skip-bad leaves "
              "them out)\n");
    // clang-format on
}

TEST(Run, SkipBadLeavesThemOutAndSaysSo) {
    // The name "-" is shown as (standard input) in the messages. The count is 1 here, so the text
    // says "1 line", where the test above has "2 lines".
    const exporter::Outcome out = run_export(kHeader + kBadMonth + kGood1, options(true, Format::csv, "-"));
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.output, "date,amount,person,item,category\r\n2024-03-05,12.50,Office Depot,paper,office\r\n");
    EXPECT_EQ(out.messages,
              "pursexport: (standard input):7: not a transaction: unknown month \"Mxr\" in columns 2-4\n"
              "pursexport: (standard input): 1 line left out\n");
}

// Without a year no record can be dated: leaving them all out would be an empty success.
TEST(Run, NoYearFailsEvenWithSkipBad) {
    const std::string data = "Cash expenses\r\n2\r\n3\r\n4\r\n5\r\n6\r\n" + kGood1;
    const exporter::Outcome out = run_export(data, options(true));
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.output, "");
    EXPECT_EQ(out.messages,
              "pursexport: purslog.dat:1: no year in characters 18-21 of the first header line "
              "\"Cash expenses\"; give one with --year\n");

    // The same data passes once a year is given, which shows that the missing year was the only
    // obstacle.
    exporter::Options with_year = options(false);
    with_year.read.year = 2023;
    EXPECT_EQ(run_export(data, with_year).output,
              "date,amount,person,item,category\r\n2023-03-05,12.50,Office Depot,paper,office\r\n");
}

TEST(Run, EmptyLedgerGivesTheHeaderRowOnly) {
    // CSV has a row of column names even without data; the journal has nothing of the kind, so its
    // output is empty. A ledger without records counts as a success and is not remarked on.
    EXPECT_EQ(run_export("", options(false)).output, "date,amount,person,item,category\r\n");
    const exporter::Outcome journal = run_export(kHeader, options(false, Format::journal));
    EXPECT_EQ(journal.status, 0);
    EXPECT_EQ(journal.output, "");
    EXPECT_EQ(journal.messages, "");
}

// The whole file: line numbers over blank lines and every line end, a year only needed
// when there are records, and what an end mark hides.
TEST(Run, NumbersTheBadLinesAndPassesOverBlankOnes) {
    const std::string data = kHeader + kGood1 +                            // line 7
                             "\r\n   \r\n" +                               // 8, 9: blank
                             kBadMonth +                                   // 10
                             kGood2.substr(0, kGood2.size() - 2) + "\n" +  // 11, LF only
                             "cut\r";                                      // 12, CR only
    const exporter::Outcome out = run_export(data, options(true));
    EXPECT_EQ(out.status, 0);
    // clang-format off
    EXPECT_EQ(out.messages,
              "pursexport: purslog.dat:10: not a transaction: unknown month \"Mxr\" in columns 2-4\n"
              "pursexport: purslog.dat:11: warning: the amount \"1,000.00\" is exported as 1.00, as the "
              "recorder showed it ($1.00)\n"
              "pursexport: purslog.dat:12: not a transaction: cut short: 3 characters, where a record line has 80\n"
              "pursexport: purslog.dat: 2 lines left out\n");
    // clang-format on
    EXPECT_EQ(out.output,
              "date,amount,person,item,category\r\n2024-03-05,12.50,Office Depot,paper,office\r\n"
              "2024-04-01,1.00,Caf\u00e9,lunch,food\r\n");
}

TEST(Run, NeedsAYearOnlyForRecords) {
    const std::string no_year = "No year here\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
    // A blank line behind the header is no record, so the missing year does no harm; with kGood1
    // in its place the same header fails.
    EXPECT_EQ(run_export(no_year + "\r\n", options(false)).status, 0);
    EXPECT_EQ(run_export(no_year + kGood1, options(false)).status, 1);
    // The year given wins over the header's, and decides the leap day.
    const std::string leap = " Feb  29           1.00   a                          b              c              \r\n";
    exporter::Options given = options(false);
    // 2028 is a leap year and 2023 is not, so the same line is exported here and fails the run
    // below, where the header's year counts.
    given.read.year = 2028;
    EXPECT_EQ(run_export("Cash expenses of 2023\r\n2\r\n3\r\n4\r\n5\r\n6\r\n" + leap, given).output,
              "date,amount,person,item,category\r\n2028-02-29,1.00,a,b,c\r\n");
    EXPECT_EQ(run_export("Cash expenses of 2023\r\n2\r\n3\r\n4\r\n5\r\n6\r\n" + leap, options(false)).status, 1);
}

struct QuietCase {
    const char* name;
    std::string data;
    // Everything expected on stderr. Empty means that the run must stay silent, which matters as
    // much as the texts.
    std::string messages;
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class SaysWhatItCannot : public ::testing::TestWithParam<QuietCase> {};

// Exit status 0 all the same: nothing was refused.
TEST_P(SaysWhatItCannot, OnStderr) {
    const exporter::Outcome out = run_export(GetParam().data, options(true));
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.messages, GetParam().messages);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SaysWhatItCannot,
    ::testing::Values(
        QuietCase{"records_after_an_end_mark", kHeader + kGood1 + "\x1a" + kGood2,
                  "pursexport: purslog.dat:8: warning: the lines from here on follow an end mark (Ctrl-Z) and are "
                  "not exported\n"},
        QuietCase{"end_mark_inside_a_line", kHeader + " Mar   5\x1a" + kGood2,
                  "pursexport: purslog.dat:7: not a transaction: cut short: 8 characters, where a record line has 80\n"
                  "pursexport: purslog.dat:7: warning: the lines from here on follow an end mark (Ctrl-Z) and are "
                  "not exported\n"
                  "pursexport: purslog.dat: 1 line left out\n"
                  "pursexport: purslog.dat: no transactions after the six header lines\n"},
        QuietCase{"only_marks_and_line_ends_after", kHeader + kGood1 + "\x1a\r\n\x1a", ""},
        QuietCase{"everything_after_an_end_mark", "\x1a" + kHeader + kGood1,
                  "pursexport: purslog.dat:1: warning: the lines from here on follow an end mark (Ctrl-Z) and are "
                  "not exported\n"},
        QuietCase{"not_a_ledger", "a note\r\nof two lines\r\n",
                  "pursexport: purslog.dat: no transactions: 2 lines, where a ledger has six header lines before "
                  "its records\n"},
        QuietCase{"blank_lines_only", kHeader + "\r\n\r\n", "pursexport: purslog.dat: no transactions after the six header lines\n"},
        QuietCase{"a_new_ledger", kHeader, ""},
        QuietCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A line too long for any record is reported, not held.
TEST(Run, ALineLongerThanAnyRecordIsNoTransaction) {
    // The first 80 characters of kGood1 with kLongestLine blanks behind them: over the limit by
    // 80, whatever the constant is. The text is a proper record up to there, so only its length
    // can be the reason.
    const std::string data =
        kHeader + kGood1.substr(0, 82 - 2) + std::string(exporter::kLongestLine, ' ') + "\r\n" + kGood1;
    const exporter::Outcome out = run_export(data, options(true));
    EXPECT_EQ(out.messages,
              "pursexport: purslog.dat:7: not a transaction: " + std::to_string(80 + exporter::kLongestLine) +
                  " characters, longer than any record line\npursexport: purslog.dat: 1 line left out\n");
    // The record after the long line is still exported, so the reader finds the next line start
    // again.
    EXPECT_EQ(out.output, "date,amount,person,item,category\r\n2024-03-05,12.50,Office Depot,paper,office\r\n");
}

}  // namespace

TEST(Run, BeginAndEndChooseTheTransactionsAndKeepTheWarnings) {
    // Begin is the first day taken, end the first day after: as hledger reads them.
    const std::string data = kHeader + kGood1 + kGood2 + kBadDay;
    // Takes real arguments, so that the parsing of the dates is tested with their use. skip_bad is
    // switched on afterwards because kBadDay would otherwise stop each export.
    const auto run = [&](std::vector<std::string> args) {
        CommandLine c = exporter::parse_command_line(args);
        EXPECT_EQ(c.action, Action::run) << c.error;
        c.options.read.skip_bad = true;
        return run_export(data, c.options);
    };
    // 6 March is one day after kGood1, so only the April record is left.
    EXPECT_EQ(run({"--begin", "2024-03-06"}).output,
              "date,amount,person,item,category\r\n2024-04-01,1.00,Caf\u00e9,lunch,food\r\n");
    // The end day itself is out: the record of 1 April goes, the one of 5 March stays.
    EXPECT_EQ(run({"--end=2024-04-01"}).output,
              "date,amount,person,item,category\r\n2024-03-05,12.50,Office Depot,paper,office\r\n");
    // Between the two dates lies no record, which leaves the row of column names.
    const exporter::Outcome none = run({"--begin=2024-03-06", "--end=2024-04-01"});
    EXPECT_EQ(none.output, "date,amount,person,item,category\r\n");
    // A record outside the period is still read, and what is wrong with the file said.
    EXPECT_NE(none.messages.find("purslog.dat:8: warning: the amount"), std::string::npos) << none.messages;
    EXPECT_NE(none.messages.find("purslog.dat:9: not a transaction"), std::string::npos) << none.messages;

    // The first element spells out its type so that the list's element type can be deduced; the
    // others are plain braces. They hold a day that February does not have, a month of one digit,
    // a date without hyphens, and a period whose begin equals its end and so contains no day.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"--begin=2024-02-30"},
                                                  {"--end", "2024-3-05"},
                                                  {"--begin=20240305"},
                                                  {"--begin=2024-04-01", "--end=2024-04-01"}}) {
        const CommandLine c = exporter::parse_command_line(wrong);
        EXPECT_EQ(c.action, Action::usage_error) << wrong.back();
    }
    // The end is given first, yet the message starts with the begin: the two are compared after
    // all arguments are read, not as each arrives.
    EXPECT_EQ(exporter::parse_command_line({"--end=2024-04-01", "--begin=2024-05-01"}).error,
              "the period is empty: --begin 2024-05-01 is not before --end 2024-04-01");
    // A month 13 has the right shape but is no date, and gets the same message as a wrong format.
    EXPECT_EQ(exporter::parse_command_line({"--begin=2024-13-01"}).error,
              "invalid date '2024-13-01' (YYYY-MM-DD, such as 2024-03-05)");
}
