// The report as one HTML page: self-contained (its style inline, no script, nothing fetched),
// UTF-8, readable on a phone and printable on a page or two. Each table is a section with
// its chart beside it, an inline SVG whose rows line up with the table's: bars as long as
// the row's amount, or gauges of how much of a budget is used. The numbers are written by
// format.hpp, as in the text and the CSV.
#pragma once

#include <string>

#include "report/report.hpp"

namespace report {

// The whole page, from <!DOCTYPE html> to </html>.
//
// For the tests that read the page back, each bar is a <rect class="bar" data-key="LABEL"
// data-value="CENTS">; each gauge a <rect class="gauge-track"> as wide as its budget and a
// <rect class="gauge" data-key data-value="SPENT" data-budget="BUDGET">, with the class
// "over" too when the spending passed the budget.
std::string html_page(const Report& report);

// Text for HTML, in an element or an attribute: & < > " ' as references.
std::string html_escape(const std::string& text);

}  // namespace report
