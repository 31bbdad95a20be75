#include "answers/dates.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

#include <string>

namespace {

struct DateCase {
    const char* answer;
    dos::Date today;
    const char* texts;  // month text and day text together, as they begin the record line
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << '"' << c.answer << "\" on " << c.today.month << '/' << c.today.day << '/' << c.today.year;
}

class ConvertDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ConvertDate, GivesMonthAndDayTexts) {
    const DateCase& c = GetParam();
    answers::DateTexts t = answers::convert_date(c.answer, c.today);
    EXPECT_EQ(t.month + t.day, c.texts);
}

constexpr dos::Date kToday = dos::Date{1992, 3, 5};
constexpr dos::Date kFirstOfMarchCommon = dos::Date{1991, 3, 1};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WorkedResults, ConvertDate,
    ::testing::Values(
        DateCase{"", kToday, " Mar   5"},
        DateCase{"3/5", kToday, " Mar   5"},
        DateCase{"03/05", kToday, " Mar   5"},
        DateCase{"3-5", kToday, " Mar   5"},
        DateCase{"3/5/92", kToday, " Mar   5"},
        DateCase{" 3/5 ", kToday, " Mar   5"},
        DateCase{"12/25", kToday, " Dec  25"},
        DateCase{"3/ 5", kToday, " Mar   5"},
        DateCase{"-6", kToday, " Feb  28"},
        DateCase{"-0", kToday, " Mar   5"},
        DateCase{"-", kToday, " Mar   5"},
        DateCase{"-x", kToday, " Mar   5"},
        DateCase{"-64", kToday, " Jan   1"},
        DateCase{"-1", kFirstOfMarchCommon, " Feb  28"},
        DateCase{"-0", kFirstOfMarchCommon, " Mar   1"},
        DateCase{"5", kToday, " Mar   5"},
        DateCase{"today", kToday, " Mar   5"}),
    purs_test::case_names([](const DateCase& c) { return c.answer; }));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    TypedAsIs, ConvertDate,
    ::testing::Values(
        DateCase{"3/012", kToday, " Mar   2"},  // a leading 0 becomes a blank
        DateCase{"3/00", kToday, " Mar   0"},
        DateCase{"3/0", kToday, " Mar   0"},
        DateCase{"3/", kToday, " Mar  "},
        DateCase{" -5", kToday, "    5"},  // not days back: month part empty, no month name
        DateCase{"5-", kToday, " May  "},
        DateCase{"-5/3", kToday, " Feb  29"},  // days back; the count stops at "/"
        DateCase{"3/31", kToday, " Mar  31"},
        DateCase{"2/31", kToday, " Feb  31"},
        DateCase{"3/ab", kToday, " Mar  ab"},
        DateCase{"3/123", kToday, " Mar  123"},
        DateCase{"13/5", kToday, "    5"},
        DateCase{"0/5", kToday, "    5"},
        DateCase{"a/5", kToday, "    5"},
        DateCase{"/5", kToday, "    5"},
        DateCase{"65539/5", kToday, "    5"},  // no 16-bit wrap into March
        DateCase{"", dos::Date{1992, 12, 25}, " Dec  25"},
        DateCase{"-1", dos::Date{1992, 1, 1}, " Jan   1"},
        DateCase{"-365", dos::Date{1992, 12, 31}, " Jan   1"},
        DateCase{"-365", dos::Date{1991, 12, 31}, " Jan   1"},
        DateCase{"-1", dos::Date{1992, 3, 1}, " Feb  29"},
        DateCase{"-1", dos::Date{2000, 3, 1}, " Feb  29"},
        DateCase{"-1", dos::Date{1900, 3, 1}, " Feb  28"},
        DateCase{"-31", dos::Date{1991, 3, 31}, " Feb  28"}),
    purs_test::case_names([](const DateCase& c) { return c.answer; }));
// clang-format on

// The record holds no year, so days back never leave the current year: every count that
// reaches before 1 January, however large, stops at 1 January instead of showing a day of
// 0 or below, or wrapping round into a later date.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    BeforeTheYear, ConvertDate,
    ::testing::Values(
        DateCase{"-65", kToday, " Jan   1"},
        DateCase{"-66", kToday, " Jan   1"},
        DateCase{"-400", kToday, " Jan   1"},
        DateCase{"-32767", kToday, " Jan   1"},
        DateCase{"-32768", kToday, " Jan   1"},
        DateCase{"-40000", kToday, " Jan   1"},
        DateCase{"-65536", kToday, " Jan   1"},
        DateCase{"-99999999999", kToday, " Jan   1"}),
    purs_test::case_names([](const DateCase& c) { return c.answer; }));
// clang-format on

TEST(Calendar, LeapYears) {
    EXPECT_EQ(answers::leap_year(1992), 1);
    EXPECT_EQ(answers::leap_year(1991), 0);
    EXPECT_EQ(answers::leap_year(1900), 0);
    EXPECT_EQ(answers::leap_year(2000), 1);
    EXPECT_EQ(answers::leap_year(2100), 0);
    EXPECT_EQ(answers::leap_year(2400), 1);
}

TEST(Calendar, MonthLengthsAndDaysBeforeEachMonth) {
    const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(answers::days_in_month(m, 1991), common[m - 1]) << m;
        EXPECT_EQ(answers::days_in_month(m, 1992), common[m - 1] + (m == 2 ? 1 : 0)) << m;
        EXPECT_EQ(answers::day_of_year(m, 1, 1991), before[m - 1] + 1) << m;
        EXPECT_EQ(answers::day_of_year(m, 1, 1992), before[m - 1] + 1 + (m > 2 ? 1 : 0)) << m;
    }
}

// Day of the year and back again, for every day of a common and of a leap year.
TEST(Calendar, DayOfYearRoundTrips) {
    for (int y : {1991, 1992}) {
        int n = 0;
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= answers::days_in_month(m, y); ++d) {
                ++n;
                ASSERT_EQ(answers::day_of_year(m, d, y), n) << m << '/' << d << '/' << y;
                ASSERT_EQ(answers::month_of_day(n, y), m) << n << ' ' << y;
                ASSERT_EQ(answers::day_of_month(n, y), d) << n << ' ' << y;
            }
        }
        EXPECT_EQ(n, 365 + answers::leap_year(y));
        EXPECT_EQ(answers::month_of_day(n + 3, y), 12);  // past the end: December, counting on
        EXPECT_EQ(answers::day_of_month(n + 3, y), 34);
        EXPECT_EQ(answers::month_of_day(0, y), 1);  // before the start: January, unchanged
        EXPECT_EQ(answers::day_of_month(0, y), 0);
        EXPECT_EQ(answers::day_of_month(-4, y), -4);
    }
}

TEST(Calendar, MonthNames) {
    const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(answers::month_name(m), names[m - 1]);
    EXPECT_EQ(answers::month_name(0), "");
    EXPECT_EQ(answers::month_name(13), "");
    EXPECT_EQ(answers::month_name(-1), "");
}

}  // namespace
