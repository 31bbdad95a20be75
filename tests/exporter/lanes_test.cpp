// The fast lanes of the export against the general ones, which they must match byte for
// byte: a record line taken where it lies in the reader's block (ledger::common_record)
// against the step-by-step reading, the plain-text checks against the glyph table, and
// whole exports of a ledger of every kind of line read in one piece, from a file, and in
// pieces too small for the fast lane, so that every record goes the general way.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "dostext/utf8.hpp"
#include "exporter/run.hpp"
#include "exporter/text.hpp"
#include "ledger/record.hpp"

namespace {

using ledger::RecordView;

constexpr int kYear = 2024;

// A record line as the recorder writes it, without its line end.
std::string recorder_line(int month, int day, const std::string& amount, const std::string& person,
                          const std::string& item, const std::string& category) {
    const std::string day_text = (day < 10 ? " " : "") + std::to_string(day);
    std::string line = ledger::record_line({ledger::month_field(month), ledger::day_field(day_text),
                                            ledger::amount_field(amount), ledger::text_field(person, 27),
                                            ledger::text_field(item, 15), ledger::text_field(category, 15)});
    line.resize(line.size() - 2);
    return line;
}

// ---------------------------------------------------------------------------------------
// One line: the fast lane takes it only as the step-by-step reading does.

// The line with its line end at the start of a block long enough for the fast lane.
std::string block_of(const std::string& line, std::string_view end) {
    return line + std::string(end) + recorder_line(3, 5, "1.00", "next", "line", "x") + "\r\n" + std::string(200, ' ');
}

// Whether the fast lane took the line: then the general reading gives the same record and
// no warning, and the bytes taken are the line and its end.
bool check_lanes_agree(const std::string& line, std::string_view end) {
    const std::string block = block_of(line, end);
    RecordView fast;
    std::size_t length = 0;
    const std::size_t used = ledger::common_record(block, kYear, fast, length);
    if (used == 0) return false;
    RecordView general;
    std::string amount, reason, warning;
    const std::string shown = dos::to_utf8(line);
    EXPECT_TRUE(ledger::parse_record(line, kYear, general, amount, reason, warning)) << shown << ": " << reason;
    EXPECT_EQ(warning, "") << shown;
    EXPECT_EQ(length, line.size()) << shown;
    EXPECT_EQ(used, line.size() + end.size()) << shown;
    EXPECT_TRUE(fast.padded);
    EXPECT_EQ(std::tie(fast.year, fast.month, fast.day, fast.amount, fast.person, fast.item, fast.category),
              std::tie(general.year, general.month, general.day, general.amount, general.person, general.item,
                       general.category))
        << shown;
    return true;
}

TEST(CommonRecord, TakesTheRecorderLinesAsTheStepByStepReadingDoes) {
    const std::string dotted = "\xff\x82\x01";
    // clang-format off
    const std::vector<std::string> taken = {
        recorder_line(3, 5, "12.50", "Office Depot", "paper", "office"),
        recorder_line(12, 31, "-1234567.89", "a", "b", "c"),
        recorder_line(2, 29, "999999999999.99", "", "", ""),
        recorder_line(1, 1, "1.00", "Smith, J. \"Jo\"", "=SUM(A1)", "a:b;c|d"),
        recorder_line(7, 14, "5.00", "Caf\x82 " + dotted, "x\\y", "(code) *"),
        recorder_line(10, 9, "3.10", "person of twenty four ch", "twelve chars", "and twelve!!"),
        recorder_line(3, 5, "12.50", "Office Depot", "paper", "office").substr(0, 54),  // trailing blanks cut
        recorder_line(3, 5, "12.50", "", "", "").substr(0, 24),
        " mar  05          12.50   a month in lower case, a day with its zero",
    };
    // clang-format on
    for (const std::string& line : taken) {
        for (std::string_view end : {"\r\n", "\n", "\r"}) EXPECT_TRUE(check_lanes_agree(line, end)) << line;
    }
}

TEST(CommonRecord, LeavesEveryOtherLineToTheStepByStepReading) {
    std::string nul_in_amount = recorder_line(3, 5, "12.50", "a", "b", "c");
    nul_in_amount[10] = '\0';
    // clang-format off
    const std::vector<std::string> left = {
        recorder_line(3, 5, "0.50", "a", "b", "c"),          // a leading zero is written otherwise
        recorder_line(3, 5, "-0.00", "a", "b", "c"),
        recorder_line(3, 5, "0012.00", "a", "b", "c"),
        recorder_line(3, 5, "1,234.00", "a", "b", "c"),      // read as the recorder read it, with a warning
        recorder_line(3, 5, ".50", "a", "b", "c"),
        recorder_line(3, 5, "1234567890123456.78", "a", "b", "c"),  // runs past column 23
        recorder_line(2, 30, "1.00", "a", "b", "c"),         // no such day
        recorder_line(3, 5, "12.50", "a", "b", "c") + "x",   // text after column 80
        recorder_line(3, 5, "12.50", "a", "b", "c") + std::string(60, ' '),  // past 128 characters
        "Mar    5          12.50",
        " Mar 5            12.50   a day written otherwise",
        " Mar   5          12.5    no cents",
        nul_in_amount,
        "",
        " Mar   5",
    };
    // clang-format on
    for (const std::string& line : left) EXPECT_FALSE(check_lanes_agree(line, "\r\n")) << line;
    // A line too near the end of the block for its texts to be read past their ends.
    RecordView r;
    std::size_t length = 0;
    const std::string line = recorder_line(3, 5, "12.50", "a", "b", "c") + "\r\n";
    EXPECT_EQ(ledger::common_record(line, kYear, r, length), 0u);
    EXPECT_GT(ledger::common_record(line + std::string(ledger::kTextPadding + 48, ' '), kYear, r, length), 0u);
}

TEST(CommonRecord, AgreesWithTheStepByStepReadingOnMangledLines) {
    std::mt19937 random(20240305);
    static constexpr char kBytes[] = " \0\r\n\x1a\xff-.09aJ,\"\x82\t:;";
    const std::string bytes(kBytes, sizeof kBytes - 1);
    const std::vector<std::string> starts = {
        recorder_line(3, 5, "12.50", "Office Depot", "paper", "office"),
        recorder_line(11, 28, "-7.05", "Corner Market", "milk", "food"),
        recorder_line(2, 9, "100.00", "", "ride home", ""),
    };
    int taken = 0;
    for (int round = 0; round < 40000; ++round) {
        std::string line = starts[random() % starts.size()];
        for (int change = 1 + static_cast<int>(random() % 3); change > 0; --change) {
            const std::size_t at = random() % (line.size() + 1);
            const char c = bytes[random() % bytes.size()];
            switch (random() % 4) {
                case 0: line.insert(at, 1, c); break;
                case 1:
                    if (at < line.size()) line.erase(at, 1);
                    break;
                default:
                    if (at < line.size()) line[at] = c;
                    break;
            }
        }
        // The line ends at its first CR or LF, as the reader would end it.
        line.resize(std::min(line.find_first_of("\r\n"), line.size()));
        taken += check_lanes_agree(line, "\r\n") ? 1 : 0;
    }
    EXPECT_GT(taken, 4000);  // mangled in the blanks, most lines are still the recorder's shape
}

// Every three bytes there are, read as a month name the one way and the other: in any
// case, and no byte but a letter taken for one.
TEST(CommonRecord, MonthNamesAreReadAsTheyWereLetterByLetter) {
    const std::string_view names = "janfebmaraprmayjunjulaugsepoctnovdec";
    auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    int found = 0;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            for (int c = 0; c < 256; ++c) {
                int want = 0;
                for (int m = 0; m < 12 && want == 0; ++m) {
                    if (lower(a) == names[3 * m] && lower(b) == names[3 * m + 1] && lower(c) == names[3 * m + 2]) {
                        want = m + 1;
                    }
                }
                const char letters[] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
                const int got = ledger::month_number(std::string_view(letters, 3));
                if (got != want) ADD_FAILURE() << a << " " << b << " " << c << ": " << got << ", not " << want;
                found += got != 0 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(found, 12 * 8);
}

// ---------------------------------------------------------------------------------------
// The plain-text checks against the glyph table: a byte is plain when it is its own glyph
// and not one of the marked ones.

template <char... Marked>
bool plain_by_table(std::string_view s) {
    for (char c : s) {
        if (!exporter::glyphs().own[exporter::byte_of(c)] || ((c == Marked) || ...)) return false;
    }
    return true;
}

template <char... Marked>
void check_plain(std::string_view s) {
    EXPECT_EQ(exporter::plain_text<Marked...>(s), plain_by_table<Marked...>(s)) << s.size();
    if (!exporter::PaddedText::fits(s)) return;
    // The text with something after it, as a padded record's texts have.
    std::string padded(s);
    padded.append(exporter::PaddedText::kBytes, '\x01');
    const exporter::PaddedText text(std::string_view(padded).substr(0, s.size()));
    EXPECT_EQ(text.plain<Marked...>(), plain_by_table<Marked...>(s)) << s.size();
    char out[2 * exporter::PaddedText::kBytes];
    EXPECT_EQ(std::string_view(out, static_cast<std::size_t>(text.put(out) - out)), s);
}

TEST(PlainText, IsWhatTheGlyphTableSays) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        check_plain<',', '"'>(one);
        check_plain<';', '|'>(one);
        check_plain<'\\', '"'>(one);
        check_plain<>("abc" + one + "defghijklmnopq");
    }
    std::mt19937 random(5);
    for (int round = 0; round < 20000; ++round) {
        std::string s(random() % 41, 'a');
        for (char& c : s)
            c = random() % 8 == 0 ? static_cast<char>(random() % 256) : static_cast<char>(' ' + random() % 95);
        check_plain<',', '"'>(s);
        check_plain<';', '|'>(s);
    }
}

