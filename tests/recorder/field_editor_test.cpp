#include "recorder/field_editor.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "screenkit/memory_backend.hpp"
#include "screenkit/screen_text.hpp"

namespace recorder {

// A failing check names the ending.
void PrintTo(FieldEnd end, std::ostream* os) {
    constexpr const char* kNames[] = {"right_edge", "enter", "escape", "extended_key", "right_edge_after_backspace"};
    *os << kNames[static_cast<int>(end)];
}

}  // namespace recorder

namespace {

using namespace sk::key;
using recorder::FieldEnd;

// Characters from column first to last of a row.
std::string cells(const sk::Screen& s, int row, int first, int last) {
    return s.row_text(row).substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

// Their attributes by the kit's legend (screenkit/screen_text.hpp).
std::string attributes(const sk::Screen& s, int row, int first, int last) {
    return sk::legend_row(s, row).substr(static_cast<std::size_t>(first - 1),
                                         static_cast<std::size_t>(last - first + 1));
}

struct Entry {
    FieldEnd end;
    std::string answer;
};

class FieldEditor : public ::testing::Test {
protected:
    // The date question as the form draws it: question text, then its marker at column 36.
    void draw_question(bool monochrome) {
        console.write_at("  1.  Date was?         ", 6, 10, monochrome ? 15 : 47);
        console.write_at("\xDB", 6, 36, monochrome ? 7 : 4);
    }
    Entry edit(std::initializer_list<int> script, bool monochrome = false, int column = 36, int max_length = 12) {
        keys.add_keys(script);
        console.set_monochrome(monochrome);
        std::string answer = "left over";
        FieldEnd end = recorder::edit_field(console, answer, 6, column, max_length);
        return {end, answer};
    }
    const sk::Screen& screen() const { return console.screen(); }

    sk::MemoryBackend keys;
    sk::Console console{keys};
};

TEST_F(FieldEditor, EnterFirstGivesAnEmptyAnswer) {
    draw_question(false);
    Entry e = edit({kEnter, 'x'});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "");
    EXPECT_EQ(keys.keys_left(), 1u);
    EXPECT_EQ(cells(screen(), 6, 34, 38), "  \xDB\xDB ");
    EXPECT_EQ(attributes(screen(), 6, 34, 38), "..rr.");
    EXPECT_EQ(screen().cursor_row(), 6);
    EXPECT_EQ(screen().cursor_column(), 37);
}

TEST_F(FieldEditor, TypedTextInColour) {
    draw_question(false);
    Entry e = edit({'3', '/', '5', kEnter});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "3/5");
    EXPECT_EQ(cells(screen(), 6, 34, 42),
              "  \xDB"
              "3/5\xDB  ");
    EXPECT_EQ(attributes(screen(), 6, 34, 42), "..rRRRr..");
    EXPECT_EQ(screen().cursor_column(), 40);
    EXPECT_FALSE(screen().cursor_visible());
}

TEST_F(FieldEditor, MonochromeBlocksAndText) {
    draw_question(true);
    ASSERT_THROW(edit({}, true), sk::ScriptEnd);  // stop at the first wait: the block drawn at the start
    EXPECT_EQ(cells(screen(), 6, 35, 38), " \xDB\xDB ");
    EXPECT_EQ(attributes(screen(), 6, 35, 38), "..i.");  // the mark light grey, the start block inverse

    Entry e = edit({'a', 'b', kEnter}, true);
    EXPECT_EQ(e.answer, "ab");
    EXPECT_EQ(cells(screen(), 6, 35, 40),
              " \xDB"
              "ab\xDB ");
    EXPECT_EQ(attributes(screen(), 6, 35, 40), "..ii..");  // typed inverse, the block after them light grey
}

// Each key is taken as the screen stood when it was read: the first key sees the start
// block and the cursor on it.
TEST_F(FieldEditor, ScreenBeforeEachKey) {
    draw_question(false);
    edit({'a', 'b', kEnter});
    const auto& before = keys.snapshots();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(cells(before[0], 6, 36, 39), "\xDB\xDB  ");
    EXPECT_EQ(before[0].cursor_column(), 37);
    EXPECT_EQ(cells(before[1], 6, 36, 39),
              "\xDB"
              "a\xDB ");
    EXPECT_EQ(attributes(before[1], 6, 36, 39), "rRr.");
    EXPECT_EQ(before[1].cursor_column(), 38);
    EXPECT_EQ(cells(before[2], 6, 36, 39),
              "\xDB"
              "ab\xDB");
    EXPECT_EQ(before[2].cursor_column(), 39);
}

