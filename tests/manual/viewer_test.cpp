/*
 * Plays scripted keys to the help viewer on an in-memory screen and compares what is shown
 * whenever it waits for a key. Screen 0 is the menu, and screen i is what stands there after i
 * keys have been read, so a test's script and its indexes have to be read side by side. A run ends
 * when the viewer leaves or when the script has no key left; script_ran_out tells which. Some
 * screens are compared whole with golden files, others by a telling row or with another screen of
 * the same run.
 */
#include "manual/viewer.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "golden_screen.hpp"
#include "screenkit/memory_backend.hpp"
#include "screenkit/screen_text.hpp"

namespace {

namespace key = sk::key;

// The viewer run over a script of keys as the program runs it; the screen at each key read
// is kept.
struct Viewing {
    // Has to stay ahead of console: members are built in the order of declaration, and console is
    // built on backend.
    sk::MemoryBackend backend;
    sk::Console console{backend};
    bool script_ran_out = false;

    // The whole run takes place in the constructor, so a test only looks at results. A plain brace
    // list is the key script; to set monochrome as well, the list goes in parentheses, as in
    // r({'q'}, true).
    Viewing(std::initializer_list<int> keys, bool monochrome = false) : backend(keys) {
        backend.set_monochrome(monochrome);
        try {
            sk::run_screens(console, manual::run);
        } catch (const sk::ScriptEnd&) {
            script_ran_out = true;
        }
    }
    const sk::Screen& at_key(std::size_t i) const { return backend.snapshots().at(i); }
    std::size_t waits() const { return backend.snapshots().size(); }
};

// Whether the screen is the one kept as screens/NAME.txt (golden_screen.hpp).
::testing::AssertionResult is_golden(const sk::Screen& s, const std::string& name) {
    return purs_test::is_golden_screen(s, "manual", name);
}

// A row as the kit reads it back: its glyphs.
std::string glyphs(const sk::Screen& s, int row) { return sk::glyph_row(s, row); }

// Compares characters and attributes but not the cursor, which tests check on their own.
bool same_screen(const sk::Screen& a, const sk::Screen& b) {
    for (int row = 1; row <= sk::kRows; ++row) {
        if (a.row_text(row) != b.row_text(row) || a.row_attributes(row) != b.row_attributes(row)) return false;
    }
    return true;
}

// The prompt in row 24 is enough to tell the menu from a section's page.
bool is_menu(const sk::Screen& s) {
    return glyphs(s, 24).find("Press number key for section desired") != std::string::npos;
}

// The end of the run: every cell a light grey blank, the cursor at home and visible.
void expect_left_cleanly(const Viewing& r) {
    const sk::Screen& s = r.console.screen();
    for (int row = 1; row <= sk::kRows; ++row) {
        EXPECT_EQ(s.row_text(row), std::string(80, ' ')) << "row " << row;
        EXPECT_EQ(s.row_attributes(row), std::string(80, '\x07')) << "row " << row;
    }
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_column(), 1);
}

TEST(HelpMenu, ColourScreen) {
    Viewing r{'q'};
    const sk::Screen& menu = r.at_key(0);
    EXPECT_TRUE(is_golden(menu, "menu_colour"));
    EXPECT_FALSE(menu.cursor_visible());
}

TEST(HelpMenu, MonochromeScreen) {
    Viewing r({'q'}, true);
    const sk::Screen& menu = r.at_key(0);
    EXPECT_TRUE(is_golden(menu, "menu_mono"));  // a solid light grey frame: full blocks, no half blocks
}

// A test name for a key code: its letter or digit, else what it is.
std::string key_name(int code) {
    // Test names may hold only letters, digits and underscores, so other keys are named by number:
    // a space becomes code32, and a negative code loses its minus sign and gets scan in front. 'q'
    // becomes lower_q, which keeps it apart from 'Q' even where case is ignored.
    if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
        return code >= 'a' && code <= 'z' ? std::string("lower_") + char(code) : std::string(1, char(code));
    }
    if (code < 0) return "scan" + std::to_string(-code);
    return "code" + std::to_string(code);
}

class MenuKeyThatLeaves : public ::testing::TestWithParam<int> {};

TEST_P(MenuKeyThatLeaves, EndsTheProgram) {
    Viewing r{GetParam()};
    EXPECT_FALSE(r.script_ran_out);
    // One wait means that the first key ended the run and no section was opened.
    EXPECT_EQ(r.waits(), 1u);
    expect_left_cleanly(r);
}

// '/' and ':' are the characters just below '0' and just above '9', so a digit check that is off
// by one at either end would open a section here.
INSTANTIATE_TEST_SUITE_P(Purshelp, MenuKeyThatLeaves,
                         ::testing::Values('q', 'Q', key::kEnter, key::kEscape, key::kUp, key::kF1, 'x', ' ', '/', ':'),
                         [](const auto& info) { return key_name(info.param); });