TEST(PlainText, AllOfLooksAtTheTextsOwnBytesOnly) {
    for (std::string_view s : {"0.00", "00.00", "0.01", "10.00", "", "."}) {
        std::string padded(s);
        padded += "123456789123456789123456789123456789";
        const exporter::PaddedText text(std::string_view(padded).substr(0, s.size()));
        EXPECT_EQ((text.all_of<'0', '.'>()), s.find_first_not_of("0.") == std::string_view::npos) << s;
    }
}

// ---------------------------------------------------------------------------------------
// Whole exports: a ledger of every kind of line, through the fast lanes and the general ones.

// A ledger of some 2,500 lines in 2024: records in the recorder's shape with texts of every
// kind, amounts written otherwise, months that go back, lines that are no records, blank
// lines, CR, LF and CR LF, and at times an end mark with text after it, or a last line
// without its line end.
std::string mixed_ledger(unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    const std::vector<std::string> texts = {
        "Office Depot",
        "",
        "paper",
        "Smith, J.",
        "say \"hi\"",
        "=SUM(A1)",
        "+1",
        "-minus",
        "@home",
        "Caf\x82",
        "\x9b\xe1 \xff",
        "a;b|c",
        "office:supplies",
        "x\\y",
        "(1234) code",
        "* starred",
        "! flagged",
        "  spaced  out  ",
        std::string("nul\0in", 6),
        "twenty-four characters..",
    };
    const std::vector<std::string> amounts = {"12.50",   "-7.05",   "1.00",     "100.00", "0.50",
                                              "-0.00",   "0012.00", "1,234.00", ".50",    "123456789012345678.90",
                                              "99999.99"};
    const std::vector<std::string> odd_lines = {
        "",
        "   ",
        " Xyz   5          12.50   no such month",
        " Mar  32          12.50   no such day",
        " Mar   5          12.5    no cents",
        " Mar   5",
        std::string(300, 'x'),
        std::string(70000, 'y'),
        std::string(3, '\0'),
    };
    const std::vector<std::string> ends = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r"};
    std::string data = "Cash expenses in 2024\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
    int month = 1;
    for (int n = 0; n < 2500; ++n) {
        std::string line;
        const unsigned kind = random() % 100;
        if (kind < 3) {
            line = pick(odd_lines);
        } else {
            if (random() % 60 == 0) month = month % 12 + 1;
            const int m = kind < 5 ? 1 + static_cast<int>(random() % 12) : month;  // some go back
            line = recorder_line(m, 1 + static_cast<int>(random() % 28),
                                 random() % 4 == 0 ? pick(amounts) : std::to_string(random() % 100000) + ".25",
                                 pick(texts), pick(texts), random() % 3 == 0 ? pick(texts) : "food");
            if (random() % 20 == 0) line.resize(line.find_last_not_of(' ') + 1);  // as an editor leaves it
        }
        data += line + pick(ends);
    }
    if (seed % 3 == 1) data += std::string("\x1a") + "after the end mark\r\n";
    if (seed % 3 == 2) data += recorder_line(12, 31, "1.00", "last", "line", "without an end");
    return data;
}

