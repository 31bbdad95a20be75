// Reading the expense file for export: its lines (DOS rules, LF-only lines too), the year of
// its first header line, and each record line taken apart into a dated transaction or the
// reason it is not one. formats.hpp writes the transactions out; run.hpp ties both together.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exporter {

// The lines of the data, as the recorder's reader splits them (a line ends at CR, an LF right
// after the CR belongs to the line end, byte 26 ends the data), and also at a lone LF, as a
// file saved by a Linux editor has them. A last line without an end counts when not empty.
std::vector<std::string> split_lines(std::string_view data);

// A year written as exactly four digits, 0001 to 9999.
std::optional<int> parse_year(std::string_view text);

// The year in characters 18-21 of the first header line.
std::optional<int> header_year(std::string_view first_line);

// One transaction, its texts still in code page 437.
struct Record {
    int year = 0;
    int month = 0;
    int day = 0;
    std::string amount;  // the displayed amount without "$" and separators: "12.50", "-5.00"
    std::string person;
    std::string item;
    std::string category;
};

// What one line gives: a record (possibly with a warning), or the reason it is none.
struct LineResult {
    std::optional<Record> record;
    std::string reason;   // set when there is no record
    std::string warning;  // set when the record is kept but the user should look at it
};

// The record line as the recorder writes it: month " Mar" in columns 1-4, day in 5-8, the
// amount right-aligned in 9-23 (an amount of more than 15 characters is written whole, so
// it runs on past column 23 up to the blank that starts the person field, and moves the rest
// right), then the person (27 columns), item (15) and category (15) fields. Columns missing
// at the end read as blanks, as an editor that strips trailing blanks leaves them.
LineResult parse_record(std::string_view line, int year);

// The amount the recorder showed for the amount field: the number reading of all but the
// last three characters and the last three as the cents, without "$" and separators.
// Empty when the field does not end in a point and two digits. warning is set when that is
// not the amount the field plainly reads as (the display ignored part of it: "1,234.00"
// shows $1.00).
std::string display_amount(std::string_view field, std::string* warning = nullptr);

struct Problem {
    std::size_t line = 0;  // 1-based line number in the file
    std::string text;      // code page 437
};

struct Ledger {
    std::vector<Record> records;
    std::vector<Problem> bad_lines;  // lines that are not records
    std::vector<Problem> warnings;   // records kept, worth a look
    // Set when record lines need a year and neither the header nor the caller has one.
    std::optional<Problem> no_year;
};

// The whole file: six header lines, then record lines; blank lines are passed over.
Ledger read_ledger(std::string_view data, std::optional<int> year);

}  // namespace exporter
