// The expense file's writers as exact bytes: the append of a record and the new-year
// rewrite, on small fixture files.
#include "ledger/ledger_file.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "file_bytes.hpp"
#include "sample_record.hpp"
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class ExpenseFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("expense_file_test." + std::to_string(::getpid()) + "." +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "purslog.dat").string();
    }
    void TearDown() override {
        ::chmod(dir_.c_str(), 0700);
        fs::remove_all(dir_);
    }

    static void put(const std::string& path, const std::string& data) { purs_test::put(path, data); }
    static std::string bytes(const std::string& path) { return purs_test::bytes(path); }
    std::vector<std::string> names() const { return purs_test::names(dir_); }

    fs::path dir_;
    std::string path_;
};

using purs_test::kLine;
using purs_test::kRecord;
const std::string kSix = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\n";

// ---- append ----

struct AppendCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::string after;
};

class Append : public ExpenseFileTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(Append, AddsTheLine) {
    ASSERT_EQ(kLine.size(), 82u);
    if (GetParam().before) put(path_, *GetParam().before);
    ledger::IoResult r = ledger::append_record(path_, kRecord, 1992);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(bytes(path_), GetParam().after);
    EXPECT_EQ(names(), std::vector<std::string>{"purslog.dat"});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ExpenseFile, Append,
    ::testing::Values(AppendCase{"MissingFileIsCreatedWithAHeader", std::nullopt, ledger::new_ledger_header(1992) + kLine},
                      AppendCase{"EmptyFileGetsAHeader", ""s, ledger::new_ledger_header(1992) + kLine},
                      AppendCase{"AfterCrLfBothStay", kSix, kSix + kLine},
                      AppendCase{"OverAFinalEndMark", kSix + "\x1a", kSix + kLine},
                      AppendCase{"OnlyAnEndMarkIsANewLedger", "\x1a"s, ledger::new_ledger_header(1992) + kLine},
                      AppendCase{"ManyEndMarksAreANewLedger", std::string(1000, '\x1a'), ledger::new_ledger_header(1992) + kLine},
                      AppendCase{"EveryClosingEndMark", kSix + "\x1a\x1a\x1a", kSix + kLine},
                      // Only end marks and line ends after the first mark: nothing to keep.
                      AppendCase{"AtTheFirstMarkBeforeLineEnds", kSix + "r\x1a\r\n\x1a\x1a", kSix + "r\r\n" + kLine},
                      // Text after a mark stays after it, and the record goes in where readers find it.
                      AppendCase{"AtTheMarkBeforeHiddenText", kSix + "\x1ahidden\r\n", kSix + kLine + "\x1ahidden\r\n"},
                      AppendCase{"AtAMarkInsideALine", kSix + "r7\x1ahidden", kSix + "r7\r\n" + kLine + "\x1ahidden"},
                      AppendCase{"NewLedgerBeforeHiddenText", "\x1a\x1aold\r\n"s, ledger::new_ledger_header(1992) + kLine + "\x1a\x1aold\r\n"},
                      AppendCase{"AfterALoneLf", kSix + "r7\n", kSix + "r7\n" + kLine},
                      AppendCase{"AfterAnUnendedLineOnANewLine", kSix + "r7", kSix + "r7\r\n" + kLine},
                      // Fewer than six lines: empty header lines up to six, so that the record is
                      // read as one.
                      AppendCase{"AfterTwoLinesFourEmptyOnes", "h1\r\nh2\r\n"s, "h1\r\nh2\r\n\r\n\r\n\r\n\r\n" + kLine},
                      AppendCase{"AfterAnUnendedFifthLine", "1\r2\n3\r\n4\r\n5"s, "1\r2\n3\r\n4\r\n5\r\n\r\n" + kLine},
                      AppendCase{"AfterOneLineBeforeHiddenText", "h1\x1a" "6\r\n"s, "h1\r\n\r\n\r\n\r\n\r\n\r\n" + kLine + "\x1a" "6\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ExpenseFileTest, AppendedRecordsReadBackAfterHiddenText) {
    put(path_,
        "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\n\x1a"
        "extra\r\n");
    ASSERT_TRUE(ledger::append_record(path_, kRecord, 1992).ok());
    ASSERT_TRUE(ledger::append_record(path_, kRecord, 1992).ok());
    ledger::LedgerReader in(path_);
    std::string_view line;
    int records = 0;
    while (in.next(line)) ++records;
    EXPECT_EQ(records, 2);
    EXPECT_EQ(in.hidden_from_line(), 9u);
    EXPECT_EQ(ledger::hidden_from_line(path_), 9u);
    EXPECT_EQ(names(), std::vector<std::string>{"purslog.dat"});
}

// Every line end (CR LF, CR, a lone LF) after lines of every length up to a few times the
// width the reader looks at in one step, and a last line without one.
TEST(LedgerReader, LinesEndAtCrLfCrOrLfWhereverTheyFall) {
    const std::vector<std::string> ends = {"\r\n", "\r", "\n"};
    std::string data = kSix;
    std::vector<std::string> want;
    for (std::size_t length = 0; length <= 50; ++length) {
        std::string line;
        for (std::size_t i = 0; i < length; ++i) line += static_cast<char>('a' + i % 26);
        want.push_back(line);
        data += line + ends[length % ends.size()];
    }
    data += "last";
    want.push_back("last");
    ledger::LedgerReader in{std::string_view(data)};
    std::vector<std::string> got;
    std::string_view line;
    while (in.next(line)) got.emplace_back(line);
    EXPECT_EQ(got, want);
}

TEST_F(ExpenseFileTest, AppendTurnsBytesThatBreakLinesIntoBlanks) {
    put(path_, kSix);
    ledger::RecordFields f{" Ma\r",
                           " \n 5",
                           "\x1a"
                           "47.50",
                           "a\0b"s,
                           "it\r\nem",
                           "cat"};
    ASSERT_TRUE(ledger::append_record(path_, f, 1992).ok());
    EXPECT_EQ(bytes(path_), kSix + " Ma    5 47.50a bit  emcat\r\n");
    ASSERT_TRUE(ledger::append_record(path_, kRecord, 1992).ok());
    EXPECT_EQ(bytes(path_), kSix + " Ma    5 47.50a bit  emcat\r\n" + kLine);
}

TEST_F(ExpenseFileTest, NewLedgerHeaderHasSixLinesAndTheYearInPlace) {
    std::string h = ledger::new_ledger_header(2026);
    EXPECT_EQ(h.substr(17, 4), "2026");
    std::size_t lines = 0;
    for (std::size_t p = h.find("\r\n"); p != std::string::npos; p = h.find("\r\n", p + 2)) ++lines;
    EXPECT_EQ(lines, 6u);
    EXPECT_EQ(h.find('\n'), h.find("\r\n") + 1);
    // Listing a ledger the recorder started shows its first record on the first page.
    ASSERT_TRUE(ledger::append_record(path_, kRecord, 2026).ok());
    ledger::LedgerReader in(path_);
    std::string_view line;
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(in.line_number(), 7u);
    EXPECT_EQ(std::string(line) + "\r\n", kLine);
}

TEST_F(ExpenseFileTest, AppendThatCannotWriteSaysSo) {
    std::string no_dir = (dir_ / "none" / "purslog.dat").string();
    EXPECT_FALSE(ledger::append_record(no_dir, kRecord, 1992).ok());
    EXPECT_FALSE(fs::exists(dir_ / "none"));
    fs::create_directory(path_);  // a directory where the file is expected
    EXPECT_FALSE(ledger::append_record(path_, kRecord, 1992).ok());
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_TRUE(fs::is_empty(path_));
}

// ---- a save that knows where the data ends from an earlier read ----

// Bytes read by this process so far (read and pread), as the kernel counts them.
std::uint64_t bytes_read() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// A ledger long enough for where its data ends to be remembered.
std::string long_ledger(int records) {
    std::string data = kSix;
    for (int i = 0; i < records; ++i) data += kLine;
    return data;
}

// How the data end came to be known: a look for hidden lines (as the form makes before the
// first save), or a save.
const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> kFirstReads = {
    {"look", [](const std::string& path) { ledger::hidden_from_line(path); }},
    {"save", [](const std::string& path) { ASSERT_TRUE(ledger::append_record(path, kRecord, 1992).ok()); }},
};

// Another program changes the ledger after it was read; the next save must put the record
// where a save into a copy of the changed bytes (a file never read before) puts it.
TEST_F(ExpenseFileTest, ASaveAfterAnotherProgramChangedTheLedgerFindsItsEndAfresh) {
    const std::string base = long_ledger(12);
    const auto in_place = [](const std::string& path, std::uint64_t at, const std::string& bytes) {
        const int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    };
    const std::uint64_t middle = kSix.size() + 5 * kLine.size();
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> changes = {
        {"an end mark written in place, the size kept",
         [&](const std::string& p) { in_place(p, middle, "\x1ahidden"); }},
        {"the same, the times put back",
         [&](const std::string& p) {
             struct stat st {};
             ASSERT_EQ(::stat(p.c_str(), &st), 0);
             in_place(p, middle, "\x1ahidden");
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         }},
        {"replaced by a file of the same size with an end mark",
         [&](const std::string& p) {
             std::string changed = bytes(p);
             changed[middle] = '\x1a';
             put(p + ".new", changed);
             fs::rename(p + ".new", p);
         }},
        {"an end mark and text appended", [&](const std::string& p) { put(p, bytes(p) + "\x1amore\r\n"); }},
        {"cut to its header", [&](const std::string& p) { fs::resize_file(p, kSix.size()); }},
        {"its last line end taken off", [&](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 2); }},
    };
    const std::string copy = (dir_ / "copy.dat").string();
    for (const auto& [how, first_read] : kFirstReads) {
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(std::string(how) + ", then " + what);
            put(path_, base);
            first_read(path_);
            change(path_);
            fs::remove(copy);
            fs::copy_file(path_, copy);
            ASSERT_TRUE(ledger::append_record(path_, kRecord, 1992).ok());
            ASSERT_TRUE(ledger::append_record(copy, kRecord, 1992).ok());
            EXPECT_EQ(bytes(path_), bytes(copy));
        }
    }
}

