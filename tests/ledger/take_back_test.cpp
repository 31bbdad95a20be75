// Taking the ledger's last transaction back, and the appends of many records or codes at
// once, as exact bytes on small fixture files; a full disk through full_disk.hpp.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "file_bytes.hpp"
#include "full_disk.hpp"
#include "ledger/abbreviations.hpp"
#include "ledger/ledger_file.hpp"
#include "sample_record.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Outcome = ledger::TakeBack::Outcome;

const std::string kHeader = "Cash expenses in 2026\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\n";
const std::string kFirst = " Mar   4           3.20   Corner Grocer              milk           food        ";
const std::string kLast = " Mar   5          47.50   Hardware Store             nails          house       ";

class TakeBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test runs side by side out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("take_back_test." + std::to_string(::getpid()) + "." +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        // A parameterized test's name holds a slash, as in TheLastRecordLineAndNothingElse/crlf,
        // so dir_ can be two levels deep and both levels have to be made.
        fs::create_directories(dir_);
        path_ = (dir_ / "purslog.dat").string();
        undo_ = (dir_ / "purslog-undo.dat").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the call on the fixture's two paths for the year 2026; with look_only it gives the same
    // answer but leaves both files as they are.
    ledger::TakeBack take_back(bool look_only = false) {
        return ledger::take_back_last(path_, undo_, 2026, {}, look_only);
    }

    fs::path dir_;
    std::string path_, undo_;
};

struct TakeBackCase {
    const char* name;
    std::string before;
    std::string after;  // the ledger once the last record line is out
};

// WithParamInterface is used instead of TestWithParam because the fixture already derives from
// ::testing::Test, and a second copy of that base would be ambiguous.
class TakesBack : public TakeBackTest, public ::testing::WithParamInterface<TakeBackCase> {};

