/*
 * Builds Report values by hand, renders them with html_page and inspects the returned string. Text
 * and table cells are looked up as exact substrings, while charts are read back through rects and
 * number, which pull the attributes out of the SVG rectangles. Widths are compared with the widest
 * bar or track of the same page, so the tests fix proportions and not a drawing size. The usual
 * path is bar_table or gauge_table, then page_of, then rects.
 */
#include "report/html.hpp"

#include <gtest/gtest.h>

#include "report/format.hpp"

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using report::Cell;
using report::Chart;
using report::Kind;
using report::Report;
using report::Table;

using Attributes = std::map<std::string, std::string>;

// The attributes of every <rect> of the page whose class list starts with cls ("bar",
// "gauge", "gauge-track"), in page order. The page writes its attributes in double quotes.
std::vector<Attributes> rects(const std::string& page, const std::string& cls) {
    std::vector<Attributes> out;
    // The pattern stops at the first closing angle bracket, so it relies on the page escaping that
    // character inside attribute values. Being static, the two expressions are compiled once for
    // all calls.
    static const std::regex rect("<rect ([^>]*)/>");
    static const std::regex attribute("([a-z-]+)=\"([^\"]*)\"");
    for (auto r = std::sregex_iterator(page.begin(), page.end(), rect); r != std::sregex_iterator(); ++r) {
        Attributes a;
        // A named copy is needed because the inner iterator keeps positions in this string while
        // the loop runs.
        const std::string inside = (*r)[1];
        for (auto i = std::sregex_iterator(inside.begin(), inside.end(), attribute); i != std::sregex_iterator(); ++i) {
            a[(*i)[1]] = (*i)[2];
        }
        // A rectangle without a class gets an empty one here instead of throwing, and then fails
        // the comparison below.
        const std::string classes = a["class"];
        // The space after the name keeps similar classes apart: "gauge" takes "gauge" and "gauge
        // over" but not "gauge-track".
        if (classes == cls || classes.rfind(cls + " ", 0) == 0) out.push_back(a);
    }
    return out;
}

// A missing attribute makes at() throw, so the test fails instead of reading a width of 0.
double number(const Attributes& a, const std::string& name) { return std::strtod(a.at(name).c_str(), nullptr); }

// The total is passed in and not summed from the rows, so that a test can give one that differs
// from them.
Table bar_table(const std::vector<std::pair<std::string, report::Cents>>& rows, report::Cents total) {
    Table t;
    t.title = "By item";
    t.columns = {{"Item", Kind::text}, {"Spent", Kind::money}};
    for (const auto& [name, cents] : rows) t.rows.push_back({Cell::of_text(name), Cell::of(cents)});
    t.total = report::Row{Cell::of_text("Total"), Cell::of(total)};
    // The charted column is left at the Table's default; a test that needs another sets
    // chart_column itself.
    t.chart = Chart::bars;
    return t;
}

// Category, budget, spent; budget -1 for none.
Table gauge_table(const std::vector<std::tuple<std::string, report::Cents, report::Cents>>& rows) {
    Table t;
    t.title = "Budgets";
    t.columns = {{"Category", Kind::text}, {"Budget", Kind::money}, {"Spent", Kind::money}};
    for (const auto& [name, budget, spent] : rows) {
        // A negative budget becomes an empty cell, while 0 stays a real budget of nothing. The
        // charts treat the two differently.
        t.rows.push_back({Cell::of_text(name), budget < 0 ? Cell::none() : Cell::of(budget), Cell::of(spent)});
    }
    t.chart = Chart::gauges;
    // Columns count from 0, so these are Budget and Spent in the list above.
    t.budget_column = 1;
    t.spent_column = 2;
    return t;
}

std::string page_of(std::vector<Table> tables) {
    Report r;
    r.title = "Cash expenses: 2026";
    r.tables = std::move(tables);
    return report::html_page(r);
}

