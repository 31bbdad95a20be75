/*
 * Tests the conversion between code page 437 bytes and Unicode in both directions, and the plain
 * terminal form that stands in for a glyph. Zero is the reverse conversion's answer for a
 * character that has no byte, so callers can't take it for a real one.
 */
#include "screenkit/cp437.hpp"

#include <gtest/gtest.h>

namespace sk::cp437 {
namespace {

TEST(Cp437, EveryByteRoundTrips) {
    // Byte 0 is left out because it shows as a space, and the space belongs to byte 32.
    for (int b = 1; b < 256; ++b) {
        EXPECT_EQ(from_unicode(to_unicode(static_cast<std::uint8_t>(b))), b) << b;
    }
    EXPECT_EQ(to_unicode(0), U' ');
}

TEST(Cp437, GlyphsAsThePcShowsThem) {
    struct {
        int byte;
        char32_t glyph;
    } cases[] = {
        {1, U'\u263A'},   {3, U'\u2665'},   {7, U'\u2022'},   {13, U'\u266A'},  {24, U'\u2191'},
        {27, U'\u2190'},  {31, U'\u25BC'},  {'A', U'A'},      {127, U'\u2302'}, {130, U'\u00E9'},
        {156, U'\u00A3'}, {179, U'\u2502'}, {201, U'\u2554'}, {219, U'\u2588'}, {220, U'\u2584'},
        {223, U'\u2580'}, {225, U'\u00DF'}, {254, U'\u25A0'}, {255, U'\u00A0'},
    };
    for (const auto& c : cases) EXPECT_EQ(to_unicode(static_cast<std::uint8_t>(c.byte)), c.glyph) << c.byte;
}

TEST(Cp437, CharactersWithoutACp437FormGiveZero) {
    EXPECT_EQ(from_unicode(U'\u20AC'), 0);  // euro sign
    EXPECT_EQ(from_unicode(U'\U0001F600'), 0);
    EXPECT_EQ(from_unicode(U'\u00C0'), 0);  // A grave: not in the code page
    // One past the last Unicode code point, so no table entry can match.
    EXPECT_EQ(from_unicode(0x110000), 0);
    // Greek mu and beta share the bytes of the micro sign and the sharp s, so several characters
    // may lead to one byte.
    EXPECT_EQ(from_unicode(U'\u03BC'), 230);  // look-alikes map
    EXPECT_EQ(from_unicode(U'\u03B2'), 225);
}

TEST(Cp437, FallbackIsPrintableAsciiOrLineDrawing) {
    for (int b = 0; b < 256; ++b) {
        Fallback f = fallback(static_cast<std::uint8_t>(b));
        EXPECT_GE(f.ch, 0x20) << b;
        EXPECT_LE(f.ch, 0x7E) << b;
    }
    // The inner parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(fallback('A'), (Fallback{false, 'A'}));
    EXPECT_EQ(fallback(130), (Fallback{false, 'e'}));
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
