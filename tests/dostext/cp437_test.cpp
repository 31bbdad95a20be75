/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, then the UTF-8
 * text built from such bytes. Bytes 1 to 255 must survive the trip to Unicode and back, while byte
 * 0 and characters outside the code page follow rules of their own.
 */
#include "dostext/cp437.hpp"

#include <gtest/gtest.h>

#include "dostext/utf8.hpp"

namespace dos::cp437 {
namespace {

TEST(Cp437, EveryByteRoundTrips) {
    for (int b = 1; b < 256; ++b) {
        EXPECT_EQ(from_unicode(to_unicode(static_cast<std::uint8_t>(b))), b) << b;
    }
    // Byte 0 stays out of the loop: it shows as a blank, and a blank maps back to 32.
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
    EXPECT_EQ(from_unicode(0x110000), 0);
    // Greek mu shares byte 230 with the micro sign, which is what that byte gives back.
    EXPECT_EQ(from_unicode(U'\u03BC'), 230);  // look-alikes map
    EXPECT_EQ(from_unicode(U'\u03B2'), 225);
}

// One, two and three bytes of UTF-8, and the two bytes the PC shows as blanks.
TEST(Cp437, TextAsUtf8) {
    // The length 6 keeps the NUL in the view; without it the text would end after \xC4.
    EXPECT_EQ(dos::to_utf8(std::string_view("A\x01\x9C\xC4\x00\xFF", 6)), "A\u263A\u00A3\u2500 \u00A0");
    EXPECT_EQ(dos::utf8_of(0xDB), "\u2588");
    EXPECT_EQ(dos::to_utf8("Office 12"), "Office 12");
    EXPECT_EQ(dos::to_utf8("Caf\x82"), "Caf\u00e9");
    EXPECT_EQ(dos::to_utf8("\x01\x7f"), "\u263a\u2302");
    EXPECT_EQ(dos::to_utf8("\xe1\xfd\xff"), "\u00df\u00b2\u00a0");
    std::string out = "x";
    dos::append_utf8(out, "\xE6");
    EXPECT_EQ(out, "x\u00B5");
}

}  // namespace
}  // namespace dos::cp437
