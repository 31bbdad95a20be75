// Text helpers shared by all programs, on code page 437 byte strings: clamped substrings,
// search, trimming, and number reading and writing as the programs' rules define them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// First / last n characters; all of them when n is larger, "" when n <= 0.
std::string left(std::string_view s, long n);
std::string right(std::string_view s, long n);
// n characters from 1-based position start ("" when start is past the end or n <= 0);
// without n, the rest of the text.
std::string mid(std::string_view s, long start, long n);
std::string mid(std::string_view s, long start);

// 1-based position of the first occurrence of needle, 0 when absent. Case-sensitive.
int find(std::string_view s, std::string_view needle);

// The blanks of a text: a blank, and a NUL byte, which the PC shows as one.
constexpr bool is_blank(char c) { return c == ' ' || c == '\0'; }
// Remove blanks and NUL bytes from one end.
std::string trim_left(std::string_view s);
std::string trim_right(std::string_view s);
// The text without the blanks and NUL bytes at either end, as a part of s.
std::string_view trimmed(std::string_view s);

// Skips leading blanks, takes an optional "-" and the digits up to the first other
// character; "" gives 0. A value past the 32-bit range saturates instead of wrapping.
std::int32_t read_number(std::string_view s);
// Decimal digits, a leading "-" when negative, no leading blank.
std::string write_number(long long n);

}  // namespace dos
