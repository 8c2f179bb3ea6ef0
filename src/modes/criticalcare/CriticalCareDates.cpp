#include "modes/criticalcare/CriticalCareDates.h"

#include "model/Numbers.h"

namespace marrowby {
namespace {

constexpr std::size_t kDateLength = 8;

// One part of a date: blanks, an optional sign, then at least one digit; later characters are
// ignored. The parts are at most four characters long, so the value fits an int.
std::optional<int> readPart(std::string_view part) {
  const std::optional<int64_t> value = leadingInteger(part);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

int daysInMonth(int year, int month) {
  switch (month) {
    case 2:
      return isGregorianLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

// The value of digits, or -1 when any of them is not a digit.
int digitsValue(std::string_view digits) {
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<CalendarDate> readDate(std::string_view text) {
  if (text.size() != kDateLength) return std::nullopt;
  // Eight digits, as nearly every date comes, read the same as by the part rules, only quicker.
  const int fastYear = digitsValue(text.substr(0, 4));
  const int fastMonth = digitsValue(text.substr(4, 2));
  const int fastDay = digitsValue(text.substr(6, 2));
  if (fastYear >= 0 && fastMonth >= 0 && fastDay >= 0) {
    return CalendarDate{fastYear, fastMonth, fastDay};
  }
  const std::optional<int> year = readPart(text.substr(0, 4));
  const std::optional<int> month = readPart(text.substr(4, 2));
  const std::optional<int> day = readPart(text.substr(6, 2));
  if (!year || !month || !day) return std::nullopt;
  return CalendarDate{*year, *month, *day};
}

bool isGregorianLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool isValidDate(const CalendarDate& date) {
  if (date.year < 1583 || date.year > 4999) return false;
  if (date.month < 1 || date.month > 12) return false;
  return date.day >= 1 && date.day <= daysInMonth(date.year, date.month);
}

bool isValidDateText(std::string_view text) {
  const std::optional<CalendarDate> date = readDate(text);
  return date && isValidDate(*date);
}

int64_t julianDayNumber(const CalendarDate& date) {
  const int64_t a = (14 - date.month) / 12;
  const int64_t y = date.year + 4800 - a;
  const int64_t m = date.month + 12 * a - 3;
  return date.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

int64_t dateDifference(std::string_view start, std::string_view discharge) {
  const std::optional<CalendarDate> s = readDate(start);
  const std::optional<CalendarDate> d = readDate(discharge);
  if (!s || !d) return 0;
  if (!isValidDate(*s) || !isValidDate(*d)) return -1;
  return julianDayNumber(*d) - julianDayNumber(*s);
}

}  // namespace marrowby
