// What pursadd works out for its entries before it writes: the form's rules for each
// answer, the codes of the abbreviations file and those defined on the way, the record
// read back, and what keeps an entry out.
#include "adder/add.hpp"

#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "file_bytes.hpp"
#include "dostext/text.hpp"
#include "ledger/record.hpp"

namespace {

namespace fs = std::filesystem;

// A fixed day keeps the expected dates the same whenever the tests run: an empty date gives Mar 3,
// and "-5" crosses the end of a 28-day February to Feb 26.
const dos::Date kToday{2026, 3, 3};

// Gives each test its own directory with a small abbreviations file, and runs entries through a
// Planner to look at the plan that comes out.
class PlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test's name keep tests that run at the same time in separate
        // processes out of each other's files.
        dir_ = fs::temp_directory_path() / ("plan_test." + std::to_string(::getpid()) + "." +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown may have left a directory of the same name, if its
        // process number comes round again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        brf_ = (dir_ / "purslog.brf").string();
        // Person code g stands twice, so that tests can see the first record win. There is no
        // category code at all, so a category of one letter stays as typed until one is defined.
        purs_test::put(brf_, "p g Grand Hotel\r\ni l lunch\r\np g Second Hotel\r\n");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Each call starts a new Planner, so codes defined in one entry reach the later entries of the
    // same call, but not those of the next call.
    adder::Plan plan(const std::vector<adder::Entry>& entries) {
        adder::Planner planner(brf_, kToday, 2026);
        for (const adder::Entry& e : entries) planner.add(e);
        return planner.plan();
    }
    // The record line (without CR LF) of one entry, "" when it is refused.
    std::string line(std::array<std::string, 5> answers) {
        const adder::Plan p = plan({{0, std::move(answers)}});
        // A refused entry leaves no transactions, so element 0 must not be read; the "" then shows
        // up as a mismatch in the caller's comparison.
        if (p.transactions.size() != 1) return "";
        std::string l = ledger::record_line(p.transactions[0].fields);
        return l.substr(0, l.size() - 2);
    }

    fs::path dir_;
    std::string brf_;
};

// The answers stand in the order date, amount, person, item, category, and the line is the record
// expected for them, blanks included.
struct LineCase {
    std::array<std::string, 5> answers;
    const char* line;
};

TEST_F(PlanTest, AnswersAreTakenByTheFormsRules) {
    const std::string blank12(12, ' ');
    // Extra decimals are cut, not rounded: "1234.567" gives 1234.56. An empty amount becomes .00,
    // and an item keeps 12 characters, so "dish detergent" ends as "dish deterge". Blanks around a
    // date and a zero before its day make no difference, and "3-5" reads like "3/5".
    const LineCase cases[] = {
        {{"", "12.5", "g", "l", "food"},
         " Mar   3          12.50   Grand Hotel                lunch          food        "},
        {{"-5", "7", "Corner", "milk", ""},
         " Feb  26           7.00   Corner                     milk                       "},
        {{"-400", "-4", "a", "b", "c"},  // no earlier day than 1 January: the record holds no year
         " Jan   1          -4.00   a                          b              c           "},
        {{"12/31", "1234.567", "x", "y", "z"},
         " Dec  31        1234.56   x                          y              z           "},
        {{" 3/05 ", ".5", "Caf\xC3\xA9 \xC2\xA3", "l", "l"},  // é and £ in code page 437; c l has no code
         " Mar   5            .50   Caf\x82 \x9C                     lunch          l           "},
        {{"3-5", "", "a,b", "dish detergent", "c"},
         " Mar   5            .00   a,b                        dish deterge   c           "},
    };
    for (const LineCase& c : cases) EXPECT_EQ(line(c.answers), c.line) << c.answers[0] << " " << c.answers[1];
}

TEST_F(PlanTest, CodesDefinedOnTheWayServeTheEntriesAfter) {
    // A definition gives its text to its own entry at once, even when the code is taken: entry 3
    // gets Third Hotel, but g in entry 4 is still Grand Hotel. "x/" defines an empty text for
    // items only, so the category x of the same entry stays x.
    const adder::Plan p = plan({
        {1, {"", "1", "c/Corner Grocer", "m/milk, whole", "f"}},
        {2, {"", "2", "c", "m", "c"}},              // c has no category code
        {3, {"", "3", "g/Third Hotel", "g", "f"}},  // g is taken: the file's first wins
        {4, {"", "4", "g", "x/", "x"}},
    });
    // The message is built only when the check fails, so problems[0] is not read while the list is
    // empty.
    ASSERT_TRUE(p.problems.empty()) << p.problems[0].why;
    ASSERT_EQ(p.transactions.size(), 4u);
    EXPECT_EQ(dos::trimmed(p.transactions[1].fields.person), "Corner Grocer");
    EXPECT_EQ(dos::trimmed(p.transactions[1].fields.item), "milk, whole");
    EXPECT_EQ(dos::trimmed(p.transactions[1].fields.category), "c");
    EXPECT_EQ(dos::trimmed(p.transactions[2].fields.person), "Third Hotel");
    EXPECT_EQ(dos::trimmed(p.transactions[3].fields.person), "Grand Hotel");
    EXPECT_EQ(dos::trimmed(p.transactions[3].fields.item), "");
    EXPECT_EQ(dos::trimmed(p.transactions[3].fields.category), "x");
    // Definitions come in the order they were answered, person before item within an entry. The
    // one for g is listed although the file's earlier record keeps winning.
    const std::vector<std::pair<char, std::string>> defined = {
        {'c', "Corner Grocer"}, {'m', "milk, whole"}, {'g', "Third Hotel"}, {'x', ""}};
    ASSERT_EQ(p.definitions.size(), defined.size());
    for (std::size_t i = 0; i < defined.size(); ++i) {
        EXPECT_EQ(p.definitions[i].code, defined[i].first);
        EXPECT_EQ(p.definitions[i].text, defined[i].second);
    }
    // The field's letter goes with the code, since a code serves only the field it was defined in.
    EXPECT_EQ(p.definitions[1].letter, 'i');
}

TEST_F(PlanTest, TextsLongerThanTheFormTakesAreCutWhereItCutsThem) {
    // The person field holds 24 characters; the form takes 25 keys, so a definition keeps 23.
    const adder::Plan p = plan({{7, {"", "1", "h/The Harbour Hotel and Spa", "i", "c"}}});
    // "h/" uses two of the 25 keys, which leaves 23 for the text. The record pads that text to the
    // field's 24 characters, hence the blank at the end of person. No note is made of this cut,
    // unlike the cut of a plain answer below.
    ASSERT_EQ(p.definitions.size(), 1u);
    EXPECT_EQ(p.definitions[0].text, "The Harbour Hotel and S");
    ASSERT_EQ(p.transactions.size(), 1u);
    EXPECT_EQ(p.transactions[0].fields.person, "   The Harbour Hotel and S ");
    EXPECT_TRUE(p.notes.empty());

    const adder::Plan cut = plan({{8, {"", "1", "a person of thirty characters.", "i", "c"}}});
    ASSERT_EQ(cut.notes.size(), 1u);
    EXPECT_EQ(cut.notes[0].line, 8u);
    EXPECT_EQ(cut.notes[0].why,
              "the person 'a person of thirty characters.' is cut to 'a person of thirty chara', the 24 "
              "characters its field holds");
}

TEST_F(PlanTest, WhatKeepsAnEntryOutIsNamedAndTheOthersStillCount) {
    // Only entry 8 is good. In entry 5 the é passes and the euro sign is what is named. The last
    // two fail on characters that share a code with a key in code page 437: the note sign is 13,
    // Enter, and byte 27, Escape, is shown as a left arrow.
    const adder::Plan p = plan({
        {1, {"2/29", "1", "a", "b", "c"}},
        {2, {"13/1", "1", "a", "b", "c"}},
        {3, {"", "12,50", "a", "b", "c"}},
        {4, {"", "1234567890123456", "a", "b", "c"}},
        {5, {"", "1", "caf\xC3\xA9 \xE2\x82\xAC", "b", "c"}},
        {6, {"", "1", "\xFF", "b", "c"}},
        {7, {"", "1", "q/a, \"b\"", "b", "c"}},
        {8, {"", "1", "fine", "b", "c"}},
        {9, {"3/", "1", "a", "b", "c"}},
        {10, {"3/123", "1", "a", "b", "c"}},
        {11, {"", "1", "a", "b\xE2\x99\xAA", "c"}},
        {12, {"", "1", "a", "b", "\x1b[A"}},
    });
    EXPECT_EQ(p.transactions.size(), 1u);
    // This has to stop the test on a mismatch: the loop below runs over the problems and would
    // read past the end of expected if there were more than 11.
    ASSERT_EQ(p.problems.size(), 11u);
    const char* expected[] = {
        "the date '2/29': day 29 is not in Feb 2026, which has 28 days",
        "the date '13/1' names no month from 1 to 12 (a date is 3/5 for March 5)",
        "the amount '12,50' would be stored as '12,50.00', which reads as $12.00: give it as digits with at "
        "most one point, such as 1234.50",
        "the amount '1234567890123456' is longer than the 15 characters the form takes",
        "the person 'caf\xC3\xA9 \xE2\x82\xAC' holds '\xE2\x82\xAC', a character that code page 437, the "
        "ledger's, does not have",
        "the person '\xFF' is not UTF-8 text (byte 1)",
        "the person 'q/a, \"b\"' defines a code whose text holds both a comma and a double quote, which ",
        "the date '3/' names no day from 1 to 31 (a date is 3/5 for March 5)",
        "the date '3/123' names no day from 1 to 31",
        "the item 'b\xE2\x99\xAA' holds '\xE2\x99\xAA', which the form takes as the key Enter: no answer can hold it",
        "the category '\x1b[A' holds '\xE2\x86\x90', which the form takes as the key Escape",
    };
    for (std::size_t i = 0; i < p.problems.size(); ++i) {
        EXPECT_EQ(p.problems[i].line, i < 7 ? i + 1 : i + 2);
        // Only as much as the expected text holds is compared, so an entry in the list may stop
        // before the end of the message.
        EXPECT_EQ(p.problems[i].why.substr(0, std::string(expected[i]).size()), expected[i]);
    }
}

TEST_F(PlanTest, ACodeInAFileThatCannotBeReadIsAProblem) {
    fs::remove(brf_);
    // A directory under the file's name can be found but not read as a file, which is a different
    // case from a missing file.
    fs::create_directory(brf_);
    // Of these answers only "g" is a single character and so needs a look-up; the first entry
    // therefore has one problem and the second has none.
    const adder::Plan p = plan({{0, {"", "1", "g", "lunch", "food"}}, {0, {"", "1", "Grand", "lunch", "food"}}});
    ASSERT_EQ(p.problems.size(), 1u);
    EXPECT_EQ(p.problems[0].why, "the person 'g' is a code, but " + brf_ + " cannot be read: Is a directory");
    EXPECT_EQ(p.transactions.size(), 1u);  // no code, no need to read it

    fs::remove(brf_);
    // The person starts at offset 26: 8 characters of date, 15 of amount and 3 blanks. An expanded
    // code would show the capital G of Grand Hotel there.
    EXPECT_EQ(line({"", "1", "g", "l", "f"}).substr(26, 1), "g");  // no file: kept as typed
}

}  // namespace
