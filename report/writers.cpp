/*
 * Renders a Report in two ways, as text for 80 columns and as CSV. For text, the title and notes
 * are broken at blanks, and each table is measured in full by a TextTable before its first line is
 * written, because a column's width depends on its heading, its cells and its total. Widths count
 * code points, not bytes, so that accented letters do not push the columns out of line. CSV needs
 * no measuring: each row is appended as it is read, and quoting is decided field by field.
 */
#include "report/writers.hpp"

#include <algorithm>

#include "dostext/utf8.hpp"
#include "report/format.hpp"

namespace report {

namespace {

constexpr std::size_t kWidth = 80;
constexpr std::size_t kGap = 2;
constexpr std::size_t kLongestBar = 40;

bool left_aligned(Kind k) { return k == Kind::text; }

// A text already as wide as the column or wider comes back whole, never cut. The test before the
// subtraction matters: width - w is unsigned and would wrap round to a huge fill.
std::string padded(const std::string& text, std::size_t width, bool left) {
    const std::size_t w = dos::code_points(text);
    const std::string fill(w < width ? width - w : 0, ' ');
    return left ? text + fill : fill + text;
}

// A bar of eighths of a block, value of largest long in at most longest characters.
std::string bar(Cents value, Cents largest, std::size_t longest) {
    if (value <= 0 || largest <= 0) return "";
    static const char* const kEighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
    // The product is formed in long double, so large amounts cannot overflow Cents. With longest
    // 40, a value of 33 against a largest of 200 gives 33 * 320 / 200 = 52.8, rounded to 53
    // eighths: six full blocks and the five-eighths one.
    const long double eighths =
        static_cast<long double>(value) * static_cast<long double>(longest * 8) / static_cast<long double>(largest);
    auto n = static_cast<std::size_t>(eighths + 0.5L);
    if (n == 0) n = 1;  // something spent shows
    std::string out;
    for (std::size_t i = 0; i < n / 8; ++i) out += "█";
    out += kEighths[n % 8];
    return out;
}

// A table laid out in columns: the cells' texts and each column's width.
class TextTable {
public:
    explicit TextTable(const Table& t) : t_(t), n_(t.columns.size()), width_(n_, 0) {
        for (std::size_t c = 0; c < n_; ++c) headings_.push_back(t.columns[c].name);
        for (const Row& row : t.rows) cells_.push_back(texts(row));
        if (t.total) total_ = texts(*t.total);
        widen(headings_);
        widen(total_);
        for (const auto& line : cells_) widen(line);
        for (std::size_t c = 0; c < n_; ++c) full_width_ += width_[c] + (c > 0 ? kGap : 0);
        // The columns of the first line: as many as fit; the rest go on a line below it.
        shown_ = n_;
        shown_width_ = full_width_;
        // Drops columns from the right, each with the gap before it, but keeps the first however
        // wide it is. Widths 40, 30 and 20 make 40 + 32 + 22 = 94, so the third goes and 72
        // remain.
        while (shown_ > 1 && shown_width_ > kWidth) {
            --shown_;
            shown_width_ -= width_[shown_] + kGap;
        }
    }

    void write(std::string& out) const {
        // The bar gets what the columns and one more gap leave: a table 60 wide has room for 18
        // characters. Below 8 no row gets a bar, so a table wider than 70 goes without.
        const std::size_t room = full_width_ + kGap < kWidth ? kWidth - full_width_ - kGap : 0;
        const std::size_t longest = std::min(kLongestBar, room);
        const bool bars = t_.text_bars && longest >= 8 && shown_ == n_;
        Cents largest = 0;
        // Starting from 0, largest stays 0 when no row has a positive value, and bar then returns
        // nothing instead of dividing by it.
        for (const Row& row : t_.rows) largest = std::max(largest, chart_value(row));

        out += t_.title + "\n";
        put_line(headings_, "", out);
        for (std::size_t r = 0; r < cells_.size(); ++r) {
            put_line(cells_[r], bars ? bar(chart_value(t_.rows[r]), largest, longest) : "", out);
        }
        if (t_.total) {
            out += std::string(shown_width_, '-') + "\n";
            put_line(total_, "", out);
        }
    }

private:
    std::vector<std::string> texts(const Row& row) const {
        std::vector<std::string> line;
        for (std::size_t c = 0; c < n_; ++c) {
            // A row shorter than the table is filled up with empty texts, because put_line reads a
            // cell for every column without checking.
            line.push_back(c < row.size() ? cell_text(row[c], t_.columns[c].kind) : "");
        }
        return line;
    }

