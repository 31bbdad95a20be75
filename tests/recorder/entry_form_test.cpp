// The transaction form driven by scripted keys: its screens (whole ones kept in screens/), its
// dialogs and the bytes it stores.
#include "recorder/entry_form.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

#include "golden_screen.hpp"
#include "recorder_fixture.hpp"
#include "ledger/ledger_file.hpp"
#include "recorder/notices.hpp"
#include "recorder/recorder.hpp"
#include "screenkit/memory_backend.hpp"
#include "screenkit/screen_text.hpp"

namespace {

namespace fs = std::filesystem;
using sk::key::kEnter;
using sk::key::kEscape;
using sk::key::kPasteEnd;
constexpr int P(int c) { return sk::key::pasted(c); }

// A row as its glyphs, without the blanks at its end.
std::string shown(const sk::Screen& s, int row) {
    std::string text = sk::glyph_row(s, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

class EntryForm : public purs_test::RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        settings_.expense_file = expense_file_;
        settings_.abbreviations_file = abbreviations_file_;
        purs_test::put(settings_.abbreviations_file, "p p Postmaster\r\ni s stamps\r\nc c computer\r\nc o office\r\n");
    }

    // purslog's files by their own names in the test's directory, as the program finds them
    // in the current one: the screens then name them the same in every run.
    void in_own_directory() {
        enter_directory();
        settings_.expense_file = "purslog.dat";
        settings_.abbreviations_file = "purslog.brf";
    }

    // Types each answer followed by Enter.
    void answers(std::initializer_list<std::string> texts) {
        for (const std::string& t : texts) {
            backend_.add_text(t);
            backend_.add_keys({kEnter});
        }
    }
    // Runs entry mode until the run ends (true) or the script runs out (false).
    bool run() {
        try {
            recorder::entry_mode(console_, settings_);
            return true;
        } catch (const sk::ScriptEnd&) {
            return false;
        }
    }
    const sk::Screen& last() const { return backend_.snapshots().back(); }
    // The records in the expense file, after the header the recorder gave the new file.
    std::string expenses() const {
        std::string bytes = purs_test::bytes(settings_.expense_file);
        const std::string header = ledger::new_ledger_header(console_.today().year);
        EXPECT_EQ(bytes.substr(0, header.size()), header);
        return bytes.substr(std::min(header.size(), bytes.size()));
    }

    recorder::StartUp settings_;
    sk::MemoryBackend backend_;
    sk::Console console_{backend_};
};

const std::string kRecordLine =  // today 03-05-1992, 47.5, p, s, o
    " Mar   5          47.50   Postmaster                 stamps         office      ";

// The form's screens in each palette, kept in screens/NAME_PALETTE.txt.
struct Palette {
    const char* name;
    bool monochrome;
};
void PrintTo(const Palette& p, std::ostream* os) { *os << p.name; }

class FormScreens : public EntryForm, public ::testing::WithParamInterface<Palette> {
protected:
    void SetUp() override {
        EntryForm::SetUp();
        in_own_directory();
        console_.set_monochrome(GetParam().monochrome);
    }
    ::testing::AssertionResult is_golden(const sk::Screen& s, const std::string& name) const {
        return purs_test::is_golden_screen(s, "recorder", name + "_" + GetParam().name);
    }
};

TEST_P(FormScreens, WholeTransactionShownStoredCleared) {
    answers({"", "47.5", "p", "s", "o"});
    backend_.add_keys({'y', ' '});
    EXPECT_FALSE(run());
    const auto& snaps = backend_.snapshots();
    EXPECT_TRUE(is_golden(snaps.front(), "form"));
    // The accept dialog is the screen at the key 'y': the record line under the headings,
    // the answers as typed ("p" was expanded only in the record), the hardware cursor off.
    EXPECT_TRUE(is_golden(snaps[snaps.size() - 3], "accept"));
    EXPECT_TRUE(is_golden(snaps[snaps.size() - 2], "another"));
    EXPECT_EQ(expenses(), kRecordLine + "\r\n");  // on disk before the next dialog
    // Question 1 of the next transaction: the form cleared over 79 columns, so the record
    // line's last cell, a blank, keeps its colour.
    EXPECT_TRUE(is_golden(snaps.back(), "next_form"));
}

TEST_P(FormScreens, RedoDialog) {
    answers({"", "1", "x", "y", "z"});
    backend_.add_keys({'n', 'q'});
    EXPECT_TRUE(run());
    EXPECT_TRUE(is_golden(backend_.snapshots().back(), "redo"));
}

// The notices on row 21: a save that failed (until the form is cleared), the wait for a lock
// another program holds; and the field editor's, under the field.
TEST_P(FormScreens, SaveThatFailed) {
    settings_.expense_file = "missing/purslog.dat";
    answers({"", "5", "x", "y", "z"});
    backend_.add_keys({'y', 'n'});
    EXPECT_TRUE(run());
    EXPECT_TRUE(is_golden(backend_.snapshots().back(), "not_saved"));
}

TEST_P(FormScreens, WaitForTheLock) {
    purs_test::put(settings_.expense_file, "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\n");
    const int lock = ::open(settings_.expense_file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    answers({"", "5", "x", "y", "z"});
    backend_.add_keys({'y', 0, kEscape, 'n'});  // 0: no key within the wait
    EXPECT_TRUE(run());
    ::close(lock);
    const auto& snaps = backend_.snapshots();
    EXPECT_TRUE(is_golden(snaps[snaps.size() - 3], "waiting"));
}

TEST_P(FormScreens, CharacterThatCannotBeStored) {
    backend_.add_keys({'a', sk::key::kNoGlyph});
    EXPECT_FALSE(run());
    EXPECT_TRUE(is_golden(last(), "not_stored"));
}

INSTANTIATE_TEST_SUITE_P(EntryForm, FormScreens, ::testing::Values(Palette{"colour", false}, Palette{"mono", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryForm, DaysBackDefinitionsAndALongExpansion) {
    purs_test::put(settings_.abbreviations_file, "p L Lengthy Name Of A Payee Company\r\n");
    answers({"-6", "1234", "L", "Z/Zebra", "x/"});
    backend_.add_keys({'C', 'n'});
    EXPECT_TRUE(run());
    EXPECT_EQ(expenses(), " Feb  28        1234.00   Lengthy Name Of A Payee    Zebra                      \r\n");
    EXPECT_EQ(purs_test::bytes(settings_.abbreviations_file),
              "p L Lengthy Name Of A Payee Company\r\ni Z Zebra\r\nc x \r\n");
}

TEST_F(EntryForm, TypedBytesThatWouldBreakTheFileBecomeBlanks) {
    answers({"3/5", "2",
             std::string("a\x1a"
                         "b\nc"),
             "i", "c"});
    backend_.add_keys({'y', 'n'});
    EXPECT_TRUE(run());
    EXPECT_EQ(expenses(), " Mar   5           2.00   a b c                      i              computer    \r\n");
}

struct DialogCase {
    const char* name;
    std::vector<int> keys;  // after the five answers
    bool written;
    bool asks_again;  // back at question 1 when the script runs out
};

class Dialogs : public EntryForm, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(Dialogs, KeysOfTheThreeDialogs) {
    const DialogCase& c = GetParam();
    answers({"", "1", "x", "y", "z"});
    for (int k : c.keys) backend_.add_keys({k});
    bool ended = run();
    EXPECT_EQ(!ended, c.asks_again);
    EXPECT_EQ(fs::exists(settings_.expense_file), c.written);
    if (c.asks_again) {
        EXPECT_EQ(last().row_text(6).substr(9, 24), "  1.  Date was?         ");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    EntryForm, Dialogs,
    ::testing::Values(DialogCase{"y_then_y", {'y', 'y'}, true, true},
                      DialogCase{"space_then_Y", {' ', 'Y'}, true, true},
                      DialogCase{"Y_then_space", {'Y', ' '}, true, true},
                      DialogCase{"C_accepts", {'C', 'n'}, true, false},
                      DialogCase{"a_accepts", {'a', 'N'}, true, false},
                      DialogCase{"c_ends", {'c'}, false, false},
                      DialogCase{"A_ends", {'A'}, false, false},
                      DialogCase{"Escape_ends_accept", {kEscape}, false, false},
                      DialogCase{"arrow_ends_accept", {sk::key::kUp}, false, false},
                      DialogCase{"Enter_ends_another", {'y', kEnter}, true, false},
                      DialogCase{"Escape_ends_another", {'y', kEscape}, true, false},
                      DialogCase{"n_then_r_redoes", {'n', 'r'}, false, true},
                      DialogCase{"Enter_then_space_redoes", {kEnter, ' '}, false, true},
                      DialogCase{"R_then_R_redoes", {'R', 'R'}, false, true},
                      DialogCase{"r_then_q_quits", {'r', 'q'}, false, false},
                      DialogCase{"N_then_Enter_quits", {'N', kEnter}, false, false},
                      DialogCase{"n_then_Escape_quits", {'n', kEscape}, false, false},
                      // A paste answers no dialog; a character with no CP437 form is
                      // one of the other keys.
                      DialogCase{"paste_at_accept_and_redo", {P('y'), P(' '), kPasteEnd, 'n', P('r'), kPasteEnd, 'q'},
                                 false, false},
                      DialogCase{"paste_at_another", {'y', P('y'), P('y'), kPasteEnd, 'n'}, true, false},
                      DialogCase{"no_glyph_ends_accept", {sk::key::kNoGlyph}, false, false},
                      DialogCase{"no_glyph_ends_another", {'y', sk::key::kNoGlyph}, true, false},
                      DialogCase{"no_glyph_ends_redo", {'n', sk::key::kNoGlyph}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(EntryForm, EscapeInAFieldRestartsAtQuestionOne) {
    backend_.add_text("3/5");
    backend_.add_keys({kEnter});
    backend_.add_text("12");
    backend_.add_keys({kEscape});
    EXPECT_FALSE(run());
    const sk::Screen& s = last();
    EXPECT_EQ(s.row_text(6).substr(9, 28), "  1.  Date was?           \xDB\xDB");
    EXPECT_EQ(s.row_text(8).substr(9, 67), std::string(67, ' '));
    EXPECT_FALSE(fs::exists(settings_.expense_file));
}

TEST_F(EntryForm, ExtendedKeyEndsTheRunOnlyAtTheAmount) {
    backend_.add_text("3/5");
    backend_.add_keys({sk::key::kF1});  // finishes the date answer
    backend_.add_text("12");
    backend_.add_keys({sk::key::kDown});  // ends the run
    EXPECT_TRUE(run());
    EXPECT_FALSE(fs::exists(settings_.expense_file));
    EXPECT_EQ(backend_.keys_left(), 0u);
}

TEST_F(EntryForm, FailedSaveIsShownBeforeTheNextDialog) {
    settings_.expense_file = (dir_ / "missing" / "purslog.dat").string();
    answers({"", "5", "x", "y", "z"});
    backend_.add_keys({'y', 'n'});
    EXPECT_TRUE(run());
    const sk::Screen& another = backend_.snapshots().back();
    EXPECT_EQ(another.row_text(22).substr(0, 24), "  Another transaction?  ");
    EXPECT_NE(another.row_text(21).find("Transaction NOT SAVED in ..."), std::string::npos);
    EXPECT_NE(another.row_text(21).find("No such file or directory"), std::string::npos) << another.row_text(21);
}

// Keys from a script, and at one of them (counted from 1) a change to the files, as another
// program could make it while the form waits.
class ChangingBackend : public sk::MemoryBackend {
public:
    ChangingBackend(int at_key, std::function<void()> change) : at_key_(at_key), change_(std::move(change)) {}
    int read_key(const sk::Screen& screen, int timeout_ms) override {
        if (++keys_ == at_key_) change_();
        return MemoryBackend::read_key(screen, timeout_ms);
    }

private:
    int keys_ = 0, at_key_;
    std::function<void()> change_;
};

// The abbreviations file is read once for the answers of a transaction: a code that another
// program adds while they are typed is found from the next transaction on.
TEST_F(EntryForm, CodesAddedMeanwhileAreFoundFromTheNextTransaction) {
    const std::string brf = purs_test::bytes(settings_.abbreviations_file);
    // The sixth key is the first of the item: the person's "p" has been looked up.
    ChangingBackend backend(6, [&] { purs_test::put(settings_.abbreviations_file, brf + "i z zebra\r\n"); });
    for (const char* amount : {"5", "6"}) {
        for (const std::string& t : {std::string(), std::string(amount), std::string("p"), std::string("z")}) {
            backend.add_text(t);
            backend.add_keys({kEnter});
        }
        backend.add_text("o");
        backend.add_keys({kEnter, 'y', ' '});
    }
    sk::Console console(backend);
    EXPECT_THROW(recorder::entry_mode(console, settings_), sk::ScriptEnd);
    const std::string records = expenses();
    ASSERT_EQ(records.size(), 2 * 82u) << records;
    EXPECT_EQ(records.substr(50, 15), "   z           ");
    EXPECT_EQ(records.substr(82 + 50, 15), "   zebra       ");
}

TEST_F(EntryForm, FailedDefinitionIsShownAndTheFormGoesOn) {
    settings_.abbreviations_file = (dir_ / "missing" / "purslog.brf").string();
    answers({"", "5", "q/Quartermaster", "y", "z"});
    backend_.add_keys({'y', 'n'});
    EXPECT_TRUE(run());
    const sk::Screen& accept = backend_.snapshots()[backend_.snapshots().size() - 2];
    EXPECT_NE(accept.row_text(21).find("Code q NOT SAVED in ..."), std::string::npos);
    EXPECT_EQ(expenses().substr(23, 27), "   Quartermaster           ");
}

// The first form says what no reader will see: lines after an end mark, or a ledger that
// is no regular file. The first record then goes in before the mark.
TEST_F(EntryForm, FirstScreenTellsWhatTheLedgerHides) {
    const std::string header = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\n";
    purs_test::put(settings_.expense_file, header +
                                               "r7\r\n\x1a"
                                               "hidden\r\n");
    const std::string notice = recorder::ledger_notice(settings_.expense_file, console_.today().year);
    EXPECT_EQ(notice, recorder::hidden_lines_text(settings_.expense_file, 8));
    EXPECT_NE(notice.find(": lines from 8 on follow an end mark (Ctrl-Z): unread"), std::string::npos);
    answers({"", "5", "x", "y", "z"});
    backend_.add_keys({'y', 'n'});
    sk::MemoryBackend* b = &backend_;
    recorder::entry_mode(console_, settings_, [&] { return notice; });
    EXPECT_EQ(shown(b->snapshots().front(), 21), "  " + notice);
    EXPECT_EQ(shown(b->snapshots().back(), 21), "  " + notice);  // until the form is cleared
    const std::string bytes = purs_test::bytes(settings_.expense_file);
    EXPECT_EQ(bytes.substr(0, header.size() + 4), header + "r7\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 9),
              "\x1a"
              "hidden\r\n");
    EXPECT_EQ(recorder::ledger_notice(settings_.expense_file, console_.today().year),
              recorder::hidden_lines_text(settings_.expense_file, 9));

    fs::remove(settings_.expense_file);
    ASSERT_EQ(::mkfifo(settings_.expense_file.c_str(), 0600), 0);  // nothing ever writes to it
    EXPECT_EQ(recorder::ledger_notice(settings_.expense_file, console_.today().year),
              recorder::unreadable_text(settings_.expense_file, {ledger::kNotRegularFile}));
    fs::remove(settings_.expense_file);
    EXPECT_EQ(recorder::ledger_notice(settings_.expense_file, console_.today().year), "");
}

// The ledger is read through for the notice only once the first form is on the display:
// a large ledger does not hold up the first screen. What it finds shows before the first key.
TEST_F(EntryForm, TheLedgerIsReadForTheNoticeOnceTheFormIsShown) {
    std::vector<sk::Screen> shown_before;
    backend_.add_keys({kEscape});
    try {
        recorder::entry_mode(console_, settings_, [&] {
            shown_before = backend_.shown();
            return std::string("the notice");
        });
    } catch (const sk::ScriptEnd&) {
    }
    ASSERT_EQ(shown_before.size(), 1u);
    EXPECT_EQ(shown(shown_before[0], 21), "");
    EXPECT_NE(shown(shown_before[0], 6).find("Date was?"), std::string::npos) << shown(shown_before[0], 6);
    EXPECT_EQ(shown(backend_.snapshots().front(), 21), "  the notice");
    EXPECT_EQ(backend_.shown().size(), 1u);  // asked once
}

// Another program holds the ledger's lock: the form says so while it waits, Escape gives
// up with NOT SAVED, and Ctrl-C ends the run with the same words left for standard error.
class LockedLedger : public EntryForm {
protected:
    void SetUp() override {
        EntryForm::SetUp();
        purs_test::put(settings_.expense_file, kBefore);
        lock_ = ::open(settings_.expense_file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(lock_, LOCK_EX | LOCK_NB), 0);
        answers({"", "5", "x", "y", "z"});
    }
    void TearDown() override {
        ::close(lock_);
        EntryForm::TearDown();
    }
    const std::string kBefore = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\n";
    int lock_ = -1;
};

TEST_F(LockedLedger, WaitingIsShownAndEscapeGivesUp) {
    backend_.add_keys({'y', 0, 'q', kEscape, 'n'});  // 0: no key within the wait
    EXPECT_TRUE(run());
    const auto& shots = backend_.snapshots();
    // The test directory's long name is cut from the left, so that the rest fits the row.
    std::string waiting = shots[shots.size() - 3].row_text(21);
    waiting.erase(waiting.find_last_not_of(' ') + 1);
    EXPECT_EQ(waiting.substr(0, 17), "  Waiting for ...");
    EXPECT_TRUE(waiting.ends_with("/purslog.dat: in use by another program; Esc gives up")) << waiting;
    EXPECT_EQ(waiting.size(), 77u);
    EXPECT_EQ(shots.back().row_text(22).substr(0, 24), "  Another transaction?  ");
    EXPECT_EQ(shown(shots.back(), 21), "  " + recorder::failure_text("Transaction", settings_.expense_file,
                                                                     "in use by another program; gave up"));
    EXPECT_EQ(purs_test::bytes(settings_.expense_file), kBefore);
}

TEST_F(LockedLedger, CtrlCWhileWaitingLeavesTheLedgerAndSaysSo) {
    backend_.add_keys({'y', 0, sk::key::kCtrlC});
    EXPECT_THROW(recorder::entry_mode(console_, settings_), sk::Interrupted);
    EXPECT_EQ(console_.parting_words(),
              "Transaction NOT SAVED in " + settings_.expense_file + ": the run ended while another program held it");
    EXPECT_EQ(purs_test::bytes(settings_.expense_file), kBefore);
}

TEST_F(EntryForm, RunEndsOnAClearedScreenWithTheCursorOn) {
    backend_.add_keys({kEnter, kEnter, kEnter, kEnter, kEnter, kEscape});
    sk::run_screens(console_, [](sk::Console& c) { recorder::run(c, "", ""); });  // as purslog runs it
    EXPECT_EQ(shown(console_.screen(), 1), "");
    EXPECT_TRUE(console_.screen().cursor_visible());
    EXPECT_EQ(console_.screen().cursor_row(), 1);
}

}  // namespace
