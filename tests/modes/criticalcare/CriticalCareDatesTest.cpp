// The calendar rules checked against computations that share nothing with them: the C library's
// timegm for validity, and a day count that walks years and months for differences.
#include "modes/criticalcare/CriticalCareDates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace marrowby {
namespace {

std::string dateText(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

// A day exists when timegm keeps it as it is instead of rolling it into the next month.
bool existsByTimegm(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  const std::time_t t = timegm(&tm);
  std::tm back{};
  gmtime_r(&t, &back);
  return back.tm_year == year - 1900 && back.tm_mon == month - 1 && back.tm_mday == day;
}

// Days since 1 January 1583, by walking whole years and then whole months.
int64_t dayOrdinal(int year, int month, int day) {
  int64_t days = 0;
  for (int y = 1583; y < year; ++y) days += existsByTimegm(y, 2, 29) ? 366 : 365;
  for (int m = 1; m < month; ++m) {
    int length = 28;
    while (length < 31 && existsByTimegm(year, m, length + 1)) ++length;
    days += length;
  }
  return days + day - 1;
}

TEST(CriticalCareDates, ValidityAgreesWithTheCLibraryCalendar) {
  for (int year : {1583, 1600, 1700, 1899, 1900, 1996, 2000, 2019, 2020, 2100, 2400, 4999}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        EXPECT_EQ(isValidDateText(dateText(year, month, day)), existsByTimegm(year, month, day))
            << dateText(year, month, day);
      }
    }
  }
}

TEST(CriticalCareDates, DifferencesAgreeWithAWalkedDayCount) {
  struct Date {
    int year, month, day;
  };
  const Date dates[] = {{1583, 1, 1},  {1583, 12, 31}, {1600, 2, 29}, {1700, 3, 1},
                        {1899, 12, 31}, {1900, 3, 1},  {1999, 12, 31}, {2000, 2, 29},
                        {2020, 4, 1},  {2020, 4, 10},  {2100, 2, 28}, {2400, 2, 29},
                        {4999, 12, 31}};
  for (const Date& s : dates) {
    for (const Date& d : dates) {
      EXPECT_EQ(dateDifference(dateText(s.year, s.month, s.day), dateText(d.year, d.month, d.day)),
                dayOrdinal(d.year, d.month, d.day) - dayOrdinal(s.year, s.month, s.day))
          << dateText(s.year, s.month, s.day) << " to " << dateText(d.year, d.month, d.day);
    }
  }
  // Every day of two years across a century boundary, against the first day.
  for (int64_t n = 0; n < 731; ++n) {
    std::tm tm{};
    tm.tm_year = 1899 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 1 + static_cast<int>(n);
    tm.tm_hour = 12;
    timegm(&tm);
    EXPECT_EQ(dateDifference("18990101", dateText(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)), n);
  }
}

TEST(CriticalCareDates, ReadingAndRangeRules) {
  struct Case {
    const char* start;
    const char* discharge;
    int64_t difference;
  };
  const Case cases[] = {
      {"20200401", "20200410", 9},
      {"20200410", "20200401", -9},  // discharge first
      {"20190229", "20200401", -1},  // not a leap year
      {"20201131", "20201201", -1},  // November has 30 days
      {"15821231", "15830101", -1},  // before the first year
      {"49991231", "50000101", -1},  // after the last year
      {"20200001", "20200101", -1},  // month 0
      {"20201301", "20200101", -1},  // month 13
      {"20200100", "20200101", -1},  // day 0
      {"2020041", "20200410", 0},    // seven characters
      {"202004010", "20200410", 0},  // nine characters
      {"", "20200410", 0},
      {"2020AB01", "20200410", 0},   // a part without digits cannot be read
      {"2020 +01", "20200410", 0},   // nor can a part whose sign has no digits
      {"2020 4 1", "20200410", 9},   // leading blanks are read past
      {"2020+4+1", "20200410", 9},   // and a sign
      {"20204x1x", "20200410", 9},   // reading stops at the first non-digit
      {"-2020401", "20200410", -1},  // year -202
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dateDifference(c.start, c.discharge), c.difference) << c.start << " to " << c.discharge;
  }
}

// A date of eight digits is read from one word; one byte that is no digit, in any of the eight
// places, sends it to the part rules, which read the digits before it (none: no date).
TEST(CriticalCareDates, ANonDigitInAnyPlaceIsReadByThePartRules) {
  const std::string digits = "20200419";
  for (char other : {'/', ':', 'A', '\xb9'}) {  // the bytes beside the digits, a letter, a high byte
    for (std::size_t i = 0; i < digits.size(); ++i) {
      std::string text = digits;
      text[i] = other;
      const std::optional<CalendarDate> date = readDate(text);
      const std::size_t start = i < 4 ? 0 : i < 6 ? 4 : 6;
      if (i == start) {
        EXPECT_FALSE(date) << text;
        continue;
      }
      ASSERT_TRUE(date) << text;
      const int cut = std::stoi(digits.substr(start, i - start));
      EXPECT_EQ(date->year, start == 0 ? cut : 2020) << text;
      EXPECT_EQ(date->month, start == 4 ? cut : 4) << text;
      EXPECT_EQ(date->day, start == 6 ? cut : 19) << text;
    }
  }
}

}  // namespace
}  // namespace marrowby
