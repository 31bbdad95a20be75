// What pursreport answers, as data: a report is a few tables, each with its columns, rows
// and a total row, and the chart that goes with it. The text, CSV and HTML writers
// (writers.hpp, html.hpp) all write from this, so the three say the same thing;
// build.hpp makes it from the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace report {

// Amounts in cents, summed exactly.
using Cents = std::int64_t;

enum class Kind {
    text,            // a name (UTF-8), left-aligned
    money,           // cents, shown as $1,234.50
    change,          // cents, shown with its sign: +$20.00, -$20.00
    count,           // a number of transactions
    percent,         // tenths of a percent, shown as 12.5%
    change_percent,  // tenths of a percent, with its sign: +20.0%
};

struct Column {
    std::string name;  // the heading
    Kind kind = Kind::text;
};

// One cell: its text for Kind::text, its number otherwise; an empty cell shows nothing
// (a percent of nothing, a budget a category does not have).
struct Cell {
    std::string text;
    std::int64_t value = 0;
    bool empty = false;

    static Cell of_text(std::string t) { return Cell{std::move(t), 0, false}; }
    static Cell of(std::int64_t v) { return Cell{{}, v, false}; }
    static Cell none() { return Cell{{}, 0, true}; }
};

using Row = std::vector<Cell>;

// How a table is drawn as a chart: each row a bar as long as its value in the chart
// column (months, categories, any key), or a gauge of how much of its budget is used.
enum class Chart { none, bars, gauges };

struct Table {
    std::string title;  // "2026 month by month"
    std::vector<Column> columns;
    std::vector<Row> rows;
    std::optional<Row> total;  // the total row, when the table has one
    Chart chart = Chart::none;
    std::size_t chart_column = 1;  // the money column a bar's length is taken from
    // Gauges: the budget's column and the spent column.
    std::size_t budget_column = 1, spent_column = 2;
    bool text_bars = false;  // the text output draws the bars too, in block characters
};

struct Report {
    std::string title;               // "Cash expenses: 2026"
    std::vector<std::string> notes;  // lines under the title: the files read, what was compared
    std::vector<Table> tables;
    // When the period holds no transaction: what to say instead of empty tables.
    std::string nothing;
};

}  // namespace report
