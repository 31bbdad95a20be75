// The batch file's lines: the answers of each, the lines passed over, and the lines that do
// not hold five answers, each with its number.
#include "adder/batch.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using adder::read_batch;

TEST(Batch, FiveAnswersALineWithTheLineNumbers) {
    const adder::Batch b = read_batch(
        "# phone notes, March\n"
        "\n"
        "-1\t3.20\tc/Corner Grocer\tmilk\tfood\r\n"
        "   \n"
        "  # still a comment\n"
        "\t\tc\t\t\n"
        "3/5\t1\tHotel\tlunch\tf",
        '\t');
    ASSERT_TRUE(b.problems.empty());
    ASSERT_EQ(b.entries.size(), 3u);
    EXPECT_EQ(b.entries[0].line, 3u);
    EXPECT_EQ(b.entries[0].answers, (std::array<std::string, 5>{"-1", "3.20", "c/Corner Grocer", "milk", "food"}));
    EXPECT_EQ(b.entries[1].line, 6u);
    // Four tabs hold five answers, four of them empty here, so the line is an entry, while the
    // line of blanks alone was passed over.
    EXPECT_EQ(b.entries[1].answers, (std::array<std::string, 5>{"", "", "c", "", ""}));
    EXPECT_EQ(b.entries[2].line, 7u);  // no line end after the last line
    EXPECT_EQ(b.entries[2].answers[4], "f");
}

TEST(Batch, LinesWithoutFiveAnswersAreNamed) {
    const adder::Batch b = read_batch("1;2;3;4;5\n1;2;3;4\n1;2;3;4;5;6\n1\t2\t3\t4\t5\n", ';');
    ASSERT_EQ(b.entries.size(), 1u);
    EXPECT_EQ(b.entries[0].line, 1u);
    ASSERT_EQ(b.problems.size(), 3u);
    EXPECT_EQ(b.problems[0].line, 2u);
    EXPECT_EQ(b.problems[0].why,
              "4 answers, where a transaction has 5 (date, amount, person, item, category) separated by ';'");
    EXPECT_EQ(b.problems[1].line, 3u);
    EXPECT_EQ(b.problems[2].line, 4u);
    EXPECT_EQ(b.problems[2].why.substr(0, 9), "1 answer,");
}

TEST(Batch, NothingButCommentsIsAnEmptyBatch) {
    for (const char* data : {"", "\n", "# a\n#b", "\r\n  \r\n"}) {
        const adder::Batch b = read_batch(data, '\t');
        EXPECT_TRUE(b.entries.empty()) << data;
        EXPECT_TRUE(b.problems.empty()) << data;
    }
}

}  // namespace
