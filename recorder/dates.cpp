#include "recorder/dates.hpp"

#include <algorithm>
#include <cstdint>

#include "screenkit/text.hpp"

namespace recorder {

namespace {

// Correction c(m) in the days before month m: 30 x (m - 1) + c(m), one less for March.
constexpr std::string_view kCorrection = "010001123344";

// The digit for month m in one of the tables; 0 outside 1-12.
int digit(std::string_view table, int m) {
    if (m < 1 || m > 12) return 0;
    return table[static_cast<std::size_t>(m - 1)] - '0';
}

// The first "/" of the text, else the first "-"; 0 when there is neither.
int separator(std::string_view s) {
    int p = sk::find(s, "/");
    return p != 0 ? p : sk::find(s, "-");
}

}  // namespace

int day_of_year(int m, int d, int y) {
    return 30 * (m - 1) + digit(kCorrection, m) - (m == 3 ? 1 : 0) + d + (m > 2 ? leap_year(y) : 0);
}

int month_of_day(int n, int y) {
    int r = n;
    for (int m = 1; m <= 12; ++m) {
        r -= days_in_month(m, y);
        if (r <= 0) return m;
    }
    return 12;
}

int day_of_month(int n, int y) {
    int r = n;
    for (int m = 1; m <= 12; ++m) {
        int k = days_in_month(m, y);
        r -= k;
        if (r <= 0) return k + r;
    }
    return 31 + r;
}

DateTexts convert_date(std::string_view answer, std::string_view today) {
    const int current_month = sk::read_number(sk::left(today, 2));
    const std::string today_day = sk::mid(today, 4, 2);
    const int current_day = sk::read_number(today_day);
    const int current_year = sk::read_number(sk::mid(today, 7, 4));

    int month = current_month;
    std::string day = today_day;

    if (!answer.empty() && answer.front() == '-') {
        // Days back. The count is at least 0 (the number read starts with "-"); a count
        // that reaches before 1 January, however large, gives 1 January.
        const std::int64_t count = -static_cast<std::int64_t>(sk::read_number(answer));
        const std::int64_t back = std::min<std::int64_t>(count, 32767);
        const int n = std::max<int>(1, day_of_year(current_month, current_day, current_year) - static_cast<int>(back));
        month = month_of_day(n, current_year);
        day = sk::write_number(day_of_month(n, current_year));
        if (day.size() == 1) day = " " + day;
    } else {
        if (!answer.empty()) {
            const std::string a = sk::trim_right(sk::trim_left(answer));
            if (int p = separator(a); p != 0) {
                month = sk::read_number(sk::trim_left(sk::left(a, p - 1)));
                const std::string rest = sk::mid(a, p + 1);
                int q = separator(rest);
                day = q == 0 ? rest : sk::trim_left(sk::left(rest, q - 1));
                if (day.size() == 1) day = " " + day;
            }
        }
    }

    if (!day.empty() && day.front() == '0') day = " " + sk::right(day, 1);
    return {ledger::month_field(month), ledger::day_field(day)};
}

}  // namespace recorder
