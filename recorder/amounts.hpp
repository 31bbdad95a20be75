// The amount answer: completed to two decimals right after question 2, then turned into
// the display amount ("$", thousands separators) for the screen and the file amount (the
// answer right-aligned) for the record line. The form (entry_form.hpp) calls both.
#pragma once

#include <string>

namespace recorder {

// Removes trailing blanks and completes the decimals after the first ".": none gives
// ".00", "." gives "00" more, one digit one "0" more. More than two decimals, all of them
// digits, are cut to two, so that screen and file show the same amount.
void normalise_amount(std::string& answer);

// The number with a "," before the last three digits from 1,000 on and before the last
// six from 1,000,000 on; never more than these two separators.
std::string group_thousands(long long n);

// Gives the display amount, normally 15 columns right-aligned, and turns the normalised
// answer into the file amount: the answer right-aligned in 15 columns, longer kept whole.
std::string format_amount(std::string& answer);

}  // namespace recorder
