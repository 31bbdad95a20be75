/*
 * Reads a screen back as two parallel views, glyphs and legend letters, each whole-screen function
 * built from its row function.
 */
#include "screen_text.hpp"

#include "dostext/utf8.hpp"

namespace sk {

// A linear search where the first match wins: 0x1F gives 'B', 0x01 gives '?'.
char legend_letter(std::uint8_t attribute) {
    for (const LegendEntry& e : kLegend) {
        if (e.attribute == attribute) return e.letter;
    }
    return '?';
}

std::string glyphs(std::string_view cp437) { return dos::to_utf8(cp437); }

// A glyph may take several UTF-8 bytes, so this can be longer than 80 bytes, unlike legend_row.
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