TEST(HelpMenu, EachDigitOpensItsSection) {
    const char* titles[] = {
        "0. Introduction", "1. Response To Questions", "2. Display",           "3. Correcting A Mistake",
        "4. Short Cuts",   "5. Color Monitor",         "6. Location Of Files", "7. Listing Expenses",
        "8. New Year",     "9. Terms And Support"};
    for (int digit = 0; digit <= 9; ++digit) {
        Viewing r{'0' + digit, 'q'};
        // In a section of several pages the q only turns the page and the script then runs out, so
        // the number of waits is not the same for all ten digits.
        ASSERT_GE(r.waits(), 2u);
        const std::string heading = std::string("│  ") + titles[digit] + "  │";
        EXPECT_NE(glyphs(r.at_key(1), 7).find(heading), std::string::npos) << glyphs(r.at_key(1), 7);
        EXPECT_NE(glyphs(r.at_key(1), 3).find("  PURSLOG:  RECORD OF CASH EXPENSES  "), std::string::npos);
    }
}

TEST(HelpSection, OnePageSection) {
    Viewing r{'2', 'q'};  // "2. Display": 7 lines
    ASSERT_EQ(r.waits(), 2u);
    const sk::Screen& page = r.at_key(1);
    EXPECT_TRUE(is_golden(page, "display_colour"));
    EXPECT_FALSE(page.cursor_visible());
    EXPECT_FALSE(r.script_ran_out);
    expect_left_cleanly(r);
}

TEST(HelpSection, TenLinesFillTheFirstPageAndEndThere) {
    // Ten lines are the heading and nine lines of text, the most that a first page takes. The q is
    // therefore read at the end-of-section prompts and ends the run after two waits.
    Viewing r{'5', 'q'};  // "5. Color Monitor": no "Press any key" page
    ASSERT_EQ(r.waits(), 2u);
    const sk::Screen& page = r.at_key(1);
    EXPECT_TRUE(is_golden(page, "colour_monitor_colour"));
}

TEST(HelpSection, SeventeenLinesOnTwoPagesOfNineAndSeven) {
    // Seventeen lines are the heading and 16 lines of text: nine on the first page, seven on the
    // second. The space turns the page.
    Viewing r{'3', ' ', 'q'};  // "3. Correcting A Mistake"
    ASSERT_EQ(r.waits(), 3u);
    const sk::Screen& first = r.at_key(1);
    EXPECT_TRUE(is_golden(first, "correcting_colour"));
    const sk::Screen& second = r.at_key(2);
    EXPECT_TRUE(is_golden(second, "correcting_continued_colour"));
    // The heading frame is 12 columns wider: the heading carries " - continued".
    EXPECT_FALSE(first.cursor_visible());
    EXPECT_FALSE(second.cursor_visible());
}

TEST(HelpSection, FourPagesWithTheSuffixOnceAndAShortLastFrame) {
    // The 38 lines are the heading and 37 lines of text. A first page takes nine and a continued
    // page up to twelve, so 9 + 12 + 12 + 4 fills four pages, and three spaces lead to the last.
    Viewing r{'9', ' ', ' ', ' ', 'q'};  // "9. Terms And Support": 9, 12, 12 and 4 text lines
    ASSERT_EQ(r.waits(), 5u);
    for (std::size_t page = 2; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const sk::Screen& s = r.at_key(page);
        // The frame's edge has to follow directly after the suffix, so a page 3 that added it a
        // second time would fail.
        EXPECT_NE(glyphs(s, 4).find("│  9. Terms And Support - continued  │"), std::string::npos);
        EXPECT_NE(glyphs(s, 24).find(" Press any key to continue "), std::string::npos);
        EXPECT_NE(glyphs(s, 22).find("▀▀▀"), std::string::npos);
    }
    EXPECT_TRUE(is_golden(r.at_key(4), "terms_last_page_colour"));
}

TEST(HelpEndOfSection, NextAfterTheTenthSectionGoesBackToTheMenu) {
    // Screens 1 to 4 are the section's pages; n at the end of the last one has no section to go on
    // to, so screen 5 is the menu, where q leaves.
    Viewing r{'9', ' ', ' ', ' ', 'n', 'q'};
    ASSERT_EQ(r.waits(), 6u);
    EXPECT_TRUE(is_menu(r.at_key(5)));
    EXPECT_TRUE(same_screen(r.at_key(5), r.at_key(0)));
    EXPECT_FALSE(r.script_ran_out);
}

