// The report as plain text that fits 80 columns, and as CSV (RFC 4180, CR LF, UTF-8) for a
// spreadsheet; html.hpp has the page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/report.hpp"

namespace report {

// The title, the notes, then each table: headings, rows, a rule and the total; amounts
// right-aligned; a table with text_bars gets a bar of block characters on each row. A row
// wider than 80 columns puts the cells that do not fit on a line of its own below it.
std::string text_report(const Report& report);

// Each table as a heading row and its rows (the total row last). A report of several
// tables gives each a row with its title first and an empty line between them.
std::string csv_report(const Report& report);

// The text in lines of at most 80 columns, broken at blanks, each line after the first
// behind indent blanks, the first behind the blanks the text starts with (a word longer
// than a line stands alone on its line).
std::string wrapped(const std::string& text, std::size_t indent = 0);

// A CSV field, quoted when it holds a comma, a quote, a line end or a blank at an end.
std::string csv_field(const std::string& s);
// The fields as one CSV row, with its CR LF.
void csv_row(const std::vector<std::string>& fields, std::string& out);

}  // namespace report
