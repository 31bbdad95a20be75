/*
 * Cuts, searches and trims byte strings and reads and writes numbers. Positions count from 1 for
 * callers and from 0 inside, and arguments out of range are settled before substr sees them,
 * giving shorter or empty text instead of an exception. The functions share no state.
 */
#include "dostext/text.hpp"

#include <limits>

namespace dos {

std::string left(std::string_view s, long n) {
    if (n <= 0) return {};
    return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string right(std::string_view s, long n) {
    if (n <= 0) return {};
    // Clamping k keeps the unsigned s.size() - k from wrapping: n = 5 on "ABC" gives k = 3, the
    // whole text.
    std::size_t k = static_cast<std::size_t>(n) < s.size() ? static_cast<std::size_t>(n) : s.size();
    return std::string(s.substr(s.size() - k));
}

std::string mid(std::string_view s, long start, long n) {
    if (n <= 0 || start < 1 || static_cast<std::size_t>(start) > s.size()) return {};
    return std::string(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

std::string mid(std::string_view s, long start) {
    if (start < 1 || static_cast<std::size_t>(start) > s.size()) return {};
    return std::string(s.substr(static_cast<std::size_t>(start - 1)));
}

int find(std::string_view s, std::string_view needle) {
    // An empty needle matches at offset 0, so the result is 1 even for an empty s.
    std::size_t p = s.find(needle);
    return p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
}

std::string trim_left(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_blank(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string trim_right(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && is_blank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

// The result points into the caller's bytes and must not outlive them.
std::string_view trimmed(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a])) ++a;
    while (b > a && is_blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::int32_t read_number(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    long long value = 0;
    // 2147483648, the magnitude of the lowest 32-bit value: "-2147483648" is read exactly, while
    // the same digits without the sign give 2147483647.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Clamping at every digit keeps value * 10 + 9 within long long, however many digits
        // follow.
        if (value > kLimit) value = kLimit;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return value >= kLimit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

std::string write_number(long long n) { return std::to_string(n); }

}  // namespace dos
