#include "exporter/ledger.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "recorder/amounts.hpp"
#include "recorder/dates.hpp"
#include "recorder/expense_file.hpp"

namespace {

using exporter::LineResult;
using exporter::Record;

// A record line as the form builds it: the date and amount columns as given, the texts
// behind three blanks, cut or filled out to 24, 12 and 12 characters.
std::string line_of(const std::string& date, const std::string& amount, const std::string& person,
                    const std::string& item, const std::string& category) {
    // The width counts the three leading blanks, so 27 leaves 24 characters of text. One resize
    // does both jobs: "paper" at width 15 gets seven blanks behind it, "Twelve chars and more"
    // keeps only "Twelve chars".
    auto field = [](const std::string& text, std::size_t width) {
        std::string f = "   " + text;
        f.resize(width, ' ');
        return f;
    };
    // The amount stands against column 23: "12.50" gets ten blanks in front. The size is tested
    // first because 15 - size is unsigned and would wrap to a huge count for an amount of 17
    // characters; such an amount goes in whole.
    const std::string padded = amount.size() < 15 ? std::string(15 - amount.size(), ' ') + amount : amount;
    // With a date of 8 characters the sum is 8 + 15 + 27 + 15 + 15 = 80. A 17-character amount
    // makes it 82 and moves the three texts two columns right.
    return date + padded + field(person, 27) + field(item, 15) + field(category, 15);
}

// ---------------------------------------------------------------------------------------
// Lines

struct SplitCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string data;
    std::vector<std::string> lines;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would print the parameter as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, AsTheDosReader) {
    EXPECT_EQ(exporter::split_lines(GetParam().data), GetParam().lines);
}

