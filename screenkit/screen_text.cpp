#include "screen_text.hpp"

#include "cp437.hpp"

namespace sk {

namespace {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {  // every CP437 glyph lies in the Basic Multilingual Plane
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

char legend_letter(std::uint8_t attribute) {
    for (const LegendEntry& e : kLegend) {
        if (e.attribute == attribute) return e.letter;
    }
    return '?';
}

std::string glyphs(std::string_view cp437) {
    std::string out;
    for (char c : cp437) append_utf8(out, cp437::to_unicode(static_cast<std::uint8_t>(c)));
    return out;
}

std::string glyph_row(const Screen& screen, int row) { return glyphs(screen.row_text(row)); }

std::string legend_row(const Screen& screen, int row) {
    std::string out;
    for (char a : screen.row_attributes(row)) out += legend_letter(static_cast<std::uint8_t>(a));
    return out;
}

std::vector<std::string> glyph_rows(const Screen& screen) {
    std::vector<std::string> rows;
    for (int r = 1; r <= kRows; ++r) rows.push_back(glyph_row(screen, r));
    return rows;
}

std::vector<std::string> legend_rows(const Screen& screen) {
    std::vector<std::string> rows;
    for (int r = 1; r <= kRows; ++r) rows.push_back(legend_row(screen, r));
    return rows;
}

}  // namespace sk