// While the ledger stays as the last read or save left it, a save reads none of it again.
TEST_F(ExpenseFileTest, ASaveIntoALedgerAlreadyReadReadsItNoMore) {
    const std::string base = long_ledger(100000);  // 8 MB
    for (const auto& [how, first_read] : kFirstReads) {
        SCOPED_TRACE(how);
        put(path_, base);
        first_read(path_);
        const std::uint64_t before = bytes_read();
        ASSERT_TRUE(ledger::append_record(path_, kRecord, 1992).ok());
        ASSERT_TRUE(ledger::append_record(path_, kRecord, 1992).ok());
        EXPECT_LT(bytes_read() - before, 65536u);
        EXPECT_EQ(bytes(path_).substr(base.size()), std::string(how) == "save" ? kLine + kLine + kLine : kLine + kLine);
    }
    // A ledger never read before is read to its end.
    const std::string copy = (dir_ / "copy.dat").string();
    fs::copy_file(path_, copy);
    const std::uint64_t before = bytes_read();
    ASSERT_TRUE(ledger::append_record(copy, kRecord, 1992).ok());
    EXPECT_GT(bytes_read() - before, base.size());
}

// ---- new-year rewrite ----

struct NewYearCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::string after;
    const char* archive = nullptr;  // where the old bytes are kept; none when nothing is cut
};