// A line end closes a line and does not open another, so "a\r\nb\r\n" gives two lines, not three.
// CR LF counts as one end, but in "a\r\r\nb" the first CR ends "a" and the CR LF after it ends an
// empty line. Byte 26 stops the reading at once: text before it on the same line is kept, and
// directly after a line end it adds no empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLines,
    ::testing::Values(
        SplitCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
        SplitCase{"cr_only", "a\rb\r", {"a", "b"}},
        SplitCase{"lf_only", "a\nb\n", {"a", "b"}},
        SplitCase{"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        SplitCase{"last_line_without_end", "a\r\nb", {"a", "b"}},
        SplitCase{"empty_lines_kept", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
        SplitCase{"cr_cr_lf_is_an_empty_line", "a\r\r\nb", {"a", "", "b"}},
        SplitCase{"byte_26_ends_the_data", "a\r\nb\x1a\r\nnot read\r\n", {"a", "b"}},
        SplitCase{"byte_26_after_the_last_line_end", "a\r\n\x1a", {"a"}},
        SplitCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct YearCase {
    std::string first_line;
    int year;  // 0 for none
};

void PrintTo(const YearCase& c, std::ostream* os) { *os << '"' << c.first_line << '"'; }

class HeaderYear : public ::testing::TestWithParam<YearCase> {};

// "Cash expenses of " is 17 characters long, so the year starts at character 18. Text behind
// character 21 does not matter, as the 1992 row shows.
TEST_P(HeaderYear, ReadsCharacters18To21) {
    const auto year = exporter::header_year(GetParam().first_line);
    // A missing year becomes 0 here, the table's mark for none, so both kinds of row go through
    // one comparison.
    EXPECT_EQ(year.value_or(0), GetParam().year);
}

// The rows have no name of their own. Their texts hold blanks, which a test name may not, so the
// names go through case_names.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderYear,
    ::testing::Values(
        YearCase{"Cash expenses of 2024", 2024},
        YearCase{"Cash expenses of 1992 and more text", 1992},
        YearCase{"Cash expenses of 19", 0},    // a new-year rewrite of a short line
        YearCase{"Cash expenses of 20x4", 0},
        YearCase{"Cash expenses of  992", 0},  // four digits, not a number reading
        YearCase{"Cash expenses of 0000", 0},
        YearCase{"", 0}),
    purs_test::case_names([](const YearCase& c) { return c.first_line; }));

// ---------------------------------------------------------------------------------------
// Record lines that are transactions

struct GoodCase {
    const char* name;
    std::string line;
    Record want;
    // Empty where none is expected. It is compared for each row, so a plain row also proves that
    // no warning was raised.
    std::string warning;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class GoodRecord : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodRecord, GivesTheTransaction) {
    const GoodCase& c = GetParam();
    const LineResult r = exporter::parse_record(c.line, 2024);
    // Has to be an ASSERT: the lines below dereference the record.
    ASSERT_TRUE(r.record) << r.reason;
    // A record line carries no year; this one is the argument given above. 2024 is a leap year,
    // which the leap_day row depends on.
    EXPECT_EQ(r.record->year, 2024);
    EXPECT_EQ(r.record->month, c.want.month);
    EXPECT_EQ(r.record->day, c.want.day);
    EXPECT_EQ(r.record->amount, c.want.amount);
    EXPECT_EQ(r.record->person, c.want.person);
    EXPECT_EQ(r.record->item, c.want.item);
    EXPECT_EQ(r.record->category, c.want.category);
    EXPECT_EQ(r.warning, c.warning);
}

// Ends after "paper", 58 characters in, with no category columns at all. The reader has to take
// the absent columns as blank and give an empty category.
const std::string kStripped = " Mar   5          12.50   Office Depot               paper";

// The part before the cents is read as far as it is a number: "1,234.00" stops at the comma and
// gives 1.00, "1.2.30" stops at the first point and gives 1.30, "abc.00" gives 0.00. These three
// warn; dropping zeros or blanks, as in 007.10 to 7.10, does not. A minus stays on -0.50 but goes
// from -0.00. The literal "b\x81" "cher" is split because a hex escape swallows each hex digit
// after it, and c is one.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodRecord,
    ::testing::Values(
        GoodCase{"plain", line_of(" Mar   5", "12.50", "Office Depot", "paper", "office"),
                 {2024, 3, 5, "12.50", "Office Depot", "paper", "office"}, ""},
        GoodCase{"leap_day", line_of(" Feb  29", ".50", "", "", ""), {2024, 2, 29, "0.50", "", "", ""}, ""},
        GoodCase{"negative", line_of(" Dec  31", "-1234.00", "Shop", "refund", "home"),
                 {2024, 12, 31, "-1234.00", "Shop", "refund", "home"}, ""},
        GoodCase{"leading_zeros", line_of(" Jan   1", "007.10", "a", "b", "c"), {2024, 1, 1, "7.10", "a", "b", "c"}, ""},
        GoodCase{"typed_leading_blank", line_of(" Jan   1", " 12.00", "a", "b", "c"), {2024, 1, 1, "12.00", "a", "b", "c"}, ""},
        GoodCase{"month_in_any_case", line_of(" mAR   5", "1.00", "a", "b", "c"), {2024, 3, 5, "1.00", "a", "b", "c"}, ""},
        GoodCase{"day_with_leading_zero", line_of(" Mar  05", "1.00", "a", "b", "c"), {2024, 3, 5, "1.00", "a", "b", "c"}, ""},
        GoodCase{"texts_cut_by_the_form",
                 line_of(" Mar   5", "1.00", "A person with a long name, cut", "Twelve chars and more", "Category too long"),
                 {2024, 3, 5, "1.00", "A person with a long nam", "Twelve chars", "Category too"}, ""},
        GoodCase{"cp437_bytes_kept", line_of(" Mar   5", "1.00", "Caf\x82", "\x01", "b\x81" "cher"),
                 {2024, 3, 5, "1.00", "Caf\x82", "\x01", "b\x81" "cher"}, ""},
        // An editor that strips trailing blanks leaves the line short: the rest is blank.
        GoodCase{"trailing_blanks_stripped", kStripped, {2024, 3, 5, "12.50", "Office Depot", "paper", ""}, ""},
        GoodCase{"only_date_and_amount", " Mar   5          12.50", {2024, 3, 5, "12.50", "", "", ""}, ""},
        // Fourteen typed characters, completed to 17: written whole, the rest moves right.
        GoodCase{"long_amount", line_of(" Mar   5", "12345678901234.00", "Bank", "fee", "charges"),
                 {2024, 3, 5, "12345678901234.00", "Bank", "fee", "charges"}, ""},
        GoodCase{"long_amount_with_typed_blanks", line_of(" Mar   5", "  123456789012.00", "Bank", "fee", "charges"),
                 {2024, 3, 5, "123456789012.00", "Bank", "fee", "charges"}, ""},
        // The display reads the integer part as a number: what it does not read is lost.
        GoodCase{"grouped_by_the_user", line_of(" Mar   5", "1,234.00", "a", "b", "c"),
                 {2024, 3, 5, "1.00", "a", "b", "c"},
                 "the amount \"1,234.00\" is exported as 1.00, as the recorder showed it ($1.00)"},
        GoodCase{"letters", line_of(" Mar   5", "abc.00", "a", "b", "c"), {2024, 3, 5, "0.00", "a", "b", "c"},
                 "the amount \"abc.00\" is exported as 0.00, as the recorder showed it ($0.00)"},
        GoodCase{"minus_zero", line_of(" Mar   5", "-0.50", "a", "b", "c"), {2024, 3, 5, "-0.50", "a", "b", "c"}, ""},
        GoodCase{"minus_only", line_of(" Mar   5", "-.50", "a", "b", "c"), {2024, 3, 5, "-0.50", "a", "b", "c"}, ""},
        GoodCase{"minus_zero_cents", line_of(" Mar   5", "-0.00", "a", "b", "c"), {2024, 3, 5, "0.00", "a", "b", "c"}, ""},
        GoodCase{"second_point", line_of(" Mar   5", "1.2.30", "a", "b", "c"), {2024, 3, 5, "1.30", "a", "b", "c"},
                 "the amount \"1.2.30\" is exported as 1.30, as the recorder showed it ($1.30)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Lines that are not transactions

struct BadCase {
    const char* name;
    std::string line;
    // The full text, compared exactly, so a change of wording in the parser has to be made here
    // too.
    std::string reason;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadRecord : public ::testing::TestWithParam<BadCase> {};

// Uses 2023, not a leap year, so that 29 February is refused here while GoodRecord accepts it for
// 2024.
TEST_P(BadRecord, GivesTheReason) {
    const LineResult r = exporter::parse_record(GetParam().line, 2023);
    EXPECT_FALSE(r.record);
    EXPECT_EQ(r.reason, GetParam().reason);
}

// The cents must end at column 23. "12.50 " is aligned with its blank, so they end at column 22
// and the line is refused. In form_without_month one blank and "   5" make five characters where
// the date takes eight, which leaves columns 1-4 blank. In wide_day the 3 of 123 falls into column
// 9, so columns 9-24 hold that digit, ten blanks and 47.50. The 17 characters of cut_short stop
// before column 23; a line of exactly 23 passes in GoodRecord.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRecord,
    ::testing::Values(
        BadCase{"cut_short", " Mar   5       12", "cut short: 17 characters, where a record line has 80"},
        BadCase{"hand_written_note", "Paid the rent in cash, see the receipt book for the details",
                "columns 1-4 hold \"Paid\", not a blank and a month name"},
        // The form writes a single blank for a month it does not know: three columns short.
        BadCase{"form_without_month", " " + line_of("   5", "1.00", "a", "b", "c"),
                "no month in columns 1-4"},
        BadCase{"unknown_month", line_of(" Mxr   5", "1.00", "a", "b", "c"), "unknown month \"Mxr\" in columns 2-4"},
        BadCase{"no_day", line_of(" Mar    ", "1.00", "a", "b", "c"), "no day in columns 5-8"},
        BadCase{"day_not_a_number", line_of(" Mar  ab", "1.00", "a", "b", "c"),
                "the day \"ab\" in columns 5-8 is not a number"},
        BadCase{"day_zero", line_of(" Mar   0", "1.00", "a", "b", "c"), "day 0 is not in Mar 2023, which has 31 days"},
        BadCase{"day_past_the_month", line_of(" Apr  31", "1.00", "a", "b", "c"),
                "day 31 is not in Apr 2023, which has 30 days"},
        BadCase{"no_leap_day", line_of(" Feb  29", "1.00", "a", "b", "c"), "day 29 is not in Feb 2023, which has 28 days"},
        BadCase{"no_amount", line_of(" Mar   5", "", "a", "b", "c"), "no amount in columns 9-23"},
        BadCase{"no_cents", line_of(" Mar   5", "12", "a", "b", "c"),
                "the amount \"12\" does not end in a point and two digits at column 23"},
        BadCase{"three_decimals", line_of(" Mar   5", "47.555", "a", "b", "c"),
                "the amount \"47.555\" does not end in a point and two digits at column 23"},
        // The form shows $12.30 for 1.2.3; the export wants the cents at the end.
        BadCase{"second_point_in_the_cents", line_of(" Mar   5", "1.2.3", "a", "b", "c"),
                "the amount \"1.2.3\" does not end in a point and two digits at column 23"},
        BadCase{"amount_moved_left", line_of(" Mar   5", "12.50 ", "a", "b", "c"),
                "the amount \"12.50\" does not end in a point and two digits at column 23"},
        // A day of three digits moves the amount one column: it is not taken for a long one.
        BadCase{"wide_day", " Mar  123" + line_of("", "47.50", "a", "b", "c"),
                "columns 9-24 do not hold one amount: \"3          47.50\""},
        BadCase{"text_past_the_end", line_of(" Mar   5", "1.00", "a", "b", "c") + "  extra",
                "text after column 80, where the record ends: \"extra\""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The amount agrees with what the recorder showed

class ShownAmount : public ::testing::TestWithParam<const char*> {};

// Every answer the form can store is exported as its display amount, "$" and "," removed.
TEST_P(ShownAmount, IsTheRecordersDisplay) {
    std::string answer = GetParam();
    // Must come first: it completes the typed answer in place to the form the file holds, as
    // 12345678901234 to 12345678901234.00.
    recorder::normalise_amount(answer);
    std::string file_amount = answer;
    std::string display = recorder::format_amount(file_amount);
    std::string want;
    // Blanks go as well as the two signs, so a display such as $1,234.56 is compared as 1234.56.
    for (char c : display)
        if (c != ' ' && c != '$' && c != ',') want += c;
    // The exporter gets the stored amount, not the display, and has to reach the same number on
    // its own.
    EXPECT_EQ(exporter::display_amount(file_amount), want) << "stored as \"" << file_amount << "\"";
}

INSTANTIATE_TEST_SUITE_P(Answers, ShownAmount,
                         ::testing::Values("", ".", "5", "47.5", ".5", "-5", "-1234", "1234.56", "999",
                                           "1000000", "123456789.12", "12345678901234", "1e3", "abc",
                                           "1,234", " 12", "-0.5", "-.5", "47.555", "0012.3"),
    purs_test::case_names([](const char* typed) { return typed; }));

// ---------------------------------------------------------------------------------------
// The whole file

std::string header(const std::string& first = "Cash expenses of 2024") {
    return first + "\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
}

TEST(ReadLedger, NumbersTheBadLinesAndPassesOverBlankOnes) {
    const std::string data = header() +                                     // lines 1-6
                             line_of(" Mar   5", "1.00", "a", "b", "c") + "\r\n" +  // 7
                             "\r\n" +                                       // 8, blank
                             "   \r\n" +                                    // 9, blank
                             line_of(" Mxr   5", "1.00", "a", "b", "c") + "\r\n" +  // 10
                             line_of(" Apr   6", "1,5.00", "a", "b", "c") + "\n" +  // 11, LF only
                             "cut\r\n";                                     // 12
    const exporter::Ledger ledger = exporter::read_ledger(data, std::nullopt);
    ASSERT_EQ(ledger.records.size(), 2u);
    EXPECT_EQ(ledger.records[1].month, 4);
    ASSERT_EQ(ledger.bad_lines.size(), 2u);
    EXPECT_EQ(ledger.bad_lines[0].line, 10u);
    EXPECT_EQ(ledger.bad_lines[1].line, 12u);
    ASSERT_EQ(ledger.warnings.size(), 1u);
    EXPECT_EQ(ledger.warnings[0].line, 11u);
    EXPECT_FALSE(ledger.no_year);
}

TEST(ReadLedger, NeverReadsTheHeaderLinesAsRecords) {
    const exporter::Ledger ledger =
        exporter::read_ledger(header("Cash expenses of 2024") + "\x1a", std::nullopt);
    EXPECT_TRUE(ledger.records.empty());
    EXPECT_TRUE(ledger.bad_lines.empty());
    EXPECT_FALSE(ledger.no_year);
}

TEST(ReadLedger, NeedsAYearOnlyForRecords) {
    const std::string records = line_of(" Feb  29", "1.00", "a", "b", "c") + "\r\n";

    const exporter::Ledger no_year = exporter::read_ledger(header("No year here") + records, std::nullopt);
    ASSERT_TRUE(no_year.no_year);
    EXPECT_EQ(no_year.no_year->line, 1u);
    EXPECT_EQ(no_year.no_year->text, "no year in characters 18-21 of the first header line \"No year here\"");
    EXPECT_TRUE(no_year.records.empty());

    // The same header without a record behind it is no failure: there is nothing to date.
    EXPECT_FALSE(exporter::read_ledger(header("No year here"), std::nullopt).no_year);

    // The year given wins over the header's, and decides the leap day.
    const exporter::Ledger given = exporter::read_ledger(header("Cash expenses of 2023") + records, 2028);
    ASSERT_EQ(given.records.size(), 1u);
    EXPECT_EQ(given.records[0].year, 2028);
    // 2023 has no 29 February, so the line accepted above for 2028 is now a bad one.
    EXPECT_EQ(exporter::read_ledger(header("Cash expenses of 2023") + records, std::nullopt).bad_lines.size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Through the recorder: answers as typed, the record line built and appended as the form
// does it (the first append starts the file with its header), the file read back.

struct Answers {
    const char* date;
    const char* amount;
    const char* person;
    const char* item;
    const char* category;
};

TEST(RecorderFile, ReadsBackWhatTheFormStored) {
    // The rows cover what the form changes on the way: an empty text, texts cut to their fields,
    // and a typed year. "1/1/92" still reads back as 2024, since the stored line has no year and
    // the header's counts.
    const std::vector<Answers> typed = {
        {"3/5", "12.5", "Office Depot", "paper", "office"},
        {"12/25", "1234", "Toys \"R\" Us, Inc.", "train set", "gifts"},
        {"2/29", "-5", "", "", ""},
        {"1/1/92", "12345678901234", "Bank", "fee", "charges"},
        {"7/04", ".5", "A person with a name longer than the field", "an item, long", "category:sub"},
    };
    // A writable array, because mkdtemp replaces the six X characters in place.
    char dir[] = "/tmp/pursexport-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    // The recorder starts the file itself, header and year included.
    const std::string path = std::string(dir) + "/purslog.dat";
    // One display for each answer, in the same order, for the comparison by index below.
    std::vector<std::string> displays;
    for (const Answers& a : typed) {
        recorder::DateTexts date = recorder::convert_date(a.date, "06-01-2024");
        std::string amount = a.amount;
        recorder::normalise_amount(amount);
        displays.push_back(recorder::format_amount(amount));
        auto field = [](const std::string& text, std::size_t width) {
            std::string f = "   " + text;
            f.resize(width, ' ');
            return f;
        };
        ASSERT_TRUE(recorder::append_record(path, {date.month, date.day, amount, field(a.person, 27),
                                                   field(a.item, 15), field(a.category, 15)},
                                           "06-01-2024")
                        .ok());
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The bytes are already in memory, so the file can go before the checks. It goes first because
    // rmdir removes only an empty directory.
    std::remove(path.c_str());
    ::rmdir(dir);

    const exporter::Ledger ledger = exporter::read_ledger(bytes.str(), std::nullopt);
    EXPECT_TRUE(ledger.bad_lines.empty());
    ASSERT_EQ(ledger.records.size(), typed.size());
    // Month and day of each row of typed, by index; a new row there needs an entry in both arrays.
    const int months[] = {3, 12, 2, 1, 7};
    const int days[] = {5, 25, 29, 1, 4};
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const Record& r = ledger.records[i];
        SCOPED_TRACE(typed[i].date);
        EXPECT_EQ(r.year, 2024);
        EXPECT_EQ(r.month, months[i]);
        EXPECT_EQ(r.day, days[i]);
        std::string shown;
        for (char c : displays[i])
            if (c != ' ' && c != '$' && c != ',') shown += c;
        EXPECT_EQ(r.amount, shown);
        // The field keeps 24 characters of the person: "A person with a name longer than the
        // field" comes back as "A person with a name lon". Item and category keep 12 each. A cut
        // that ended in a blank would not suit this comparison, as trailing blanks are not read
        // back.
        EXPECT_EQ(r.person, std::string(typed[i].person).substr(0, 24));
        EXPECT_EQ(r.item, std::string(typed[i].item).substr(0, 12));
        EXPECT_EQ(r.category, std::string(typed[i].category).substr(0, 12));
    }
}

}  // namespace
