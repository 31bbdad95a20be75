#include "report/html.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "dostext/utf8.hpp"
#include "report/format.hpp"

namespace report {

namespace {

// The page's style. The chart is drawn in units of which one is a CSS pixel on the screen,
// kRow units a row, as tall as a table row (--row), so that beside the table each bar is
// level with its row; in print the chart and the rows both shrink to two thirds
// (--chart is kChartWidth units, --row kRow). No colour is told apart only by its hue: the
// over-budget gauge is darker, has a mark at its end and says "over".
constexpr const char* kStyle = R"(
:root{color-scheme:light;--ink:#1d2430;--muted:#5b6676;--faint:#8b95a3;--line:#e5e9ef;--rule:#c8d0da;
--bar:#5b84c8;--track:#dce2ea;--fill:#4f9e80;--over:#b42318;--row:24px;--chart:400px}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;background:#fff;color:var(--ink);
font:14px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue","Noto Sans","Liberation Sans",Arial,sans-serif}
main{max-width:1100px;margin:0 auto;padding:40px 28px 56px}
h1{font-size:26px;line-height:1.25;font-weight:650;letter-spacing:-.01em;margin:0 0 6px}
.note{margin:0;color:var(--muted)}
.nothing{margin:28px 0 0;padding:16px 20px;background:#f4f6f9;border-radius:8px;color:var(--muted)}
section{margin-top:36px;padding-top:22px;border-top:1px solid var(--line);break-inside:avoid;page-break-inside:avoid}
h2{font-size:16px;line-height:1.3;font-weight:600;margin:0 0 14px}
.pair{display:flex;flex-wrap:wrap;align-items:flex-start;gap:20px 48px}
.table-wrap{max-width:100%;overflow-x:auto}
table{border-collapse:separate;border-spacing:0;font-variant-numeric:tabular-nums}
th,td{height:var(--row);padding:0 12px;white-space:nowrap;text-align:left;font-weight:400;
border-bottom:1px solid var(--line)}
th:first-child,td:first-child{padding-left:0}
th:last-child,td:last-child{padding-right:0}
thead th{font-size:12px;font-weight:600;color:var(--muted);border-bottom-color:var(--rule)}
tfoot th,tfoot td{font-weight:600;border-bottom:0;box-shadow:inset 0 1px var(--rule)}
.num{text-align:right}
.chart{margin:0;flex:0 1 var(--chart);max-width:100%}
.chart svg{display:block;width:var(--chart);max-width:100%;height:auto;overflow:visible}
svg text{font-size:12px;fill:var(--ink);dominant-baseline:central;font-variant-numeric:tabular-nums}
svg .label{text-anchor:end}
svg .head{fill:var(--muted);font-weight:600}
svg .amount,svg .used{fill:var(--muted)}
svg .none{fill:var(--faint);font-style:italic}
svg .used.over{fill:var(--over);font-weight:600}
.bar{fill:var(--bar)}
.gauge-track{fill:var(--track)}
.gauge{fill:var(--fill)}
.gauge.over,.over-mark{fill:var(--over)}
@media (max-width:640px){
body{font-size:13px}
main{padding:24px 16px 40px}
h1{font-size:22px}
th,td{padding:0 8px}
}
@page{margin:14mm 12mm}
@media print{
:root{--row:16px;--chart:266.67px}
body{font-size:10px}
main{max-width:none;padding:0}
h1{font-size:17px;margin-bottom:2px}
section{margin-top:12px;padding-top:8px}
h2{font-size:11.5px;margin-bottom:4px}
th,td{padding:0 8px}
thead th{font-size:9px}
.pair{gap:6px 24px}
.nothing{background:none;border:1px solid var(--rule)}
}
)";

// The chart's geometry, in units (see kStyle). A row's label ends left of the bars, which
// start at kBarStart and are at most kBarSpan long, their amount written after them.
constexpr int kChartWidth = 400;
constexpr int kRow = 24;
constexpr int kLabelEnd = 98;
constexpr int kBarStart = 106;
constexpr int kBarSpan = 210;
constexpr int kBarHeight = 14;
constexpr int kGaugeHeight = 10;
constexpr int kGap = 6;  // between a bar's end and its text
// Longer labels are cut to this many characters, an ellipsis the last.
constexpr std::size_t kLabelLength = 13;

// A length in units, to a hundredth, without trailing zeros: 123.45, 7.5, 0.
std::string units(long double x) {
    const std::int64_t hundredths = std::llround(x * 100.0L);
    const bool negative = hundredths < 0;
    const std::int64_t n = negative ? -hundredths : hundredths;
    std::string out = (negative ? "-" : "") + std::to_string(n / 100);
    if (const std::int64_t rest = n % 100; rest != 0) {
        out += '.';
        out += static_cast<char>('0' + rest / 10);
        if (rest % 10 != 0) out += static_cast<char>('0' + rest % 10);
    }
    return out;
}

// part / whole of span, for 0 <= part <= whole and whole > 0.
long double share(Cents part, Cents whole, long double span) {
    return static_cast<long double>(part) / static_cast<long double>(whole) * span;
}

// The first limit characters of a UTF-8 text, the last of them an ellipsis if it is longer.
std::string shortened(const std::string& text, std::size_t limit) {
    if (dos::code_points(text) <= limit) return text;
    std::string out;
    std::size_t characters = 0;
    for (char c : text) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts && ++characters == limit) break;
        out += c;
    }
    return out + "\u2026";
}

const Cell& cell_at(const Row& row, std::size_t column) {
    static const Cell kNone = Cell::none();
    return column < row.size() ? row[column] : kNone;
}

Kind kind_at(const Table& table, std::size_t column) {
    return column < table.columns.size() ? table.columns[column].kind : Kind::text;
}

// The label of a row in its chart: its first cell.
std::string row_label(const Table& table, const Row& row) { return cell_text(cell_at(row, 0), kind_at(table, 0)); }

class Page {
public:
    std::string out;

