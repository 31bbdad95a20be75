/*
 * Writes the numbers of a report as text, in one form for reading (cell_text) and a plain one for
 * CSV (cell_value). The kind of the column, not the cell, decides how a value is read: as cents,
 * tenths of a percent or a count. Signed amounts and percentages are split into a sign and an
 * unsigned magnitude, whose digits come from integer arithmetic; only tenths_of_percent uses
 * floating point.
 */
#include "report/format.hpp"

#include <cmath>
#include <cstdlib>

namespace report {

namespace {

// The digits of n with a "," before every group of three from the right.
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    // The first group takes what is left over: 1234567 has 7 digits, so 1, then ",234" and ",567".
    // When the length divides by three it takes a full 3, or the text would begin with a comma.
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, first);
    for (std::size_t i = first; i < digits.size(); i += 3) out.append(",").append(digits, i, 3);
    return out;
}

std::uint64_t magnitude(std::int64_t v) {
    // Adding 1 before the negation keeps the smallest int64 from overflowing: -5 becomes 4, then
    // 5.
    return v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
}

// "1,234.50" for 123450 cents, without a sign.
std::string dollars(std::uint64_t cents, bool group) {
    const std::uint64_t whole = cents / 100, rest = cents % 100;
    std::string out = group ? grouped(whole) : std::to_string(whole);
    out += '.';
    // Both digits are written one by one, so 5 cents read 0.05 and not 0.5.
    out += static_cast<char>('0' + rest / 10);
    out += static_cast<char>('0' + rest % 10);
    return out;
}

std::string tenths_text(std::uint64_t tenths) {
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

std::string money(Cents c) { return std::string(c < 0 ? "$-" : "$") + dollars(magnitude(c), true); }

std::string change(Cents c) {
    // Zero leaves early, or it would get a plus sign.
    if (c == 0) return "$0.00";
    return std::string(c < 0 ? "-$" : "+$") + dollars(magnitude(c), true);
}

std::string plain_money(Cents c) { return std::string(c < 0 ? "-" : "") + dollars(magnitude(c), false); }

std::string percent(std::int64_t tenths) {
    // The sign comes from the whole value: -5 tenths give "-0.5%", though -5 / 10 is 0 and has no
    // sign.
    return std::string(tenths < 0 ? "-" : "") + tenths_text(magnitude(tenths)) + "%";
}

std::string change_percent(std::int64_t tenths) {
    if (tenths == 0) return "0.0%";
    return std::string(tenths < 0 ? "-" : "+") + tenths_text(magnitude(tenths)) + "%";
}

std::optional<std::int64_t> tenths_of_percent(Cents part, Cents whole) {
    if (whole == 0) return std::nullopt;
    // A ratio for the eye: long double holds every cent total exactly enough for one decimal.
    const long double ratio = 1000.0L * static_cast<long double>(part) / static_cast<long double>(whole);
    // 1 of 8 gives 125, which reads 12.5%.
    return static_cast<std::int64_t>(std::llround(ratio));
}

std::string cell_text(const Cell& cell, Kind kind) {
    // An empty cell is not a zero: it stays blank, where a zero amount reads $0.00.
    if (cell.empty) return "";
    switch (kind) {
        case Kind::text: return cell.text;
        case Kind::money: return money(cell.value);
        case Kind::change: return change(cell.value);
        case Kind::count: return std::to_string(cell.value);
        case Kind::percent: return percent(cell.value);
        case Kind::change_percent: return change_percent(cell.value);
    }
    return "";
}

std::string cell_value(const Cell& cell, Kind kind) {
    if (cell.empty) return "";
    switch (kind) {
        case Kind::text: return cell.text;
        case Kind::money:
        case Kind::change: return plain_money(cell.value);
        case Kind::count: return std::to_string(cell.value);
        case Kind::percent:
        case Kind::change_percent: return std::string(cell.value < 0 ? "-" : "") + tenths_text(magnitude(cell.value));
    }
    return "";
}

}  // namespace report
