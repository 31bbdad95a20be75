// Writes the HTML page of a typical year's report, built by hand, for the browser test:
//   report_page_sample PAGE.html    (its folder is made if need be)
// A year month by month (one month with nothing spent), the categories (one of them a net
// refund, names with markup characters and accents, one too long for the chart's label),
// budgets (one passed, one category without a budget) and the largest transactions, which
// have no chart. page_sample.json says what the browser must find in it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "report/format.hpp"
#include "report/html.hpp"
#include "report/report.hpp"

namespace {

using report::Cell;
using report::Cents;
using report::Column;
using report::Kind;
using report::Row;
using report::Table;

// Each row needs the month before it, so the loop carries the previous amount along with the
// running totals.
Table months() {
    // These amounts add up to 1043279 cents, the same as those in categories(). Change both
    // together, or the two totals on the page will disagree.
    const std::vector<std::pair<const char*, Cents>> spent = {
        {"January", 84231},   {"February", 61950}, {"March", 97012},     {"April", 45500},
        {"May", 120387},      {"June", 73020},     {"July", 158245},     {"August", 0},
        {"September", 66610}, {"October", 89999},  {"November", 102450}, {"December", 143875},
    };
    Table t;
    t.title = "2026 month by month";
    t.columns = {{"Month", Kind::text},
                 {"Spent", Kind::money},
                 {"Transactions", Kind::count},
                 {"Change", Kind::change},
                 {"Change %", Kind::change_percent}};
    Cents total = 0, previous = 0;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < spent.size(); ++i) {
        const auto& [month, cents] = spent[i];
        // Makes up a count from the row number, between 7 and 17: March has i = 2, so 10 % 11 = 10
        // and 17 transactions. A month with nothing spent must have none.
        const std::int64_t n = cents == 0 ? 0 : 7 + static_cast<std::int64_t>(i * 5 % 11);
        Row row = {Cell::of_text(month), Cell::of(cents), Cell::of(n)};
        // The result is optional, as a month after one with nothing spent has no base for a
        // percentage. August falls from 158245 to 0, which is -1000 tenths, or -100%.
        const auto change = report::tenths_of_percent(cents - previous, previous);
        // January has no month before it, so its change is blank and not a rise from 0.
        row.push_back(i == 0 ? Cell::none() : Cell::of(cents - previous));
        // September follows the empty August: its change in money is shown, but its percentage is
        // left blank.
        row.push_back(i == 0 || !change ? Cell::none() : Cell::of(*change));
        t.rows.push_back(std::move(row));
        total += cents;
        count += n;
        previous = cents;
    }
    // The sums have no earlier year in this table to differ from, so both change cells are blank.
    t.total = Row{Cell::of_text("Total"), Cell::of(total), Cell::of(count), Cell::none(), Cell::none()};
    t.chart = report::Chart::bars;
    t.chart_column = 1;
    return t;
}

Table categories() {
    const std::vector<std::pair<const char*, Cents>> spent = {
        {"Groceries", 592254},
        {"Dining out", 168450},
        {"Transport", 98760},
        {"Household supplies and cleaning", 77215},
        {"Gifts", 54000},
        {"Books & <Media>", 35620},
        {"Caf\u00e9 \"Le Petit\" & Jo's", 21480},
        {"Refunds", -4500},
    };
    // Summed before any row is built, because each share needs the whole total. The refund is
    // negative and lowers it.
    Cents total = 0;
    for (const auto& s : spent) total += s.second;
    Table t;
    t.title = "2026 by category";
    t.columns = {{"Category", Kind::text}, {"Spent", Kind::money}, {"Share", Kind::percent}};
    for (const auto& [name, cents] : spent) {
        // Taking the value without a check relies on the total not being 0. Groceries come to
        // about 56.8%, and the refund's share is negative.
        t.rows.push_back({Cell::of_text(name), Cell::of(cents), Cell::of(*report::tenths_of_percent(cents, total))});
    }
    // The full share is written as 1000 tenths and not added up from the rows, whose rounding
    // could make it miss 100.0%.
    t.total = Row{Cell::of_text("Total"), Cell::of(total), Cell::of(1000)};
    t.chart = report::Chart::bars;
    t.chart_column = 1;
    return t;
}

