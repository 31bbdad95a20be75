#include "answers/amounts.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

#include <climits>
#include <string>

namespace {

struct AmountCase {
    const char* typed;
    const char* normalised;
    const char* display;  // without the blanks in front
    const char* file;     // without the blanks in front
};

void PrintTo(const AmountCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class Amount : public ::testing::TestWithParam<AmountCase> {};

// Both amounts are right-aligned in 15 columns; a longer one is kept whole.
std::string aligned(const std::string& s) { return s.size() < 15 ? std::string(15 - s.size(), ' ') + s : s; }

TEST_P(Amount, NormalisesAndFormats) {
    const AmountCase& c = GetParam();
    std::string answer = c.typed;
    answers::normalise_amount(answer);
    EXPECT_EQ(answer, c.normalised);
    std::string display = answers::format_amount(answer);
    EXPECT_EQ(display, aligned(c.display));
    EXPECT_EQ(answer, aligned(c.file));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WorkedResults, Amount,
    ::testing::Values(
        AmountCase{"", ".00", "$0.00", ".00"},
        AmountCase{".", ".00", "$0.00", ".00"},
        AmountCase{"1234", "1234.00", "$1,234.00", "1234.00"},
        AmountCase{"1234.", "1234.00", "$1,234.00", "1234.00"},
        AmountCase{"47.5", "47.50", "$47.50", "47.50"},
        AmountCase{".5", ".50", "$0.50", ".50"},
        AmountCase{"-5", "-5.00", "$-5.00", "-5.00"},
        AmountCase{"-1234", "-1234.00", "$-1,234.00", "-1234.00"},
        AmountCase{"1e3", "1e3.00", "$1.00", "1e3.00"},
        AmountCase{"abc", "abc.00", "$0.00", "abc.00"},
        AmountCase{"1,234", "1,234.00", "$1.00", "1,234.00"},
        AmountCase{"123456789.12", "123456789.12", "$123,456,789.12", "123456789.12"}),
    purs_test::case_names([](const AmountCase& c) { return c.typed; }));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Edges, Amount,
    ::testing::Values(
        AmountCase{" 12", " 12.00", "$12.00", " 12.00"},  // leading blanks stay in the file only
        AmountCase{"12   ", "12.00", "$12.00", "12.00"},
        AmountCase{"1.2.3", "1.2.3", "$12.30", "1.2.3"},  // only the first point counts
        AmountCase{"999", "999.00", "$999.00", "999.00"},
        AmountCase{"1000", "1000.00", "$1,000.00", "1000.00"},
        AmountCase{"1000000", "1000000.00", "$1,000,000.00", "1000000.00"},
        AmountCase{"-1234567", "-1234567.00", "$-1,234,567.00", "-1234567.00"},
        AmountCase{"007", "007.00", "$7.00", "007.00"},
        AmountCase{"-0", "-0.00", "$0.00", "-0.00"},
        AmountCase{"$5", "$5.00", "$0.00", "$5.00"},
        AmountCase{"47.55", "47.55", "$47.55", "47.55"},
        // Ten digits: the billions stay unseparated and the display runs to 16 columns.
        AmountCase{"1234567890", "1234567890.00", "$1234,567,890.00", "1234567890.00"},
        // Beyond 32 bits the whole dollars are shown as typed, never wrapped or capped.
        AmountCase{"4294967296", "4294967296.00", "$4294,967,296.00", "4294967296.00"},
        AmountCase{"99999999999", "99999999999.00", "$99999,999,999.00", "99999999999.00"},
        AmountCase{"-9999999999", "-9999999999.00", "$-9999,999,999.00", "-9999999999.00"},
        AmountCase{"123456789012345678901", "123456789012345678901.00",
                   "$123456789012345,678,901.00", "123456789012345678901.00"}),
    purs_test::case_names([](const AmountCase& c) { return c.typed; }));
// clang-format on

// Decimals past the second are cut, so that the screen and the file show the same amount.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ExtraDecimals, Amount,
    ::testing::Values(
        AmountCase{"47.555", "47.55", "$47.55", "47.55"},
        AmountCase{"47.559", "47.55", "$47.55", "47.55"},
        AmountCase{"1234.5678 ", "1234.56", "$1,234.56", "1234.56"},
        AmountCase{".999", ".99", "$0.99", ".99"},
        AmountCase{"-5.125", "-5.12", "$-5.12", "-5.12"},
        AmountCase{"47.55x", "47.55x", "$4755x.00", "47.55x"}),
    purs_test::case_names([](const AmountCase& c) { return c.typed; }));  // not all digits: as typed

TEST(Amount, FileAmountLongerThan15IsKeptWhole) {
    std::string answer = "1234567890123.00";
    std::string display = answers::format_amount(answer);
    EXPECT_EQ(answer, "1234567890123.00");
    EXPECT_EQ(display, "$1234567,890,123.00");
}
// clang-format on

TEST(GroupThousands, AtMostTwoSeparators) {
    EXPECT_EQ(answers::group_thousands(0), "0");
    EXPECT_EQ(answers::group_thousands(999), "999");
    EXPECT_EQ(answers::group_thousands(-999), "-999");
    EXPECT_EQ(answers::group_thousands(1000), "1,000");
    EXPECT_EQ(answers::group_thousands(-1234), "-1,234");
    EXPECT_EQ(answers::group_thousands(999999), "999,999");
    EXPECT_EQ(answers::group_thousands(1000000), "1,000,000");
    EXPECT_EQ(answers::group_thousands(-1000000), "-1,000,000");
    EXPECT_EQ(answers::group_thousands(1234567890), "1234,567,890");
    EXPECT_EQ(answers::group_thousands(LLONG_MIN), "-9223372036854,775,808");
}

}  // namespace
