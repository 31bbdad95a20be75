// The turn of the year on the form: a ledger of another year is pointed out on the first
// form (entries still taken), the new year keeps last year beside the ledger, and a copy that
// cannot be written stops the new year with a notice. Today comes from the memory backend.
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "full_disk.hpp"
#include "golden_screen.hpp"
#include "recorder_fixture.hpp"
#include "recorder/notices.hpp"
#include "recorder/recorder.hpp"
#include "screenkit/memory_backend.hpp"
#include "screenkit/screen_text.hpp"

namespace {

namespace fs = std::filesystem;
using sk::key::kEnter;

// A row as its glyphs, without the blanks at its end.
std::string shown(const sk::Screen& s, int row) {
    std::string text = sk::glyph_row(s, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

const std::string kHeaderRest = "header 2\r\n\r\nheader 4\r\nheader 5\r\nheader 6\r\n";
const std::string kLedger2026 = "Cash expenses of 2026, private\r\n" + kHeaderRest;
const std::string kDecember =  // 12/30, 12.5, Corner Grocer, Food, Household
    " Dec  30          12.50   Corner Grocer              Food           Household   \r\n";
const std::string kJanuary =  // 1/2, 3, Baker, Bread, Food
    " Jan   2           3.00   Baker                      Bread          Food        \r\n";

class NewYearForm : public purs_test::RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        enter_directory();  // purslog's files are in the current directory
    }

    void answers(std::initializer_list<std::string> texts) {
        for (const std::string& t : texts) {
            backend_.add_text(t);
            backend_.add_keys({kEnter});
        }
    }
    // purslog with the command tail on the given day; false when the script ran out.
    bool run(const std::string& tail, const dos::Date& today) {
        backend_.set_today(today);
        try {
            recorder::run(console_, tail, "");
            return true;
        } catch (const sk::ScriptEnd&) {
            return false;
        }
    }
    const sk::Screen& first_form() const { return backend_.snapshots().front(); }

    sk::MemoryBackend backend_;
    sk::Console console_{backend_};
};

const std::string kOtherYear = "purslog.dat is the ledger of 2026, not 2027: purslog NEW starts 2027";

struct Palette {
    const char* name;
    bool monochrome;
};
void PrintTo(const Palette& p, std::ostream* os) { *os << p.name; }

class OtherYearNotice : public NewYearForm, public ::testing::WithParamInterface<Palette> {};

// The first form, kept as screens/other_year_PALETTE.txt: the notice on row 21 in the
// failure colours, the text with two blanks either side.
TEST_P(OtherYearNotice, OnTheFirstFormEntriesTaken) {
    backend_.set_monochrome(GetParam().monochrome);
    purs_test::put("purslog.dat", kLedger2026 + kDecember);
    answers({"", "3", "Baker", "Bread", "Food"});
    backend_.add_keys({'y', 'y'});
    EXPECT_FALSE(run("", {2027, 1, 2}));
    EXPECT_TRUE(purs_test::is_golden_screen(first_form(), "recorder", std::string("other_year_") + GetParam().name));
    EXPECT_EQ(shown(first_form(), 21), "  " + kOtherYear);

    // The notice stays while the first transaction is answered, goes with the form after it.
    const auto& snaps = backend_.snapshots();
    EXPECT_EQ(shown(snaps[snaps.size() - 3], 21), "  " + kOtherYear);  // accept dialog
    EXPECT_EQ(shown(snaps.back(), 21), "");
    EXPECT_EQ(purs_test::bytes("purslog.dat"), kLedger2026 + kDecember + kJanuary);
}

INSTANTIATE_TEST_SUITE_P(NewYearForm, OtherYearNotice,
                         ::testing::Values(Palette{"colour", false}, Palette{"mono", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct QuietCase {
    const char* name;
    const char* ledger;  // nullptr: none
};

class NoYearNotice : public NewYearForm, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(NoYearNotice, WhenThisYearOrUnknown) {
    if (GetParam().ledger != nullptr) purs_test::put("purslog.dat", GetParam().ledger);
    EXPECT_FALSE(run("", {2027, 1, 2}));
    EXPECT_EQ(shown(first_form(), 21), "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    NewYearForm, NoYearNotice,
    ::testing::Values(QuietCase{"NoLedgerYet", nullptr}, QuietCase{"EmptyLedger", ""},
                      QuietCase{"ThisYear", "Cash expenses of 2027, private\r\n"},
                      QuietCase{"NoYearInTheHeader", "Cash expenses of last year\r\n"},
                      QuietCase{"HeaderTooShort", "Expenses\r\nrecord\r\n"},
                      QuietCase{"YearCutShort", "Cash expenses of 20\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(OtherYearText, NamesBothYearsAndFitsTheRow) {
    EXPECT_EQ(recorder::other_year_text("purslog.dat", "2026", "2027"), kOtherYear);
    const std::string long_name = "/home/someone/with/a/very/long/path/to/the/purse/files/purslog.dat";
    const std::string text = recorder::other_year_text(long_name, "1999", "2027");
    EXPECT_EQ(text.size(), 75u);
    EXPECT_EQ(text.substr(0, 3), "...");
    EXPECT_NE(text.find("purslog.dat is the ledger of 1999, not 2027: purslog NEW starts 2027"), std::string::npos);
}

// 30 December: a record. 2 January: NEW keeps it in purslog-2026.dat and the form starts the
// new ledger without a notice; a record of the new year follows.
TEST_F(NewYearForm, AroundTheTurnOfTheYear) {
    purs_test::put("purslog.dat", kLedger2026);
    answers({"", "12.5", "Corner Grocer", "Food", "Household"});
    backend_.add_keys({'y', 'n'});
    ASSERT_TRUE(run("", {2026, 12, 30}));
    EXPECT_EQ(shown(first_form(), 21), "");
    EXPECT_EQ(purs_test::bytes("purslog.dat"), kLedger2026 + kDecember);

    answers({"", "3", "Baker", "Bread", "Food"});
    backend_.add_keys({'y', 'n'});
    ASSERT_TRUE(run("NEW", {2027, 1, 2}));
    EXPECT_EQ(shown(first_form(), 21), "");
    EXPECT_EQ(purs_test::bytes("purslog-2026.dat"), kLedger2026 + kDecember);
    EXPECT_EQ(purs_test::bytes("purslog.dat"), "Cash expenses of 2027, private\r\n" + kHeaderRest + kJanuary);
}

TEST_F(NewYearForm, NoRoomForLastYearMeansNoNewYear) {
    purs_test::put("purslog.dat", kLedger2026 + kDecember);
    full_disk::Limit limit(100);
    EXPECT_FALSE(run("NEW", {2027, 1, 2}));
    EXPECT_TRUE(purs_test::is_golden_screen(first_form(), "recorder", "no_new_year_colour"));
    EXPECT_EQ(purs_test::bytes("purslog.dat"), kLedger2026 + kDecember);
    EXPECT_FALSE(fs::exists("purslog-2026.dat"));
}

TEST(NewYearFailureText, SaysWhichFileAndWhy) {
    ledger::NewYearResult copy{{ENOSPC}, "purslog-2026.dat", true};
    EXPECT_EQ(recorder::new_year_failure_text("purslog.dat", copy),
              "New year NOT started, purslog-2026.dat NOT SAVED: No space left on device");
    ledger::NewYearResult cut{{EACCES}, "purslog-2026.dat", false};
    EXPECT_EQ(recorder::new_year_failure_text("purslog.dat", cut),
              "New year NOT started, purslog.dat unchanged: Permission denied");
    ledger::NewYearResult deep{{ENOSPC}, "/a/very/long/directory/name/that/goes/on/and/on/purslog-2026.dat", true};
    const std::string text = recorder::new_year_failure_text("purslog.dat", deep);
    EXPECT_EQ(text.size(), 75u);
    EXPECT_EQ(text.substr(0, 25), "New year NOT started, ...");
    EXPECT_EQ(recorder::new_year_failure_text("purslog.dat", ledger::NewYearResult{}), "");
    // A notice that fills the row is shown whole, its name not cut while the row holds it.
    ledger::NewYearResult waited{{ledger::kGaveUpWaiting}, "", false};
    EXPECT_EQ(recorder::new_year_failure_text("purslog.dat", waited),
              "New year NOT started, purslog.dat unchanged: in use by another program; gave up");
}

TEST(ShowNotice, KeepsItsMarginsWhereTheRowLeavesRoomAndTakesTheRowWhereNot) {
    for (const std::size_t length : {75u, 77u, 78u, 79u}) {
        sk::MemoryBackend backend;
        sk::Console console(backend);
        const std::string text(length, 'x');
        recorder::show_notice(console, text);
        const std::size_t lead = length <= 77 ? 2 : 79 - length;
        EXPECT_EQ(console.screen().row_text(recorder::kNoticeRow),
                  std::string(lead, ' ') + text + std::string(80 - lead - length, ' '))
            << length;
    }
}

}  // namespace