    void raw(const std::string& s) { out += s; }
    void text(const std::string& s) { out += html_escape(s); }
    // <tag class="cls">text</tag>
    void element(const char* tag, const char* cls, const std::string& content) {
        out += '<';
        out += tag;
        if (cls != nullptr) out += std::string(" class=\"") + cls + '"';
        out += '>';
        text(content);
        out += "</";
        out += tag;
        out += ">\n";
    }
    // One line of text in the chart, level with the middle of the row whose top is top.
    void svg_text(const char* cls, long double x, int top, const std::string& content) {
        out +=
            std::string("<text class=\"") + cls + "\" x=\"" + units(x) + "\" y=\"" + units(top + kRow / 2.0L) + "\">";
        text(content);
        out += "</text>";
    }
    // A row's group, with its full label and numbers as the tooltip.
    void open_row(const std::string& tip) {
        out += "<g><title>";
        text(tip);
        out += "</title>";
    }
    void close_row() { out += "</g>\n"; }
};

// The chart's <svg>: a header band as tall as the table's head, then a band for each row,
// which draw_row(row, top) writes.
template <typename DrawRow>
void chart(Page& page, const Table& table, const std::string& heading, DrawRow draw_row) {
    const int height = kRow * static_cast<int>(table.rows.size() + 1);
    page.raw("<figure class=\"chart\"><svg viewBox=\"0 0 " + std::to_string(kChartWidth) + " " +
             std::to_string(height) + "\" width=\"" + std::to_string(kChartWidth) + "\" height=\"" +
             std::to_string(height) + "\" role=\"img\" aria-label=\"");
    page.text("Chart of " + table.title);
    page.raw("\">\n");
    page.svg_text("head", kBarStart, 0, heading);
    page.raw("\n");
    int top = kRow;
    for (const Row& row : table.rows) {
        draw_row(row, top);
        top += kRow;
    }
    page.raw("</svg></figure>\n");
}

// The largest value in a column of the rows (not the total), 0 when none is above 0.
Cents largest_in(const Table& table, std::size_t column) {
    Cents largest = 0;
    for (const Row& row : table.rows) {
        const Cell& c = cell_at(row, column);
        if (!c.empty) largest = std::max(largest, c.value);
    }
    return largest;
}

void bar_row(Page& page, const Table& table, const Row& row, int top, Cents largest) {
    const Cell& c = cell_at(row, table.chart_column);
    const std::string label = row_label(table, row), amount = cell_text(c, kind_at(table, table.chart_column));
    const long double width = c.empty || c.value <= 0 ? 0.0L : share(c.value, largest, kBarSpan);
    page.open_row(amount.empty() ? label : label + ": " + amount);
    page.svg_text("label", kLabelEnd, top, shortened(label, kLabelLength));
    page.raw("<rect class=\"bar\" x=\"" + std::to_string(kBarStart) + "\" y=\"" +
             std::to_string(top + (kRow - kBarHeight) / 2) + "\" width=\"" + units(width) + "\" height=\"" +
             std::to_string(kBarHeight) + "\" rx=\"2\" data-key=\"" + html_escape(label) + "\" data-value=\"" +
             std::to_string(c.empty ? 0 : c.value) + "\"/>");
    if (!amount.empty()) page.svg_text("amount", kBarStart + width + kGap, top, amount);
    page.close_row();
}

// A gauge's caption: the share of the budget used, and whether it is over.
std::string used_text(Cents spent, Cents budget, bool over) {
    const std::optional<std::int64_t> tenths = tenths_of_percent(spent, budget);
    std::string s = tenths ? percent(*tenths) : "";
    if (over) s += s.empty() ? "over" : " over";
    return s;
}

// The track is as long as the budget, of the largest budget's kBarSpan; the fill is the
// share of it spent, no longer than the track, nothing for a refund.
void gauge_row(Page& page, const Table& table, const Row& row, int top, Cents largest) {
    const Cell& b = cell_at(row, table.budget_column);
    const Cell& s = cell_at(row, table.spent_column);
    const std::string label = row_label(table, row);
    const Cents spent = s.empty ? 0 : s.value;
    if (b.empty) {
        page.open_row(label + ": no budget");
        page.svg_text("label", kLabelEnd, top, shortened(label, kLabelLength));
        page.svg_text("none", kBarStart, top, "no budget");
        page.close_row();
        return;
    }
    const Cents budget = b.value;
    const bool over = spent > budget;
    const long double track = budget <= 0 ? 0.0L : share(budget, largest, kBarSpan);
    const long double fill = budget <= 0 || spent <= 0 ? 0.0L : over ? track : share(spent, budget, track);
    const std::string used = used_text(spent, budget, over);
    const std::string place = "x=\"" + std::to_string(kBarStart) + "\" y=\"" +
                              std::to_string(top + (kRow - kGaugeHeight) / 2) + "\" height=\"" +
                              std::to_string(kGaugeHeight) + "\" rx=\"3\"";
    page.open_row(label + ": " + money(spent) + " of " + money(budget) + (used.empty() ? "" : ", " + used));
    page.svg_text("label", kLabelEnd, top, shortened(label, kLabelLength));
    page.raw("<rect class=\"gauge-track\" " + place + " width=\"" + units(track) + "\"/>");
    page.raw(std::string("<rect class=\"gauge") + (over ? " over" : "") + "\" " + place + " width=\"" + units(fill) +
             "\" data-key=\"" + html_escape(label) + "\" data-value=\"" + std::to_string(spent) + "\" data-budget=\"" +
             std::to_string(budget) + "\"/>");
    if (over) {
        // A bar across the track's end, taller than the track: the budget is passed.
        page.raw("<rect class=\"over-mark\" x=\"" + units(kBarStart + track - 1.5L) + "\" y=\"" +
                 std::to_string(top + 3) + "\" width=\"3\" height=\"" + std::to_string(kRow - 6) + "\"/>");
    }
    if (!used.empty()) page.svg_text(over ? "used over" : "used", kBarStart + track + kGap + 2, top, used);
    page.close_row();
}

void bars(Page& page, const Table& table) {
    const Cents largest = largest_in(table, table.chart_column);
    chart(page, table, table.columns[table.chart_column].name,
          [&](const Row& row, int top) { bar_row(page, table, row, top, largest); });
}

void gauges(Page& page, const Table& table) {
    const Cents largest = largest_in(table, table.budget_column);
    chart(page, table, "Budget used", [&](const Row& row, int top) { gauge_row(page, table, row, top, largest); });
}

bool numeric(Kind kind) { return kind != Kind::text; }

void table_row(Page& page, const Table& table, const Row& row) {
    page.raw("<tr>");
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Kind kind = table.columns[i].kind;
        const char* open = i == 0 ? (numeric(kind) ? "<th scope=\"row\" class=\"num\">" : "<th scope=\"row\">")
                                  : (numeric(kind) ? "<td class=\"num\">" : "<td>");
        page.raw(open);
        page.text(cell_text(cell_at(row, i), kind));
        page.raw(i == 0 ? "</th>" : "</td>");
    }
    page.raw("</tr>\n");
}

