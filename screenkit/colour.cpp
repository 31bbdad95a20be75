/*
 * Turns colour choices into attributes and draws the screens' frame and texts through the Console.
 * The palette is asked for at each call, so it has to be set before drawing starts. Since box
 * clears the screen, the texts of a screen must be drawn after it.
 */
#include "colour.hpp"

#include <cstdint>
#include <string>

namespace sk {

namespace {

// The frame's colours: the blanks at its four corners, its outer and its inner ring.
constexpr Colours kCornerBlank{7, 0, 7, 0};
constexpr Colours kOuterRing{7, 0, 4, 0};
// The colour background 4 equals the outer ring's foreground, so the unfilled part of a half block
// shows the outer colour. As an attribute the pair is 14 + 16 * 4 = 78.
constexpr Colours kInnerRing{7, 0, 14, 4};

}  // namespace

int attribute(const Console& console, Colours colours) {
    return console.monochrome() ? colours.mono_fg + 16 * colours.mono_bg : colours.colour_fg + 16 * colours.colour_bg;
}

void draw(Console& console, const Text& text, int row_offset) {
    console.write_at(text.text, text.row + row_offset, text.column, attribute(console, text.colours));
}

void box(Console& console, int bottom, int width) {
    constexpr char kBlock = static_cast<char>(219);
    const std::string block(1, kBlock);
    const int blank = attribute(console, kCornerBlank);
    const int outer = attribute(console, kOuterRing);
    const int inner = attribute(console, kInnerRing);
    const bool two_tone = !console.monochrome();
    // Columns 3 to width; the test keeps a narrow width from becoming a huge unsigned count.
    const std::string::size_type run = width > 2 ? static_cast<std::string::size_type>(width - 2) : 0;

    console.clear_screen();

    console.write_at(" ", 1, 1, blank);
    console.write_at(block, 1, 2, outer);
    console.write_at(std::string(run, two_tone ? static_cast<char>(220) : kBlock), 1, 3, inner);
    console.write_at(block, 1, width + 1, outer);

    for (int r = 2; r <= bottom - 1; ++r) {
        console.write_at(block, r, 2, outer);
        console.write_at(block, r, 3, inner);
        console.write_at(block, r, width, inner);
        console.write_at(block, r, width + 1, outer);
    }

    console.write_at(" ", bottom, 1, blank);
    console.write_at(block, bottom, 2, outer);
    console.write_at(std::string(run, two_tone ? static_cast<char>(223) : kBlock), bottom, 3, inner);
    console.write_at(block, bottom, width + 1, outer);
}

int centre(std::string_view text, int width) {
    int length = static_cast<int>(text.size());
    // Centres between columns 3 and width. Width 78 and 10 characters give 66 / 2 + 3 = 36, with
    // 33 columns free on either side; an odd column left over falls on the right.
    return static_cast<std::int16_t>(width - length - 2) / 2 + 3;
}

}  // namespace sk
