#include "recorder/startup.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

namespace {

using recorder::Mode;

struct TailCase {
    const char* tail;
    int adapter_flag;
    Mode mode;
    int colour_flag;
    const char* expense_file;
    const char* abbreviations_file;
};

class CommandTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, PicksModeOptionsAndFiles) {
    const TailCase& c = GetParam();
    recorder::StartUp s = recorder::start_up(c.tail, c.adapter_flag);
    EXPECT_EQ(s.mode, c.mode) << '"' << c.tail << '"';
    EXPECT_EQ(s.colour_flag, c.colour_flag) << '"' << c.tail << '"';
    EXPECT_EQ(s.expense_file, c.expense_file) << '"' << c.tail << '"';
    EXPECT_EQ(s.abbreviations_file, c.abbreviations_file) << '"' << c.tail << '"';
}

constexpr const char* kDat = "purslog.dat";
constexpr const char* kBrf = "purslog.brf";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    StartUp, CommandTail,
    ::testing::Values(
        TailCase{"", 1, Mode::entry, 1, kDat, kBrf},
        TailCase{"", 0, Mode::entry, 0, kDat, kBrf},  // the adapter test's palette
        TailCase{" \t  ", 1, Mode::entry, 1, kDat, kBrf},
        TailCase{"NEW", 1, Mode::new_year, 1, kDat, kBrf},
        TailCase{"   NEW", 1, Mode::new_year, 1, kDat, kBrf},
        TailCase{"new", 1, Mode::listing, 1, kDat, kBrf},
        TailCase{"New", 1, Mode::listing, 1, kDat, kBrf},
        TailCase{"NEW ", 1, Mode::listing, 1, kDat, kBrf},
        TailCase{"list", 1, Mode::listing, 1, kDat, kBrf},
        TailCase{"m", 1, Mode::listing, 0, kDat, kBrf},  // not empty before the option is cut
        TailCase{"mono", 1, Mode::listing, 0, kDat, kBrf},
        TailCase{"m NEW", 1, Mode::new_year, 0, kDat, kBrf},
        TailCase{"M NEW", 1, Mode::new_year, 0, kDat, kBrf},
        TailCase{"NEW -c:\\data\\", 1, Mode::listing, 1, "c:\\data\\purslog.dat", "c:\\data\\purslog.brf"},
        TailCase{"-c:\\home\\", 1, Mode::listing, 0, "c:\\ho\\purslog.dat", "c:\\ho\\purslog.brf"},
        TailCase{"- a:\\", 1, Mode::listing, 1, "a:\\purslog.dat", "a:\\purslog.brf"},
        TailCase{"-a:\\ -b", 1, Mode::listing, 1, "a:\\ -bpurslog.dat", "a:\\ -bpurslog.brf"},
        TailCase{"-a:", 1, Mode::listing, 1, "a:purslog.dat", "a:purslog.brf"},
        TailCase{"-c:\\data", 1, Mode::listing, 1, "c:\\datapurslog.dat", "c:\\datapurslog.brf"},
        TailCase{"l -/data/x/", 1, Mode::listing, 1, "/data/x/purslog.dat", "/data/x/purslog.brf"},
        TailCase{"l - /data/x/ ", 1, Mode::listing, 1, "/data/x/ purslog.dat", "/data/x/ purslog.brf"},
        TailCase{"l -/tmp/x/", 1, Mode::listing, 0, "/t/x/purslog.dat", "/t/x/purslog.brf"},
        // "M" first, then "m": the "m" and the "N" after it go, leaving "M EW".
        TailCase{"M mNEW", 1, Mode::listing, 0, kDat, kBrf},
        TailCase{"MmNEW", 1, Mode::listing, 0, kDat, kBrf},
        TailCase{"MNEW", 1, Mode::listing, 0, kDat, kBrf},   // "MN" cut, "EW" left
        TailCase{"MxNEW", 1, Mode::new_year, 0, kDat, kBrf}  // "Mx" cut, "NEW" left
        ),
    purs_test::case_names([](const TailCase& c) { return c.tail; }));
// clang-format on

TEST(StartUp, CommandStringKeepsWhatTheOptionsLeft) {
    EXPECT_EQ(recorder::start_up("mono", 1).command, "no");
    EXPECT_EQ(recorder::start_up("MONO", 1).command, "NO");
    EXPECT_EQ(recorder::start_up("M mNEW", 1).command, "M EW");
    EXPECT_EQ(recorder::start_up("NEW -/d/", 1).command, "NEW -/d/");  // the prefix stays in it
    EXPECT_EQ(recorder::start_up("  list  ", 1).command, "list  ");
}

}  // namespace
