/*
 * Feeds small sets of records through a Collector and compares the finished reports: tables,
 * notes, messages, and their text and CSV forms. report_of does the feeding and rows turns a table
 * into short strings; tests of refused records or of the years needed use the Collector directly.
 * kYears is the common data, and kToday takes the place of the clock, so that the default year and
 * month stay fixed.
 */
#include "report/build.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dostext/utf8.hpp"
#include "report/format.hpp"
#include "report/writers.hpp"

namespace {

using report::Collector;
using report::Options;
using report::Table;

// Periods left out of the options are worked out from this date: the year becomes 2026 and the
// month 2026-12. Another date here would change the expected values of many tests.
const dos::Date kToday{2026, 12, 25};

// The amount is text, so a test can pass one that is too large to total. The defaults let a test
// name just the fields it groups by.
ledger::Record record(int year, int month, int day, std::string amount, std::string category,
                      std::string person = "Grocer", std::string item = "food") {
    return ledger::Record{year, month, day, std::move(amount), std::move(person), std::move(item), std::move(category)};
}

// Each record must be taken; a refusal fails the test, but the loop goes on. The budget is handed
// over as a pointer, so it has to live through the call.
report::Report report_of(const Options& o, const std::vector<ledger::Record>& records,
                         const report::Budget* budget = nullptr) {
    Collector c(o, kToday, budget);
    std::uint64_t line = 7;
    for (const ledger::Record& r : records) EXPECT_TRUE(c.take(r, "purslog.dat", line++));
    return c.report({});
}

// The table's rows as "first cell=cell text|..." lines, for comparing at a glance.
std::vector<std::string> rows(const Table& t, bool with_total = true) {
    std::vector<std::string> out;
    const auto line = [&](const report::Row& row) {
        std::string s;
        // The column's kind decides how a cell is written, so a row must not have more cells than
        // its table has columns.
        for (std::size_t c = 0; c < row.size(); ++c) s += (c ? "|" : "") + report::cell_text(row[c], t.columns[c].kind);
        return s;
    };
    for (const report::Row& r : t.rows) out.push_back(line(r));
    if (with_total && t.total) out.push_back(line(*t.total));
    return out;
}

// Holds the edge cases: a refund of 20.00, a record without a category, and a category, "eating
// out", that 2025 has and 2026 has not. The order matters too, as it gives the line numbers that
// some tests expect.
const std::vector<ledger::Record> kYears = {
    record(2025, 11, 3, "30.00", "food"),       record(2025, 12, 5, "100.00", "food"),
    record(2025, 12, 8, "40.00", "eating out"), record(2026, 1, 5, "12.50", "food"),
    record(2026, 11, 20, "80.00", "food"),      record(2026, 12, 3, "120.00", "food"),
    record(2026, 12, 10, "-20.00", "food"),     record(2026, 12, 12, "33.10", "car"),
    record(2026, 12, 13, "5.00", ""),
};

TEST(Report, TheDefaultIsThisYearByMonthAndThisMonthBesideTheOthers) {
    const report::Report r = report_of(Options{}, kYears);
    ASSERT_EQ(r.tables.size(), 2U);
    // Months without records keep a row of zeros. December is 120.00 - 20.00 + 33.10 + 5.00 =
    // 138.10, and the refund counts as one of its 4 records.
    const std::vector<std::string> months = rows(r.tables[0]);
    ASSERT_EQ(months.size(), 13U);  // January to this month, and the total
    EXPECT_EQ(months[0], "2026-01|$12.50|1");
    EXPECT_EQ(months[1], "2026-02|$0.00|0");
    EXPECT_EQ(months[11], "2026-12|$138.10|4");  // the refund reduces its month
    EXPECT_EQ(months[12], "Total|$230.60|6");
    EXPECT_EQ(r.tables[1].title, "2026-12 by category");
    // The change is against the last amount column, the same month a year before, and not against
    // the month before. Where that amount is zero the percentage is empty, as for car. Eating out
    // keeps its row though nothing was spent on it this month.
    EXPECT_EQ(rows(r.tables[1]), (std::vector<std::string>{
                                     "food|$100.00|$80.00|$100.00|$0.00|0.0%",
                                     "car|$33.10|$0.00|$0.00|+$33.10|",
                                     "(none)|$5.00|$0.00|$0.00|+$5.00|",
                                     "eating out|$0.00|$0.00|$40.00|-$40.00|-100.0%",
                                     "Total|$138.10|$80.00|$140.00|-$1.90|-1.4%",
                                 }));
    // January looks back into the year before: its month before is last December.
    Options january;
    january.period = ledger::parse_period("2026-01");
    january.period_is_month = true;
    const report::Report j = report_of(january, kYears);
    EXPECT_EQ(j.tables[1].columns[2].name, "2025-12");
    EXPECT_EQ(rows(j.tables[1])[0], "food|$12.50|$100.00|$0.00|+$12.50|");
}

TEST(Report, ByAKeyLargestFirstWithShareAndTheYearBefore) {
    Options o;
    o.by = report::Key::category;
    o.compare = true;
    const report::Report r = report_of(o, kYears);
    ASSERT_EQ(r.tables.size(), 1U);
    // Food is 12.50 + 80.00 + 120.00 - 20.00 = 192.50, which is 83.5% of 230.60. Against the
    // 130.00 of the year before the change is 62.50, or 48.1%.
    EXPECT_EQ(rows(r.tables[0]), (std::vector<std::string>{
                                     "food|$192.50|4|83.5%|$130.00|+$62.50|+48.1%",
                                     "car|$33.10|1|14.4%|$0.00|+$33.10|",
                                     "(none)|$5.00|1|2.2%|$0.00|+$5.00|",
                                     "eating out|$0.00|0|0.0%|$40.00|-$40.00|-100.0%",
                                     "Total|$230.60|6|100.0%|$170.00|+$60.60|+35.6%",
                                 }));
    Options by_month;
    by_month.by = report::Key::month;
    // The second date is the first day outside the period, so December 3 still counts. Its 120.00
    // is 34.0% of the 352.50 in the period. The rows go by amount and not by date.
    by_month.period = ledger::Period{dos::Date{2025, 12, 1}, dos::Date{2026, 12, 4}};
    EXPECT_EQ(rows(report_of(by_month, kYears).tables[0], false),
              (std::vector<std::string>{"2025-12|$140.00|2|39.7%", "2026-12|$120.00|1|34.0%", "2026-11|$80.00|1|22.7%",
                                        "2026-01|$12.50|1|3.5%"}));
}

TEST(Report, TheLargestKeepTheirOrderOnTies) {
    Options o;
    o.top = 3;
    o.period = ledger::parse_period("2026");
    std::vector<ledger::Record> records = kYears;
    records.push_back(record(2026, 12, 20, "120.00", "food", "Second"));
    const report::Report r = report_of(o, records);
    const std::vector<std::string> got = rows(r.tables[0]);
    EXPECT_EQ(got, (std::vector<std::string>{"2026-12-03|$120.00|Grocer|food|food|purslog.dat:12",
                                             "2026-12-20|$120.00|Second|food|food|purslog.dat:16",
                                             "2026-11-20|$80.00|Grocer|food|food|purslog.dat:11"}));
}

TEST(Report, BudgetsOverFirstAndForTheDaysOfThePeriod) {
    report::Budget budget;
    budget.lines = {{"food", 15000, 1}, {"car", 2000, 2}, {"office", 3100, 3}};
    Options o;
    o.budget = "budget.txt";
    const report::Report month = report_of(o, kYears, &budget);
    EXPECT_EQ(month.tables[0].title, "Budget, 2026-12");
    // Rows go by the share of the budget used, largest first, so car at 33.10 / 20.00 = 165.5%
    // leads though food cost more. Spending without a budget comes after them and still counts in
    // the total.
    EXPECT_EQ(rows(month.tables[0]), (std::vector<std::string>{
                                         "car|$20.00|$33.10|$-13.10|165.5%",
                                         "food|$150.00|$100.00|$50.00|66.7%",
                                         "office|$31.00|$0.00|$31.00|0.0%",
                                         "(none)||$5.00||",
                                         "Total|$201.00|$138.10|$62.90|68.7%",
                                     }));
    // Ten days of a 31-day month get 10/31 of its budget; a year twelve months'.
    o.period = ledger::Period{dos::Date{2026, 12, 1}, dos::Date{2026, 12, 11}};
    // 201.00 x 10 / 31 = 64.84, and the ten days hold 120.00 - 20.00 = 100.00 of spending. The car
    // record of the 12th is outside.
    EXPECT_EQ(rows(report_of(o, kYears, &budget).tables[0]).back(), "Total|$64.84|$100.00|$-35.16|154.2%");
    o.period = ledger::parse_period("2026");
    EXPECT_EQ(rows(report_of(o, kYears, &budget).tables[0])[1], "food|$1,800.00|$192.50|$1,607.50|10.7%");
}

TEST(Report, AnEmptyPeriodSaysSoAndWhereTheRecordsAre) {
    Options o;
    o.period = ledger::parse_period("2024");
    const report::Report r = report_of(o, kYears);
    // An empty period gives no tables at all, just the message. Its two dates come from the
    // records taken, though none of them is in the period.
    EXPECT_TRUE(r.tables.empty());
    EXPECT_EQ(r.nothing,
              "No transactions in 2024. The files hold transactions from 2025-11-03 to 2026-12-13; choose a period "
              "with -p, --begin or --end.");
    EXPECT_EQ(report_of(Options{}, {}).nothing, "No transactions in 2026. The files hold no transactions.");
    // In lines that fit 80 columns, broken at blanks.
    EXPECT_EQ(report::text_report(r),
              "Cash expenses, 2024\n\nNo transactions in 2024. The files hold transactions from 2025-11-03 to\n"
              "2026-12-13; choose a period with -p, --begin or --end.\n");
}

TEST(Report, TheYearsItNeedsAreTheYearsOfItsPeriods) {
    Collector summary(Options{}, kToday, nullptr);
    // The default needs 2025 as well, for the column of the same month a year before. With a key,
    // the year before is added when compare is set.
    EXPECT_EQ(summary.years(), (std::set<int>{2025, 2026}));
    Options o;
    o.by = report::Key::item;
    o.period = ledger::parse_period("2024");
    EXPECT_EQ(Collector(o, kToday, nullptr).years(), std::set<int>{2024});
    o.compare = true;
    EXPECT_EQ(Collector(o, kToday, nullptr).years(), (std::set<int>{2023, 2024}));
}

TEST(Report, TotalsBeyondWhatCanBeHeldStopTheRun) {
    Options o;
    o.by = report::Key::category;
    Collector c(o, kToday, nullptr);
    // In cents this is a 9 with 18 zeros, near the top of a signed 64-bit number, which is about
    // 9.22 with 18 zeros. A second one goes past it.
    EXPECT_TRUE(c.take(record(2026, 1, 1, "90000000000000000.00", "x"), "purslog.dat", 7));
    EXPECT_FALSE(c.take(record(2026, 1, 2, "90000000000000000.00", "x"), "purslog.dat", 8));
    EXPECT_EQ(c.error(), "the totals grow beyond what can be summed (at purslog.dat:8)");
    // This amount is too large on its own, before any sum, and its message takes the place of the
    // earlier one.
    EXPECT_FALSE(c.take(record(2026, 1, 2, "900000000000000000000.00", "x"), "purslog.dat", 9));
    EXPECT_EQ(c.error(), "purslog.dat:9: the amount 900000000000000000000.00 is too large to total");
}

TEST(ReportText, FitsEightyColumnsAndAlignsTheAmounts) {
    Options o;
    o.top = 2;
    o.period = ledger::parse_period("2026");
    // The first row needs 10 + 15 + 24 + 12 + 12 characters for date, amount, person, item and
    // category, and 2 between each: 81, one too many. So the category moves to a line below, with
    // the file and line after it.
    std::vector<ledger::Record> records = {
        record(2026, 3, 1, "123456789.00", "category 12c", std::string(24, 'P'), "item 12 char"),
        record(2026, 3, 2, "5.00", "c", "p", "i"),
    };
    const std::string text = report::text_report(report_of(o, records));
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(dos::code_points(line), 80U) << line;
        all.push_back(line);
    }
    // Too wide for one line: what does not fit goes on a line of its own, under its row.
    EXPECT_EQ(all.back(), "    c  purslog.dat:8");
    EXPECT_NE(text.find("2026-03-01  $123,456,789.00  PPPP"), std::string::npos) << text;
    EXPECT_NE(text.find("\n2026-03-02            $5.00  p                         i\n"), std::string::npos) << text;

