// The date answer and the small calendar behind it: convert_date turns what the user typed
// for question 1 (nothing, days back such as -6, or month and day such as 3/5) into the
// month and day texts that begin the record line. transaction.hpp makes the record with it.
#pragma once

#include <string>
#include <string_view>

#include "dostext/date.hpp"
#include "ledger/record.hpp"

namespace answers {

struct DateTexts {
    std::string month;  // a blank and the month name: " Mar"; a single blank for no month
    std::string day;    // the day right-aligned in four columns: "   5", "  28"
};

// A count of days back that reaches before 1 January gives 1 January: the record holds no
// year, so an earlier year cannot be stored.
DateTexts convert_date(std::string_view answer, const dos::Date& today);

// The calendar of the record's columns.
using ledger::days_in_month;
using ledger::leap_year;
using ledger::month_name;
// Day d of month m counted from 1 January, which is day 1.
int day_of_year(int m, int d, int y);
// The month in which day n of the year falls; 12 past the end of the year.
int month_of_day(int n, int y);
// The day within that month; past 31 December it keeps counting from 31.
int day_of_month(int n, int y);

}  // namespace answers