Table budgets() {
    struct Budget {
        const char* category;
        Cents budget;  // < 0: none
        Cents spent;
    };
    // The spent amounts repeat those of the same names in categories(), so edit them in both
    // places.
    const std::vector<Budget> rows = {
        {"Groceries", 600000, 592254}, {"Dining out", 150000, 168450}, {"Transport", 120000, 98760},
        {"Gifts", 60000, 54000},       {"Books & <Media>", -1, 35620},
    };
    Table t;
    t.title = "2026 budgets";
    t.columns = {{"Category", Kind::text},
                 {"Budget", Kind::money},
                 {"Spent", Kind::money},
                 {"Left", Kind::change},
                 {"Used", Kind::percent}};
    for (const Budget& b : rows) {
        // Without a budget there is nothing left over and no share used, so only the spent amount
        // is shown. Skipping ahead also keeps -1 out of the arithmetic below.
        if (b.budget < 0) {
            t.rows.push_back({Cell::of_text(b.category), Cell::none(), Cell::of(b.spent), Cell::none(), Cell::none()});
            continue;
        }
        // Dining out has 150000 - 168450 = -18450 left and 1123 tenths used, or 112.3%. The
        // unchecked value needs a budget other than 0, which holds for the rows above.
        t.rows.push_back({Cell::of_text(b.category), Cell::of(b.budget), Cell::of(b.spent),
                          Cell::of(b.budget - b.spent), Cell::of(*report::tenths_of_percent(b.spent, b.budget))});
    }
    t.chart = report::Chart::gauges;
    t.budget_column = 1;
    t.spent_column = 2;
    return t;
}

Table largest() {
    struct Spending {
        const char* date;
        Cents amount;
        const char* person;
        const char* item;
        const char* category;
    };
    // Already in order from the largest amount down; nothing here sorts them, so a new row must go
    // in its place.
    const std::vector<Spending> rows = {
        {"2026-07-14", 48900, "Hardware Barn", "Lawn mower", "Household supplies and cleaning"},
        {"2026-12-19", 31250, "Toy Town", "Presents", "Gifts"},
        {"2026-05-02", 18740, "Green Grocer", "Weekly shop", "Groceries"},
        {"2026-03-21", 16500, "Trattoria Sole", "Birthday dinner", "Dining out"},
        {"2026-11-08", 15320, "Rail Co.", "Return ticket", "Transport"},
        {"2026-10-30", 12999, "Page & Quire", "Atlas", "Books & <Media>"},
    };
    Table t;
    t.title = "Largest transactions";
    t.columns = {{"Date", Kind::text},
                 {"Amount", Kind::money},
                 {"Person paid", Kind::text},
                 {"Item", Kind::text},
                 {"Category", Kind::text}};
    for (const Spending& s : rows) {
        t.rows.push_back({Cell::of_text(s.date), Cell::of(s.amount), Cell::of_text(s.person), Cell::of_text(s.item),
                          Cell::of_text(s.category)});
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong call returns 2 and a page that cannot be written returns 1, so a caller can tell
    // them apart.
    if (argc != 2) {
        std::cerr << "usage: report_page_sample PAGE.html\n";
        return 2;
    }
    report::Report r;
    r.title = "Cash expenses: 2026";
    r.notes = {"From purslog.dat, 1 January to 31 December 2026: 112 transactions.", "Compared with 2025."};
    r.tables = {months(), categories(), budgets(), largest()};
    const std::filesystem::path path = argv[1];
    std::error_code error;
    // A bare file name has no folder to make. The error is not looked at here: if the folder is
    // missing, the file does not open and the check after closing reports it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    // Binary mode keeps the line ends as html_page wrote them on every platform.
    std::ofstream out(path, std::ios::binary);
    out << report::html_page(r);
    // Closed before the check because the last buffered bytes are written here, and a full disk
    // may show up only now.
    out.close();
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