class NewYear : public ExpenseFileTest, public ::testing::WithParamInterface<NewYearCase> {};

TEST_P(NewYear, KeepsHeaderAndLastYear) {
    const NewYearCase& c = GetParam();
    if (c.before) put(path_, *c.before);
    ledger::NewYearResult r = ledger::start_new_year(path_, 2025);
    ASSERT_TRUE(r.ok()) << r.result.message();
    EXPECT_EQ(bytes(path_), c.after);
    if (c.archive != nullptr) {
        EXPECT_EQ(r.archive, (dir_ / c.archive).string());
        EXPECT_EQ(bytes(r.archive), *c.before);
        EXPECT_EQ(names(), (std::vector<std::string>{c.archive, "purslog.dat"}));
    } else {
        EXPECT_EQ(r.archive, "");
        EXPECT_EQ(names(), std::vector<std::string>{"purslog.dat"});
    }
}

const std::string kFiveMore = "two\r\nthree\r\nfour\r\nfive\r\nsix\r\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Ledger, NewYear,
    ::testing::Values(
        // 30 characters: the year at 18 to 21, the rest kept.
        NewYearCase{"ThirtyCharacters", "Cash expenses of 1991, private\r\n" + kFiveMore + " Mar   5    1.00\r\n",
                    "Cash expenses of 2025, private\r\n" + kFiveMore, "purslog-1991.dat"},
        // 19 characters: only the first two digits fit; the length stays.
        NewYearCase{"NineteenCharacters", "Cash expenses of 19\r\n" + kFiveMore,
                    "Cash expenses of 20\r\n" + kFiveMore},
        NewYearCase{"EighteenCharacters", "Cash expenses of x\r\n" + kFiveMore,
                    "Cash expenses of 2\r\n" + kFiveMore},
        NewYearCase{"ShorterThanEighteenUnchanged", "Expenses 1991\r\n" + kFiveMore,
                    "Expenses 1991\r\n" + kFiveMore},
        NewYearCase{"FewerThanSixLines", "Cash expenses of 1991\r\ntwo\r\n"s,
                    "Cash expenses of 2025\r\ntwo\r\n\r\n\r\n\r\n\r\n"},
        NewYearCase{"NoLineEndAtAll", "Cash expenses of 1991"s, "Cash expenses of 2025\r\n\r\n\r\n\r\n\r\n\r\n"},
        NewYearCase{"EmptyFile", ""s, "\r\n\r\n\r\n\r\n\r\n\r\n"},
        NewYearCase{"MissingFileStartsANewLedger", std::nullopt, ledger::new_ledger_header(2025)},
        NewYearCase{"LfOnlyLineEnds", "Cash expenses of 1991\ntwo\nthree\nfour\nfive\nsix\nrecord\n"s,
                    "Cash expenses of 2025\r\n" + kFiveMore, "purslog-1991.dat"},
        NewYearCase{"CrOnlyLineEnds", "Cash expenses of 1991\rtwo\rthree\rfour\rfive\rsix\rrecord\r"s,
                    "Cash expenses of 2025\r\n" + kFiveMore, "purslog-1991.dat"},
        NewYearCase{"MixedLineEnds", "Cash expenses of 1991\r\ntwo\rthree\nfour\r\n\r\nsix\n"s,
                    "Cash expenses of 2025\r\ntwo\r\nthree\r\nfour\r\n\r\nsix\r\n"},
        // The text after the mark is cut too: kept with the rest.
        NewYearCase{"EndMarkEndsTheData", "Cash expenses of 1991\r\ntwo\r\n\x1athree\r\n"s,
                    "Cash expenses of 2025\r\ntwo\r\n\r\n\r\n\r\n\r\n", "purslog-1991.dat"},
        NewYearCase{"EndMarkAfterTheRecords", "Cash expenses of 1991\r\n" + kFiveMore + "r1\r\nr2\r\n\x1a",
                    "Cash expenses of 2025\r\n" + kFiveMore, "purslog-1991.dat"},
        // Only end marks and line ends after the header: nothing is lost, nothing kept.
        NewYearCase{"OnlyEndMarksAfterTheHeader", "Cash expenses of 1991\r\n" + kFiveMore + "\x1a\r\n\x1a",
                    "Cash expenses of 2025\r\n" + kFiveMore},
        NewYearCase{"AnEmptySeventhLineIsKept", "Cash expenses of 1991\r\n" + kFiveMore + "\r\n",
                    "Cash expenses of 2025\r\n" + kFiveMore, "purslog-1991.dat"},
        NewYearCase{"NoYearInTheHeader", "Cash expenses of 19x1\r\n" + kFiveMore + "r1\r\n",
                    "Cash expenses of 2025\r\n" + kFiveMore, "purslog-noyear.dat"},
        NewYearCase{"HeaderTooShortForAYear", "Expenses\r\n" + kFiveMore + "r1\r\n",
                    "Expenses\r\n" + kFiveMore, "purslog-noyear.dat"},
        NewYearCase{"YearZeroIsNoYear", "Cash expenses of 0000\r\n" + kFiveMore + "r1\r\n",
                    "Cash expenses of 2025\r\n" + kFiveMore, "purslog-noyear.dat"},
        NewYearCase{"SameYearStillKept", "Cash expenses of 2025\r\n" + kFiveMore + "r1\r\n",
                    "Cash expenses of 2025\r\n" + kFiveMore, "purslog-2025.dat"},
        NewYearCase{"OtherBytesOfTheHeaderKept", "Cash\0expenses \xb3\xb3 1991 \xc4\r\n"s + kFiveMore,
                    "Cash\0expenses \xb3\xb3 2025 \xc4\r\n"s + kFiveMore}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ExpenseFileTest, NewYearKeepsThePermissions) {
    put(path_, "Cash expenses of 1991\r\n" + kFiveMore + "r1\r\n");
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    ASSERT_TRUE(ledger::start_new_year(path_, 2025).ok());
    for (const std::string& file : {path_, (dir_ / "purslog-1991.dat").string()}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << file;
    }
    EXPECT_EQ(bytes(path_), "Cash expenses of 2025\r\n" + kFiveMore);
}

