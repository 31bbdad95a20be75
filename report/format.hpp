// A cell as it reads: amounts with a dollar sign and thousands separators, changes and
// percentages with their sign. The one place for how a number of the report is written,
// for the text, CSV and HTML alike.
#pragma once

#include <optional>
#include <string>

#include "report/report.hpp"

namespace report {

// $1,234.50; a refund $-5.00, as the recorder shows amounts.
std::string money(Cents c);
// +$20.00, -$20.00, $0.00.
std::string change(Cents c);
// The amount as a number a spreadsheet takes: 1234.50, -5.00.
std::string plain_money(Cents c);
// 12.5% from 125 tenths.
std::string percent(std::int64_t tenths);
// +20.0%, -100.0%, 0.0%.
std::string change_percent(std::int64_t tenths);
// The tenths of a percent that part is of whole, rounded half away from zero; none when
// whole is 0.
std::optional<std::int64_t> tenths_of_percent(Cents part, Cents whole);

// The cell as the text and the HTML show it ("" for an empty one).
std::string cell_text(const Cell& cell, Kind kind);
// The cell as the CSV holds it: plain numbers (1234.50, 12.5), texts as they are.
std::string cell_value(const Cell& cell, Kind kind);

}  // namespace report
