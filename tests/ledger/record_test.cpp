/*
 * Checks, on strings in memory alone, how a ledger's lines are read and written: the year in the
 * header line, record lines taken apart into transactions, and record lines put together from
 * typed fields. Three table-driven suites call header_year and parse_record, and the plain tests
 * after them build text with the library's own functions and read it back. Most table lines come
 * from line_of, which lays out the columns without record_line, so a mistake shared by builder and
 * parser would still show. A record line carries no year, so parse_record takes it as an argument:
 * the good lines use 2024 and the bad ones 2023, which decides whether 29 February exists.
 */
#include "ledger/record.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

#include <string>
#include <vector>

namespace {

using ledger::LineResult;
using ledger::Record;

// A record line as the form builds it: the date and amount columns as given, the texts
// behind three blanks, cut or filled out to 24, 12 and 12 characters.
std::string line_of(const std::string& date, const std::string& amount, const std::string& person,
                    const std::string& item, const std::string& category) {
    // Builds one text column including its three leading blanks, so the width passed in is three
    // more than the text may take: 27 for 24 characters, 15 for 12.
    auto field = [](const std::string& text, std::size_t width) {
        std::string f = "   " + text;
        // One resize does both jobs: it cuts a long text at the column's end and fills a short one
        // with blanks.
        f.resize(width, ' ');
        return f;
    };
    // The amount is set flush right in 15 columns, so after an eight-character date its last digit
    // stands in column 23. An amount of 15 characters or more is not cut: one of 17 ends in column
    // 25 and moves the texts two columns right, which the long amount cases rely on.
    const std::string padded = amount.size() < 15 ? std::string(15 - amount.size(), ' ') + amount : amount;
    // With a date of eight characters and an amount of at most 15 this gives 8 + 15 + 27 + 15 + 15
    // = 80 columns. The date is not padded, so a case can shift everything behind it by passing a
    // longer or shorter one.
    return date + padded + field(person, 27) + field(item, 15) + field(category, 15);
}

// ---------------------------------------------------------------------------------------
// The header

struct YearCase {
    // The header line without its line end; it is also the text from which the case gets its name.
    std::string first_line;
    int year;  // 0 for none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// YearCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const YearCase& c, std::ostream* os) { *os << '"' << c.first_line << '"'; }

class HeaderYear : public ::testing::TestWithParam<YearCase> {};

// "Cash expenses of " is 17 characters long, so the year starts at character 18, counted from 1.
TEST_P(HeaderYear, ReadsCharacters18To21) {
    const auto year = ledger::header_year(GetParam().first_line);
    // A missing year is folded into 0 to match the table, so this check does not tell an empty
    // result from a returned 0.
    EXPECT_EQ(year.value_or(0), GetParam().year);
}

// clang-format off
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
// clang-format on

// ---------------------------------------------------------------------------------------
// Record lines that are transactions

struct GoodCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within the suite.
    const char* name;
    std::string line;
    // Amounts are compared as text, not as numbers: ".50" has to come back as "0.50" and "007.10"
    // as "7.10".
    Record want;
    // The whole expected warning; empty means that the line must be read without one.
    std::string warning;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class GoodRecord : public ::testing::TestWithParam<GoodCase> {};

// A line can give a record and a warning together: "1,234.00" is accepted as 1.00, and the warning
// tells the user what was lost.
TEST_P(GoodRecord, GivesTheTransaction) {
    const GoodCase& c = GetParam();
    const LineResult r = ledger::parse_record(c.line, 2024);
    // Must stop the test on failure, since the lines below dereference the record; the parser's
    // reason is printed to explain the refusal.
    ASSERT_TRUE(r.record) << r.reason;
    // The year can only come from the argument, so it is checked against that and not against the
    // table.
    EXPECT_EQ(r.record->year, 2024);
    EXPECT_EQ(r.record->month, c.want.month);
    EXPECT_EQ(r.record->day, c.want.day);
    EXPECT_EQ(r.record->amount, c.want.amount);
    EXPECT_EQ(r.record->person, c.want.person);
    EXPECT_EQ(r.record->item, c.want.item);
    EXPECT_EQ(r.record->category, c.want.category);
    EXPECT_EQ(r.warning, c.warning);
}

// Ends at column 58, inside the item column (54 to 65), so the category is missing altogether and
// has to be read as empty.
const std::string kStripped = " Mar   5          12.50   Office Depot               paper";

// clang-format off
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
                 "the amount \"1.2.30\" is exported as 1.30, as the recorder showed it ($1.30)"},
        // NUL bytes read as blanks at the ends of a text and are kept inside it.
        GoodCase{"nul_bytes", line_of(" Mar   5", "1.00", std::string("\0 Joe\0Doe \0", 12), std::string("\0\0", 2), "x\0"),
                 {2024, 3, 5, "1.00", std::string("Joe\0Doe", 7), "", "x"}, ""},
        // Texts that a hundred-character amount moves past the 128th column.
        GoodCase{"amount_of_a_hundred_characters",
                 line_of(" Mar   5", std::string(97, '9') + ".00", "Bank", "fee", "charges"),
                 {2024, 3, 5, std::string(97, '9') + ".00", "Bank", "fee", "charges"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------
// Lines that are not transactions

struct BadCase {
    const char* name;
    std::string line;
    // Compared in full, so a change to the wording or to the column numbers of a message has to be
    // made here too.
    std::string reason;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadRecord : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadRecord, GivesTheReason) {
    // 2023 is not a leap year, so the 29 February that the good lines accept for 2024 is refused
    // here.
    const LineResult r = ledger::parse_record(GetParam().line, 2023);
    EXPECT_FALSE(r.record);
    EXPECT_EQ(r.reason, GetParam().reason);
}

// clang-format off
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
                "text after column 80, where the record ends: \"extra\""},
        BadCase{"text_far_past_the_end", line_of(" Mar   5", "1.00", "a", "b", "c") + std::string(60, ' ') + "x",
                "text after column 80, where the record ends: \"x\""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------
// Building a record line, and reading it back

using namespace std::string_literals;

// Takes typed input through the field functions, record_line and parse_record. "Food and other
// things" is cut to its 12 columns on the way and so comes back as "Food and oth".
TEST(RecordLine, FieldsAreBuiltAtTheirWidthsAndReadBack) {
    const ledger::RecordFields f{ledger::month_field(3),
                                 ledger::day_field(" 5"),
                                 ledger::amount_field("47.50"),
                                 ledger::text_field("Corner Grocer", ledger::kPersonWidth),
                                 ledger::text_field("Food and other things", ledger::kItemWidth),
                                 ledger::text_field("Household", ledger::kCategoryWidth)};
    const std::string line = ledger::record_line(f);
    EXPECT_EQ(line, " Mar   5          47.50   Corner Grocer              Food and oth   Household   \r\n");
    // record_line ends the line with CR LF, while parse_record is given the line without it, so
    // the last two characters are taken off.
    const LineResult r = ledger::parse_record(line.substr(0, line.size() - 2), 2024);
    ASSERT_TRUE(r.record) << r.reason;
    EXPECT_EQ(r.record->month, 3);
    EXPECT_EQ(r.record->day, 5);
    EXPECT_EQ(r.record->amount, "47.50");
    EXPECT_EQ(r.record->person, "Corner Grocer");
    EXPECT_EQ(r.record->item, "Food and oth");
    EXPECT_EQ(r.record->category, "Household");
    // No month, a long day and a long amount are written whole.
    EXPECT_EQ(ledger::month_field(0), " ");
    // Two blanks go before the typed day whatever its length: " 5" fills the four day columns,
    // "123" takes five. The wide_day case above shows how the parser refuses the line that
    // results.
    EXPECT_EQ(ledger::day_field("123"), "  123");
    EXPECT_EQ(ledger::amount_field("12345678901234.00"), "12345678901234.00");
}

// Each NUL, LF, CR or 0x1A byte becomes exactly one blank, so the length and the columns stay the
// same; the tab and the high byte 0xDB pass unchanged.
TEST(RecordLine, BytesThatBreakLinesBecomeBlanks) {
    // The s suffix keeps the text after the NUL, and the literal is split because the "e" would
    // otherwise be read as a further hex digit of the escape.
    EXPECT_EQ(ledger::file_safe("a\0b\nc\rd\x1a"
                                "e\tf\xdb"s),
              "a b c d e\tf\xdb");
    // record_line joins the fields as they are, without padding them. The CR LF inside "it\r\nem"
    // turns into two blanks, and the only line end left is the one added at the end.
    EXPECT_EQ(ledger::record_line({" Ma\r", " \n 5",
                                   "\x1a"
                                   "47.50",
                                   "a\0b"s, "it\r\nem", "cat"}),
              " Ma    5 47.50a bit  emcat\r\n");
}

// put_year gets a piece of the line and the position of its first character, counted from 1, and
// overwrites in place just the digits that fall into that piece.
TEST(Header, YearGoesInto18To21WhereverThePiecesFall) {
    const std::string line = "Cash expenses of 1991, private";
    // Every cut is tried, both ends included, so either piece may be empty. With a cut at 19 the
    // first piece ends in "19" and gets "20", while the second starts at position 20 and gets
    // "25".
    for (std::size_t cut = 0; cut <= line.size(); ++cut) {
        std::string a = line.substr(0, cut), b = line.substr(cut);
        ledger::put_year(a, 1, "2025");
        ledger::put_year(b, cut + 1, "2025");
        EXPECT_EQ(a + b, "Cash expenses of 2025, private") << cut;
    }
    // Only positions 18 and 19 exist here, so two digits are written and the line does not grow.
    std::string short_line = "Cash expenses of 19";
    ledger::put_year(short_line, 1, "2025");
    EXPECT_EQ(short_line, "Cash expenses of 20");
    const std::string h = ledger::new_ledger_header(2026);
    // The first line is passed without its CR LF, and the year written by new_ledger_header must
    // be found again by header_year.
    EXPECT_EQ(ledger::header_year(h.substr(0, h.find('\r'))).value_or(0), 2026);
}

}  // namespace
