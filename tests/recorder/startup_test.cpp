/*
 * Runs start_up over many command tails and pins what comes back: the mode, the palette flag, the
 * two file names and the command string that is left. The first test is driven by a table through
 * CommandTail, whose rows also pass in the display flag. Two plain tests follow, one for the
 * left-over command string and one for a third argument, the data directory. The tests compare
 * names and create no files, so the paths need not exist.
 */
#include "recorder/startup.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

namespace {

using recorder::Mode;

// The first two fields go into start_up and the other four are what must come back. Rows fill them
// by position, so a field added in the middle shifts the meaning of every row.
struct TailCase {
    const char* tail;
    bool monochrome_display;  // the adapter test
    Mode mode;
    bool monochrome;
    const char* expense_file;
    const char* abbreviations_file;
};

class CommandTail : public ::testing::TestWithParam<TailCase> {};

// The option takes its letter and the character after it wherever they stand, even in a path:
// "-c:\home\" loses "me" and gives "c:\ho\". The checks are EXPECT, so a wrong row shows all its
// wrong fields at once.
TEST_P(CommandTail, PicksModeOptionsAndFiles) {
    const TailCase& c = GetParam();
    recorder::StartUp s = recorder::start_up(c.tail, c.monochrome_display);
    EXPECT_EQ(s.mode, c.mode) << '"' << c.tail << '"';
    EXPECT_EQ(s.monochrome, c.monochrome) << '"' << c.tail << '"';
    EXPECT_EQ(s.expense_file, c.expense_file) << '"' << c.tail << '"';
    EXPECT_EQ(s.abbreviations_file, c.abbreviations_file) << '"' << c.tail << '"';
}

// A directory option is put straight before these names with no separator added, so "-a:" gives
// "a:purslog.dat" and "-c:\data" gives "c:\datapurslog.dat".
constexpr const char* kDat = "purslog.dat";
constexpr const char* kBrf = "purslog.brf";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    StartUp, CommandTail,
    ::testing::Values(
        TailCase{"", false, Mode::entry, false, kDat, kBrf},
        TailCase{"", true, Mode::entry, true, kDat, kBrf},  // the adapter test's palette
        TailCase{" \t  ", false, Mode::entry, false, kDat, kBrf},
        TailCase{"NEW", false, Mode::new_year, false, kDat, kBrf},
        TailCase{"   NEW", false, Mode::new_year, false, kDat, kBrf},
        TailCase{"new", false, Mode::listing, false, kDat, kBrf},
        TailCase{"New", false, Mode::listing, false, kDat, kBrf},
        TailCase{"NEW ", false, Mode::listing, false, kDat, kBrf},
        TailCase{"list", false, Mode::listing, false, kDat, kBrf},
        TailCase{"m", false, Mode::listing, true, kDat, kBrf},  // not empty before the option is cut
        TailCase{"mono", false, Mode::listing, true, kDat, kBrf},
        TailCase{"m NEW", false, Mode::new_year, true, kDat, kBrf},
        TailCase{"M NEW", false, Mode::new_year, true, kDat, kBrf},
        TailCase{"NEW -c:\\data\\", false, Mode::listing, false, "c:\\data\\purslog.dat", "c:\\data\\purslog.brf"},
        TailCase{"-c:\\home\\", false, Mode::listing, true, "c:\\ho\\purslog.dat", "c:\\ho\\purslog.brf"},
        TailCase{"- a:\\", false, Mode::listing, false, "a:\\purslog.dat", "a:\\purslog.brf"},
        TailCase{"-a:\\ -b", false, Mode::listing, false, "a:\\ -bpurslog.dat", "a:\\ -bpurslog.brf"},
        TailCase{"-a:", false, Mode::listing, false, "a:purslog.dat", "a:purslog.brf"},
        TailCase{"-c:\\data", false, Mode::listing, false, "c:\\datapurslog.dat", "c:\\datapurslog.brf"},
        TailCase{"l -/data/x/", false, Mode::listing, false, "/data/x/purslog.dat", "/data/x/purslog.brf"},
        TailCase{"l - /data/x/ ", false, Mode::listing, false, "/data/x/ purslog.dat", "/data/x/ purslog.brf"},
        TailCase{"l -/tmp/x/", false, Mode::listing, true, "/t/x/purslog.dat", "/t/x/purslog.brf"},
        // "M" first, then "m": the "m" and the "N" after it go, leaving "M EW".
        TailCase{"M mNEW", false, Mode::listing, true, kDat, kBrf},
        TailCase{"MmNEW", false, Mode::listing, true, kDat, kBrf},
        TailCase{"MNEW", false, Mode::listing, true, kDat, kBrf},   // "MN" cut, "EW" left
        TailCase{"MxNEW", false, Mode::new_year, true, kDat, kBrf}  // "Mx" cut, "NEW" left
        ),
    purs_test::case_names([](const TailCase& c) { return c.tail; }));
// clang-format on

TEST(StartUp, CommandStringKeepsWhatTheOptionsLeft) {
    EXPECT_EQ(recorder::start_up("mono", false).command, "no");
    EXPECT_EQ(recorder::start_up("MONO", false).command, "NO");
    EXPECT_EQ(recorder::start_up("M mNEW", false).command, "M EW");
    EXPECT_EQ(recorder::start_up("NEW -/d/", false).command, "NEW -/d/");  // the prefix stays in it
    // Blanks before the text go and blanks after it stay, which is why "NEW " in the table is a
    // listing and not a new year.
    EXPECT_EQ(recorder::start_up("  list  ", false).command, "list  ");
}

// The data directory of the environment holds both files in every mode, unless the
// command line has a directory option; its "m" is no option, as it is not typed.
TEST(StartUp, DataDirectoryWhenTheCommandLineNamesNone) {
    struct Case {
        const char* tail;
        const char* directory;
        Mode mode;
        const char* expense_file;
        const char* abbreviations_file;
    };
    // clang-format off
    const Case cases[] = {
        {"", "/home/me/cash", Mode::entry, "/home/me/cash/purslog.dat", "/home/me/cash/purslog.brf"},
        {"NEW", "/home/me/cash/", Mode::new_year, "/home/me/cash/purslog.dat", "/home/me/cash/purslog.brf"},
        {"list", "cash", Mode::listing, "cash/purslog.dat", "cash/purslog.brf"},
        {"list -/srv/", "/home/me/cash", Mode::listing, "/srv/purslog.dat", "/srv/purslog.brf"},
        {"", "", Mode::entry, "purslog.dat", "purslog.brf"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Here a missing separator is added: "/home/me/cash" and "/home/me/cash/" both give
        // "/home/me/cash/purslog.dat". An empty directory leaves the bare names, with no slash
        // before them.
        const recorder::StartUp s = recorder::start_up(c.tail, false, c.directory);
        EXPECT_EQ(s.mode, c.mode) << c.tail;
        EXPECT_EQ(s.expense_file, c.expense_file) << c.tail;
        EXPECT_EQ(s.abbreviations_file, c.abbreviations_file) << c.tail;
        // No tail in this table has an m, while "/home/me/cash" has two, so a true here would mean
        // that the directory was searched for options.
        EXPECT_FALSE(s.monochrome) << c.tail;
    }
}

}  // namespace
