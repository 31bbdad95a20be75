/*
 * Checks how PC text attributes become terminal colours and cell styles. The tests first pin the
 * choice of a colour mode from a terminal's colour and pair counts, then the nearest xterm
 * colours. The widest test runs all 256 attribute bytes through the three colour modes, resolving
 * each style's pair number through that mode's own pair table, so the table and the styles must
 * agree. Monochrome has its own table of cases, since there attributes show as bold, blink,
 * reverse, underline or invisible and not as colours.
 */
#include "screenkit/palette.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

#include <map>
#include <utility>

namespace sk {
namespace {

struct ModeCase {
    int colours, pairs;
    // The value of NO_COLOR, null when it is unset; "1" and "yes" both force monochrome, whatever
    // the terminal offers.
    const char* no_color;
    ColourMode mode;
};

class ModeTable : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeTable, Chooses) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(choose_colour_mode(c.colours, c.pairs, c.no_color), c.mode);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Terminals, ModeTable, ::testing::Values(
    ModeCase{256, 65536, nullptr, ColourMode::k256},   // xterm-256color
    ModeCase{256, 65536, "", ColourMode::k256},        // NO_COLOR empty counts as unset
    ModeCase{256, 65536, "1", ColourMode::kMono},
    ModeCase{8, 64, "yes", ColourMode::kMono},
    ModeCase{16, 256, nullptr, ColourMode::k16},       // xterm-16color
    ModeCase{88, 7744, nullptr, ColourMode::k16},      // rxvt-88color
    ModeCase{256, 128, nullptr, ColourMode::k16},      // too few pairs for the 256 table
    ModeCase{8, 64, nullptr, ColourMode::k8},          // linux, screen
    ModeCase{8, 32, nullptr, ColourMode::kMono},
    ModeCase{0, -1, nullptr, ColourMode::kMono},       // vt100
    ModeCase{-1, -1, nullptr, ColourMode::kMono}),
    purs_test::case_names([](const ModeCase& c) { return std::to_string(c.colours) + " colours " + std::to_string(c.pairs) + " pairs" + (c.no_color ? std::string(" NO_COLOR ") + c.no_color : std::string()); }));
// clang-format on

TEST(Palette, NearestXtermColoursOfTheVgaPalette) {
    // The cube starts at 16 and has levels 0, 95, 135, 175, 215 and 255 in steps of 36 red, 6
    // green, 1 blue. VGA blue 0000AA is nearest level 3 of blue, so 16 + 3 = 19; brown is 16 +
    // 3*36 + 1*6 = 130.
    EXPECT_EQ(xterm_colour(0), 16);
    EXPECT_EQ(xterm_colour(1), 19);
    EXPECT_EQ(xterm_colour(4), 124);
    EXPECT_EQ(xterm_colour(6), 130);  // brown AA5500, not the yellow 142 (AFAF00)
    // Greys can land on the ramp from 232, whose steps are 8 + 10*i: AAAAAA is 170, nearest 168 at
    // i = 16, hence 248.
    EXPECT_EQ(xterm_colour(7), 248);
    EXPECT_EQ(xterm_colour(8), 240);
    EXPECT_EQ(xterm_colour(14), 227);
    EXPECT_EQ(xterm_colour(15), 231);
}

// The colours a style shows, from the pairs the mode sets up; pair 0 is white on black.
std::pair<int, int> colours_of(const CellStyle& style, ColourMode mode) {
    if (style.pair == 0) return {7, 0};
    for (const ColourPair& p : colour_pairs(mode))
        if (p.pair == style.pair) return {p.fg, p.bg};
    // Fails without stopping the loop over attributes; the impossible colours returned next make
    // the caller's comparison fail too and name the attribute.
    ADD_FAILURE() << "pair " << style.pair << " not set up";
    return {-1, -1};
}

