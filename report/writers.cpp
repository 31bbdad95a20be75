#include "report/writers.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "report/format.hpp"

namespace report {

namespace {

constexpr std::size_t kWidth = 80;
constexpr std::size_t kGap = 2;
constexpr std::size_t kLongestBar = 40;
constexpr std::string_view kIndent = "    ";  // of the cells that go below their row

bool left_aligned(Kind k) { return k == Kind::text; }

std::string padded(const std::string& text, std::size_t width, bool left) {
    const std::size_t w = text_width(text);
    const std::string fill(w < width ? width - w : 0, ' ');
    return left ? text + fill : fill + text;
}

// A bar of eighths of a block, value of largest long in at most longest characters.
std::string bar(Cents value, Cents largest, std::size_t longest) {
    if (value <= 0 || largest <= 0) return "";
    static const char* const kEighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
    const long double eighths =
        static_cast<long double>(value) * static_cast<long double>(longest * 8) / static_cast<long double>(largest);
    auto n = static_cast<std::size_t>(eighths + 0.5L);
    if (n == 0) n = 1;  // something spent shows
    std::string out;
    for (std::size_t i = 0; i < n / 8; ++i) out += "█";
    out += kEighths[n % 8];
    return out;
}

// The text in lines of at most 80 columns, broken at blanks (a word longer than a line
// keeps a line of its own), each with its "\n".
std::string wrapped(const std::string& text) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t blank = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, blank - start);
        if (!line.empty() && text_width(line) + 1 + text_width(word) > kWidth) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = blank + 1;
    }
    return out + line + "\n";
}

// A table's cells as text, laid out: each column as wide as its widest cell, in groups of
// columns that each fit the width. The first group goes on the row's line, the others on
// lines of their own below it, indented.
struct Layout {
    std::vector<Column> columns;
    std::vector<std::size_t> width;
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // [from, to) of the columns

    // The characters the columns of group g take, with the gaps between them.
    std::size_t group_width(std::size_t g) const {
        std::size_t w = 0;
        for (std::size_t c = groups[g].first; c < groups[g].second; ++c)
            w += width[c] + (c > groups[g].first ? kGap : 0);
        return w;
    }

    // The line of a row (and those below it), with end after the first group.
    void put(const std::vector<std::string>& line, const std::string& end, std::string& out) const {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            std::string text = g > 0 ? std::string(kIndent) : std::string();
            bool empty = true;
            for (std::size_t c = groups[g].first; c < groups[g].second; ++c) {
                if (c > groups[g].first) text += std::string(kGap, ' ');
                text += padded(line[c], width[c], left_aligned(columns[c].kind));
                empty &= line[c].empty();
            }
            if (g > 0 && empty) continue;  // nothing to show below the row
            if (g == 0 && !end.empty()) text += std::string(kGap, ' ') + end;
            while (!text.empty() && text.back() == ' ') text.pop_back();
            out += text + "\n";
        }
    }
};

Layout layout(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& lines) {
    Layout l{columns, std::vector<std::size_t>(columns.size(), 0), {}};
    for (std::size_t c = 0; c < columns.size(); ++c) l.width[c] = text_width(columns[c].name);
    for (const auto& line : lines)
        for (std::size_t c = 0; c < line.size(); ++c) l.width[c] = std::max(l.width[c], text_width(line[c]));
    for (std::size_t from = 0; from < columns.size();) {
        const std::size_t room = l.groups.empty() ? kWidth : kWidth - kIndent.size();
        std::size_t to = from, used = 0;
        for (; to < columns.size(); ++to) {
            const std::size_t more = l.width[to] + (to > from ? kGap : 0);
            if (to > from && used + more > room) break;
            used += more;
        }
        l.groups.emplace_back(from, to);
        from = to;
    }
    return l;
}

void write_table(const Table& t, std::string& out) {
    const auto texts = [&](const Row& row) {
        std::vector<std::string> line;
        for (std::size_t c = 0; c < t.columns.size(); ++c)
            line.push_back(c < row.size() ? cell_text(row[c], t.columns[c].kind) : "");
        return line;
    };
    std::vector<std::vector<std::string>> lines;
    for (const Row& row : t.rows) lines.push_back(texts(row));
    if (t.total) lines.push_back(texts(*t.total));
    const Layout l = layout(t.columns, lines);
    const std::size_t table_width = l.group_width(0);

    Cents largest = 0;
    for (const Row& row : t.rows)
        if (t.chart_column < row.size() && !row[t.chart_column].empty)
            largest = std::max(largest, row[t.chart_column].value);
    const std::size_t bar_room = table_width + kGap < kWidth ? kWidth - table_width - kGap : 0;
    const std::size_t longest = std::min(kLongestBar, bar_room);
    const bool bars = t.text_bars && longest >= 8 && l.groups.size() == 1;

    out += t.title + "\n";
    std::vector<std::string> headings;
    for (const Column& c : t.columns) headings.push_back(c.name);
    l.put(headings, "", out);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        l.put(lines[r], bars ? bar(t.rows[r][t.chart_column].value, largest, longest) : "", out);
    }
    if (t.total) {
        out += std::string(table_width, '-') + "\n";
        l.put(lines.back(), "", out);
    }
}

// A CSV field, quoted when it holds a comma, a quote, a line end or a blank at an end.
std::string csv_field(const std::string& s) {
    const bool quote =
        s.find_first_of(",\"\r\n") != std::string::npos || (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

void csv_row(const std::vector<std::string>& fields, std::string& out) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += csv_field(fields[i]);
    }
    out += "\r\n";
}

}  // namespace

std::string text_report(const Report& report) {
    std::string out = report.title + "\n";
    for (const std::string& note : report.notes) out += wrapped(note);
    if (!report.nothing.empty()) return out + "\n" + wrapped(report.nothing);
    for (const Table& t : report.tables) {
        out += "\n";
        write_table(t, out);
    }
    return out;
}

std::string csv_report(const Report& report) {
    std::string out;
    const bool titled = report.tables.size() > 1;
    for (std::size_t i = 0; i < report.tables.size(); ++i) {
        const Table& t = report.tables[i];
        if (i > 0) out += "\r\n";
        if (titled) csv_row({t.title}, out);
        std::vector<std::string> fields;
        for (const Column& c : t.columns) fields.push_back(c.name);
        csv_row(fields, out);
        const auto row_fields = [&](const Row& row) {
            std::vector<std::string> f;
            for (std::size_t c = 0; c < t.columns.size(); ++c) {
                f.push_back(c < row.size() ? cell_value(row[c], t.columns[c].kind) : "");
            }
            return f;
        };
        for (const Row& row : t.rows) csv_row(row_fields(row), out);
        if (t.total) csv_row(row_fields(*t.total), out);
    }
    return out;
}

}  // namespace report
