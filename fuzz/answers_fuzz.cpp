// The date and amount answers: answers::convert_date with arbitrary answers and arbitrary
// or valid todays, and answers::normalise_amount and format_amount with arbitrary answers.
// A days-back answer on a valid today is checked against the standard calendar; the rest
// against the shapes the record line needs (a month text of " Xxx" or " ", a day text that
// never reads 0 or less for days back, a display and a file amount that agree).
//
// Input: byte 0 picks what is tried (mod 4): 0 convert_date with a today of any year, month
// and day from the next 4 bytes; 1 convert_date with a valid today from the next 4 bytes; 2 the same with the answer "-"
// and the rest; 3 the amount functions. The rest is the answer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "answers/amounts.hpp"
#include "answers/dates.hpp"
#include "dostext/text.hpp"

namespace {

namespace chr = std::chrono;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\0'; }

std::string shown(const answers::DateTexts& t) { return fuzz::show(t.month) + " " + fuzz::show(t.day); }

std::string shown(const dos::Date& d) {
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

void check_date_shape(std::string_view answer, const dos::Date& today, const answers::DateTexts& t) {
    const std::string what = "answer " + fuzz::show(answer) + " today " + shown(today) + ": " + shown(t);
    bool month_ok = t.month == " ";
    for (int m = 1; m <= 12; ++m) month_ok = month_ok || t.month == " " + answers::month_name(m);
    FUZZ_CHECK(month_ok, what + ": month text");
    FUZZ_CHECK(t.day.size() >= 2 && t.day.compare(0, 2, "  ") == 0, what + ": day text");
    FUZZ_CHECK(t.day.size() < 3 || t.day[2] != '0', what + ": the day text begins with 0");
}

// A days-back answer: "-" and digits, read as the number of days.
long long days_back(std::string_view answer) {
    long long count = 0;
    for (std::size_t i = 1; i < answer.size() && is_digit(answer[i]); ++i) {
        count = count * 10 + (answer[i] - '0');
        if (count > 1'000'000'000) count = 1'000'000'000;
    }
    return count;
}

void check_days_back(std::string_view answer, const dos::Date& today, const answers::DateTexts& t) {
    const int y = today.year;
    const auto m = static_cast<unsigned>(today.month), d = static_cast<unsigned>(today.day);
    const chr::sys_days date{chr::year{y} / chr::month{m} / chr::day{d}};
    const chr::sys_days first{chr::year{y} / chr::January / 1};
    const long long count = days_back(answer);
    const chr::year_month_day want{count >= (date - first).count() ? first : date - chr::days{count}};
    const unsigned wd = static_cast<unsigned>(want.day());
    const std::string day = "  " + std::string(wd < 10 ? " " : "") + std::to_string(wd);
    const std::string month = " " + answers::month_name(static_cast<int>(static_cast<unsigned>(want.month())));
    FUZZ_CHECK(t.month == month && t.day == day, "answer " + fuzz::show(answer) + " today " + shown(today) + ": " +
                                                     shown(t) + ", want " + fuzz::show(month) + " " + fuzz::show(day));
}

void check_dates(int mode, std::string_view rest) {
    if (mode == 0) {
        if (rest.size() < 4) return;
        const auto byte = [&](std::size_t i) { return static_cast<signed char>(rest[i]); };
        const dos::Date today{byte(0) * 256 + static_cast<unsigned char>(rest[1]), byte(2), byte(3)};
        const std::string_view answer = rest.substr(4);
        answers::DateTexts t = answers::convert_date(answer, today);
        check_date_shape(answer, today, t);
        if (!answer.empty() && answer[0] == '-') {
            const std::string day = dos::trim_left(t.day);
            FUZZ_CHECK(!day.empty() && day[0] != '-' && day != "0",
                       "days back " + fuzz::show(answer) + " today " + shown(today) + ": " + shown(t));
        }
        return;
    }
    if (rest.size() < 4) return;
    const int y = 1 + ((static_cast<unsigned char>(rest[0]) << 8) | static_cast<unsigned char>(rest[1])) % 9999;
    const unsigned m = 1 + static_cast<unsigned char>(rest[2]) % 12;
    const unsigned last =
        static_cast<unsigned>(chr::year_month_day_last{chr::year{y} / chr::month{m} / chr::last}.day());
    const unsigned d = 1 + static_cast<unsigned char>(rest[3]) % last;
    const dos::Date today{y, static_cast<int>(m), static_cast<int>(d)};
    std::string answer(rest.substr(4));
    if (mode == 2) answer.insert(0, "-");
    answers::DateTexts t = answers::convert_date(answer, today);
    check_date_shape(answer, today, t);
    if (!answer.empty() && answer[0] == '-') check_days_back(answer, today, t);
}

// An amount as a user types one: blanks, an optional "-", digits, an optional point and
// digits, trailing blanks.
bool is_plain_amount(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && s[i] == '-') ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i;
    }
    while (i < s.size() && is_blank(s[i])) ++i;
    return i == s.size();
}

// "$", the sign, the whole dollars grouped by thousands and the two decimals of a plain
// amount, as the screen should show what the file holds; zero shows no sign.
std::string plain_display(std::string_view normalised) {
    std::size_t i = 0;
    while (i < normalised.size() && normalised[i] == ' ') ++i;
    const bool negative = i < normalised.size() && normalised[i] == '-';
    if (negative) ++i;
    std::size_t point = normalised.find('.');
    std::string digits(normalised.substr(i, point - i));
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.empty()) digits = "0";
    std::string grouped = digits;
    if (digits.size() > 3) grouped.insert(digits.size() - 3, ",");
    if (digits.size() > 6) grouped.insert(digits.size() - 6, ",");
    const std::string cents(normalised.substr(point));
    const bool zero = digits == "0" && cents.find_first_of("123456789") == std::string::npos;
    return "$" + std::string(negative && !zero ? "-" : "") + grouped + cents;
}