TEST_F(ExpenseFileTest, NewYearThatFailsLeavesEverythingAsItWas) {
    // No such directory: nothing is created.
    std::string no_dir = (dir_ / "none" / "purslog.dat").string();
    EXPECT_FALSE(ledger::start_new_year(no_dir, 2025).ok());
    EXPECT_FALSE(fs::exists(dir_ / "none"));

    // A directory where the file is expected stays a directory, with what it holds.
    fs::create_directory(path_);
    put((fs::path(path_) / "inside").string(), "x");
    EXPECT_FALSE(ledger::start_new_year(path_, 2025).ok());
    EXPECT_EQ(bytes((fs::path(path_) / "inside").string()), "x");
    EXPECT_EQ(names(), std::vector<std::string>{"purslog.dat"});

    // The temporary file cannot be made beside a file whose name is as long as names go.
    const std::string longest = (dir_ / std::string(255, 'p')).string();
    const std::string old = "Cash expenses of 1991\r\n" + kFiveMore + "r1\r\n\x1a";
    put(longest, old);
    ASSERT_EQ(bytes(longest), old);
    EXPECT_FALSE(ledger::start_new_year(longest, 2025).ok());
    EXPECT_EQ(bytes(longest), old);
}

TEST_F(ExpenseFileTest, NewYearCopiesHeaderLinesOfAnyLengthWhole) {
    const std::string first = "Cash expenses of 1991 " + std::string(3u << 20, 'x');
    const std::string sixth(200000, 'y');
    put(path_, first + "\r\n2\n3\r4\r\n5\r\n" + sixth + "\r\nrecord\r\n");
    ASSERT_TRUE(ledger::start_new_year(path_, 2025).ok());
    EXPECT_EQ(bytes(path_),
              "Cash expenses of 2025 " + std::string(3u << 20, 'x') + "\r\n2\r\n3\r\n4\r\n5\r\n" + sixth + "\r\n");
}

