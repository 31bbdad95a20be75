/*
 * Pins how typed dollar amounts become whole cents, and how a budget text becomes lines and error
 * messages. The second test mixes good and bad lines in one text: a bad line adds a message with
 * its line number, and reading goes on.
 */
#include "report/budget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Budget, DollarsAsPeopleTypeThem) {
    struct Case {
        const char* text;
        std::optional<report::Cents> cents;
    };
    // Commas must part groups of three, so "1,20" and "1,2345" give nothing, and a point needs one
    // or two digits after it. "-5" parses here, yet read_budget refuses "-5 gifts".
    const std::vector<Case> cases = {
        {"250", 25000},
        {"250.5", 25050},
        {"250.05", 25005},
        {"$1,200", 120000},
        {"1,234,567.89", 123456789},
        {".5", 50},
        {"-5", -500},
        {"0", 0},
        {"250.", std::nullopt},
        {"2.505", std::nullopt},
        {"1,20", std::nullopt},
        {",120", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {"$", std::nullopt},
        {"1,2345", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(report::parse_dollars(c.text), c.cents) << c.text;
}

TEST(Budget, LinesCommentsAndWhatIsWrong) {
    const report::Budget b = report::read_budget(
        "# monthly budgets\r\n"
        "250.00  groceries\r\n"
        "\n"
        "  $40\tcar repair  \n"
        "12 caf\xc3\xa9\n"  // UTF-8
        "13 na\xa4o\n"      // code page 437 (n with tilde)
        "lots food\n"
        "20\n"
        "30 groceries\n"
        "-5 gifts\n"
        "5 a category too long\n",
        "budget.txt");
    ASSERT_EQ(b.lines.size(), 4U);
    EXPECT_EQ(b.lines[0].category, "groceries");
    EXPECT_EQ(b.lines[0].monthly, 25000);
    EXPECT_EQ(b.lines[0].line, 2U);
    EXPECT_EQ(b.lines[1].category, "car repair");
    EXPECT_EQ(b.lines[2].category, "caf\x82");  // as the ledger holds it
    EXPECT_EQ(b.lines[3].category, "na\xa4o");
    EXPECT_EQ(b.errors,
              (std::vector<std::string>{
                  "budget.txt:7: not a budget line: \"lots food\" (an amount such as 250.00, then the category)",
                  "budget.txt:8: no category after the amount 20",
                  "budget.txt:9: the category \"groceries\" has a budget already, on line 2",
                  "budget.txt:10: not a budget line: \"-5 gifts\" (an amount such as 250.00, then the category)",
                  "budget.txt:11: the category \"a category too long\" is longer than the 12 characters a "
                  "category has",
              }));
}

}  // namespace
