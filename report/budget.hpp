// The budget file of --budget: one monthly amount and a category a line, as plain text
// that any editor writes and a person reads at a glance:
//
//     # food and the house
//     250.00  groceries
//     $1,200  rent
//
// The amount comes first (dollars, at most two decimals, an optional "$" and thousands
// separators), then blanks, then the category as the ledger spells it; "#" begins a
// comment line and blank lines are passed over. The file is UTF-8; a line that is not is
// read as code page 437, as the ledger is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report.hpp"

namespace report {

struct BudgetLine {
    std::string category;  // code page 437, as the ledger holds it
    Cents monthly = 0;
    std::size_t line = 0;
};

struct Budget {
    std::vector<BudgetLine> lines;
    // "FILE:LINE: what is wrong", one for each line that is not a budget line.
    std::vector<std::string> errors;
};

// The budget of the file's bytes; name is how messages call the file.
Budget read_budget(std::string_view bytes, const std::string& name);

// Dollars as typed ("12", "12.5", "$1,234.50", "-5"): cents, or none when it is no amount.
std::optional<Cents> parse_dollars(std::string_view text);

}  // namespace report