void check_amounts(std::string_view typed) {
    std::string a(typed);
    answers::normalise_amount(a);
    const std::string what = "amount " + fuzz::show(typed) + " normalised to " + fuzz::show(a);
    FUZZ_CHECK(a.size() >= 3 && !is_blank(a.back()), what);
    std::string again = a;
    answers::normalise_amount(again);
    FUZZ_CHECK(again == a, what + ": normalising again gives " + fuzz::show(again));

    std::string file = a;
    const std::string display = answers::format_amount(file);
    const std::string both = what + ": display " + fuzz::show(display) + ", file " + fuzz::show(file);
    FUZZ_CHECK(file == std::string(a.size() < 15 ? 15 - a.size() : 0, ' ') + a, both);
    const std::size_t dollar = display.find_first_not_of(' ');
    FUZZ_CHECK(dollar != std::string::npos && display[dollar] == '$' && !is_blank(display.back()), both);
    FUZZ_CHECK(display.size() == 15 || (display.size() > 15 && dollar == 0), both + ": width");
    const bool decimals = a.size() >= 3 && a[a.size() - 3] == '.' && is_digit(a[a.size() - 2]) && is_digit(a.back());
    if (decimals) FUZZ_CHECK(display.compare(display.size() - 3, 3, a, a.size() - 3, 3) == 0, both + ": cents");
    if (is_plain_amount(typed)) {
        FUZZ_CHECK(decimals, both + ": a plain amount without two decimals");
        const std::string want = plain_display(a);
        FUZZ_CHECK(display.substr(dollar) == want, both + ": want the display " + fuzz::show(want));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(raw) + 1, size - 1);
    const int mode = raw[0] % 4;
    if (mode == 3) {
        check_amounts(rest);
    } else {
        check_dates(mode, rest);
    }
    return 0;
}
