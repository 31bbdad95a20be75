#include "screenkit/screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// An extended key is one event, as are a character with no CP437 form and a backend's "no
// key in time" (0); the script's end comes through.
TEST(Console, KeysAsEvents) {
    using namespace sk::key;
    sk::MemoryBackend b{'a', kF1, kUp.alt, 0, kNoGlyph};
    sk::Console c(b);
    for (const sk::KeyEvent want :
         {sk::KeyEvent{'a', false}, {kF1, false}, {kUp.alt, false}, {0, false}, {kNoGlyph, false}}) {
        EXPECT_EQ(c.read_key(), want) << want.code;
    }
    EXPECT_THROW(c.read_key(), sk::ScriptEnd);
}

// The timeout goes to the backend as given; without one the console waits until a key.
TEST(Console, ReadKeyWaitsAsLongAsItIsTold) {
    struct Timeouts : sk::Backend {
        std::vector<int> asked;
        int read_key(const sk::Screen&, int timeout_ms) override {
            asked.push_back(timeout_ms);
            return 0;
        }
        bool monochrome_display() const override { return false; }
        dos::Date today() const override { return {1992, 3, 5}; }
    } b;
    sk::Console c(b);
    EXPECT_EQ(c.read_key(100), sk::KeyEvent{});
    EXPECT_EQ(c.read_key(), sk::KeyEvent{});
    EXPECT_EQ(b.asked, (std::vector<int>{100, sk::kUntilAKey}));
}

// A paste's characters come marked pasted, its control bytes (NUL too) with their own codes,
// and its end after the last of them; a pasted Ctrl-C interrupts nothing. Typed keys between
// pastes stay typed.
TEST(Console, PastesComeMarkedAndEnded) {
    using namespace sk::key;
    sk::MemoryBackend b;
    b.add_paste(std::string("y\x03\0", 3));
    b.add_keys({kNoGlyph});
    b.add_paste("a");
    sk::Console c(b);
    const sk::KeyEvent end = sk::KeyEvent::paste_end();
    for (const sk::KeyEvent want :
         {sk::KeyEvent{'y', true}, {kCtrlC, true}, {0, true}, end, {kNoGlyph, false}, {'a', true}, end}) {
        const sk::KeyEvent got = c.read_key();
        EXPECT_EQ(got, want) << want.code;
        EXPECT_EQ(got.ends_paste(), want == end) << want.code;
    }
}

TEST(Console, CtrlCAndSignalsInterrupt) {
    sk::MemoryBackend b{sk::key::kCtrlC};
    sk::Console c(b);
    try {
        c.read_key();
        FAIL() << "Ctrl-C did not interrupt";
    } catch (const sk::Interrupted& i) {
        EXPECT_EQ(i.signal, 0);
    }
}

TEST(Console, CommandTail) {
    const char* argv[] = {"purslog", "  NEW", "-/tmp/x/"};
    EXPECT_EQ(sk::command_tail(3, argv), "  NEW -/tmp/x/");
    const char* blanks[] = {"purslog", "\t ", ""};
    EXPECT_EQ(sk::command_tail(3, blanks), "\t  ");
    EXPECT_EQ(sk::command_tail(1, argv), "");
}

}  // namespace