void table_element(Page& page, const Table& table) {
    page.raw("<div class=\"table-wrap\"><table>\n<thead><tr>");
    for (const Column& column : table.columns) {
        page.raw(numeric(column.kind) ? "<th scope=\"col\" class=\"num\">" : "<th scope=\"col\">");
        page.text(column.name);
        page.raw("</th>");
    }
    page.raw("</tr></thead>\n<tbody>\n");
    for (const Row& row : table.rows) table_row(page, table, row);
    page.raw("</tbody>\n");
    if (table.total) {
        page.raw("<tfoot>");
        table_row(page, table, *table.total);
        page.raw("</tfoot>\n");
    }
    page.raw("</table></div>\n");
}

bool has_chart(const Table& table) {
    const std::size_t n = table.columns.size();
    switch (table.chart) {
        case Chart::none: return false;
        case Chart::bars: return !table.rows.empty() && table.chart_column < n;
        case Chart::gauges: return !table.rows.empty() && table.budget_column < n && table.spent_column < n;
    }
    return false;
}

void section(Page& page, const Table& table, std::size_t number) {
    const std::string id = "t" + std::to_string(number);
    page.raw("<section aria-labelledby=\"" + id + "\">\n<h2 id=\"" + id + "\">");
    page.text(table.title);
    page.raw("</h2>\n<div class=\"pair\">\n");
    table_element(page, table);
    if (has_chart(table)) {
        if (table.chart == Chart::bars) {
            bars(page, table);
        } else {
            gauges(page, table);
        }
    }
    page.raw("</div>\n</section>\n");
}

}  // namespace

std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string html_page(const Report& report) {
    Page page;
    // The policy forbids what the page has no use for (every fetch, every script), so a
    // browser shows it as it is even if a text in it were to look like markup.
    page.raw(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    page.element("title", nullptr, report.title);
    page.raw(std::string("<style>") + kStyle + "</style>\n</head>\n<body>\n<main>\n<header>\n");
    page.element("h1", nullptr, report.title);
    for (const std::string& note : report.notes) page.element("p", "note", note);
    page.raw("</header>\n");
    if (!report.nothing.empty()) {
        page.element("p", "nothing", report.nothing);
    } else {
        for (std::size_t i = 0; i < report.tables.size(); ++i) section(page, report.tables[i], i + 1);
    }
    page.raw("</main>\n</body>\n</html>\n");
    return page.out;
}

}  // namespace report
