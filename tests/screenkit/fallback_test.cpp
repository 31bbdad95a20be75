/*
 * Tests the plain terminal form of each code page 437 byte: an ASCII character, a line-drawing
 * letter or a reversed blank.
 */
#include "screenkit/fallback.hpp"

#include <gtest/gtest.h>

namespace sk::cp437 {
namespace {

TEST(Cp437, FallbackIsPrintableAsciiOrLineDrawing) {
    for (int b = 0; b < 256; ++b) {
        Fallback f = fallback(static_cast<std::uint8_t>(b));
        EXPECT_GE(f.ch, 0x20) << b;
        EXPECT_LE(f.ch, 0x7E) << b;
    }
    EXPECT_EQ(fallback('A'), (Fallback{false, 'A'}));
    EXPECT_EQ(fallback(130), (Fallback{false, 'e'}));
    // With the first field set, the letter names a shape in the terminal's line-drawing set: q is
    // a horizontal line, x a vertical one, l the upper left corner.
    EXPECT_EQ(fallback(196), (Fallback{true, 'q'}));
    EXPECT_EQ(fallback(186), (Fallback{true, 'x'}));
    EXPECT_EQ(fallback(201), (Fallback{true, 'l'}));
    EXPECT_EQ(fallback(219), (Fallback{false, ' ', true}));  // a block: reverse video
    EXPECT_EQ(fallback(220), (Fallback{false, ' ', true}));
    EXPECT_EQ(fallback(176), (Fallback{true, 'a'}));
    EXPECT_EQ(fallback(0), (Fallback{false, ' '}));
    EXPECT_EQ(fallback(255), (Fallback{false, ' '}));
}

}  // namespace
}  // namespace sk::cp437
