// The recorder's answers against the ledger library: what the form stores and shows is
// what reading the ledger back gives.
#include <gtest/gtest.h>

#include "case_names.hpp"
#include "recorder_fixture.hpp"

#include <string>
#include <vector>

#include "ledger/ledger_file.hpp"
#include "ledger/record.hpp"
#include "answers/amounts.hpp"
#include "answers/dates.hpp"

namespace {

// ---------------------------------------------------------------------------------------
// The amount read back is what the form showed

class ShownAmount : public ::testing::TestWithParam<const char*> {};

// Every answer the form can store is exported as its display amount, "$" and "," removed.
TEST_P(ShownAmount, IsTheRecordersDisplay) {
    std::string answer = GetParam();
    answers::normalise_amount(answer);
    std::string file_amount = answer;
    std::string display = answers::format_amount(file_amount);
    std::string want;
    for (char c : display)
        if (c != ' ' && c != '$' && c != ',') want += c;
    EXPECT_EQ(ledger::amount_value(file_amount), want) << "stored as \"" << file_amount << "\"";
}

INSTANTIATE_TEST_SUITE_P(Answers, ShownAmount,
                         ::testing::Values("", ".", "5", "47.5", ".5", "-5", "-1234", "1234.56", "999", "1000000",
                                           "123456789.12", "12345678901234", "1e3", "abc", "1,234", " 12", "-0.5",
                                           "-.5", "47.555", "0012.3"),
                         purs_test::case_names([](const char* typed) { return typed; }));

// ---------------------------------------------------------------------------------------
// Through the recorder: answers as typed, the record line built and appended as the form
// does it (the first append starts the file with its header), the file read back.

struct Answers {
    const char* date;
    const char* amount;
    const char* person;
    const char* item;
    const char* category;
};

class RecorderFile : public purs_test::RecorderFixture {};

TEST_F(RecorderFile, ReadsBackWhatTheFormStored) {
    // clang-format off
    const std::vector<Answers> typed = {
        {"3/5", "12.5", "Office Depot", "paper", "office"},
        {"12/25", "1234", "Toys \"R\" Us, Inc.", "train set", "gifts"},
        {"2/29", "-5", "", "", ""},
        {"1/1/92", "12345678901234", "Bank", "fee", "charges"},
        {"7/04", ".5", "A person with a name longer than the field", "an item, long", "category:sub"},
    };
    // clang-format on
    // The recorder starts the file itself, header and year included.
    const std::string& path = expense_file_;
    std::vector<std::string> displays;
    for (const Answers& a : typed) {
        answers::DateTexts date = answers::convert_date(a.date, dos::Date{2024, 6, 1});
        std::string amount = a.amount;
        answers::normalise_amount(amount);
        displays.push_back(answers::format_amount(amount));
        auto field = [](const std::string& text, std::size_t width) {
            std::string f = "   " + text;
            f.resize(width, ' ');
            return f;
        };
        ASSERT_TRUE(ledger::append_record(
                        path,
                        {date.month, date.day, amount, field(a.person, 27), field(a.item, 15), field(a.category, 15)},
                        2024)
                        .ok());
    }
    std::vector<ledger::Record> records;
    ledger::LedgerReader in(path);
    const int year = ledger::header_year(in.first_line()).value_or(0);
    std::string_view line;
    while (in.next(line)) {
        const ledger::LineResult r = ledger::parse_record(line, year);
        ASSERT_TRUE(r.record) << r.reason;
        records.push_back(*r.record);
    }
    ASSERT_EQ(records.size(), typed.size());
    const int months[] = {3, 12, 2, 1, 7};
    const int days[] = {5, 25, 29, 1, 4};
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const ledger::Record& r = records[i];
        SCOPED_TRACE(typed[i].date);
        EXPECT_EQ(r.year, 2024);
        EXPECT_EQ(r.month, months[i]);
        EXPECT_EQ(r.day, days[i]);
        std::string shown;
        for (char c : displays[i])
            if (c != ' ' && c != '$' && c != ',') shown += c;
        EXPECT_EQ(r.amount, shown);
        EXPECT_EQ(r.person, std::string(typed[i].person).substr(0, 24));
        EXPECT_EQ(r.item, std::string(typed[i].item).substr(0, 12));
        EXPECT_EQ(r.category, std::string(typed[i].category).substr(0, 12));
    }
}

}  // namespace
