#include "screenkit/screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "screenkit/memory_backend.hpp"
#include "screenkit/screen_text.hpp"

namespace {

TEST(Screen, WriteAtRunsOnIntoTheNextRowAndClipsAtTheEnd) {
    sk::Screen s;
    s.write_at("abcd", 1, 79, 0x1F);
    EXPECT_EQ(s.row_text(1).substr(78), "ab");
    EXPECT_EQ(s.row_text(2).substr(0, 3), "cd ");
    EXPECT_EQ(s.at(2, 2).attr, 0x1F);
    s.write_at("xyz", 25, 79, 7);  // the z falls past the last cell
    EXPECT_EQ(s.row_text(25).substr(78), "xy");
    s.write_at("12345", 0, 78, 7);  // starts before row 1: the first bytes are skipped
    EXPECT_EQ(s.row_text(1).substr(0, 2), "45");
    s.write_at("q", 1, -5, 7);
    EXPECT_EQ(s.row_text(1).substr(0, 2), "45");
}

TEST(Screen, ClearBlanksInLightGreyAndHomesTheCursor) {
    sk::Screen s;
    s.write_at("x", 5, 5, 0x4E);
    s.place_cursor(5, 6);
    s.set_cursor_visible(false);
    s.clear();
    EXPECT_EQ(s.at(5, 5), (sk::Cell{' ', 7}));
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_FALSE(s.cursor_visible());  // clearing does not show or hide the cursor
}

// The screen read back as text: each byte as its PC glyph, each attribute as its letter.
TEST(ScreenText, GlyphsAndLegend) {
    sk::Screen s;
    s.write_at("a\x01\x7f\xDB\xC4\x82", 2, 1, 0x4E);
    s.write_at(std::string("\0\xFF", 2), 2, 7, 0x70);
    s.write_at("x", 2, 80, 0x99);
    EXPECT_EQ(sk::glyph_row(s, 2), "a☺⌂█─é \u00A0" + std::string(71, ' ') + "x");
    EXPECT_EQ(sk::legend_row(s, 2), "YYYYYYii" + std::string(71, '.') + "?");
    const auto glyphs = sk::glyph_rows(s);
    const auto legend = sk::legend_rows(s);
    ASSERT_EQ(glyphs.size(), 25u);
    ASSERT_EQ(legend.size(), 25u);
    EXPECT_EQ(glyphs[1], sk::glyph_row(s, 2));
    EXPECT_EQ(legend[24], std::string(80, '.'));
    std::string letters;  // each attribute and each letter once
    for (const sk::LegendEntry& e : sk::kLegend) {
        EXPECT_EQ(sk::legend_letter(e.attribute), e.letter) << e.meaning;
        EXPECT_EQ(letters.find(e.letter), std::string::npos) << e.meaning;
        letters += e.letter;
    }
}

TEST(Console, KeyOperations) {
    sk::MemoryBackend b{'a', sk::key::kF1, sk::key::kUp, 'z', sk::key::kDown};
    sk::Console c(b);
    EXPECT_EQ(c.poll_key_text(), "a");
    EXPECT_EQ(c.poll_key_text(), std::string("\0;", 2));  // F1: 0 and scan code 59
    EXPECT_EQ(c.wait_key_raw(), 0);                       // Up comes in two halves
    EXPECT_EQ(c.wait_key_raw(), -sk::key::kUp);
    EXPECT_EQ(c.wait_key_raw(), 'z');
    EXPECT_EQ(c.poll_key(), sk::key::kDown);
    EXPECT_THROW(c.poll_key(), sk::ScriptEnd);
}

// A paste is no key to poll-key and its kin, so it answers no question; only
// poll-key-or-paste sees it. A character with no CP437 form is a key everywhere.
TEST(Console, PastesReachOnlyPollKeyOrPaste) {
    using namespace sk::key;
    sk::MemoryBackend b;
    b.add_paste("y\x03");
    b.add_keys({kNoGlyph});
    b.add_paste("y");
    b.add_keys({kNoGlyph});
    b.add_paste("y");
    b.add_keys({kNoGlyph, 'q'});
    b.add_paste("ab");
    sk::Console c(b);
    EXPECT_EQ(c.wait_key(), kNoGlyph);  // the pasted y and Ctrl-C neither answer nor interrupt
    EXPECT_EQ(c.poll_key_text(), "");
    EXPECT_EQ(c.poll_key_text(), "");
    EXPECT_EQ(c.poll_key_text(), std::string(1, '\0'));
    EXPECT_EQ(c.wait_key_raw(), kNoGlyph);
    EXPECT_EQ(c.wait_key_raw(), 'q');
    EXPECT_EQ(c.poll_key_or_paste(), pasted('a'));
    EXPECT_EQ(c.poll_key_or_paste(), pasted('b'));
    EXPECT_EQ(c.poll_key_or_paste(), kPasteEnd);
}

TEST(Console, CtrlCAndSignalsInterrupt) {
    sk::MemoryBackend b{sk::key::kCtrlC};
    sk::Console c(b);
    try {
        c.wait_key();
        FAIL() << "Ctrl-C did not interrupt";
    } catch (const sk::Interrupted& i) {
        EXPECT_EQ(i.signal, 0);
    }
}

TEST(Console, CommandTail) {
    const char* argv[] = {"purslog", "  NEW", "-/tmp/x/"};
    EXPECT_EQ(sk::command_tail(3, argv), "NEW -/tmp/x/");
    const char* blanks[] = {"purslog", "\t ", ""};
    EXPECT_EQ(sk::command_tail(3, blanks), "");
    EXPECT_EQ(sk::command_tail(1, argv), "");
}

}  // namespace