TEST(HelpEndOfSection, NextAndRepeat) {
    // Screen 1 is Display, 2 and 3 are the two pages of section 3, and 4 and 5 are the same pages
    // after r.
    Viewing r{'2', 'n', ' ', 'r', ' ', 'q'};
    ASSERT_EQ(r.waits(), 6u);
    EXPECT_NE(glyphs(r.at_key(2), 7).find("│  3. Correcting A Mistake  │"), std::string::npos);
    // Repeat: page 1 again, with the title band and without the suffix, then page 2.
    EXPECT_TRUE(same_screen(r.at_key(4), r.at_key(2)));
    EXPECT_TRUE(same_screen(r.at_key(5), r.at_key(3)));
    EXPECT_NE(glyphs(r.at_key(5), 4).find("3. Correcting A Mistake - continued  │"), std::string::npos);
    EXPECT_FALSE(r.script_ran_out);
    expect_left_cleanly(r);
}

enum class Outcome { menu, exit, next, repeat };

struct ChoiceCase {
    int key;
    Outcome outcome;
};

class EndOfSectionKey : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(EndOfSectionKey, LeadsWhereTheKeySays) {
    const ChoiceCase c = GetParam();
    // The q at the end only closes runs that are still going after c.key; which screen reads it
    // depends on the outcome.
    Viewing r{'2', c.key, 'q'};  // at the end of the one-page "2. Display"
    switch (c.outcome) {
        case Outcome::menu:
            ASSERT_EQ(r.waits(), 3u);
            EXPECT_TRUE(is_menu(r.at_key(2)));
            EXPECT_FALSE(r.script_ran_out);
            break;
        case Outcome::exit:
            EXPECT_EQ(r.waits(), 2u);
            // The q is still unread, so it was c.key that ended the run.
            EXPECT_EQ(r.backend.keys_left(), 1u);
            expect_left_cleanly(r);
            break;
        case Outcome::next:
            // Section 3 has two pages, so here q turns the page and does not leave; the run then
            // stops for want of keys.
            ASSERT_GE(r.waits(), 3u);
            EXPECT_NE(glyphs(r.at_key(2), 7).find("│  3. Correcting A Mistake  │"), std::string::npos);
            break;
        case Outcome::repeat:
            ASSERT_EQ(r.waits(), 3u);
            EXPECT_TRUE(same_screen(r.at_key(2), r.at_key(1)));
            break;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Purshelp, EndOfSectionKey,
    ::testing::Values(ChoiceCase{'M', Outcome::menu}, ChoiceCase{'m', Outcome::menu},
                      ChoiceCase{key::kEnter, Outcome::menu}, ChoiceCase{key::kUp, Outcome::menu},
                      ChoiceCase{key::kF1, Outcome::menu}, ChoiceCase{key::kPgDn, Outcome::menu},
                      ChoiceCase{'N', Outcome::next}, ChoiceCase{'n', Outcome::next},
                      ChoiceCase{'R', Outcome::repeat}, ChoiceCase{'r', Outcome::repeat},
                      ChoiceCase{'Q', Outcome::exit}, ChoiceCase{'q', Outcome::exit},
                      ChoiceCase{key::kEscape, Outcome::exit}, ChoiceCase{' ', Outcome::exit},
                      ChoiceCase{'y', Outcome::exit}, ChoiceCase{'0', Outcome::exit}),
    [](const auto& info) { return key_name(info.param.key); });
// clang-format on

TEST(HelpPressAnyKey, AnExtendedKeyIsOneKey) {
    for (int extended : {key::kDown, key::kF1, key::kPgDn}) {
        // The extended key turns to page 2 and q leaves from there, which makes three waits. A
        // remainder of the key would have answered page 2's prompts before q.
        Viewing r{'3', extended, 'q'};
        ASSERT_EQ(r.waits(), 3u) << extended;
        // The second page's end prompts, not the menu: nothing of the key was left over.
        EXPECT_NE(glyphs(r.at_key(2), 19).find("Press r (or R) for repeat"), std::string::npos) << extended;
        EXPECT_FALSE(r.script_ran_out);
        expect_left_cleanly(r);
    }
}

TEST(HelpMonochrome, SectionPageAndTheLastPromptInAttribute31) {
    Viewing r({'2', 'q'}, true);
    const sk::Screen& page = r.at_key(1);
    EXPECT_TRUE(is_golden(page, "display_mono"));
    // These two checks hold the attribute whatever the golden file contains.
    EXPECT_EQ(page.at(22, 40).attr, 31);
    EXPECT_EQ(page.at(22, 72).attr, 31);
}

TEST(HelpCursor, HiddenAtEveryWait) {
    // Ten keys for ten waits: both pages of section 3, the same again after r, the menu, both
    // pages of section 7, then n to section 8, whose second page is screen 9.
    Viewing r{'3', key::kRight, 'r', ' ', 'm', '7', ' ', 'n', ' ', 'Q'};
    ASSERT_EQ(r.waits(), 10u);
    EXPECT_NE(glyphs(r.at_key(9), 4).find("8. New Year - continued"), std::string::npos);
    for (std::size_t i = 0; i < r.waits(); ++i) EXPECT_FALSE(r.at_key(i).cursor_visible()) << "wait " << i;
    expect_left_cleanly(r);
}

}  // namespace
