#include "catalogue/viewer.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue_text.hpp"
#include "golden_screen.hpp"
#include "screenkit/memory_backend.hpp"
#include "screenkit/screen_text.hpp"

namespace {

// Whether the screen is the one kept as screens/NAME.txt (golden_screen.hpp).
::testing::AssertionResult is_golden(const sk::Screen& s, const std::string& name) {
    return purs_test::is_golden_screen(s, "catalogue", name);
}

// A row as the kit reads it back: glyphs, and attributes by the kit's legend.
std::string text(const sk::Screen& s, int row) { return sk::glyph_row(s, row); }
std::string attrs(const sk::Screen& s, int row) { return sk::legend_row(s, row); }

std::string line(int i) {
    std::string l = "   line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " of a short catalogue";
    return l + std::string(65 - l.size(), ' ');
}

std::vector<std::string> short_catalogue(int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back(line(i));
    return lines;
}

struct Viewing {
    sk::MemoryBackend backend;
    sk::Console console{backend};

    Viewing(std::initializer_list<int> keys, bool mono = false) : backend(keys) { backend.set_monochrome(mono); }
    // The catalogue as the program runs it, its end of run included.
    void view(const std::vector<std::string>& lines) {
        sk::run_screens(console, [&](sk::Console& c) { catalogue::view(c, lines); });
    }
    const std::vector<sk::Screen>& waits() const { return backend.snapshots(); }
};

// Row of the frame's bottom edge on a colour screen: the row of upper half blocks.
int frame_bottom(const sk::Screen& s) {
    for (int r = 2; r <= sk::kRows; ++r) {
        if (s.at(r, 3).ch == 223) return r;
    }
    return 0;
}

bool is_cleared(const sk::Screen& s) {
    for (int r = 1; r <= sk::kRows; ++r) {
        if (s.row_text(r) != std::string(80, ' ') || s.row_attributes(r) != std::string(80, '\x07')) return false;
    }
    return s.cursor_row() == 1 && s.cursor_column() == 1 && s.cursor_visible();
}

const std::string kAnyKey = " Press any key to continue ";
const std::string kRepeat = "  Press <r> (or R) for repeat  ";
const std::string kQuit = "  Press <q> (or Q) to quit.  ";

TEST(Viewer, TitleScreenWithPageOne) {
    Viewing run{'x', 'q'};
    run.view(short_catalogue(13));
    ASSERT_EQ(run.waits().size(), 2u);
    const sk::Screen& page = run.waits()[0];
    EXPECT_TRUE(is_golden(page, "title_colour"));
    EXPECT_FALSE(page.cursor_visible());
}

TEST(Viewer, LastPageAndEndPrompts) {
    Viewing run{'x', 'q'};
    run.view(short_catalogue(13));
    ASSERT_EQ(run.waits().size(), 2u);
    const sk::Screen& end = run.waits()[1];
    EXPECT_TRUE(is_golden(end, "end_colour"));
    EXPECT_FALSE(end.cursor_visible());
    EXPECT_TRUE(is_cleared(run.console.screen()));
}

TEST(Viewer, MonochromePalette) {
    Viewing run{'x', 'q'};
    run.backend.set_monochrome(true);
    run.view(short_catalogue(13));
    ASSERT_EQ(run.waits().size(), 2u);
    EXPECT_TRUE(is_golden(run.waits()[0], "title_mono"));
    EXPECT_TRUE(is_golden(run.waits()[1], "end_mono"));  // the monochrome frame is of full blocks only
}

// Where a catalogue of n lines ends: the pages drawn, the last page's frame bottom, the
// row of the last line (R) and of the end prompts (R + 5).
struct Geometry {
    int lines;
    int counted_pages;  // (n - 11) div 16 + 2
    int pages_shown;
    int last_bottom;
    int last_row;
    int prompt_row;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) { return out << g.lines << " lines"; }

class Paging : public ::testing::TestWithParam<Geometry> {};

TEST_P(Paging, EndsWhereTheTextEnds) {
    const Geometry& g = GetParam();
    EXPECT_EQ(catalogue::page_count(g.lines), g.counted_pages);

    Viewing run{};
    for (int p = 1; p < g.pages_shown; ++p) run.backend.add_keys({' '});
    run.backend.add_keys({'q'});
    run.view(short_catalogue(g.lines));

    ASSERT_EQ(run.waits().size(), static_cast<std::size_t>(g.pages_shown));
    EXPECT_EQ(run.backend.keys_left(), 0u);
    int first = 1;
    for (int p = 1; p <= g.pages_shown; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        const sk::Screen& s = run.waits()[p - 1];
        const int first_row = p == 1 ? 9 : 4;
        EXPECT_EQ(s.row_text(first_row).substr(7, 65), line(first));
        EXPECT_EQ(text(s, 3).find("PROGRAMS FROM") != std::string::npos, p == 1);
        EXPECT_FALSE(s.cursor_visible());
        EXPECT_EQ(s.row_text(25), std::string(80, ' '));  // row 25 stays free on every screen
        if (p < g.pages_shown) {
            EXPECT_EQ(frame_bottom(s), 22);
            EXPECT_EQ(s.row_text(19).substr(7, 65), line(first + (p == 1 ? 10 : 15)));
            EXPECT_EQ(attrs(s, 20).substr(6, 67), std::string(67, 'C'));
            EXPECT_EQ(s.row_text(24).substr(25, 27), kAnyKey);
            first += p == 1 ? 11 : 16;
        }
    }
    const sk::Screen& end = run.waits().back();
    EXPECT_EQ(frame_bottom(end), g.last_bottom);
    EXPECT_EQ(end.row_text(g.last_row).substr(7, 65), line(g.lines));
    EXPECT_EQ(text(end, g.last_row + 1), text(end, 2));  // the panel's closing blank line
    EXPECT_EQ(attrs(end, g.last_row + 1).substr(6, 67), std::string(67, 'C'));
    EXPECT_EQ(end.row_text(g.prompt_row).substr(8, 31), kRepeat);
    EXPECT_EQ(end.row_text(g.prompt_row).substr(42, 29), kQuit);
    EXPECT_EQ(attrs(end, g.prompt_row).substr(8, 31), std::string(31, 'y'));
    EXPECT_EQ(attrs(end, g.prompt_row).substr(42, 29), std::string(29, 'l'));
    for (int r = 20; r <= sk::kRows; ++r) {
        if (r != g.prompt_row) {
            EXPECT_EQ(text(end, r).find("Press"), std::string::npos) << "row " << r;
        }
    }
    EXPECT_TRUE(is_cleared(run.console.screen()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Viewer, Paging,
    ::testing::Values(
        // At most 11 lines: the end comes on the title page, whose frame stays at row 22.
        Geometry{1, 2, 1, 22, 9, 14}, Geometry{6, 2, 1, 22, 14, 19}, Geometry{11, 2, 1, 22, 19, 24},
        // A last page of m lines: frame bottom m + 6, prompts on row m + 8.
        Geometry{12, 2, 2, 7, 4, 9}, Geometry{20, 2, 2, 15, 12, 17}, Geometry{26, 2, 2, 21, 18, 23},
        // A full last page ends one page before the count, under a full frame.
        Geometry{27, 3, 2, 22, 19, 24}, Geometry{28, 3, 3, 7, 4, 9}, Geometry{43, 4, 3, 22, 19, 24},
        Geometry{202, 13, 13, 21, 18, 23}, Geometry{203, 14, 13, 22, 19, 24}, Geometry{204, 14, 14, 7, 4, 9}),
    purs_test::case_names([](const Geometry& g) { return std::to_string(g.lines) + " lines"; }));
// clang-format on

TEST(Viewer, AnyKeyWaitsUntilAKeyComes) {
    Viewing run{0, 0, 0, 'x', 'q'};  // 0: no key within the poll's wait
    run.view(short_catalogue(13));
    ASSERT_EQ(run.waits().size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(run.waits()[i].row_text(9).substr(7, 65), line(1)) << i;
    EXPECT_EQ(run.waits()[4].row_text(4).substr(7, 65), line(12));
}

// Ins is 0 then scan code 82, which is also the code of R: the page wait takes the whole key,
// and the end reads an extended key as character 0, which leaves.
TEST(Viewer, ExtendedKeysAreTakenWhole) {
    Viewing run{sk::key::kIns, sk::key::kIns};
    run.view(short_catalogue(13));
    EXPECT_EQ(run.waits().size(), 2u);
    EXPECT_EQ(frame_bottom(run.waits()[1]), 8);
    EXPECT_EQ(run.backend.keys_left(), 0u);
    EXPECT_TRUE(is_cleared(run.console.screen()));
}

struct EndKey {
    int key;
    bool repeats;
};

std::ostream& operator<<(std::ostream& out, const EndKey& k) { return out << "key " << k.key; }

class EndOfCatalogue : public ::testing::TestWithParam<EndKey> {};

TEST_P(EndOfCatalogue, RepeatsOnROnly) {
    const EndKey& k = GetParam();
    Viewing run{' ', k.key, ' ', 'q'};
    run.view(short_catalogue(13));
    if (k.repeats) {
        ASSERT_EQ(run.waits().size(), 4u);
        EXPECT_TRUE(is_golden(run.waits()[2], "title_colour"));  // from the start again
        EXPECT_EQ(frame_bottom(run.waits()[3]), 8);
    } else {
        EXPECT_EQ(run.waits().size(), 2u);
        EXPECT_EQ(run.backend.keys_left(), 2u);
    }
    EXPECT_TRUE(is_cleared(run.console.screen()));
}

INSTANTIATE_TEST_SUITE_P(Viewer, EndOfCatalogue,
                         ::testing::Values(EndKey{'r', true}, EndKey{'R', true}, EndKey{'q', false}, EndKey{'Q', false},
                                           EndKey{sk::key::kEnter, false}, EndKey{sk::key::kEscape, false},
                                           EndKey{' ', false}, EndKey{'x', false}, EndKey{sk::key::kUp, false},
                                           EndKey{sk::key::kF1, false}),
                         purs_test::case_names([](const EndKey& k) { return "code " + std::to_string(k.key); }));

TEST(Viewer, EndEchoesTheKey) {
    Viewing run{'q'};
    EXPECT_EQ(catalogue::end_of_catalogue(run.console, 19), 'q');
    const sk::Screen& s = run.console.screen();
    EXPECT_EQ(text(s, 24), "          Press <r> (or R) for repeat       Press <q> (or Q) toqquit.           ");
    EXPECT_EQ(attrs(s, 24), "........yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...lllllllllllllllllllllylllllll.........");
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_FALSE(run.waits().back().cursor_visible());
}

TEST(Viewer, ShowsTheWholeCatalogueOnThirteenPages) {
    const std::vector<std::string>& lines = catalogue::catalogue_lines();
    Viewing run{};
    for (int p = 1; p < 13; ++p) run.backend.add_keys({sk::key::kPgDn});
    run.backend.add_keys({'Q'});
    run.view(lines);

    ASSERT_EQ(run.waits().size(), 13u);
    EXPECT_EQ(run.backend.keys_left(), 0u);
    auto shown = [&](int page, int row) { return run.waits()[page - 1].row_text(row).substr(7, 65); };
    EXPECT_EQ(shown(1, 9), lines[0]);
    EXPECT_EQ(shown(1, 19), lines[10]);
    EXPECT_EQ(shown(2, 4), lines[11]);
    EXPECT_EQ(shown(13, 4), lines[187]);
    EXPECT_EQ(shown(13, 19), lines[202]);
    const sk::Screen& end = run.waits()[12];
    EXPECT_EQ(frame_bottom(end), 22);
    EXPECT_EQ(end.row_text(24).substr(8, 31), kRepeat);
    EXPECT_EQ(end.row_text(24).substr(42, 29), kQuit);
    EXPECT_EQ(text(end, 25), std::string(80, ' '));
    EXPECT_TRUE(is_cleared(run.console.screen()));
}

}  // namespace
