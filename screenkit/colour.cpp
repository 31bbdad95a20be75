#include "colour.hpp"

#include <cstdint>
#include <string>

namespace sk {

namespace {

// The frame's colours: the blanks at its four corners, its outer and its inner ring.
constexpr Colours kCornerBlank{7, 0, 7, 0};
constexpr Colours kOuterRing{7, 0, 4, 0};
constexpr Colours kInnerRing{7, 0, 14, 4};

}  // namespace

int colour(int flag, int mono_fg, int mono_bg, int colour_fg, int colour_bg) {
    std::int16_t f = static_cast<std::int16_t>(flag);
    return f == 0 ? mono_fg + 16 * mono_bg : colour_fg + 16 * colour_bg;
}

void draw(Console& console, int flag, const Text& text, int row_offset) {
    console.write_at(text.text, text.row + row_offset, text.column, colour(flag, text.colours));
}

void box(Console& console, int flag, int bottom, int width) {
    constexpr char kBlock = static_cast<char>(219);
    const std::string block(1, kBlock);
    const int blank = colour(flag, kCornerBlank);
    const int outer = colour(flag, kOuterRing);
    const int inner = colour(flag, kInnerRing);
    const bool two_tone = static_cast<std::int16_t>(flag) == 1;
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
    return static_cast<std::int16_t>(width - length - 2) / 2 + 3;
}

}  // namespace sk
