#include "exporter/csv.hpp"

#include "exporter/text.hpp"

namespace exporter {

namespace {

constexpr std::string_view kHeaderRow = "date,amount,person,item,category\r\n";
// What a cell that a spreadsheet runs as a formula starts with.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// The glyphs, and what each code page 437 byte is to a cell.
struct CellBytes {
    const Glyphs* glyphs;
    bool special[256];  // its glyph is a comma, a quote or a line end: the cell is quoted
    bool plain[256];    // it is its own glyph and not special: the cell may be the bytes themselves
};

const CellBytes& cell_bytes() {
    static const CellBytes table = [] {
        const Glyphs& g = glyphs();
        CellBytes t{&g, {}, {}};
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            t.special[b] = glyph_is(c, ',', g) || glyph_is(c, '"', g) || glyph_is(c, '\r', g) || glyph_is(c, '\n', g);
            t.plain[b] = g.own[b] && !t.special[b];
        }
        return t;
    }();
    return table;
}

// One cell of a code page 437 text at p: its UTF-8, quoted (its quotes doubled) when it
// holds a special byte, and guarded when guard is set. Room for three bytes a byte and four
// more; returns the end.
char* put_cell(char* p, std::string_view cp437, bool guard, const CellBytes& t) {
    const Glyphs& g = *t.glyphs;
    bool plain = true;
    for (char c : cp437) plain &= t.plain[byte_of(c)];
    bool quote = false;
    if (!plain)
        for (char c : cp437) quote |= t.special[byte_of(c)];
    if (quote) *p++ = '"';
    if (guard && !cp437.empty() && kFormulaStarts.find(g.bytes[byte_of(cp437[0])][0]) != std::string_view::npos) {
        *p++ = '\'';
    }
    if (plain) return put_text(p, cp437);  // the common cell: the bytes themselves
    for (char c : cp437) {
        if (quote && glyph_is(c, '"', g)) *p++ = '"';
        p = put_glyph(p, c, g);
    }
    if (quote) *p++ = '"';
    return p;
}

class CsvWriter final : public FormatWriter {
public:
    explicit CsvWriter(const WriteOptions& options) : guard_(options.guard_formulas) {}

    void start(std::string& out) override { out += kHeaderRow; }

    void entry(const Record& r, std::string& out) override {
        char* p = room(out, 64 + r.amount.size() + 3 * (r.person.size() + r.item.size() + r.category.size()));
        p = put_iso_date(p, r);
        *p++ = ',';
        p = put_text(p, r.amount);
        *p++ = ',';
        p = put_cell(p, r.person, guard_, bytes_);
        *p++ = ',';
        p = put_cell(p, r.item, guard_, bytes_);
        *p++ = ',';
        p = put_cell(p, r.category, guard_, bytes_);
        *p++ = '\r';
        *p++ = '\n';
        done(out, p);
    }

    void finish(std::string& /*out*/) override {}

private:
    const CellBytes& bytes_ = cell_bytes();
    bool guard_;
};

}  // namespace

std::unique_ptr<FormatWriter> csv_writer(const WriteOptions& options) { return std::make_unique<CsvWriter>(options); }

}  // namespace exporter
