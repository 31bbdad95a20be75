// The screen as text, to read a screen back (tests, golden screens): each cell's byte as
// the glyph the PC shows for it (dostext/utf8.hpp), in UTF-8, and each cell's attribute as one
// letter of the legend below. It only reads the screen (screen.hpp), never writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen.hpp"

namespace sk {

// The attributes the suite's screens use, one letter each: lower case a colour on black,
// upper case white on a colour.
struct LegendEntry {
    std::uint8_t attribute;
    char letter;
    std::string_view meaning;
};
// clang-format off
inline constexpr LegendEntry kLegend[] = {
    {0x07, '.', "light grey on black"},
    {0x0F, 'w', "white on black"},
    {0x04, 'r', "red on black"},
    {0x0A, 'g', "light green on black"},
    {0x0C, 'l', "light red on black"},
    {0x0D, 'm', "light magenta on black"},
    {0x0E, 'y', "yellow on black"},
    {0x1F, 'B', "white on blue"},
    {0x2F, 'G', "white on green"},
    {0x3F, 'C', "white on cyan"},
    {0x4F, 'R', "white on red"},
    {0x5F, 'M', "white on magenta"},
    {0x4E, 'Y', "yellow on red"},
    {0x70, 'i', "black on light grey (inverse)"},
    {0x17, 'u', "light grey on blue"},
};
// clang-format on
// The letter of an attribute, '?' for one the legend does not have.
char legend_letter(std::uint8_t attribute);

// CP437 bytes as UTF-8 text, each as its glyph (a blank for 0, a no-break space for 255).
std::string glyphs(std::string_view cp437);

// Row 1-25 as glyphs, and as legend letters, one a cell.
std::string glyph_row(const Screen& screen, int row);
std::string legend_row(const Screen& screen, int row);
// All 25 rows of each.
std::vector<std::string> glyph_rows(const Screen& screen);
std::vector<std::string> legend_rows(const Screen& screen);

}  // namespace sk
