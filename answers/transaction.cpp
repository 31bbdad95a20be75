/*
 * Turns the five given answers into a ledger record and the line shown for it: take_answer cleans
 * one answer in place, and make_transaction reads the finished set by position, in the order of
 * Question.
 */
#include "answers/transaction.hpp"

#include "answers/amounts.hpp"
#include "answers/dates.hpp"

namespace answers {

const char* question_name(Question q) {
    switch (q) {
        case Question::date: return "date";
        case Question::amount: return "amount";
        case Question::person: return "person";
        case Question::item: return "item";
        case Question::category: return "category";
    }
    return "";
}

void take_answer(Question q, std::string& answer) {
    answer = ledger::file_safe(answer);
    if (q == Question::amount) normalise_amount(answer);
}

std::string Transaction::shown_line() const {
    return fields.month + fields.day + display_amount + fields.person + fields.item + fields.category;
}

Transaction make_transaction(const std::array<std::string, kQuestionCount>& answers, const dos::Date& today) {
    Transaction t;
    ledger::RecordFields& f = t.fields;
    const DateTexts date = convert_date(answers[0], today);
    f.month = date.month;
    f.day = date.day;
    std::string amount = answers[1];
    // Works on a copy, since answers is const; f.amount is taken only after this call, so any
    // change format_amount makes to the copy reaches the record.
    t.display_amount = format_amount(amount);
    f.amount = amount;
    f.person = ledger::text_field(answers[2], ledger::kPersonWidth);
    f.item = ledger::text_field(answers[3], ledger::kItemWidth);
    f.category = ledger::text_field(answers[4], ledger::kCategoryWidth);
    return t;
}

}  // namespace answers