TEST(Palette, EveryAttributeGetsItsColoursInEachMode) {
    for (ColourMode mode : {ColourMode::k8, ColourMode::k16, ColourMode::k256}) {
        // Pair numbers must stay below this. 8 by 8 colours make 64 with pair 0 included, 16 by 8
        // make 128, and the 256 mode needs one more because light grey on black does not use pair
        // 0 there.
        const int limit = mode == ColourMode::k8 ? 64 : mode == ColourMode::k16 ? 128 : 129;
        std::map<short, int> seen;
        for (const ColourPair& p : colour_pairs(mode)) {
            EXPECT_GT(p.pair, 0);
            EXPECT_LT(p.pair, limit);
            EXPECT_TRUE(seen.emplace(p.pair, 1).second) << "pair " << p.pair << " twice";
        }
        for (int a = 0; a < 256; ++a) {
            // The low four bits are the foreground, the next three the background, and the top bit
            // is blink: 0x4E gives 14 on 4.
            const int fg = a & 15, bg = (a >> 4) & 7;
            CellStyle s = cell_style(static_cast<std::uint8_t>(a), mode);
            std::pair<int, int> want;
            if (mode == ColourMode::k256) {
                want = {colour_256(fg), colour_256(bg)};
            } else {
                // Curses numbers swap red and blue, and the bright bit is put back only with 16
                // colours: foreground 14 becomes 3, then 3 | 8 = 11. With 8 colours bold carries
                // the brightness instead.
                int cfg = curses_colour(fg) | (mode == ColourMode::k16 ? fg & 8 : 0);
                want = {cfg, curses_colour(bg)};
            }
            EXPECT_EQ(colours_of(s, mode), want) << "attribute " << a;
            EXPECT_EQ(s.bold, mode == ColourMode::k8 && (fg & 8) != 0) << a;
            EXPECT_EQ(s.blink, (a & 0x80) != 0) << a;
            EXPECT_FALSE(s.reverse || s.underline || s.invisible) << a;
        }
    }
}

TEST(Palette, ColourExamples) {
    // yellow on red (the frame's inner ring): curses yellow 3 (+8 bright) on red 1
    EXPECT_EQ(colours_of(cell_style(0x4E, ColourMode::k8), ColourMode::k8), std::make_pair(3, 1));
    EXPECT_TRUE(cell_style(0x4E, ColourMode::k8).bold);
    EXPECT_EQ(colours_of(cell_style(0x4E, ColourMode::k16), ColourMode::k16), std::make_pair(11, 1));
    EXPECT_EQ(colours_of(cell_style(0x4E, ColourMode::k256), ColourMode::k256), std::make_pair(11, 1));
    // brown is drawn in the cube's 130, not the terminal's dark yellow
    EXPECT_EQ(colours_of(cell_style(0x06, ColourMode::k256), ColourMode::k256), std::make_pair(130, 0));
    EXPECT_EQ(colours_of(cell_style(0x60, ColourMode::k256), ColourMode::k256), std::make_pair(0, 130));
    // light grey on black is curses' own pair 0 where it is white on black
    EXPECT_EQ(cell_style(0x07, ColourMode::k16).pair, 0);
    EXPECT_EQ(cell_style(0x07, ColourMode::k8).pair, 0);
    EXPECT_NE(cell_style(0x07, ColourMode::k256).pair, 0);
    EXPECT_EQ(curses_colour(1), 4);
    EXPECT_EQ(curses_colour(4), 1);
    EXPECT_EQ(curses_colour(6), 3);
}

struct MonoCase {
    int attribute;
    CellStyle style;
};

class MonoTable : public ::testing::TestWithParam<MonoCase> {};

// Compares whole styles, so pair 0 is required as well. 0x01 underlines, 0x00 and 0x08 both hide
// the text, and 0x17, with its coloured background, shows as plain text.
TEST_P(MonoTable, ShowsAsAMonochromeAdapter) {
    const MonoCase& c = GetParam();
    EXPECT_EQ(cell_style(static_cast<std::uint8_t>(c.attribute), ColourMode::kMono), c.style);
}

CellStyle mono(bool bold, bool blink, bool reverse, bool underline, bool invisible) {
    // Filled by position, so the arguments must keep the order of the fields in CellStyle; swapped
    // flags would still compile.
    return CellStyle{0, bold, blink, reverse, underline, invisible};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Attributes, MonoTable, ::testing::Values(
    MonoCase{0x07, mono(false, false, false, false, false)},
    MonoCase{0x0F, mono(true, false, false, false, false)},
    MonoCase{0x70, mono(false, false, true, false, false)},
    MonoCase{0x78, mono(true, false, true, false, false)},
    MonoCase{0x01, mono(false, false, false, true, false)},
    MonoCase{0x09, mono(true, false, false, true, false)},
    MonoCase{0x00, mono(false, false, false, false, true)},
    MonoCase{0x08, mono(false, false, false, false, true)},
    MonoCase{0x87, mono(false, true, false, false, false)},
    MonoCase{0xF0, mono(false, true, true, false, false)},
    MonoCase{0x17, mono(false, false, false, false, false)}),
    purs_test::case_names([](const MonoCase& c) { return "attribute " + std::to_string(c.attribute); }));
// clang-format on

}  // namespace
}  // namespace sk
