/*
 * Pins down how ledger dates and periods are read, written and compared. Text goes through the
 * parsers into dates or periods, and back through the formatters. A period holds its begin day but
 * not its end day, and either bound may be absent, so the texts must turn the end back into the
 * last day included.
 */
#include "ledger/dated_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ledger::Period;

TEST(Dates, IsoDatesAreCalendarDates) {
    EXPECT_EQ(ledger::parse_iso_date("2024-02-29"), (dos::Date{2024, 2, 29}));
    EXPECT_EQ(ledger::parse_iso_date("0001-01-01"), (dos::Date{1, 1, 1}));
    // Parsing is strict about the calendar and the layout alike: 2023 has no 29 February, and an
    // unpadded month or a leading space is refused rather than repaired.
    for (const char* wrong : {"2023-02-29", "2024-00-10", "2024-12-32", "0000-01-01", "2024-1-01", "2024/01/01",
                              " 2024-01-01", "2024-01-0a", ""}) {
        EXPECT_FALSE(ledger::parse_iso_date(wrong)) << wrong;
    }
    EXPECT_EQ(ledger::iso_date({987, 3, 5}), "0987-03-05");
    // The day is dropped: the 15th gives the first of the following month, and December carries
    // into the next year.
    EXPECT_EQ(ledger::next_month({2024, 12, 15}), (dos::Date{2025, 1, 1}));
    // Day numbers count every day once: across a leap day and a century that is no leap year.
    EXPECT_EQ(ledger::day_number({2024, 3, 1}) - ledger::day_number({2024, 2, 28}), 2);
    EXPECT_EQ(ledger::day_number({1900, 3, 1}) - ledger::day_number({1900, 2, 28}), 1);
    EXPECT_EQ(ledger::day_number({2025, 1, 1}) - ledger::day_number({2024, 1, 1}), 366);
    EXPECT_EQ(ledger::day_number({1, 1, 1}), 0);
}

TEST(Dates, PeriodsAreHalfOpenAndSayWhatTheyAre) {
    struct Case {
        const char* given;
        Period period;
        const char* text;
    };
    // The year 9999 stays open-ended, as its end would be 10000-01-01, beyond four year digits;
    // its text therefore changes to the "from" form.
    const std::vector<Case> cases = {
        {"2024", {dos::Date{2024, 1, 1}, dos::Date{2025, 1, 1}}, "2024"},
        {"2024-02", {dos::Date{2024, 2, 1}, dos::Date{2024, 3, 1}}, "2024-02"},
        {"2024-12", {dos::Date{2024, 12, 1}, dos::Date{2025, 1, 1}}, "2024-12"},
        {"9999", {dos::Date{9999, 1, 1}, std::nullopt}, "from 9999-01-01"},
    };
    for (const Case& c : cases) {
        const auto p = ledger::parse_period(c.given);
        // Must stop the test here, since p is dereferenced below.
        ASSERT_TRUE(p) << c.given;
        EXPECT_EQ(p->begin, c.period.begin) << c.given;
        EXPECT_EQ(p->end, c.period.end) << c.given;
        EXPECT_EQ(ledger::period_text(*p), c.text);
    }
    for (const char* wrong : {"24", "2024-13", "2024-1", "2024-001", "abcd", "2024-03-05"}) {
        EXPECT_FALSE(ledger::parse_period(wrong)) << wrong;
    }
    // The end is 31 March (1 + 30) and excluded, so the text names 30 March.
    EXPECT_EQ(ledger::period_text({dos::Date{2024, 3, 5}, dos::Date{2024, 3, 1 + 30}}), "2024-03-05 to 2024-03-30");
    EXPECT_EQ(ledger::period_text({std::nullopt, dos::Date{2024, 1, 1}}), "until 2023-12-31");
    EXPECT_EQ(ledger::period_text({}), "all dates");

    const Period march{dos::Date{2024, 3, 1}, dos::Date{2024, 4, 1}};
    EXPECT_TRUE(march.contains(dos::Date{2024, 3, 1}));
    EXPECT_TRUE(march.contains(dos::Date{2024, 3, 31}));
    EXPECT_FALSE(march.contains(dos::Date{2024, 4, 1}));
    EXPECT_FALSE(march.contains(dos::Date{2024, 2, 29}));
    EXPECT_TRUE(Period{}.contains(dos::Date{1, 1, 1}));
}

}  // namespace
