// A calendar date, as the clock gives today's: the one value every program takes today's
// year, month and day from, instead of cutting them out of a date text.
#pragma once

#include <compare>

namespace dos {

struct Date {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    // In the calendar's order: year, then month, then day.
    auto operator<=>(const Date&) const = default;
};

// Today in local time; all 0 when the clock cannot say.
Date local_today();

}  // namespace dos
