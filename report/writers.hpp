// The report as plain text that fits 80 columns, and as CSV (RFC 4180, CR LF, UTF-8) for a
// spreadsheet; html.hpp has the page.
#pragma once

#include <string>

#include "report/report.hpp"

namespace report {

// The title, the notes, then each table: headings, rows, a rule and the total; amounts
// right-aligned; a table with text_bars gets a bar of block characters on each row. A row
// wider than 80 columns puts the cells that do not fit on lines below it, indented, each
// in its column. The notes and the message of an empty period are broken at blanks.
std::string text_report(const Report& report);

// Each table as a heading row and its rows (the total row last). A report of several
// tables gives each a row with its title first and an empty line between them.
std::string csv_report(const Report& report);

}  // namespace report
