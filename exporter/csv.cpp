#include "exporter/csv.hpp"

#include "exporter/text.hpp"

namespace exporter {

namespace {

constexpr std::string_view kHeaderRow = "date,amount,person,item,category\r\n";
// What a cell that a spreadsheet runs as a formula starts with.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// What a code page 437 byte is to a cell: the bits of a cell's bytes taken together say
// how it is written, in one pass over them.
enum : std::uint8_t {
    kGlyph = 1,    // not its own glyph: the cell goes through the glyph table
    kSpecial = 2,  // its glyph is a comma, a quote or a line end: the cell is quoted
};

// The glyphs, each byte's bits, and the bytes whose glyph starts a formula.
struct CellBytes {
    const Glyphs* glyphs;
    std::uint8_t kind[256];
    bool formula[256];
};

const CellBytes& cell_bytes() {
    static const CellBytes table = [] {
        const Glyphs& g = glyphs();
        CellBytes t{&g, {}, {}};
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const bool special =
                glyph_is(c, ',', g) || glyph_is(c, '"', g) || glyph_is(c, '\r', g) || glyph_is(c, '\n', g);
            t.kind[b] = static_cast<std::uint8_t>((g.own[b] ? 0 : kGlyph) | (special ? kGlyph | kSpecial : 0));
            t.formula[b] = kFormulaStarts.find(g.bytes[b][0]) != std::string_view::npos;
        }
        return t;
    }();
    return table;
}

// One cell of a code page 437 text at p: its UTF-8, quoted (its quotes doubled) when it
// holds a special byte, and guarded when guard is set. Room for three bytes a byte and four
// more; returns the end.
inline char* put_cell(char* p, std::string_view cp437, bool guard, const CellBytes& t) {
    const bool formula = guard && !cp437.empty() && t.formula[byte_of(cp437[0])];
    if (plain_text<',', '"'>(cp437)) {  // the common cell: the bytes themselves
        if (formula) *p++ = '\'';
        return put_text(p, cp437);
    }
    unsigned kind = 0;
    for (char c : cp437) kind |= t.kind[byte_of(c)];
    const bool quote = (kind & kSpecial) != 0;
    if (quote) *p++ = '"';
    if (formula) *p++ = '\'';
    const Glyphs& g = *t.glyphs;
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

    void start(Output& out) override { out += kHeaderRow; }

    void entry(const RecordView& r, Output& out) override {
        char* p = out.room(128 + r.amount.size() + 3 * (r.person.size() + r.item.size() + r.category.size()));
        if (r.padded && put_padded_row(p, r)) {
            out.done(p);
            return;
        }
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
        out.done(p);
    }

    void finish(Output& /*out*/) override {}

private:
    // The row of a padded record whose cells are plain, each text in one move: at moves to
    // its end. False, nothing written, for another record.
    bool put_padded_row(char*& at, const RecordView& r) const {
        if (!PaddedText::fits(r.amount) || !PaddedText::fits(r.person) || !PaddedText::fits(r.item) ||
            !PaddedText::fits(r.category)) {
            return false;
        }
        const PaddedText person(r.person), item(r.item), category(r.category);
        if (!person.plain<',', '"'>() || !item.plain<',', '"'>() || !category.plain<',', '"'>()) return false;
        char* p = put_iso_date(at, r);
        *p++ = ',';
        p = PaddedText(r.amount).put(p);
        *p++ = ',';
        p = person.put(guarded(p, r.person));
        *p++ = ',';
        p = item.put(guarded(p, r.item));
        *p++ = ',';
        p = category.put(guarded(p, r.category));
        *p++ = '\r';
        *p++ = '\n';
        at = p;
        return true;
    }

    // The guard's quote at p when the cell starts a formula and the guard is on; returns the end.
    char* guarded(char* p, std::string_view cp437) const {
        if (guard_ && !cp437.empty() && bytes_.formula[byte_of(cp437[0])]) *p++ = '\'';
        return p;
    }

    const CellBytes& bytes_ = cell_bytes();
    bool guard_;
};

}  // namespace

std::unique_ptr<FormatWriter> csv_writer(const WriteOptions& options) { return std::make_unique<CsvWriter>(options); }

}  // namespace exporter