struct EndCase {
    int key;
    FieldEnd end;
};

class EndingKey : public FieldEditor, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndingKey, KeepsTheTypedText) {
    Entry e = edit({'a', 'b', GetParam().key, 'z'});
    EXPECT_EQ(e.end, GetParam().end);
    EXPECT_EQ(e.answer, "ab");
    EXPECT_EQ(keys.keys_left(), 1u);
    EXPECT_EQ(cells(screen(), 6, 37, 40), "ab\xDB ");  // nothing drawn for the ending key
}

INSTANTIATE_TEST_SUITE_P(Keys, EndingKey,
                         ::testing::Values(EndCase{kEnter, FieldEnd::enter}, EndCase{kEscape, FieldEnd::escape},
                                           EndCase{kUp, FieldEnd::extended_key}, EndCase{kF1, FieldEnd::extended_key},
                                           EndCase{kDel, FieldEnd::extended_key},
                                           EndCase{kHome, FieldEnd::extended_key}, EndCase{-1, FieldEnd::extended_key},
                                           EndCase{-200, FieldEnd::extended_key}),
                         purs_test::case_names([](const EndCase& c) {
                             return c.key < 0 ? "scan " + std::to_string(-c.key) : "code " + std::to_string(c.key);
                         }));

TEST_F(FieldEditor, BackspaceThenEnterEndsAsEnter) {
    Entry e = edit({'a', kBackspace, kEnter});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "");
}

TEST_F(FieldEditor, KeystrokeLimitIsMaxLengthPlusOne) {
    Entry e = edit({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "abcdefghijklm");  // thirteen; the fourteenth key acts as Enter
    EXPECT_EQ(keys.keys_left(), 1u);
}

TEST_F(FieldEditor, LimitActsAsEnterWhateverTheKey) {
    Entry e = edit({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', kEscape});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "abcdefghijklm");
}

TEST_F(FieldEditor, BackspacesCountAsKeystrokes) {
    Entry e = edit(
        {'a', 'b', 'c', 'd', 'e', kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, 'f', 'g', 'h', 'i', 'j'});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "fgh");
    EXPECT_EQ(keys.keys_left(), 1u);
}

TEST_F(FieldEditor, NoKeyYetIsNotAKeystroke) {
    Entry e = edit({0, 'a', 0, 0, 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 0, 'm', 'n'});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "abcdefghijklm");
}

TEST_F(FieldEditor, BackspaceLeavesTheOldBlock) {
    draw_question(false);
    Entry e = edit({'a', 'b', kBackspace, kEnter});
    EXPECT_EQ(e.answer, "a");
    EXPECT_EQ(cells(screen(), 6, 36, 40),
              "\xDB"
              "a\xDB\xDB ");
    EXPECT_EQ(attributes(screen(), 6, 36, 40), "rRrr.");
    EXPECT_EQ(screen().cursor_column(), 38);
}

TEST_F(FieldEditor, BackspacePastTheFieldStart) {
    draw_question(false);
    Entry e = edit({kBackspace, kBackspace, kBackspace, kBackspace, kEnter});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "");
    EXPECT_EQ(screen().row_text(6).substr(9, 28), "  1.  Date was?        \xDB\xDB\xDB\xDB\xDB");
    EXPECT_EQ(attributes(screen(), 6, 31, 38), "GGrrrrr.");
    EXPECT_EQ(screen().cursor_column(), 33);
}

TEST_F(FieldEditor, BackspaceAfterTheStartThenTyping) {
    Entry e = edit({kBackspace, 'x', 'y', kEnter});
    EXPECT_EQ(e.answer, "xy");
    EXPECT_EQ(cells(screen(), 6, 36, 39), "xy\xDB ");  // typing goes on from the moved block
}

