#include "modes/criticalcare/CriticalCareDates.h"

#include <cstdint>
#include <cstring>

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

// Eight digits, as nearly every date comes, read as year, month and day; false when any of the
// eight is not a digit. REQUIRES: text is eight characters long.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// All eight from one word, the first character in its lowest byte.
bool readEightDigits(std::string_view text, CalendarDate& date) {
  std::uint64_t word;
  std::memcpy(&word, text.data(), sizeof word);
  // A byte is a digit when its high half is 3 both as it is and with 6 added (0x3A-0x3F reach 4).
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull;
  if (((word & kHigh) | (((word + 0x0606060606060606ull) & kHigh) >> 4)) != 0x3333333333333333ull) {
    return false;
  }
  const std::uint64_t digits = word - 0x3030303030303030ull;
  // Each even byte becomes the two-digit number it starts: ten times itself plus the next byte.
  const std::uint64_t pairs = digits * 10 + (digits >> 8);
  const auto pair = [pairs](int k) { return static_cast<int>((pairs >> (16 * k)) & 0xFF); };
  date = CalendarDate{pair(0) * 100 + pair(1), pair(2), pair(3)};
  return true;
}
#else
bool readEightDigits(std::string_view text, CalendarDate& date) {
  const std::optional<int32_t> year = digitsValue(text.substr(0, 4));
  const std::optional<int32_t> month = digitsValue(text.substr(4, 2));
  const std::optional<int32_t> day = digitsValue(text.substr(6, 2));
  if (!year || !month || !day) return false;
  date = CalendarDate{*year, *month, *day};
  return true;
}
#endif

}  // namespace

std::optional<CalendarDate> readDate(std::string_view text) {
  if (text.size() != kDateLength) return std::nullopt;
  // Eight digits read the same as by the part rules, only quicker.
  CalendarDate date;
  if (readEightDigits(text, date)) return date;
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
