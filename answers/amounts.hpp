// The amount answer: completed to two decimals right after question 2, then turned into
// the display amount ("$", thousands separators) for the screen and the file amount for the
// record line, both by the ledger's rules (ledger/record.hpp); transaction.hpp calls both.
#pragma once

#include <string>

#include "ledger/record.hpp"

namespace answers {

// Removes trailing blanks and completes the decimals after the first ".": none gives
// ".00", "." gives "00" more, one digit one "0" more. More than two decimals, all of them
// digits, are cut to two, so that screen and file show the same amount.
void normalise_amount(std::string& answer);

using ledger::group_thousands;

// Gives the display amount, normally 15 columns right-aligned, and turns the normalised
// answer into the file amount: the answer right-aligned in 15 columns, longer kept whole.
std::string format_amount(std::string& answer);

}  // namespace answers