TEST_F(FieldEditor, ControlAndHighCharactersAreTakenLikeLetters) {
    Entry e = edit({kTab, 1, 127, 130, 255, 0x1A, 10, kEnter});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "\x09\x01\x7F\x82\xFF\x1A\x0A");
    EXPECT_EQ(cells(screen(), 6, 37, 44), "\x09\x01\x7F\x82\xFF\x1A\x0A\xDB");
    EXPECT_EQ(attributes(screen(), 6, 37, 44), "RRRRRRRr");
}

TEST_F(FieldEditor, CtrlCInterruptsTheRun) { EXPECT_THROW(edit({'a', kCtrlC}), sk::Interrupted); }

// A field near the right edge: the entry ends as soon as the cursor column passes 79.
TEST_F(FieldEditor, RightEdgeEndsTheEntry) {
    console.cursor_on();
    Entry e = edit({'1', '2', '3', '4', '5', '6', '7', '8', '9', 'z'}, true, 70, 20);
    EXPECT_EQ(e.end, FieldEnd::right_edge);
    EXPECT_EQ(e.answer, "123456789");
    EXPECT_EQ(keys.keys_left(), 1u);
    EXPECT_EQ(cells(screen(), 6, 70, 80), " 123456789\xDB");
    EXPECT_EQ(attributes(screen(), 6, 70, 80), ".iiiiiiiii.");
    EXPECT_EQ(screen().cursor_column(), 80);
    EXPECT_FALSE(screen().cursor_visible());
}

TEST_F(FieldEditor, RightEdgeAfterABackspaceIsToldApart) {
    Entry e = edit({'x', kBackspace, '1', '2', '3', '4', '5', '6', '7', '8', '9', 'z'}, false, 70, 20);
    EXPECT_EQ(e.end, FieldEnd::right_edge_after_backspace);
    EXPECT_EQ(e.answer, "123456789");
    EXPECT_EQ(keys.keys_left(), 1u);
}

// The editor hides the hardware cursor once text is typed and never shows it.
TEST_F(FieldEditor, HardwareCursor) {
    console.cursor_on();
    Entry e = edit({kBackspace, 'a', kBackspace, kEnter});
    ASSERT_EQ(keys.snapshots().size(), 4u);
    EXPECT_TRUE(keys.snapshots()[0].cursor_visible());  // as the form left it
    EXPECT_TRUE(keys.snapshots()[1].cursor_visible());  // a Backspace does not hide it
    EXPECT_EQ(keys.snapshots()[1].cursor_column(), 36);
    EXPECT_FALSE(keys.snapshots()[2].cursor_visible());  // a typed character does
    EXPECT_EQ(keys.snapshots()[2].cursor_column(), 37);
    EXPECT_FALSE(keys.snapshots()[3].cursor_visible());
    EXPECT_EQ(keys.snapshots()[3].cursor_column(), 36);

    console.cursor_off();
    const std::size_t first = keys.snapshots().size();
    edit({'a', kBackspace, kBackspace, 'b', kEscape});
    for (std::size_t i = first; i < keys.snapshots().size(); ++i) EXPECT_FALSE(keys.snapshots()[i].cursor_visible());
    EXPECT_FALSE(screen().cursor_visible());
}

