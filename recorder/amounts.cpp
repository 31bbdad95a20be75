#include "recorder/amounts.hpp"

#include <string_view>

#include "screenkit/text.hpp"

namespace recorder {

namespace {

constexpr std::size_t kWidth = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Adds the decimals that the text after its first "." lacks.
void complete_decimals(std::string& s) {
    const std::size_t p = static_cast<std::size_t>(sk::find(s, "."));
    const std::size_t length = s.size();
    if (p == 0) {
        s += ".00";
    } else if (p == length) {
        s += "00";
    } else if (p + 1 == length) {
        s += "0";
    }
}

// The number reading of the text (leading blanks skipped, an optional "-", the digits up to
// the first other character) written back as its number, without the 32-bit limit: the
// whole-dollar part of any answer is shown as typed, never wrapped or capped. A minus
// followed by nothing but zeros gives "-0".
std::string whole_number(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    while (i < s.size() && s[i] == '0') ++i;
    std::string digits;
    for (; i < s.size() && is_digit(s[i]); ++i) digits += s[i];
    if (digits.empty()) return negative && i == s.size() ? "-0" : "0";
    return negative ? "-" + digits : digits;
}

// group_thousands on the written number.
std::string group(const std::string& written) {
    const std::size_t digits = written.size() - (written.front() == '-' ? 1 : 0);
    const long length = static_cast<long>(written.size());
    if (digits < 4) return written;
    std::string s = sk::left(written, length - 3) + "," + sk::right(written, 3);
    if (digits >= 7) s = sk::left(s, length - 6) + "," + sk::right(s, 7);
    return s;
}

}  // namespace

void normalise_amount(std::string& answer) {
    answer = sk::trim_right(answer);
    const std::size_t p = static_cast<std::size_t>(sk::find(answer, "."));
    if (p != 0 && answer.size() > p + 2) {
        bool all_digits = true;
        for (std::size_t i = p; i < answer.size(); ++i) all_digits = all_digits && is_digit(answer[i]);
        if (all_digits) answer.resize(p + 2);
    }
    complete_decimals(answer);
}

std::string group_thousands(long long n) { return group(sk::write_number(n)); }

std::string format_amount(std::string& answer) {
    const long length = static_cast<long>(answer.size());
    const std::string cents = sk::right(answer, 3);
    // "-0" (a minus and only zeros) keeps its sign when the cents are not zero: -.50 shows
    // as $-0.50, as the file holds it.
    std::string whole = whole_number(sk::left(answer, length - 3));
    if (whole == "-0" && cents.find_first_of("123456789") == std::string::npos) whole = "0";
    std::string d = group(whole) + cents;
    d = sk::trim_right("$" + sk::trim_left(d));
    complete_decimals(d);
    const std::string display = d.size() < kWidth ? std::string(kWidth - d.size(), ' ') + d : d;

    if (answer.size() < kWidth) answer = std::string(kWidth - answer.size(), ' ') + answer;
    return display;
}

}  // namespace recorder