TEST(HtmlEscape, ReplacesTheFiveMarkupCharactersAndKeepsTheRest) {
    EXPECT_EQ(report::html_escape("a & b < c > d \" e ' f"), "a &amp; b &lt; c &gt; d &quot; e &#39; f");
    // Text that already looks escaped is escaped again, so the reader sees exactly the characters
    // that were given.
    EXPECT_EQ(report::html_escape("&amp;"), "&amp;amp;");
    EXPECT_EQ(report::html_escape("Caf\u00e9 \u20ac5"), "Caf\u00e9 \u20ac5");
    EXPECT_EQ(report::html_escape(""), "");
}

TEST(HtmlPage, EscapesEveryTextItWrites) {
    // Holds all five characters that html_escape replaces, so a place that skips escaping shows up
    // in the searches below.
    const std::string evil = "<script>alert('x')</script> & \"q\"";
    const std::string escaped = "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;";
    Table t = bar_table({{evil, 100}}, 100);
    t.title = evil;
    t.columns[1].name = evil;
    t.total = report::Row{Cell::of_text(evil), Cell::of(100)};
    Report r;
    r.title = evil;
    r.notes = {evil};
    r.tables = {t, gauge_table({{evil, 100, 50}})};
    const std::string page = report::html_page(r);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("alert('x')"), std::string::npos);
    // The title twice (head and h1), the note, and in each table its title, a heading, its
    // row, the chart's label, tooltip and data-key: all escaped.
    std::size_t count = 0;
    for (std::size_t at = page.find(escaped); at != std::string::npos; at = page.find(escaped, at + 1)) ++count;
    // A minimum and not an exact count, so the page may repeat a name in more places without
    // breaking this.
    EXPECT_GE(count, 12U);
    // The attribute values come back as written in the page, with their entities, hence the
    // comparison with the escaped text.
    EXPECT_EQ(rects(page, "bar").at(0).at("data-key"), escaped);
    EXPECT_EQ(rects(page, "gauge").at(0).at("data-key"), escaped);
}

TEST(HtmlPage, IsSelfContainedWithoutScript) {
    Report r;
    r.title = "Cash expenses";
    r.notes = {"From purslog.dat"};
    r.tables = {bar_table({{"Food", 1000}, {"Rent", 50000}}, 51000), gauge_table({{"Food", 900, 1000}})};
    // Covers a page with both kinds of chart and one with no tables at all.
    for (const std::string& page : {report::html_page(r), page_of({})}) {
        EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0U);
        EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
        EXPECT_NE(page.find("@media print"), std::string::npos);
        // The double slash also catches addresses without a scheme. Forbidding "http:" rules out a
        // namespace attribute on the charts too, which inline SVG in HTML does not need.
        for (const char* never :
             {"<script", "src=", "href=", "url(", "@import", "http:", "https:", "//", "<link", "<img"}) {
            EXPECT_EQ(page.find(never), std::string::npos) << never;
        }
        EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
    }
}

TEST(HtmlPage, BarsAreInProportionToTheirRowsValues) {
    const std::string page =
        page_of({bar_table({{"Rent", 80000}, {"Food", 20000}, {"Fees", 1}, {"Nothing", 0}, {"Refund", -3000}},
                           // A total larger than every row: it is no bar and sets no scale.
                           98001)});
    const std::vector<Attributes> bars = rects(page, "bar");
    ASSERT_EQ(bars.size(), 5U);
    // The first row is the largest, so its bar is the full width that the others are measured
    // against.
    const double full = number(bars[0], "width");
    EXPECT_GT(full, 100);
    // Shares of the largest row: Food is 20000 / 80000 = 0.25. A refund has no length to draw, so
    // its share is 0, yet it keeps its bar element.
    const std::vector<std::pair<std::string, double>> want = {
        {"Rent", 1.0}, {"Food", 0.25}, {"Fees", 1.0 / 80000}, {"Nothing", 0}, {"Refund", 0}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(bars[i].at("data-key"), want[i].first);
        EXPECT_NEAR(number(bars[i], "width"), want[i].second * full, 0.01) << want[i].first;
    }
    // The data attribute holds the signed amount in cents, even where the drawn width is 0.
    EXPECT_EQ(bars[4].at("data-value"), "-3000");
    EXPECT_EQ(bars[0].at("data-value"), "80000");
    // Each bar says its amount, the refund too.
    EXPECT_NE(page.find(">$800.00</text>"), std::string::npos);
    // A money value has its minus sign after the dollar sign; a change has it before, as in the
    // -$20.00 of the table test below.
    EXPECT_NE(page.find(">$-30.00</text>"), std::string::npos);
}