TEST_F(ExpenseFileTest, NewYearKeepsTheOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    put(path_, "Cash expenses of 1991\r\n" + kFiveMore + "r1\r\n");
    ASSERT_EQ(::chown(path_.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 0604), 0);
    ASSERT_TRUE(ledger::start_new_year(path_, 2025).ok());
    for (const std::string& file : {path_, (dir_ / "purslog-1991.dat").string()}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u) << file;
        EXPECT_EQ(st.st_gid, 8765u) << file;
        EXPECT_EQ(st.st_mode & 07777, 0604u) << file;
    }
}

TEST_F(ExpenseFileTest, NewYearRemovesTheTemporaryFilesOfAKilledRun) {
    put(path_, "Cash expenses of 1991\r\n" + kFiveMore);
    put(path_ + ".tmpAb12Cd", "half written");
    put(path_ + ".tmp-kept", "not ours: another length");
    put(path_ + ".tmp-kept-", "not ours: letters that are never in our names");
    put((dir_ / "other.dat.tmpAb12Cd").string(), "another file's");
    ASSERT_TRUE(ledger::start_new_year(path_, 2025).ok());
    EXPECT_EQ(names(), (std::vector<std::string>{"other.dat.tmpAb12Cd", "purslog.dat", "purslog.dat.tmp-kept",
                                                 "purslog.dat.tmp-kept-"}));
}

