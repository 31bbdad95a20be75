#include "report/writers.hpp"

#include <algorithm>

#include "report/format.hpp"

namespace report {

namespace {

constexpr std::size_t kWidth = 80;
constexpr std::size_t kGap = 2;
constexpr std::size_t kLongestBar = 40;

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

void write_table(const Table& t, std::string& out) {
    const std::size_t n = t.columns.size();
    std::vector<std::vector<std::string>> cells;
    const auto texts = [&](const Row& row) {
        std::vector<std::string> line;
        for (std::size_t c = 0; c < n; ++c) line.push_back(c < row.size() ? cell_text(row[c], t.columns[c].kind) : "");
        return line;
    };
    for (const Row& row : t.rows) cells.push_back(texts(row));
    std::vector<std::size_t> width(n, 0);
    for (std::size_t c = 0; c < n; ++c) width[c] = text_width(t.columns[c].name);
    const std::vector<std::string> total = t.total ? texts(*t.total) : std::vector<std::string>{};
    for (const auto* line : {&total}) {
        for (std::size_t c = 0; c < line->size(); ++c) width[c] = std::max(width[c], text_width((*line)[c]));
    }
    for (const auto& line : cells)
        for (std::size_t c = 0; c < n; ++c) width[c] = std::max(width[c], text_width(line[c]));
    std::size_t table_width = 0;
    for (std::size_t c = 0; c < n; ++c) table_width += width[c] + (c > 0 ? kGap : 0);
    // The columns of the first line: as many as fit; the rest go on a line below it.
    std::size_t shown = n, shown_width = table_width;
    while (shown > 1 && shown_width > kWidth) {
        --shown;
        shown_width -= width[shown] + kGap;
    }
    const bool below = shown < n;

    Cents largest = 0;
    for (const Row& row : t.rows)
        if (t.chart_column < row.size() && !row[t.chart_column].empty)
            largest = std::max(largest, row[t.chart_column].value);
    const std::size_t bar_room = table_width + kGap < kWidth ? kWidth - table_width - kGap : 0;
    const std::size_t longest = std::min(kLongestBar, bar_room);
    const bool bars = t.text_bars && longest >= 8 && !below;

    const auto put_line = [&](const std::vector<std::string>& line, const std::string& end) {
        std::string text;
        for (std::size_t c = 0; c < shown; ++c) {
            if (c > 0) text += std::string(kGap, ' ');
            text += padded(line[c], width[c], left_aligned(t.columns[c].kind));
        }
        if (!end.empty()) text += std::string(kGap, ' ') + end;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
        std::string rest;
        for (std::size_t c = shown; c < n; ++c) {
            if (!line[c].empty()) rest += (rest.empty() ? "" : std::string(kGap, ' ')) + line[c];
        }
        if (!rest.empty()) out += "    " + rest + "\n";
    };

    out += t.title + "\n";
    std::vector<std::string> headings;
    for (const Column& c : t.columns) headings.push_back(c.name);
    put_line(headings, "");
    for (std::size_t r = 0; r < cells.size(); ++r) {
        put_line(cells[r], bars ? bar(t.rows[r][t.chart_column].value, largest, longest) : "");
    }
    if (t.total) {
        out += std::string(shown_width, '-') + "\n";
        put_line(total, "");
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
    for (const std::string& note : report.notes) out += note + "\n";
    if (!report.nothing.empty()) return out + "\n" + report.nothing + "\n";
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
