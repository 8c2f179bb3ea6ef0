#pragma once
// The calendar rules of the critical-care modes: an eight-character date text (year, month, day),
// its validity (years 1583 to 4999, Gregorian month lengths and leap years) and the number of days
// between two dates.

#include <cstdint>
#include <optional>
#include <string_view>

namespace marrowby {

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Reads characters 1-4, 5-6 and 7-8 of an eight-character text as year, month and day, each by the
// C rules (leading blanks and a sign accepted, reading stops at the first non-digit). Nothing when
// the text is not eight characters long or a part has no leading digits.
std::optional<CalendarDate> readDate(std::string_view text);

// Divisible by 4, and not by 100 unless also by 400.
bool isGregorianLeapYear(int year);
// 1583 <= year <= 4999, a month of 1 to 12 and a day that the month has.
bool isValidDate(const CalendarDate& date);
// An eight-character text that reads as a valid date.
bool isValidDateText(std::string_view text);

// Julian day number of a date. REQUIRES: isValidDate(date).
int64_t julianDayNumber(const CalendarDate& date);

// Days from start to discharge (negative when discharge comes first); 0 when either text is not
// eight characters long or cannot be read, -1 when either date is invalid.
int64_t dateDifference(std::string_view start, std::string_view discharge);

}  // namespace marrowby