    void widen(const std::vector<std::string>& line) {
        for (std::size_t c = 0; c < line.size(); ++c) width_[c] = std::max(width_[c], dos::code_points(line[c]));
    }

    // A missing or empty cell counts as 0, which draws no bar and does not affect the scale.
    Cents chart_value(const Row& row) const {
        return t_.chart_column < row.size() && !row[t_.chart_column].empty ? row[t_.chart_column].value : 0;
    }

    // The line's cells that fit, then end (a bar); the others on a line below.
    void put_line(const std::vector<std::string>& line, const std::string& end, std::string& out) const {
        std::string text;
        for (std::size_t c = 0; c < shown_; ++c) {
            if (c > 0) text += std::string(kGap, ' ');
            text += padded(line[c], width_[c], left_aligned(t_.columns[c].kind));
        }
        // Every shown column has been padded by now, so the bars of all rows start at the same
        // column.
        if (!end.empty()) text += std::string(kGap, ' ') + end;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
        std::string rest;
        // These cells are joined without padding and empty ones are skipped, so they do not line
        // up from row to row.
        for (std::size_t c = shown_; c < n_; ++c) {
            if (!line[c].empty()) rest += (rest.empty() ? "" : std::string(kGap, ' ')) + line[c];
        }
        if (!rest.empty()) out += "    " + rest + "\n";
    }

    const Table& t_;
    // Must stay declared before width_, whose initialiser reads it: members are initialised in the
    // order of declaration.
    std::size_t n_;
    std::vector<std::size_t> width_;
    std::vector<std::string> headings_, total_;
    std::vector<std::vector<std::string>> cells_;
    std::size_t full_width_ = 0, shown_ = 0, shown_width_ = 0;
};

}  // namespace

std::string csv_field(const std::string& s) {
    const bool quote =
        s.find_first_of(",\"\r\n") != std::string::npos || (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote) return s;
    std::string out = "\"";
    for (char c : s) {
        // A quote inside a quoted field is doubled: say "hi" becomes "say ""hi""".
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

std::string wrapped(const std::string& text, std::size_t indent) {
    // For a text that is empty or all blanks the search gives npos, which min turns into the size;
    // the loop is then skipped and one line comes out.
    std::size_t at = std::min(text.find_first_not_of(' '), text.size());
    std::string out, line = text.substr(0, at);
    bool words = false;  // whether the line holds a word yet
    while (at < text.size()) {
        const std::size_t blank = text.find(' ', at);
        const std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        at = blank == std::string::npos ? text.size() : blank + 1;
        // The 1 is the blank before the word: after 75 characters a word of 4 still fits at 80,
        // one of 5 makes 81 and breaks. Without words, an overlong word would first push out a
        // line of mere indent.
        if (words && dos::code_points(line) + 1 + dos::code_points(word) > kWidth) {
            out += line + "\n";
            line.assign(indent, ' ');
            words = false;
        }
        if (words) line += ' ';
        line += word;
        words = true;
    }
    return out + line + "\n";
}

std::string text_report(const Report& report) {
    std::string out = wrapped(report.title);
    for (const std::string& note : report.notes) out += wrapped(note);
    // When nothing holds a text, it takes the place of the tables, which are not written at all.
    if (!report.nothing.empty()) return out + "\n" + wrapped(report.nothing);
    for (const Table& t : report.tables) {
        out += "\n";
        TextTable(t).write(out);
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
        // Rows and the total share this, so both have exactly one field per heading, with an empty
        // one where the row is short.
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
