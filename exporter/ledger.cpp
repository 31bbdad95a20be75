/*
 * Turns the bytes of an expense file into dated records and lists of problems. read_ledger splits
 * the data into lines, settles the year once, from the caller or else the first line, and gives
 * each non-blank line after the header to parse_record. That function cuts the line at fixed
 * columns, checks month, day and amount in that order and stops at the first fault with a reason
 * for the user. A long amount shifts what follows, so the text fields are located from where the
 * amount ended.
 */
#include "exporter/ledger.hpp"

#include <algorithm>

#include "recorder/amounts.hpp"
#include "recorder/dates.hpp"
#include "screenkit/dosfile.hpp"
#include "screenkit/text.hpp"

namespace exporter {

namespace {

constexpr std::size_t kHeaderLines = 6;
// Offsets are zero-based and the end is exclusive, so column 9 is index 8 and the field is 15
// characters wide. With the three widths below, 23 + 27 + 15 + 15 gives the 80 columns of a full
// line.
constexpr std::size_t kAmountStart = 8;  // column 9
constexpr std::size_t kAmountEnd = 23;   // just past column 23
constexpr std::size_t kPersonWidth = 27;
constexpr std::size_t kItemWidth = 15;
constexpr std::size_t kCategoryWidth = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\0'; }

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

// Bytes outside A to Z pass unchanged, accented code page 437 letters included.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string trim(std::string_view s) { return sk::trim_left(sk::trim_right(s)); }

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Columns [from, from + width) of the line; those past its end read as blanks.
std::string columns(std::string_view line, std::size_t from, std::size_t width) {
    // substr throws when from lies past the end, which happens on a line whose trailing blanks
    // were stripped.
    if (from >= line.size()) return {};
    return std::string(line.substr(from, width));
}

// The month whose name the three letters are, in any case; 0 for none.
int month_number(std::string_view letters) {
    for (int m = 1; m <= 12; ++m) {
        const std::string name = recorder::month_name(m);
        // The length test guards letters[i]: with another size the loop below does not run.
        bool same = letters.size() == 3;
        for (std::size_t i = 0; same && i < 3; ++i) same = lower(letters[i]) == lower(name[i]);
        if (same) return m;
    }
    return 0;
}

// The amount as plain decimal text would give it: sign, digits without leading zeros, cents;
// empty when the text is not a plain decimal ("1,234.00", "1e3.00").
std::string plain_value(std::string_view text) {
    std::string t = trim(text);
    const bool negative = !t.empty() && t[0] == '-';
    if (negative) t.erase(0, 1);
    if (t.size() < 3 || t[t.size() - 3] != '.') return {};
    std::string digits = t.substr(0, t.size() - 3);
    const std::string cents = t.substr(t.size() - 2);
    if ((!digits.empty() && !all_digits(digits)) || !all_digits(cents)) return {};
    // For "000" the search gives npos, which min turns into the whole length, so every digit goes
    // and the next line puts one "0" back; "007" becomes "7".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) digits = "0";
    // Zero loses its sign, so that "-0.00" and "0.00" compare equal.
    const bool zero = digits == "0" && cents == "00";
    return (negative && !zero ? "-" : "") + digits + "." + cents;
}

}  // namespace

std::vector<std::string> split_lines(std::string_view data) {
    const std::size_t mark = data.find(sk::kEndOfFile);
    if (mark != std::string_view::npos) data = data.substr(0, mark);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r') {
            if (i + 1 < data.size() && data[i + 1] == '\n') ++i;
            lines.push_back(std::move(line));
            // A moved-from string has unspecified content, so it is cleared before the next line
            // is collected.
            line.clear();
        } else if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::optional<int> parse_year(std::string_view text) {
    // The length is checked first, so read_number gets exactly four digits; "0000" gets this far
    // and is refused below.
    if (text.size() != 4 || !all_digits(text)) return std::nullopt;
    const int year = sk::read_number(text);
    if (year < 1) return std::nullopt;
    return year;
}

std::optional<int> header_year(std::string_view first_line) {
    if (first_line.size() < 21) return std::nullopt;
    return parse_year(first_line.substr(17, 4));
}

std::string display_amount(std::string_view field, std::string* warning) {
    if (field.size() < 3) return {};
    const std::string_view cents = field.substr(field.size() - 3);
    if (cents[0] != '.' || !is_digit(cents[1]) || !is_digit(cents[2])) return {};

    std::string answer(field);
    const std::string shown = trim(recorder::format_amount(answer));
    std::string amount;
    for (char c : shown)
        if (c != '$' && c != ',') amount += c;

    // Both sides are normalised first, so padding or leading zeros alone raise no warning.
    // "1,234.00" has no plain value, and its empty text differs from "1.00", so it warns.
    if (warning != nullptr && plain_value(field) != plain_value(amount)) {
        *warning = "the amount " + quoted(trim(field)) + " is exported as " + amount +
                   ", as the recorder showed it (" + shown + ")";
    }
    return amount;
}

LineResult parse_record(std::string_view line, int year) {
    LineResult result;
    // The result goes back with its record still empty, which is how read_ledger tells a failure.
    auto fail = [&](std::string reason) {
        result.reason = std::move(reason);
        return result;
    };

    // The fixed cuts below rely on these 23 characters being there; the text fields after them may
    // be missing.
    if (line.size() < kAmountEnd) {
        return fail("cut short: " + std::to_string(line.size()) +
                    " characters, where a record line has 80");
    }

    Record r;
    r.year = year;
    const std::string month_field(line.substr(0, 4));
    if (trim(month_field).empty()) return fail("no month in columns 1-4");
    if (month_field[0] != ' ') {
        return fail("columns 1-4 hold " + quoted(month_field) + ", not a blank and a month name");
    }
    r.month = month_number(month_field.substr(1));
    if (r.month == 0) return fail("unknown month " + quoted(month_field.substr(1)) + " in columns 2-4");

    const std::string day_text = trim(line.substr(4, 4));
    if (day_text.empty()) return fail("no day in columns 5-8");
    // The limit of two digits keeps the number small before it is read; the month's last day then
    // decides.
    if (!all_digits(day_text) || day_text.size() > 2) {
        return fail("the day " + quoted(day_text) + " in columns 5-8 is not a number");
    }
    r.day = sk::read_number(day_text);
    const int last_day = recorder::days_in_month(r.month, year);
    if (r.day < 1 || r.day > last_day) {
        return fail("day " + std::to_string(r.day) + " is not in " + recorder::month_name(r.month) +
                    " " + std::to_string(year) + ", which has " + std::to_string(last_day) +
                    " days");
    }

    // An amount of more than 15 characters runs on to the blank that opens the person field.
    std::size_t end = kAmountEnd;
    while (end < line.size() && !is_blank(line[end])) ++end;
    const std::string_view field = line.substr(kAmountStart, end - kAmountStart);
    if (trim(field).empty()) return fail("no amount in columns 9-23");
    // Written whole, a long amount has no padding: blanks inside it mean the columns moved
    // for another reason (a day wider than four columns, a hand edit).
    if (end > kAmountEnd) {
        const std::string typed = sk::trim_left(field);
        for (char c : typed)
            if (is_blank(c)) {
                return fail("columns 9-" + std::to_string(end) + " do not hold one amount: " +
                            quoted(field));
            }
    }
    r.amount = display_amount(field, &result.warning);
    if (r.amount.empty()) {
        return fail("the amount " + quoted(trim(field)) +
                    " does not end in a point and two digits at column " + std::to_string(end));
    }

    r.person = trim(columns(line, end, kPersonWidth));
    r.item = trim(columns(line, end + kPersonWidth, kItemWidth));
    r.category = trim(columns(line, end + kPersonWidth + kItemWidth, kCategoryWidth));
    const std::size_t record_end = end + kPersonWidth + kItemWidth + kCategoryWidth;
    // Taking all that is left shows whether the columns were where they were expected; leftover
    // text refuses the record instead of being dropped silently.
    const std::string rest = trim(columns(line, record_end, std::string_view::npos));
    if (!rest.empty()) {
        return fail("text after column " + std::to_string(record_end) + ", where the record ends: " +
                    quoted(rest));
    }

    result.record = std::move(r);
    return result;
}

Ledger read_ledger(std::string_view data, std::optional<int> year) {
    Ledger ledger;
    const std::vector<std::string> lines = split_lines(data);
    // A year from the caller wins; the header is read only without one.
    if (!year && !lines.empty()) year = header_year(lines[0]);
    for (std::size_t i = kHeaderLines; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (trim(line).empty()) continue;
        // Tested inside the loop so that a file without record lines needs no year. lines[0]
        // exists here, since i is at least kHeaderLines.
        if (!year) {
            ledger.no_year = Problem{1, "no year in characters 18-21 of the first header line " +
                                            quoted(lines[0])};
            return ledger;
        }
        LineResult result = parse_record(line, *year);
        if (result.record) {
            ledger.records.push_back(std::move(*result.record));
            // i counts header and blank lines too, so i + 1 is the line's number in the file. A
            // warning is passed on only with a kept record; a refused line reports its reason
            // alone.
            if (!result.warning.empty()) ledger.warnings.push_back({i + 1, result.warning});
        } else {
            ledger.bad_lines.push_back({i + 1, result.reason});
        }
    }
    return ledger;
}

}  // namespace exporter
