// Listing mode on the memory backend: the pages as screens, one literal per row.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

#include "recorder/listing.hpp"
#include "recorder/notices.hpp"
#include "screenkit/memory_backend.hpp"
#include "screenkit/screen_text.hpp"

#include "largest_allocation.hpp"
#include "recorder_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// Six lines, the number the listing passes over before the first record, so a ledger here is this
// header followed by record lines. Their text must not turn up on any expected screen.
const std::string kHeader = "head 1\r\nhead 2\r\nhead 3\r\nhead 4\r\nhead 5\r\nhead 6\r\n";

// The screen's rows as the kit reads them back (screenkit/screen_text.hpp), trailing blanks
// dropped.
Rows rows(const sk::Screen& s) {
    Rows out = sk::glyph_rows(s);
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the row compares equal to "".
    for (std::string& text : out) text.erase(text.find_last_not_of(' ') + 1);
    return out;
}

// A row's attributes by the kit's legend, trailing light grey on black ('.') dropped.
std::string attributes(const sk::Screen& s, int row) {
    // Rows count from 1 here but from 0 in the vector rows() returns: attributes(s, 24) belongs to
    // rows(s)[23], the prompt row.
    std::string out = sk::legend_row(s, row);
    out.erase(out.find_last_not_of('.') + 1);
    return out;
}

const std::string kTitleRow = "                            2024 Cash Expense Record";
const std::string kHeadingRow = "Month Day       Amount   Person Paid              Item           Category";
const std::string kRuleRow = "───── ───       ──────   ───────────              ────           ────────";
// The 27 blanks are 25 columns left of the coloured band plus the two blanks the band itself
// starts with. The band is 29 cells wide: 2 + 25 letters and blanks + 2.
const std::string kPromptRow = "                           Press any key to continue";

// A test writes the ledger with put(), queues the keys, calls list() and then compares the
// snapshots. The keys have to be queued first, because list() takes them at its prompts before it
// returns.
class Listing : public purs_test::RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        // The year in the title row comes from the backend's date, so this has to agree with the
        // 2024 in kTitleRow.
        backend_.set_today({2024, 12, 31});
    }

    void put(const std::string& bytes) const { purs_test::put(expense_file_, bytes); }
    void list() { recorder::list_expenses(console_, expense_file_); }
    // The backend keeps one snapshot for each key value taken, so these are the screens as they
    // stood at the prompts, not the screen after list() has returned.
    const std::vector<sk::Screen>& shots() const { return backend_.snapshots(); }

    // Must stay declared before console_, which is constructed from it: members are initialised in
    // the order of declaration.
    sk::MemoryBackend backend_;
    sk::Console console_{backend_};
};

// Both ends are included: records(1, 2) gives "record 1\r\nrecord 2\r\n".
std::string records(int first, int last) {
    std::string s;
    for (int i = first; i <= last; ++i) s += "record " + std::to_string(i) + "\r\n";
    return s;
}

struct EmptyCase {
    const char* name;
    // When false no ledger is written at all, and bytes is not used.
    bool exists;
    std::string bytes;
};

