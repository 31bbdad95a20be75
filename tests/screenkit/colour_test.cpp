/*
 * Tests how text and frames end up as cells of an 80-column screen: the colour attribute a cell
 * gets, where text lands, what a frame paints and clears, and where a centred line starts. Drawing
 * goes through a Console into a MemoryBackend, and the tests then read the cells back by row and
 * column, both counted from 1. The fixture chooses the palette in its constructor, so it is
 * settled before anything is drawn.
 */
#include "screenkit/colour.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>

#include "screenkit/memory_backend.hpp"
#include "screenkit/screen_text.hpp"

namespace {

// The backend is declared before the console because members are initialised in that order and the
// console is built on it.
struct Drawn {
    sk::MemoryBackend backend;
    sk::Console console{backend};
    explicit Drawn(bool monochrome = false) { console.set_monochrome(monochrome); }
    const sk::Screen& screen() const { return console.screen(); }
};

// The first two numbers of a pair serve monochrome, the last two colour, each as foreground and
// background. The expected values fit foreground + 16 x background: 15 and 5 give 15 + 80 = 0x5F,
// 0 and 7 give 0x70.
TEST(Colour, PicksThePairOfThePalette) {
    // clang-format off
    const struct { bool monochrome; sk::Colours colours; int attribute; } cases[] = {
        {true, {7, 0, 15, 5}, 0x07},  {false, {7, 0, 15, 5}, 0x5F},
        {true, {0, 7, 14, 4}, 0x70},  {false, {0, 7, 14, 4}, 0x4E},
        {true, {7, 0, 4, 0}, 7},      {false, {7, 0, 4, 0}, 4},
        {true, {23, 0, 15, 5}, 23},   {true, {31, 0, 15, 5}, 31},
    };
    // clang-format on
    for (const auto& c : cases) {
        const Drawn d(c.monochrome);
        EXPECT_EQ(sk::attribute(d.console, c.colours), c.attribute) << c.attribute;
    }
}

// What the display is and which palette is in use are separate: a monochrome adapter changes no
// attribute until the caller passes the answer on to set_monochrome().
TEST(Colour, ThePaletteIsColourUntilChosen) {
    sk::MemoryBackend backend;
    backend.set_monochrome(true);
    sk::Console console(backend);
    EXPECT_TRUE(console.monochrome_display());  // the adapter test
    EXPECT_FALSE(console.monochrome());
    console.set_monochrome(console.monochrome_display());
    EXPECT_EQ(sk::attribute(console, {7, 0, 15, 5}), 0x07);
}

std::string row(const sk::Screen& s, int r) { return sk::glyph_row(s, r); }

// n copies of a glyph.
std::string n_of(int n, std::string_view glyph) {
    // The glyph is a string because a block character takes several bytes in UTF-8, so
    // std::string(n, char) could not repeat it.
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
}

TEST(Draw, TextAtItsPlaceInThePairOfThePalette) {
    constexpr sk::Text kPrompt{"AB", 3, 5, {7, 0, 15, 5}};
    for (const auto& [monochrome, offset, attr] : {std::tuple{true, 0, 0x07}, {false, 0, 0x5F}, {false, 4, 0x5F}}) {
        SCOPED_TRACE(testing::Message() << "monochrome " << monochrome << ", offset " << offset);
        Drawn d(monochrome);
        sk::draw(d.console, kPrompt, offset);
        const auto& s = d.screen();
        // The offset moves the text down by rows, not across. Column 5 is index 4 here, as the
        // blanks before it take one byte each.
        EXPECT_EQ(row(s, 3 + offset).substr(4, 2), "AB");
        EXPECT_EQ(s.at(3 + offset, 5).attr, attr);
        EXPECT_EQ(s.at(3 + offset, 6).attr, attr);
        EXPECT_EQ(s.at(3 + offset, 7).ch, ' ');
    }
}

TEST(Box, ColourFrameOfTheForm) {
    Drawn d;
    d.console.write_at("old text", 10, 10, 0x1F);
    // The arguments are the bottom row and the width W. With W = 77 the outer ring stands in
    // columns 2 and 78 (W + 1), the inner one in 3 and 77, which leaves 73 blank columns between
    // them.
    sk::box(d.console, 16, 77);
    const auto& s = d.screen();
    EXPECT_EQ(row(s, 1), " █" + n_of(75, "▄") + "█  ");
    EXPECT_EQ(row(s, 2), " ██" + n_of(73, " ") + "██  ");
    EXPECT_EQ(row(s, 10), " ██" + n_of(73, " ") + "██  ");  // cleared first
    EXPECT_EQ(row(s, 16), " █" + n_of(75, "▀") + "█  ");
    EXPECT_EQ(row(s, 17), n_of(80, " "));
    // Outer ring red (4 on 0), inner ring yellow on red (14 + 16 x 4), corner blanks 07h.
    EXPECT_EQ(s.at(1, 1).attr, 0x07);
    EXPECT_EQ(s.at(16, 1).attr, 0x07);
    EXPECT_EQ(s.at(1, 2).attr, 0x04);
    EXPECT_EQ(s.at(1, 3).attr, 0x4E);
    EXPECT_EQ(s.at(1, 77).attr, 0x4E);
    EXPECT_EQ(s.at(1, 78).attr, 0x04);
    EXPECT_EQ(s.at(8, 3).attr, 0x4E);
    EXPECT_EQ(s.at(8, 77).attr, 0x4E);
    EXPECT_EQ(s.at(8, 78).attr, 0x04);
    EXPECT_EQ(s.at(8, 4).attr, 0x07);
}

// Full blocks replace the half blocks, so columns 2 to 78 form one run of 77, and both rings share
// attribute 7.
TEST(Box, MonochromeUsesFullBlocks) {
    Drawn d(true);
    sk::box(d.console, 16, 77);
    EXPECT_EQ(row(d.screen(), 1), " " + n_of(77, "█") + "  ");
    EXPECT_EQ(row(d.screen(), 16), " " + n_of(77, "█") + "  ");
    EXPECT_EQ(d.screen().at(1, 2).attr, 7);
    EXPECT_EQ(d.screen().at(1, 3).attr, 7);
}

TEST(Box, DegenerateSizes) {
    {
        Drawn d;  // no side rows
        sk::box(d.console, 2, 77);
        EXPECT_EQ(row(d.screen(), 1), " █" + n_of(75, "▄") + "█  ");
        EXPECT_EQ(row(d.screen(), 2), " █" + n_of(75, "▀") + "█  ");
        EXPECT_EQ(row(d.screen(), 3), n_of(80, " "));
    }
    {
        Drawn d;  // the bottom row overwrites the top row
        sk::box(d.console, 1, 77);
        EXPECT_EQ(row(d.screen(), 1), " █" + n_of(75, "▀") + "█  ");
    }
    {
        Drawn d;  // empty runs, the single cells still written
        // With W = 2 the horizontal run of W - 2 cells is empty, and the right side lands on
        // columns 2 and 3, over the left side.
        sk::box(d.console, 5, 2);
        EXPECT_EQ(row(d.screen(), 1), " ██" + n_of(77, " "));
        EXPECT_EQ(row(d.screen(), 3), " ██" + n_of(77, " "));
        EXPECT_EQ(d.screen().at(3, 2).attr, 0x4E);  // column W, drawn after column 2
        EXPECT_EQ(d.screen().at(3, 3).attr, 0x04);  // column W + 1
    }
}

TEST(Box, OutOfRangeRowsAreClipped) {
    Drawn d;
    sk::box(d.console, 30, 79);
    // Rows 26 to 30 are dropped, so the last visible row is still a side row. W + 1 = 80 just
    // fits.
    EXPECT_EQ(row(d.screen(), 25), " ██" + n_of(75, " ") + "██");
    Drawn e;
    sk::box(e.console, 0, 77);  // bottom row 0 writes before the screen: skipped
    EXPECT_EQ(row(e.screen(), 1), " █" + n_of(75, "▄") + "█  ");
}

// The expected values fit (W - 2 - L) / 2 cut towards zero, plus 3. Length 29 in 80 gives 49 / 2 =
// 24, so 27; length 79 gives -1 / 2 = 0, so 3, the same as length 78.
TEST(Centre, StartColumn) {
    EXPECT_EQ(sk::centre(std::string(29, 'x'), 80), 27);
    EXPECT_EQ(sk::centre(std::string(78, 'x'), 80), 3);  // L = W - 2
    EXPECT_EQ(sk::centre(std::string(79, 'x'), 80), 3);  // L = W - 1
    EXPECT_EQ(sk::centre(std::string(80, 'x'), 80), 2);  // L = W
    EXPECT_EQ(sk::centre(std::string(82, 'x'), 80), 1);  // L = W + 2
    EXPECT_EQ(sk::centre("PURSLOG:  RECORD OF CASH EXPENSES", 77), 24);
    EXPECT_EQ(sk::centre("", 77), 40);
}

}  // namespace
