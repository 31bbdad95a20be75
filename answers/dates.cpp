#include "answers/dates.hpp"

#include <algorithm>
#include <cstdint>

#include "dostext/text.hpp"

namespace answers {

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
    int p = dos::find(s, "/");
    return p != 0 ? p : dos::find(s, "-");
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

DateTexts convert_date(std::string_view answer, const dos::Date& today) {
    const int current_month = today.month;
    const int current_day = today.day;
    const int current_year = today.year;

    int month = current_month;
    std::string day = dos::write_number(current_day);
    if (day.size() == 1) day = " " + day;

    if (!answer.empty() && answer.front() == '-') {
        // Days back. The count is at least 0 (the number read starts with "-"); a count
        // that reaches before 1 January, however large, gives 1 January.
        const std::int64_t count = -static_cast<std::int64_t>(dos::read_number(answer));
        const std::int64_t back = std::min<std::int64_t>(count, 32767);
        const int n = std::max<int>(1, day_of_year(current_month, current_day, current_year) - static_cast<int>(back));
        month = month_of_day(n, current_year);
        day = dos::write_number(day_of_month(n, current_year));
        if (day.size() == 1) day = " " + day;
    } else {
        if (!answer.empty()) {
            const std::string a = dos::trim_right(dos::trim_left(answer));
            if (int p = separator(a); p != 0) {
                month = dos::read_number(dos::trim_left(dos::left(a, p - 1)));
                const std::string rest = dos::mid(a, p + 1);
                int q = separator(rest);
                day = q == 0 ? rest : dos::trim_left(dos::left(rest, q - 1));
                if (day.size() == 1) day = " " + day;
            }
        }
    }

    if (!day.empty() && day.front() == '0') day = " " + dos::right(day, 1);
    return {ledger::month_field(month), ledger::day_field(day)};
}

}  // namespace answers
