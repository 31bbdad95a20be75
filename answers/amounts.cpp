/*
 * Completes an amount answer to two decimals, then makes its display and file forms. Both
 * functions change the answer in place, and format_amount expects what normalise_amount leaves.
 */
#include "answers/amounts.hpp"

#include "ledger/record.hpp"
#include "dostext/text.hpp"

namespace answers {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void normalise_amount(std::string& answer) {
    answer = dos::trim_right(answer);
    // Counted from 1, so p is also the index of the first decimal: "12.345" gives 3 and is cut to
    // 5 characters, "12.34", without rounding.
    const std::size_t p = static_cast<std::size_t>(dos::find(answer, "."));
    if (p != 0 && answer.size() > p + 2) {
        bool all_digits = true;
        for (std::size_t i = p; i < answer.size(); ++i) all_digits = all_digits && is_digit(answer[i]);
        if (all_digits) answer.resize(p + 2);
    }
    ledger::complete_decimals(answer);
}

std::string format_amount(std::string& answer) {
    // Must come before the next line, which replaces the answer with its file form.
    const std::string display = ledger::shown_amount(answer);
    answer = ledger::amount_field(answer);
    return display.size() < ledger::kAmountWidth ? std::string(ledger::kAmountWidth - display.size(), ' ') + display
                                                 : display;
}

}  // namespace answers
