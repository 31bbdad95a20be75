// Cases the fuzz targets (fuzz/) found in the recorder's answers and files, kept as tests.
#include <gtest/gtest.h>

#include "case_names.hpp"

#include <string>

#include "answers/amounts.hpp"

namespace {

struct ShownAmount {
    const char* typed;
    const char* display;  // without the blanks in front
    const char* file;     // without the blanks in front
};

void PrintTo(const ShownAmount& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class AmountSign : public ::testing::TestWithParam<ShownAmount> {};

// The screen shows the sign the file stores: a negative amount under one dollar is not
// shown as a positive one. Zero has no sign.
TEST_P(AmountSign, DisplayKeepsTheSign) {
    std::string answer = GetParam().typed;
    answers::normalise_amount(answer);
    const std::string display = answers::format_amount(answer);
    EXPECT_EQ(display.substr(display.find('$')), GetParam().display);
    EXPECT_EQ(answer.substr(answer.find_first_not_of(' ')), GetParam().file);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(UnderOneDollar, AmountSign,
                         ::testing::Values(ShownAmount{"-.5", "$-0.50", "-.50"},
                                           ShownAmount{"-0.05", "$-0.05", "-0.05"},
                                           ShownAmount{" -00.99", "$-0.99", "-00.99"},
                                           ShownAmount{"-1.5", "$-1.50", "-1.50"},
                                           ShownAmount{"-0", "$0.00", "-0.00"},
                                           ShownAmount{"-.", "$0.00", "-.00"},
                                           ShownAmount{"-", "$0.00", "-.00"}),
    purs_test::case_names([](const ShownAmount& c) { return c.typed; }));
// clang-format on

}  // namespace