TEST_P(TakesBack, TheLastRecordLineAndNothingElse) {
    const TakeBackCase& c = GetParam();
    // A line already in the undo file shows that the new one is added after it and does not
    // replace it.
    purs_test::put(undo_, "an earlier one\r\n");
    purs_test::put(path_, c.before);
    const ledger::TakeBack t = take_back();
    ASSERT_EQ(t.outcome, Outcome::taken) << t.result.message() << t.reason;
    EXPECT_EQ(t.line, kLast);
    EXPECT_EQ(t.line_number, 9u);
    EXPECT_EQ(purs_test::bytes(path_), c.after);
    // The undo file's line ends in CR LF whatever ended it in the ledger, be it a lone LF or
    // nothing at all.
    EXPECT_EQ(purs_test::bytes(undo_), "an earlier one\r\n" + kLast + "\r\n");
    // Listing the whole directory also catches a temporary file left behind.
    EXPECT_EQ(purs_test::names(dir_), (std::vector<std::string>{"purslog-undo.dat", "purslog.dat"}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Ledgers, TakesBack,
    ::testing::Values(
        TakeBackCase{"crlf", kHeader + kFirst + "\r\n\r\n" + kLast + "\r\n", kHeader + kFirst + "\r\n\r\n"},
        TakeBackCase{"no_line_end", kHeader + kFirst + "\r\n\r\n" + kLast, kHeader + kFirst + "\r\n\r\n"},
        TakeBackCase{"lone_cr_and_lf", kHeader + kFirst + "\r\r" + kLast + "\n", kHeader + kFirst + "\r\r"},
        TakeBackCase{"blank_lines_after",
                     kHeader + kFirst + "\r\n\r\n" + kLast + "\r\n   \r\n\r\n",
                     kHeader + kFirst + "\r\n\r\n   \r\n\r\n"},
        TakeBackCase{"end_mark_and_hidden_text",
                     kHeader + kFirst + "\r\n\r\n" + kLast + "\r\n\x1a" + kFirst + "\r\n",
                     kHeader + kFirst + "\r\n\r\n\x1a" + kFirst + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(TakeBackTest, RefusesWhatIsNoTransaction) {
    const std::string no_record = kHeader + kFirst + "\r\n\r\nnot a record line\r\n";
    const std::string only_header = kHeader + "\r\n  \r\n";
    // The line has the shape of a record, but its date does not exist.
    const std::string day_wrong = kHeader + " Feb  30           1.00   a                          b              c\r\n";
    // The last case cuts the file after 20 bytes, inside the first header line, so not even the
    // header is whole.
    for (const std::string& before : {no_record, only_header, day_wrong, kHeader.substr(0, 20)}) {
        purs_test::put(path_, before);
        const ledger::TakeBack t = take_back();
        EXPECT_NE(t.outcome, Outcome::taken) << before;
        EXPECT_EQ(purs_test::bytes(path_), before);
        EXPECT_FALSE(fs::exists(undo_));
    }
    purs_test::put(path_, no_record);
    EXPECT_EQ(take_back().outcome, Outcome::not_a_transaction);
    // The refusal before left the ledger as it was, so this second call meets the same bytes: six
    // header lines, a record and a blank line, then the bad line as number 9.
    EXPECT_EQ(take_back().line_number, 9u);
    purs_test::put(path_, only_header);
    EXPECT_EQ(take_back().outcome, Outcome::no_transaction);

    fs::remove(path_);
    // A ledger that is not there is an error and is not created, whereas append_records starts a
    // new one.
    const ledger::TakeBack missing = take_back();
    EXPECT_EQ(missing.outcome, Outcome::failed);
    EXPECT_EQ(missing.result.error, ENOENT);
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(TakeBackTest, LookingOnlyWritesNothing) {
    const std::string before = kHeader + kFirst + "\r\n" + kLast + "\r\n";
    purs_test::put(path_, before);
    const ledger::TakeBack t = take_back(true);
    // When only looking, taken means that the line could be taken back.
    EXPECT_EQ(t.outcome, Outcome::taken);
    EXPECT_EQ(t.line, kLast);
    EXPECT_EQ(purs_test::bytes(path_), before);
    EXPECT_FALSE(fs::exists(undo_));
}

TEST_F(TakeBackTest, TheLedgerKeepsItsModeAndStaysWholeWhenTheUndoFileCannotBeWritten) {
    const std::string before = kHeader + kFirst + "\r\n" + kLast + "\r\n";
    purs_test::put(path_, before);
    // A mode that a new file would not usually get, so a rewrite that lost the old mode would
    // show.
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    ASSERT_EQ(take_back().outcome, Outcome::taken);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A directory where the undo file belongs: the line stays in the ledger.
    purs_test::put(path_, before);
    // The first take-back left a regular file under this name; it has to go before a directory can
    // be made there.
    fs::remove(undo_);
    fs::create_directory(undo_);
    const ledger::TakeBack t = take_back();
    EXPECT_EQ(t.outcome, Outcome::failed);
    EXPECT_FALSE(t.kept);
    EXPECT_EQ(purs_test::bytes(path_), before);
}

TEST_F(TakeBackTest, AFullDiskLosesNoLine) {
    const std::string before = kHeader + kFirst + "\r\n" + kLast + "\r\n";
    // The line with its CR LF is a little over 80 bytes: 40 cannot hold it and 90 can. The
    // shortened ledger, a 43-byte header and one record, needs more than 90. At 90 the line is
    // therefore in both files, which shows the order of work: the undo copy is written first, and
    // the ledger is shortened only after that.
    struct Room {
        long long bytes;
        bool kept, taken;
    };
    // No room for the undo file's line; room for it but not for the new ledger; room for all.
    for (const Room room :
         {Room{0, false, false}, Room{40, false, false}, Room{90, true, false}, Room{100000, true, true}}) {
        purs_test::put(path_, before);
        // Each round starts with no undo file, so the bytes compared below come from this round
        // alone.
        fs::remove(undo_);
        ledger::TakeBack t;
        {
            // The limit lasts for this block only, and the checks after it run without it; t is
            // declared outside to outlive it.
            const full_disk::Limit limit(room.bytes);
            t = take_back();
        }
        EXPECT_EQ(t.kept, room.kept) << room.bytes;
        EXPECT_EQ(t.outcome == Outcome::taken, room.taken) << room.bytes;
        EXPECT_EQ(purs_test::bytes(path_), room.taken ? kHeader + kFirst + "\r\n" : before) << room.bytes;
        EXPECT_EQ(purs_test::bytes(undo_), room.kept ? kLast + "\r\n" : "") << room.bytes;
        for (const std::string& name : purs_test::names(dir_)) {
            EXPECT_TRUE(name == "purslog.dat" || name == "purslog-undo.dat") << name << " left at " << room.bytes;
        }
    }
}

TEST(UndoName, BesideTheLedger) {
    EXPECT_EQ(ledger::undo_name("purslog.dat"), "purslog-undo.dat");
    EXPECT_EQ(ledger::undo_name("/home/me/money/purslog.dat"), "/home/me/money/purslog-undo.dat");
    // Only a dot in the last part of the path starts an extension; the one in the directory name
    // a.b is passed over.
    EXPECT_EQ(ledger::undo_name("a.b/ledger"), "a.b/ledger-undo");
}

TEST_F(TakeBackTest, ManyRecordsGoInAsOneAppend) {
    const std::vector<ledger::RecordFields> three(3, purs_test::kRecord);
    // No ledger exists yet, so the append writes the header for 2026 before the three records.
    ASSERT_TRUE(ledger::append_records(path_, three, 2026).ok());
    EXPECT_EQ(purs_test::bytes(path_),
              ledger::new_ledger_header(2026) + purs_test::kLine + purs_test::kLine + purs_test::kLine);
    // An empty list succeeds and adds nothing, not even a second header.
    ASSERT_TRUE(ledger::append_records(path_, {}, 2026).ok());
    EXPECT_EQ(purs_test::bytes(path_).size(), ledger::new_ledger_header(2026).size() + 3 * purs_test::kLine.size());
}

TEST_F(TakeBackTest, CodesGoInTogetherOrNotAtAll) {
    const std::string brf = (dir_ / "purslog.brf").string();
    purs_test::put(brf, "\"p g Grand, Hotel");  // a quoted record left open
    ASSERT_TRUE(ledger::define_all(brf, {{'p', 'c', "Corner Grocer"}, {'i', 'm', "milk, whole"}}).ok());
    // The open record first gets its closing quote and a line end, or the new codes would run on
    // inside it. A record with a comma in its text is quoted as a whole; one without stays bare.
    EXPECT_EQ(purs_test::bytes(brf), "\"p g Grand, Hotel\"\r\np c Corner Grocer\r\n\"i m milk, whole\"\r\n");

    const std::string before = purs_test::bytes(brf);
    // Text with a double quote in it cannot be stored, and that one refusal also keeps out the
    // good code listed before it.
    EXPECT_EQ(ledger::define_all(brf, {{'p', 'x', "fine"}, {'p', 'y', "a, \"b\""}}).error, ledger::kCannotStore);
    EXPECT_EQ(purs_test::bytes(brf), before);
}

}  // namespace