TEST_F(ExpenseFileTest, NewYearThroughALinkReplacesTheFileItNames) {
    fs::create_directory(dir_ / "synced");
    const std::string real = (dir_ / "synced" / "purslog.dat").string();
    put(real, "Cash expenses of 1991\r\n" + kFiveMore + "r\r\n");
    fs::create_symlink(real, path_);
    ledger::NewYearResult r = ledger::start_new_year(path_, 2025);
    ASSERT_TRUE(r.ok()) << r.result.message();
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(bytes(real), "Cash expenses of 2025\r\n" + kFiveMore);
    // Last year stays with the file the link leads to.
    EXPECT_EQ(r.archive, fs::canonical(dir_ / "synced").string() + "/purslog-1991.dat");
    EXPECT_EQ(bytes(r.archive), "Cash expenses of 1991\r\n" + kFiveMore + "r\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"purslog.dat", "synced"}));
    ASSERT_TRUE(ledger::append_record(path_, kRecord, 2025).ok());
    EXPECT_EQ(bytes(real), "Cash expenses of 2025\r\n" + kFiveMore + kLine);
}

// ---- last year's copy ----

TEST(ArchiveName, BesideTheLedgerWithItsYear) {
    const std::string year = "Cash expenses of 2026";
    EXPECT_EQ(ledger::archive_name("purslog.dat", year), "purslog-2026.dat");
    EXPECT_EQ(ledger::archive_name("/srv/purse/purslog.dat", year), "/srv/purse/purslog-2026.dat");
    EXPECT_EQ(ledger::archive_name("../money.v2/books.txt", year), "../money.v2/books-2026.txt");
    EXPECT_EQ(ledger::archive_name("d.x/ledger", year), "d.x/ledger-2026");
    EXPECT_EQ(ledger::archive_name(".purslog", year), ".purslog-2026");
    EXPECT_EQ(ledger::archive_name("purslog.dat", year, 2), "purslog-2026-2.dat");
    EXPECT_EQ(ledger::archive_name("purslog.dat", "Cash expenses of 20"), "purslog-noyear.dat");
    EXPECT_EQ(ledger::archive_name("purslog.dat", "Cash expenses of 2O26"), "purslog-noyear.dat");
    EXPECT_EQ(ledger::archive_name("purslog.dat", "", 3), "purslog-noyear-3.dat");
}

// A copy of the same year already there (a second NEW after more records, say) is never
// replaced: the next copy takes the next free number, past files and links alike.
TEST_F(ExpenseFileTest, NewYearNeverReplacesAnEarlierCopy) {
    const std::string first = "Cash expenses of 2025\r\n" + kFiveMore + "r1\r\n";
    put(path_, first);
    ASSERT_TRUE(ledger::start_new_year(path_, 2025).ok());
    EXPECT_EQ(bytes((dir_ / "purslog-2025.dat").string()), first);

    const std::string second = "Cash expenses of 2025\r\n" + kFiveMore + "r2\r\n";
    put(path_, second);
    fs::create_symlink(dir_ / "elsewhere", dir_ / "purslog-2025-2.dat");  // dangling
    ledger::NewYearResult r = ledger::start_new_year(path_, 2026);
    ASSERT_TRUE(r.ok()) << r.result.message();
    EXPECT_EQ(r.archive, (dir_ / "purslog-2025-3.dat").string());
    EXPECT_EQ(bytes((dir_ / "purslog-2025.dat").string()), first);
    EXPECT_EQ(bytes(r.archive), second);
    EXPECT_TRUE(fs::is_symlink(dir_ / "purslog-2025-2.dat"));
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    EXPECT_EQ(bytes(path_), "Cash expenses of 2026\r\n" + kFiveMore);

    // Straight after a new year there is nothing to keep: no empty copy takes a name.
    ASSERT_TRUE(ledger::start_new_year(path_, 2026).ok());
    EXPECT_EQ(names(), (std::vector<std::string>{"purslog-2025-2.dat", "purslog-2025-3.dat", "purslog-2025.dat",
                                                 "purslog.dat"}));
}

// Runs body in a child process that permissions stop: as nobody when the test runs as root.
// body's result is the child's exit code; the test fails when the child cannot be made.
int unprivileged(const fs::path& dir, const std::function<int()>& body) {
    const uid_t nobody = 65534;
    if (::geteuid() == 0) {
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (::lchown(e.path().c_str(), nobody, nobody) != 0) return 100;
        }
        if (::chown(dir.c_str(), nobody, nobody) != 0) return 101;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(102);
        }
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 103;
    return WEXITSTATUS(status);
}