TEST(HtmlPage, BarsOfOnlyNothingOrRefundsDrawNothing) {
    // Neither list has a value above 0, so there is no largest amount to divide by.
    for (const auto& rows : {std::vector<std::pair<std::string, report::Cents>>{{"A", 0}, {"B", 0}},
                             std::vector<std::pair<std::string, report::Cents>>{{"A", -5}, {"B", 0}}}) {
        const std::vector<Attributes> bars = rects(page_of({bar_table(rows, 0)}), "bar");
        ASSERT_EQ(bars.size(), 2U);
        // Compared as text, so a result such as "nan" or "-0" fails as well.
        for (const Attributes& b : bars) EXPECT_EQ(b.at("width"), "0");
    }
}

TEST(HtmlPage, GaugesAreCappedAtTheirBudgetAndMarkedWhenOver) {
    const std::string page = page_of({gauge_table({
        {"Half", 10000, 5000},
        {"Over", 20000, 30000},
        {"Exact", 10000, 10000},
        {"Refunded", 10000, -200},
        {"Unbudgeted", -1, 700},
        {"Zero budget", 0, 100},
    })});
    const std::vector<Attributes> tracks = rects(page, "gauge-track"), gauges = rects(page, "gauge");
    // Six rows give five tracks: the row without a budget has nothing to measure against, while
    // the budget of 0 still gets its pair.
    ASSERT_EQ(tracks.size(), 5U);
    ASSERT_EQ(gauges.size(), 5U);
    struct Want {
        const char* key;
        double track;  // of the largest budget's track
        double fill;   // of its own track
        bool over;
    };
    // The second row has the largest budget, 20000, which sets the scale of all tracks: a budget
    // of 10000 gets half of it.
    const double full = number(tracks[1], "width");
    EXPECT_GT(full, 100);
    // The fill is spent over budget, held between 0 and 1: 30000 / 20000 = 1.5 is cut to 1, and
    // -200 gives 0. Spending exactly the budget fills the track but is not over; 100 spent on a
    // budget of 0 is over with no track to fill.
    const std::vector<Want> want = {{"Half", 0.5, 0.5, false},
                                    {"Over", 1, 1, true},
                                    {"Exact", 0.5, 1, false},
                                    {"Refunded", 0.5, 0, false},
                                    {"Zero budget", 0, 0, true}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Attributes& g = gauges[i];
        // Tracks and gauges are paired by position, so both must come in row order with the
        // unbudgeted row left out of each.
        EXPECT_EQ(g.at("data-key"), want[i].key);
        EXPECT_NEAR(number(tracks[i], "width"), want[i].track * full, 0.01) << want[i].key;
        EXPECT_NEAR(number(g, "width"), want[i].fill * number(tracks[i], "width"), 0.01) << want[i].key;
        EXPECT_EQ(g.at("class"), want[i].over ? "gauge over" : "gauge") << want[i].key;
    }
    EXPECT_EQ(gauges[1].at("data-value"), "30000");
    EXPECT_EQ(gauges[1].at("data-budget"), "20000");
    // The passed budgets have the mark at the track's end and say so beside it.
    EXPECT_EQ(rects(page, "over-mark").size(), 2U);
    EXPECT_NE(page.find(">150.0% over</text>"), std::string::npos);
    // The budget of 0 says only "over", since no percentage of 0 exists; the 20000 one shows 30000
    // as 150.0%.
    EXPECT_NE(page.find(">over</text>"), std::string::npos);
    EXPECT_NE(page.find(">100.0%</text>"), std::string::npos);
    EXPECT_NE(page.find(">no budget</text>"), std::string::npos);
}