// A paste types into the answer as far as it takes keys without ending; from a control
// byte on, or once the answer is full, the rest of that paste is dropped. Typed keys then
// act as ever.
struct PasteCase {
    const char* name;
    std::vector<std::string> pastes;  // each one pasted, then 'z' typed
    int column, max_length;
    std::string answer;  // after the pastes and a typed Enter
    FieldEnd end;
    std::size_t left = 1;  // keys of the script not read: 2 when a 'z' ended it
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class Pasting : public FieldEditor, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(Pasting, TypesOnlyWhatTheAnswerTakes) {
    const PasteCase& c = GetParam();
    for (const std::string& paste : c.pastes) {
        keys.add_paste(paste);
        keys.add_keys({'z'});
    }
    keys.add_keys({kEnter, 'q'});
    std::string answer;
    FieldEnd end = recorder::edit_field(console, answer, 6, c.column, c.max_length);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(keys.keys_left(), c.left);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pastes, Pasting,
    ::testing::Values(
        PasteCase{"Text", {"3/5"}, 36, 12, "3/5z", FieldEnd::enter},
        PasteCase{"StopsAtALineEnd", {"12.50\r\nyyyy"}, 36, 14, "12.50z", FieldEnd::enter},
        PasteCase{"StopsAtAnyControl", {"a\tb", "c\x1b[Ad", "e\x03" "f", "g\x08" "h"}, 36, 24, "azczezgz", FieldEnd::enter},
        PasteCase{"CutAtTheKeystrokeLimit", {"Hardware store on Main Street: 3 boxes"}, 36, 12, "Hardware stor", FieldEnd::enter, 2},
        PasteCase{"LimitAfterTypedKeys", {"abcdefghijkl", "mn"}, 36, 12, "abcdefghijklz", FieldEnd::enter, 2},
        PasteCase{"NeverPastTheRightEdge", {"123456789ab"}, 70, 20, "12345678z", FieldEnd::right_edge, 2},
        PasteCase{"EachPasteAfresh", {"a\rb", "c"}, 36, 24, "azcz", FieldEnd::enter}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(FieldEditor, PasteAtTheLimitDoesNotEndTheAnswer) {
    keys.add_keys({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'});
    keys.add_paste("nopq");
    keys.add_keys({'x', 'y'});
    Entry e = edit({});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "abcdefghijklm");
    EXPECT_EQ(keys.keys_left(), 1u);  // the typed x acted as Enter
}

// A character with no CP437 form is not stored; a notice under the field says so until the
// next key.
TEST_F(FieldEditor, CharacterWithoutCp437FormIsNotTakenAndTheUserSeesIt) {
    draw_question(false);
    Entry e = edit({'a', kNoGlyph, kNoGlyph, 'b', kEnter});
    EXPECT_EQ(e.answer, "ab");
    EXPECT_EQ(e.end, FieldEnd::enter);
    const auto& before = keys.snapshots();
    ASSERT_EQ(before.size(), 5u);
    const std::string notice = recorder::kNotTaken;
    const int last = 37 + static_cast<int>(notice.size()) - 1;
    EXPECT_EQ(cells(before[1], 7, 37, last), std::string(notice.size(), ' '));
    EXPECT_EQ(cells(before[2], 7, 37, last), notice);
    EXPECT_EQ(attributes(before[2], 7, 37, last), std::string(notice.size(), 'R'));
    EXPECT_EQ(cells(before[2], 6, 37, 39), "a\xDB ");  // nothing typed
    EXPECT_EQ(cells(before[3], 7, 37, last), notice);
    EXPECT_EQ(cells(before[4], 7, 37, last), std::string(notice.size(), ' '));  // gone with 'b'
    EXPECT_EQ(attributes(before[4], 7, 37, last), std::string(notice.size(), '.'));

    // Not a keystroke: thirteen characters still fit around it.
    e = edit({'a', 'b', 'c', 'd', 'e', 'f', kNoGlyph, 'g', 'h', 'i', 'j', 'k', 'l', 'm', kNoGlyph, 'z'});
    EXPECT_EQ(e.answer, "abcdefghijklm");
    EXPECT_EQ(keys.keys_left(), 1u);  // past the limit it acts as Enter, as any key does
    EXPECT_EQ(cells(screen(), 7, 37, last), std::string(notice.size(), ' '));
}

TEST_F(FieldEditor, PastedNoGlyphCharacterStopsThePasteWithNotice) {
    Entry e = edit({pasted('a'), pasted(kNoGlyph), pasted('b'), kPasteEnd, 'c', kEnter});
    EXPECT_EQ(e.answer, "ac");
    const auto& before = keys.snapshots();
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(cells(before[4], 7, 37, 40), std::string(recorder::kNotTaken).substr(0, 4));
    EXPECT_EQ(cells(before[5], 7, 37, 40), "    ");
}

TEST_F(FieldEditor, EachCallStartsAfresh) {
    edit({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', kEnter});
    Entry e = edit({'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x'});
    EXPECT_EQ(e.end, FieldEnd::enter);
    EXPECT_EQ(e.answer, "klmnopqrstuvw");  // the keystroke count started again at 0
}

}  // namespace