exporter::Outcome export_from(ledger::LedgerReader& in, const exporter::Options& options) {
    exporter::Outcome outcome;
    exporter::Spool spool(1 << 12);
    {
        exporter::Export run(options, spool, [&](const std::string& m) { outcome.messages += m; });
        run.add(in, "purslog.dat");
        outcome.status = run.finish();
    }
    if (outcome.status == 0) {
        char name[] = "/tmp/lanes_test.XXXXXX";
        const int fd = ::mkstemp(name);
        ::unlink(name);
        EXPECT_TRUE(spool.copy_to(fd));
        outcome.output.resize(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
        EXPECT_EQ(::pread(fd, outcome.output.data(), outcome.output.size(), 0),
                  static_cast<ssize_t>(outcome.output.size()));
        ::close(fd);
    }
    return outcome;
}

// The ledger sent in pieces of at most 150 bytes, each read on its own (a packet socket),
// so that no block ever holds enough for the fast lane.
exporter::Outcome export_in_pieces(const std::string& data, const exporter::Options& options) {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0) << std::strerror(errno);
    std::thread sender([&] {
        std::mt19937 random(1);
        for (std::size_t at = 0; at < data.size();) {
            const std::size_t n = std::min<std::size_t>(1 + random() % 150, data.size() - at);
            if (::send(ends[1], data.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
            at += n;
        }
        ::close(ends[1]);
    });
    exporter::Outcome outcome;
    {
        ledger::LedgerReader in(ends[0], exporter::kLongestLine);
        outcome = export_from(in, options);
    }
    // The reader stops at an end mark: what follows is still read, to the end of the data.
    char rest[4096];
    while (::read(ends[0], rest, sizeof rest) > 0) {
    }
    sender.join();
    ::close(ends[0]);
    return outcome;
}

exporter::Outcome export_from_file(const std::string& data, const exporter::Options& options) {
    char name[] = "/tmp/lanes_test.XXXXXX";
    const int fd = ::mkstemp(name);
    ::unlink(name);
    EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::lseek(fd, 0, SEEK_SET);
    exporter::Outcome outcome;
    {
        ledger::LedgerReader in(fd, exporter::kLongestLine);
        outcome = export_from(in, options);
    }
    ::close(fd);
    return outcome;
}

struct LanesCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const LanesCase& c, std::ostream* os) { *os << c.name; }

class Lanes : public ::testing::TestWithParam<LanesCase> {};

TEST_P(Lanes, TheFastLanesGiveWhatTheGeneralOnesGive) {
    const exporter::CommandLine command = exporter::parse_command_line(GetParam().args);
    ASSERT_EQ(command.action, exporter::CommandLine::Action::run) << command.error;
    for (unsigned seed = 0; seed < 3; ++seed) {
        const std::string data = mixed_ledger(seed);
        const exporter::Outcome whole = exporter::run_export({{"purslog.dat", data}}, command.options);
        const exporter::Outcome file = export_from_file(data, command.options);
        const exporter::Outcome pieces = export_in_pieces(data, command.options);
        EXPECT_EQ(whole.status, pieces.status) << seed;
        EXPECT_EQ(whole.messages, pieces.messages) << seed;
        EXPECT_TRUE(whole.output == pieces.output) << seed << ": the outputs differ";
        EXPECT_EQ(file.status, pieces.status) << seed;
        EXPECT_EQ(file.messages, pieces.messages) << seed;
        EXPECT_TRUE(file.output == pieces.output) << seed << ": the outputs differ";
        if (command.options.read.skip_bad) {
            EXPECT_GT(whole.output.size(), 100000u) << seed;
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Formats, Lanes,
    ::testing::Values(
        LanesCase{"csv", {"--skip-bad"}},
        LanesCase{"csv_failing", {}},
        LanesCase{"csv_guarded", {"--skip-bad", "--guard-formulas"}},
        LanesCase{"csv_sorted", {"--skip-bad", "--guard-formulas", "--sort"}},
        LanesCase{"journal", {"--skip-bad", "--format=journal"}},
        LanesCase{"journal_declared", {"--skip-bad", "--format=journal", "--declare", "--wrap-year",
                                       "--account-prefix=Expenses:Cash book", "--cash-account=expenses:food"}},
        LanesCase{"beancount", {"--skip-bad", "--format=beancount"}},
        LanesCase{"beancount_sorted", {"--skip-bad", "--format=beancount", "--sort", "--begin=2024-03-01",
                                       "--cash-account=Expenses:Food"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------
// Standard output written straight: a write that fails is said at the end, and the run goes on.

TEST(Spool, AFailedWriteToStandardOutputIsGivenAtTheFlush) {
    char name[] = "/tmp/lanes_test.XXXXXX";
    const int made = ::mkstemp(name);
    ::close(made);
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);  // a write to it fails
    ::unlink(name);
    exporter::Spool spool(16, fd, exporter::Spool::Failure::at_flush);
    for (int i = 0; i < 100; ++i) {
        spool.text() += "a row of the export\r\n";
        ASSERT_TRUE(spool.settle());
    }
    errno = 0;
    EXPECT_FALSE(spool.flush());
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(spool.written(), 0u);
    ::close(fd);
}

}  // namespace