    // The month bars: the largest month is the longest bar, and the others in proportion.
    const std::string summary = report::text_report(report_of(Options{}, kYears));
    EXPECT_NE(summary.find("2026-12  $138.10      4  " + std::string() + "████████████████████████████████████████\n"),
              std::string::npos)
        << summary;
    // The longest bar is 40 blocks. 80.00 / 138.10 x 40 = 23.17, drawn as 23 full blocks and one
    // of an eighth.
    EXPECT_NE(summary.find("2026-11   $80.00      1  ███████████████████████▏\n"), std::string::npos) << summary;
}

TEST(ReportCsv, PlainNumbersQuotedTextsAndTitlesBetweenTables) {
    Options o;
    o.by = report::Key::person;
    o.period = ledger::parse_period("2026");
    const std::string csv = report::csv_report(
        report_of(o, {record(2026, 1, 2, "-1234.50", "x", "Smith, \"Jo\""), record(2026, 1, 3, "1.00", "x")}));
    // Shares are parts of the signed total, -1233.50, so 1.00 is -0.1 and the refund is 100.1. A
    // text with a comma or a quote in it is put in quotes, and its own quotes are doubled.
    EXPECT_EQ(csv,
              "Person,Total,Count,Share\r\n"
              "Grocer,1.00,1,-0.1\r\n"
              "\"Smith, \"\"Jo\"\"\",-1234.50,1,100.1\r\n"
              "Total,-1233.50,2,100.0\r\n");
    const std::string two = report::csv_report(report_of(Options{}, kYears));
    // With two tables each has a title line and an empty line parts them; the single table above
    // has no title.
    EXPECT_EQ(two.substr(0, two.find("2026-01")), "2026 month by month\r\nMonth,Total,Count\r\n");
    EXPECT_NE(two.find("Total,230.60,6\r\n\r\n2026-12 by category\r\nCategory,2026-12,2026-11,2025-12,Change,%\r\n"),
              std::string::npos);
}

}  // namespace

