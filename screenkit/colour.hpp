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

// Text attribute (foreground + 16 x background) of the pair that the colour flag selects:
// flag 0 the monochrome pair, any other value the colour pair.
int colour(int flag, int mono_fg, int mono_bg, int colour_fg, int colour_bg);
inline int colour(int flag, Colours c) { return colour(flag, c.mono_fg, c.mono_bg, c.colour_fg, c.colour_bg); }

// A text of a screen at its place (row and column from 1) in its colour choice.
struct Text {
    std::string_view text;
    int row, column;
    Colours colours;
};

// Writes the text in the pair that the colour flag selects, row_offset rows below its row
// (for texts placed under a line whose row is known only when drawing).
void draw(Console& console, int flag, const Text& text, int row_offset = 0);

// Clears the screen and draws the frame over rows 1 to bottom and columns 2 to width + 1.
void box(Console& console, int flag, int bottom, int width);

// Column at which a text of this length starts when centred over the width.
int centre(std::string_view text, int width);

}  // namespace sk