// Listing already brings the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class NothingToList : public Listing, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(NothingToList, ShowsThePrompt) {
    if (GetParam().exists) put(GetParam().bytes);
    // Text in another colour, put there so that a listing which fails to clear the screen is
    // noticed even when it has no records to show.
    console_.write_at("left over", 10, 10, 0x1F);
    backend_.add_keys({'x'});
    list();
    ASSERT_EQ(shots().size(), 1u);
    const sk::Screen& s = shots()[0];
    // With nothing to list there are no title and headings either: 24 empty rows and the prompt.
    Rows expected(25);
    expected[23] = kPromptRow;
    EXPECT_EQ(rows(s), expected);
    EXPECT_EQ(attributes(s, 24), std::string(25, '.') + std::string(29, 'M'));
    // Row 10 held the left-over text; its colours have to be gone as well as its letters.
    EXPECT_EQ(attributes(s, 10), "");
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_TRUE(console_.screen().cursor_visible());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Listing, NothingToList,
    ::testing::Values(EmptyCase{"SixHeaderLines", true, kHeader},
                      EmptyCase{"FewerThanSixLines", true, "head 1\r\nhead 2\r\n"},
                      EmptyCase{"SixLinesThenEndMarks", true, kHeader + "\x1a\r\n\x1a"},
                      EmptyCase{"SixLinesWithoutFinalLineEnd", true, "1\r\n2\r\n3\r\n4\r\n5\r\n6"},
                      EmptyCase{"EmptyFile", true, ""},
                      EmptyCase{"MissingFile", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Listing, TwentyRecordsAreOnePageThenTheFinalPrompt) {
    // Twenty records fill a page exactly, rows 4 to 23 with the prompt on row 24. A full page must
    // not lead to an empty second one, hence one key and one snapshot.
    put(kHeader + records(1, 20));
    backend_.add_keys({' '});
    list();
    ASSERT_EQ(shots().size(), 1u);
    const sk::Screen& s = shots()[0];
    // clang-format off
    EXPECT_EQ(rows(s), (Rows{kTitleRow,    kHeadingRow,  kRuleRow,     "record 1",   "record 2",
                             "record 3",   "record 4",   "record 5",   "record 6",   "record 7",
                             "record 8",   "record 9",   "record 10",  "record 11",  "record 12",
                             "record 13",  "record 14",  "record 15",  "record 16",  "record 17",
                             "record 18",  "record 19",  "record 20",  kPromptRow,   ""}));
    // clang-format on
    EXPECT_EQ(attributes(s, 1), std::string(25, '.') + std::string(29, 'Y'));
    // The first run is 22 cells, "Month Day       Amount" with its blanks coloured too (5 + 1 + 3
    // + 7 + 6). The rule row below colours just the strokes and leaves those gaps in the default.
    EXPECT_EQ(attributes(s, 2), "gggggggggggggggggggggg...ggggggggggg..............gggg...........gggggggg");
    EXPECT_EQ(attributes(s, 3), "ggggg.ggg.......gggggg...ggggggggggg..............gggg...........gggggggg");
    // The record colour covers the text and not the rest of the row: 8 cells for "record 1", 9 for
    // "record 20" on row 23.
    EXPECT_EQ(attributes(s, 4), "wwwwwwww");
    EXPECT_EQ(attributes(s, 23), "wwwwwwwww");
    EXPECT_EQ(attributes(s, 24), std::string(25, '.') + std::string(29, 'M'));
    EXPECT_EQ(backend_.keys_left(), 0u);
    EXPECT_TRUE(console_.screen().cursor_visible());
}

TEST_F(Listing, TwentyOneRecordsAreTwoPagesEachWithItsHeader) {
    put(kHeader + records(1, 21));
    // No key, then an extended key (F1) at the first prompt; no key, then "q" at the last.
    backend_.add_keys({0, sk::key::kF1, 0, 'q'});
    list();
    // Four key values but two key presses: 0 and the code after it are one extended key. Were the
    // 0 taken as a whole key, F1's code would answer the second prompt and two values would be
    // left over.
    ASSERT_EQ(shots().size(), 4u);
    // clang-format off
    EXPECT_EQ(rows(shots()[1]), (Rows{kTitleRow,   kHeadingRow, kRuleRow,    "record 1",  "record 2",
                                      "record 3",  "record 4",  "record 5",  "record 6",  "record 7",
                                      "record 8",  "record 9",  "record 10", "record 11", "record 12",
                                      "record 13", "record 14", "record 15", "record 16", "record 17",
                                      "record 18", "record 19", "record 20", kPromptRow,  ""}));
    // clang-format on
    EXPECT_FALSE(shots()[1].cursor_visible());
    Rows second(25);
    second[0] = kTitleRow;
    second[1] = kHeadingRow;
    second[2] = kRuleRow;
    second[3] = "record 21";
    second[23] = kPromptRow;
    EXPECT_EQ(rows(shots()[3]), second);
    // Row 5 held "record 2" on the first page.
    EXPECT_EQ(attributes(shots()[3], 5), "");  // the second page starts from a cleared screen
    EXPECT_FALSE(shots()[3].cursor_visible());
    EXPECT_EQ(backend_.keys_left(), 0u);
    EXPECT_TRUE(console_.screen().cursor_visible());
}

TEST_F(Listing, RecordColumnsStandUnderTheHeadingsInBothPalettes) {
    const std::string line = " Mar   5          47.50   Corner Grocer              Food           Household      ";
    put(kHeader + line + "\r\n");
    backend_.add_keys({'a'});
    list();
    ASSERT_EQ(shots().size(), 1u);
    Rows shown = rows(shots()[0]);
    EXPECT_EQ(Rows(shown.begin(), shown.begin() + 4),
              (Rows{kTitleRow, kHeadingRow, kRuleRow,
                    " Mar   5          47.50   Corner Grocer              Food           Household"}));

    // A backend of its own, so that snapshot 0 is from this run and the date can differ from the
    // fixture's.
    sk::MemoryBackend mono{'a'};
    mono.set_today({1999, 1, 2});
    sk::Console console(mono);
    console.set_monochrome(true);
    recorder::list_expenses(console, expense_file_);
    const sk::Screen& s = mono.snapshots().at(0);
    EXPECT_EQ(rows(s)[0], "                            1999 Cash Expense Record");
    EXPECT_EQ(attributes(s, 1), std::string(25, '.') + std::string(29, 'i'));
    // In monochrome the title alone keeps an attribute; headings, rule, record and prompt are all
    // in the default.
    for (int row : {2, 3, 4, 24}) EXPECT_EQ(attributes(s, row), "") << row;
}

// What follows an end mark is read by nobody: the listing says so where it would be.
TEST_F(Listing, ByteTwentySixEndsTheDataAndTheHiddenLinesAreTold) {
    put(kHeader + records(1, 2) + "\x1a" + records(3, 30));
    backend_.add_keys({'a'});
    list();
    ASSERT_EQ(shots().size(), 1u);
    Rows expected(25);
    expected[0] = kTitleRow;
    expected[1] = kHeadingRow;
    expected[2] = kRuleRow;
    expected[3] = "record 1";
    expected[4] = "record 2";
    const std::string notice = "  " + recorder::hidden_lines_text(expense_file_, 9);
    EXPECT_NE(notice.find(": lines from 9 on follow an end mark (Ctrl-Z): unread"), std::string::npos);
    // The notice takes the row straight after the last record read.
    expected[5] = notice;
    expected[23] = kPromptRow;
    EXPECT_EQ(rows(shots()[0]), expected);
    EXPECT_EQ(attributes(shots()[0], 6).substr(0, 3), "RRR");  // the failure colours

    put(kHeader + "\x1a" + records(1, 3));  // no record line at all
    sk::MemoryBackend keys{'a'};
    keys.set_today({2024, 12, 31});
    sk::Console console(keys);
    recorder::list_expenses(console, expense_file_);
    EXPECT_EQ(rows(keys.snapshots().at(0))[3], "  " + recorder::hidden_lines_text(expense_file_, 7));
}

TEST_F(Listing, ALedgerThatIsNoRegularFileIsToldAtOnce) {
    // Opening a FIFO for reading normally blocks until a writer comes, so a listing that simply
    // opened the ledger would hang here.
    ASSERT_EQ(::mkfifo(expense_file_.c_str(), 0600), 0);  // nothing ever writes to it
    backend_.add_keys({'a'});
    list();
    ASSERT_EQ(shots().size(), 1u);
    // The path is longer than the row: it is cut from the left, so that what is wrong shows.
    const std::string row = rows(shots()[0])[3];
    // Makes sure the cut is needed, as 2 + 61 + 22 is already more than 79, and that size() - 50
    // below cannot wrap. The cut row is 5 + 50 + 22 = 77 characters.
    ASSERT_GT(expense_file_.size(), 60u);
    EXPECT_EQ(row, "  ..." + expense_file_.substr(expense_file_.size() - 50) + " is not a regular file");
    EXPECT_LE(row.size(), 79u);
}

TEST_F(Listing, CrOnlyAndLfOnlyLinesEndLines) {
    // The six header lines use all three line ends. If "\r\n" counted as two, the header would
    // seem to end early and "h6" would be listed as a record.
    put("h1\rh2\rh3\nh4\nh5\r\nh6\r\none\rtwo\nthree\r\n");
    backend_.add_keys({'a'});
    list();
    Rows r = rows(shots().at(0));
    EXPECT_EQ(Rows(r.begin() + 3, r.begin() + 7), (Rows{"one", "two", "three", ""}));
}

TEST_F(Listing, LongLinesRunOnIntoTheNextRowAndAreClippedAtTheBottom) {
    // Each line starts on the row below the previous line's start, however far that one ran on.
    // The 100 a's spill 20 into row 5, where "short" covers the first five and leaves 15. The x's
    // start on row 6 and have room for 20 rows, 1600 of the 3000; the prompt is then written over
    // them.
    put(kHeader + std::string(100, 'a') + "\r\nshort\r\n" + std::string(3000, 'x') + "\r\n");
    backend_.add_keys({'a'});
    list();
    ASSERT_EQ(shots().size(), 1u);
    const std::string xs(80, 'x');
    EXPECT_EQ(rows(shots()[0]), (Rows{kTitleRow,
                                      kHeadingRow,
                                      kRuleRow,
                                      std::string(80, 'a'),
                                      "short" + std::string(15, 'a'),
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      xs,
                                      std::string(25, 'x') + "  Press any key to continue  " + std::string(26, 'x'),
                                      xs}));
    EXPECT_EQ(attributes(shots()[0], 5), std::string(20, 'w'));
}

TEST_F(Listing, ALineWithoutLineEndIsReadPastNotHeld) {
    const std::size_t ten_mb = 10u << 20;
    {
        // The block closes the stream, so that all bytes are in the file before list() reads it.
        std::ofstream out(expense_file_, std::ios::binary);
        out << kHeader << std::string(ten_mb, 'x') << "\r\nnext\r\n" << std::string(ten_mb, 'y');
    }
    backend_.add_keys({'a'});
    // Tracking is on only around list(): the test's own 10 MB strings must not count.
    g_largest_allocation = 0;
    g_tracking = true;
    list();
    g_tracking = false;
    // 256 KiB is a fortieth of one long line, so holding a whole line in one block fails here.
    EXPECT_LT(g_largest_allocation, 256u * 1024);
    Rows r = rows(shots().at(0));
    EXPECT_EQ(r[3], std::string(80, 'x'));
    EXPECT_EQ(r[4], "next" + std::string(76, 'x'));
    // The last line has no line end and is still shown, covering the x's from row 6 down to the
    // bottom.
    EXPECT_EQ(r[5], std::string(80, 'y'));
    EXPECT_EQ(r[24], std::string(80, 'y'));
}

}  // namespace
