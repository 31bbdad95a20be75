// What a line of purslog.dat holds: the six fields of a record line (columns, widths, the
// month and day texts), the amount's value apart from its display text, and the six header
// lines with the year at characters 18 to 21. Built here and read back here;
// ledger_file.hpp stores and scans the lines, the recorder's form fills the fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ledger {

constexpr int kHeaderLines = 6;
// Columns of a record line: month 1-4, day 5-8, amount 9-23, then the three texts, each
// behind three blanks and filled out with blanks.
constexpr std::size_t kMonthWidth = 4;
constexpr std::size_t kDayWidth = 4;
constexpr std::size_t kAmountWidth = 15;
constexpr std::size_t kPersonWidth = 27;  // three blanks and at most 24 characters
constexpr std::size_t kItemWidth = 15;    // three blanks and at most 12
constexpr std::size_t kCategoryWidth = 15;
constexpr std::size_t kTextIndent = 3;
constexpr std::size_t kYearColumn = 18;  // the year in characters 18-21 of the first line
constexpr int kLastYear = 9999;          // the last year of four digits a date can have

// ---- the calendar the record's date columns follow ----

// 1 for a leap year of the Gregorian calendar, else 0.
int leap_year(int y);
// 28 to 31 for months 1-12.
int days_in_month(int m, int y);
// "Jan" to "Dec"; "" outside 1-12.
std::string month_name(int m);
// The month whose name the three letters are, in any case; 0 for none.
int month_number(std::string_view letters);

// ---- building a record line ----

// The six fields of a record line, each already at its width.
struct RecordFields {
    std::string month, day, amount, person, item, category;
};

// Columns 1-4: a blank and the month's name, a single blank for no month.
std::string month_field(int month);
// Columns 5-8: two blanks, then the day text (" 5", "28"); a longer one is written whole.
std::string day_field(std::string_view day_text);
// Columns 9-23: the amount as stored, right-aligned; a longer one is written whole.
std::string amount_field(std::string_view amount);
// Three blanks, the text, blanks: width characters in all, the text cut to fit.
std::string text_field(std::string_view text, std::size_t width);
// The six fields back to back, then CR LF; a byte that would break the file's lines becomes
// a blank.
std::string record_line(const RecordFields& fields);

// The text with every byte that would break a DOS text file's lines (NUL, LF, CR and the
// end mark 26) turned into a blank, so that what is stored is what was shown.
std::string file_safe(std::string_view s);

// ---- amounts ----

// Adds the decimals that the text after its first "." lacks: none gives ".00", "." gives
// "00" more, one digit one "0" more.
void complete_decimals(std::string& s);
// The number with a "," before the last three digits from 1,000 on and before the last six
// from 1,000,000 on; never more than these two separators.
std::string group_thousands(long long n);
// The display text of a stored amount, as the form shows it: "$", the number reading of all
// but the last three characters with thousands separators, then those three ("$1,234.50").
// No padding.
std::string shown_amount(std::string_view amount);
// The value of the amount column: the display without "$" and separators ("-1234.50").
// Empty when it does not end in a point and two digits. warning is set when that is not
// what the column plainly reads as ("1,234.00" shows as $1.00).
std::string amount_value(std::string_view field, std::string* warning = nullptr);

// ---- reading a record line back ----

// One transaction, its texts still in code page 437.
struct Record {
    int year = 0;
    int month = 0;
    int day = 0;
    std::string amount;  // the value: "12.50", "-5.00"
    std::string person;
    std::string item;
    std::string category;
};

// The bytes that may be read past the end of each text of a padded RecordView.
constexpr std::size_t kTextPadding = 32;

// One transaction as its line gives it, nothing copied: the texts are parts of the line,
// the amount too unless the line writes it otherwise than as its value (leading zeros, a
// minus before a zero amount, a column that needs the recorder's reading).
struct RecordView {
    int year = 0;
    int month = 0;
    int day = 0;
    std::string_view amount, person, item, category;
    // Each text is followed by kTextPadding bytes that may be read (though they are not
    // its), so that a writer may take it in whole blocks: the texts of common_record.
    bool padded = false;
};
inline RecordView view_of(const Record& r) {
    return {r.year, r.month, r.day, r.amount, r.person, r.item, r.category, false};
}
// The view's texts copied into record, its strings reused.
void copy_record(const RecordView& view, Record& record);

// A line of blanks (and NUL bytes, shown as blanks) only: no record, and passed over.
bool blank_line(std::string_view line);

// Takes a record line apart as the recorder writes it. An amount of more than 15
// characters runs on past column 23 up to the blank that opens the person field, and moves
// the rest right. Columns missing at the end read as blanks, as an editor that strips
// trailing blanks leaves them. False, with the reason, when the line is no record; warning
// is set when the record is kept but worth a look. The strings are reused.
bool parse_record(std::string_view line, int year, Record& record, std::string& reason, std::string& warning);
// The same as a view of the line; an amount that is not the line's text as it stands is
// written in amount, and the view's amount is that string's text.
bool parse_record(std::string_view line, int year, RecordView& record, std::string& amount, std::string& reason,
                  std::string& warning);

// The bytes of a ledger read as they lie in a block, for the line at its start when it is
// a record line in the shape the recorder gives nearly every one: a blank and a month name,
// the day in columns 7-8 behind blanks, an amount of digits (no leading zero), a point and
// two digits that ends at column 23 behind blanks, a blank in column 24, and at most 128
// characters with no text after column 80. Its end, the bits of its blanks and its fields
// are found together, sixteen bytes a step where the processor compares them so (SSE2);
// elsewhere no line is taken so. The block must hold kCommonBlock bytes from the line on.
// Returns the bytes the line takes with its line end (CR, LF or CR LF), length those without
// it, and record the padded record that parse_record gives for it without a warning; 0
// for any other line (or a shorter block), which parse_record then reads.
constexpr std::size_t kCommonBlock = 128 + kTextPadding;
std::size_t common_record(std::string_view block, int year, RecordView& record, std::size_t& length);

// What one line gives: a record (possibly with a warning), or the reason it is none.
struct LineResult {
    std::optional<Record> record;
    std::string reason;
    std::string warning;
};
LineResult parse_record(std::string_view line, int year);

// ---- the header ----

// A year as the header holds it and the screens show it: four digits, 0001 to 9999.
std::string year_field(int year);
// The six header lines (each with CR LF) of a ledger the recorder starts itself, with the
// year (today's).
std::string new_ledger_header(int year);
// Overwrites characters 18 to 21 of the first header line with the year, as far as the
// line reaches; chars is the part of the line that starts at character from (1-based).
void put_year(std::string& chars, std::size_t from, std::string_view year);
// A year written as exactly four digits, 0001 to 9999.
std::optional<int> parse_year(std::string_view text);
// The year in characters 18-21 of the first header line.
std::optional<int> header_year(std::string_view first_line);

}  // namespace ledger