TEST_F(ExpenseFileTest, NewYearLeavesAFileItMayNotReadOrReplace) {
    const std::string old = "Cash expenses of 1991\r\n" + kFiveMore + "r1\r\n";
    put(path_, old);
    ASSERT_EQ(::chmod(path_.c_str(), 0200), 0);  // exists, but cannot be read
    EXPECT_EQ(unprivileged(dir_, [&] { return ledger::start_new_year(path_, 2025).ok() ? 1 : 0; }), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
    EXPECT_EQ(bytes(path_), old);

    ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);  // a read-only directory
    EXPECT_EQ(unprivileged(dir_, [&] { return ledger::start_new_year(path_, 2025).ok() ? 1 : 0; }), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
    EXPECT_EQ(bytes(path_), old);
    EXPECT_EQ(names(), std::vector<std::string>{"purslog.dat"});
}

TEST_F(ExpenseFileTest, NewYearInAReadOnlyDirectoryKeepsTheLedgerAndSaysWhy) {
    const std::string old = "Cash expenses of 1991\r\n" + kFiveMore + "r1\r\n";
    put(path_, old);
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    const int code = unprivileged(dir_, [&] {
        ledger::NewYearResult r = ledger::start_new_year(path_, 2025);
        if (r.ok()) return 1;
        if (!r.archive_failed) return 2;
        if (r.archive != (dir_ / "purslog-1991.dat").string()) return 3;
        return r.result.error == EACCES ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    EXPECT_EQ(bytes(path_), old);
    EXPECT_EQ(names(), std::vector<std::string>{"purslog.dat"});
}

}  // namespace
