// The colour routine, the two-tone box frame and the centring routine that every program
// of the suite draws its screens with. Cells are written through the console (console.hpp).
#pragma once

#include <string_view>

#include "console.hpp"

namespace sk {

// A colour choice: monochrome foreground and background, colour foreground and background.
struct Colours {
    int mono_fg, mono_bg, colour_fg, colour_bg;
};

// Text attribute (foreground + 16 x background) of the pair of the console's palette
// (Console::monochrome): the monochrome pair or the colour pair.
int attribute(const Console& console, Colours colours);

// A text of a screen at its place (row and column from 1) in its colour choice.
struct Text {
    std::string_view text;
    int row, column;
    Colours colours;
};

// Writes the text in the pair of the console's palette, row_offset rows below its row (for
// texts placed under a line whose row is known only when drawing).
void draw(Console& console, const Text& text, int row_offset = 0);

// Clears the screen and draws the frame over rows 1 to bottom and columns 2 to width + 1:
// two-tone with half blocks in colour, full blocks in monochrome.
void box(Console& console, int bottom, int width);

// Column at which a text of this length starts when centred over the width.
int centre(std::string_view text, int width);

}  // namespace sk