TEST(HtmlPage, TablesHaveTheirHeadRowsAndTotalAsCellText) {
    Table t;
    t.title = "2026 month by month";
    t.columns = {{"Month", Kind::text},
                 {"Spent", Kind::money},
                 {"Change", Kind::change},
                 {"Share", Kind::percent},
                 {"Count", Kind::count}};
    // Money and changes are in cents and percentages in tenths, so 123450 reads $1,234.50 and 125
    // reads 12.5%.
    t.rows = {{Cell::of_text("March"), Cell::of(123450), Cell::of(-2000), Cell::of(125), Cell::of(3)},
              {Cell::of_text("April"), Cell::of(0), Cell::none(), Cell::none(), Cell::of(0)}};
    t.total = report::Row{Cell::of_text("Total"), Cell::of(123450), Cell::none(), Cell::of(1000), Cell::of(3)};
    const std::string page = page_of({t});
    EXPECT_NE(page.find("<thead><tr><th scope=\"col\">Month</th><th scope=\"col\" class=\"num\">Spent</th>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><th scope=\"row\">March</th><td class=\"num\">$1,234.50</td><td class=\"num\">-$20.00"
                        "</td><td class=\"num\">12.5%</td><td class=\"num\">3</td></tr>"),
              std::string::npos);
    // A value of 0 is written out as $0.00, while a cell with no value stays blank.
    EXPECT_NE(page.find("<tr><th scope=\"row\">April</th><td class=\"num\">$0.00</td><td class=\"num\"></td>"),
              std::string::npos);
    EXPECT_NE(page.find("<tfoot><tr><th scope=\"row\">Total</th><td class=\"num\">$1,234.50</td>"), std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos);  // no chart asked for
    EXPECT_NE(page.find("<h2 id=\"t1\">2026 month by month</h2>"), std::string::npos);
}

TEST(HtmlPage, ChartsThatCannotBeDrawnAreLeftOut) {
    // Three charts that cannot be drawn: one without rows, one whose column 7 is far outside its
    // two columns, and one whose column 3 is just past the last index, 2.
    Table no_rows = bar_table({}, 0);
    Table bad_column = bar_table({{"Food", 100}}, 100);
    bad_column.chart_column = 7;
    Table bad_gauge = gauge_table({{"Food", 100, 50}});
    bad_gauge.spent_column = 3;
    const std::string page = page_of({no_rows, bad_column, bad_gauge});
    EXPECT_EQ(page.find("<svg"), std::string::npos);
    // Only the chart is dropped; the table's cells are still written.
    EXPECT_NE(page.find("<td class=\"num\">$1.00</td>"), std::string::npos);
}

TEST(HtmlPage, LongLabelsAreCutInTheChartOnlyAndAtACharacter) {
    // The accented letters take two bytes each in UTF-8, so the first twelve characters are
    // fifteen bytes. A cut by bytes would end early and could split a letter.
    const std::string name = "Cr\u00e8me br\u00fbl\u00e9e et caf\u00e9 au lait";
    const std::string page = page_of({bar_table({{name, 100}}, 100)});
    EXPECT_EQ(rects(page, "bar").at(0).at("data-key"), name);
    EXPECT_NE(page.find("<th scope=\"row\">" + name + "</th>"), std::string::npos);
    // Twelve characters and the ellipsis.
    EXPECT_NE(page.find(">Cr\u00e8me br\u00fbl\u00e9e\u2026</text>"), std::string::npos);
}

TEST(HtmlPage, APeriodWithNothingSaysSoInsteadOfTables) {
    Report r;
    r.title = "Cash expenses: March 2026";
    r.notes = {"From purslog.dat"};
    // The table is there to show that a filled-in nothing text wins over tables that could be
    // drawn.
    r.tables = {bar_table({{"Food", 100}}, 100)};
    r.nothing = "No transactions from 1 March to 31 March 2026 & none before.";
    const std::string page = report::html_page(r);
    EXPECT_NE(page.find("<p class=\"nothing\">No transactions from 1 March to 31 March 2026 &amp; none before.</p>"),
              std::string::npos);
    EXPECT_NE(page.find("<p class=\"note\">From purslog.dat</p>"), std::string::npos);
    EXPECT_NE(page.find("<h1>Cash expenses: March 2026</h1>"), std::string::npos);
    // The title and notes stay, but no part of the given table may appear.
    for (const char* absent : {"<section", "<table", "<svg"}) EXPECT_EQ(page.find(absent), std::string::npos);
}

}  // namespace
