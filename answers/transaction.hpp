// A transaction's five answers as the form takes them, and the record they make: how many
// characters each answer holds, what becomes of it once it is given (bytes that would break
// the file's lines, the amount's decimals), and the record line's fields and the line the
// form shows for it before it is accepted. The codes of the three texts are codes.hpp's.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "dostext/date.hpp"
#include "ledger/record.hpp"

namespace answers {

enum class Question { date, amount, person, item, category };
constexpr int kQuestionCount = 5;

// The form's limit for each answer. The key typed at the limit is still taken, the one
// after it ends the answer: an answer holds one character more than its limit.
constexpr std::array<int, kQuestionCount> kMaxLength = {12, 14, 24, 12, 12};
constexpr int max_length(Question q) { return kMaxLength[static_cast<std::size_t>(q)]; }
constexpr std::size_t kept_characters(Question q) { return static_cast<std::size_t>(max_length(q)) + 1; }

// The letter the codes of a text answer are filed under: 'p', 'i', 'c'; 0 for the date and
// the amount, which have none.
constexpr char field_letter(Question q) {
    switch (q) {
        case Question::person: return 'p';
        case Question::item: return 'i';
        case Question::category: return 'c';
        default: return 0;
    }
}

// The characters a record keeps of a text answer: 24, 12, 12; 0 for the date and the amount.
constexpr std::size_t field_width(Question q) {
    switch (q) {
        case Question::person: return ledger::kPersonWidth - ledger::kTextIndent;
        case Question::item: return ledger::kItemWidth - ledger::kTextIndent;
        case Question::category: return ledger::kCategoryWidth - ledger::kTextIndent;
        default: return 0;
    }
}

// The bytes whose keys the form acts on instead of taking them into an answer: Ctrl-C ends
// the run, Backspace, Enter and Escape edit or end the answer. Typed as the glyphs of these
// bytes (a heart, an inverse bullet, a note, a left arrow) they are those keys all the same,
// so no answer holds them.
constexpr std::string_view kKeyBytes{"\x03\x08\x0d\x1b", 4};

// "date", "amount", "person", "item", "category".
const char* question_name(Question q);

// An answer once it is given: every byte that would break the file's lines made a blank,
// the amount completed to two decimals (amounts.hpp). The codes come after this.
void take_answer(Question q, std::string& answer);

// The record of the five answers, taken and their codes expanded; today gives the date of
// an empty or days-back answer.
struct Transaction {
    ledger::RecordFields fields;
    std::string display_amount;  // "$1,234.50", right-aligned in 15 columns
    // The line the form shows under its headings before the record is accepted.
    std::string shown_line() const;
};
Transaction make_transaction(const std::array<std::string, kQuestionCount>& answers, const dos::Date& today);

}  // namespace answers
