/*
 * Checks the string helpers, which count positions from 1 and clamp lengths that run past the
 * text, and the conversions between numbers and text. Number reading runs as a table of cases,
 * each one a test of its own.
 */
#include "dostext/text.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

namespace {

TEST(Text, SubstringsClamp) {
    EXPECT_EQ(dos::left("abc", 5), "abc");
    EXPECT_EQ(dos::left("abc", 0), "");
    EXPECT_EQ(dos::left("abc", -1), "");
    EXPECT_EQ(dos::right("abc", 2), "bc");
    EXPECT_EQ(dos::right("abc", 9), "abc");
    EXPECT_EQ(dos::right("abc", 0), "");
    // Position 3 is the "c".
    EXPECT_EQ(dos::mid("abcdef", 3, 2), "cd");
    EXPECT_EQ(dos::mid("abcdef", 5, 10), "ef");
    EXPECT_EQ(dos::mid("abcdef", 7, 1), "");
    // A start of 0 lies before the first character and gives an empty text; it is not moved up to
    // 1.
    EXPECT_EQ(dos::mid("abcdef", 0, 3), "");
    EXPECT_EQ(dos::mid("abcdef", 2, 0), "");
    EXPECT_EQ(dos::mid("abcdef", 4), "def");
    EXPECT_EQ(dos::mid("abcdef", 7), "");
}

TEST(Text, FindIsOneBasedAndCaseSensitive) {
    EXPECT_EQ(dos::find("a/b/c", "/"), 2);
    // Positions start at 1, which leaves 0 free to mean "not found".
    EXPECT_EQ(dos::find("abc", "x"), 0);
    EXPECT_EQ(dos::find("Mm", "m"), 2);
    EXPECT_EQ(dos::find("", "m"), 0);
}

TEST(Text, TrimRemovesBlanksAndNulFromOneEnd) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside the string; a plain literal would end there and the blank
    // after it would go untested.
    EXPECT_EQ(dos::trim_left("  \0 a b  "s), "a b  ");
    EXPECT_EQ(dos::trim_right("  a b \0 "s), "  a b");
    EXPECT_EQ(dos::trim_left("\t a"), "\t a");  // a tab is not a blank
    EXPECT_EQ(dos::trim_right("   "), "");
}

struct NumberCase {
    const char* text;
    std::int32_t value;
};

class ReadNumber : public ::testing::TestWithParam<NumberCase> {};

// Blanks before the number are skipped, but a tab, "+" or "$" there gives 0. A minus counts only
// with a digit right after it, and reading stops at the first other character, so "47.50" gives
// 47. Values too large for 32 bits stop at the nearer limit.
TEST_P(ReadNumber, ReadsLeadingDigits) { EXPECT_EQ(dos::read_number(GetParam().text), GetParam().value); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Text, ReadNumber,
                         ::testing::Values(NumberCase{"", 0}, NumberCase{"   42", 42}, NumberCase{"-6", -6},
                                           NumberCase{"47.50", 47}, NumberCase{"1e3", 1}, NumberCase{"$5", 0},
                                           NumberCase{"+5", 0}, NumberCase{"-", 0}, NumberCase{"-x", 0},
                                           NumberCase{"- 5", 0}, NumberCase{"12ab", 12}, NumberCase{"\t5", 0},
                                           NumberCase{"2147483647", 2147483647},
                                           NumberCase{"-2147483648", -2147483647 - 1},
                                           NumberCase{"99999999999999999999", 2147483647},
                                           NumberCase{"-99999999999999999999", -2147483647 - 1}),
    purs_test::case_names([](const NumberCase& c) { return c.text; }));
// clang-format on

TEST(Text, WriteNumberHasNoLeadingBlank) {
    EXPECT_EQ(dos::write_number(5), "5");
    EXPECT_EQ(dos::write_number(-1234), "-1234");
    EXPECT_EQ(dos::write_number(0), "0");
}

}  // namespace