namespace {

TEST(Report, TheYearBeforeIsTheSameDaysAndTheSameMonths) {
    // Without a period this year so far is beside the year before up to the same day.
    Options ytd;
    ytd.by = report::Key::category;
    ytd.compare = true;
    std::vector<ledger::Record> records = kYears;
    // Were this record counted, food would show 137.00 for the year before and not 130.00.
    records.push_back(record(2025, 12, 26, "7.00", "food"));  // after the same day a year before
    const report::Report r = report_of(ytd, records);
    EXPECT_EQ(r.notes, std::vector<std::string>{"Compared with 2025-01-01 to 2025-12-25."});
    EXPECT_EQ(rows(r.tables[0])[0], "food|$192.50|4|83.5%|$130.00|+$62.50|+48.1%");

    // By month, each month beside the same month a year before, and nothing twice.
    Options months;
    months.by = report::Key::month;
    months.compare = true;
    months.period = ledger::Period{dos::Date{2026, 11, 1}, dos::Date{2027, 1, 1}};
    EXPECT_EQ(rows(report_of(months, kYears).tables[0]),
              (std::vector<std::string>{"2026-12|$138.10|4|63.3%|$140.00|-$1.90|-1.4%",
                                        "2026-11|$80.00|1|36.7%|$30.00|+$50.00|+166.7%",
                                        "Total|$218.10|5|100.0%|$170.00|+$48.10|+28.3%"}));

    // Nothing a year before: said, with where it would have been read from.
    months.period = ledger::parse_period("2025");
    // The earliest record is of November 2025, so 2024 is empty and a second note joins the first.
    // A whole year is named by its number, not by two dates as in the note above.
    EXPECT_EQ(report_of(months, kYears).notes,
              (std::vector<std::string>{"Compared with 2024.",
                                        "No transactions in 2024: the year before is read from the new year's "
                                        "copy beside the ledger (purslog-2024.dat for purslog.dat), and none was "
                                        "found."}));
}

}  // namespace
