#include "model/Numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace marrowby {
namespace {

// glibc's atoi is the strtol result cut to int; the helper must agree with it on any text.
TEST(NumbersTest, AtoiTextAgreesWithTheCLibrary) {
  const char* cases[] = {"0", "42", "-17", "+8", "  \t\n12x", "007", "", "-", "+-3", "x1", "12 34",
                         "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967296", "4294967297",
                         "99999999999999999999999", "-99999999999999999999999", "9223372036854775807",
                         "9223372036854775808", "\v\f\r 5", "1e5", "0x10"};
  for (const char* text : cases) {
    EXPECT_EQ(atoiText(text), static_cast<int>(std::strtol(text, nullptr, 10))) << '"' << text << '"';
  }
  // A view is read only up to its end.
  EXPECT_EQ(atoiText(std::string_view("123", 2)), 12);
}

TEST(NumbersTest, TableIntegersAreStrictSigned32BitDecimals) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {{"0", 0},          {"-5", -5},         {"+5", 5},
               {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt},
               {"", std::nullopt}, {"-", std::nullopt}, {" 1", std::nullopt},
               {"1 ", std::nullopt}, {"1.0", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseTableInteger(c.text), c.value) << c.text;
  EXPECT_EQ(decimalText(-3), "-3");
  EXPECT_EQ(decimalText(4294967296LL), "4294967296");
}

TEST(NumbersTest, LeadingIntegerIsTheAtoiScanWithoutTheCut) {
  struct Case {
    const char* text;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {"42", 42},          {" \t-7x", -7},   {"+0abc", 0},
      {"", std::nullopt},  {"-", std::nullopt}, {"x1", std::nullopt}, {" ", std::nullopt},
      {"2147483648", 2147483648LL},
      {"99999999999999999999999", INT64_MAX},  // saturates as strtol does
      {"-99999999999999999999999", INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(leadingInteger(c.text), c.expected) << c.text;
}

// An age is read as strtol reads it, and is no number when strtol finds no digits, reports a range
// error, or gives a value outside int.
TEST(NumbersTest, LeadingIntAgreesWithStrtolAndItsRange) {
  const char* cases[] = {"0", "42", "-17", "+8", " \t\n12x", "\v\f\r 5", "007", "", " ", "-", "+-3",
                         "x1", "12 34", "1e5", "0x10", "2147483647", "2147483648", "-2147483648",
                         "-2147483649", "4294967296", "9223372036854775807", "9223372036854775808",
                         "-9223372036854775808", "-9223372036854775809", "99999999999999999999999"};
  for (const char* text : cases) {
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    const bool none = end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX;
    EXPECT_EQ(leadingInt(text), none ? std::nullopt : std::optional<int>(static_cast<int>(number)))
        << '"' << text << '"';
  }
  // A view is read only up to its end, and a NUL ends the number as it ends a C text.
  EXPECT_EQ(leadingInt(std::string_view("123", 2)), 12);
  EXPECT_EQ(leadingInt(std::string_view("4\0" "5", 3)), 4);
}

TEST(NumbersTest, DigitsValueTakesDigitsAndNothingElse) {
  const struct {
    std::string_view text;
    std::optional<int32_t> value;
  } cases[] = {{"0", 0},           {"0930", 930},       {"2147483647", 2147483647},
               {"2147483648", std::nullopt},            {"", std::nullopt},
               {"+1", std::nullopt}, {"-1", std::nullopt}, {" 1", std::nullopt},
               {"1 ", std::nullopt}, {"1.5", std::nullopt}, {"/", std::nullopt}, {":", std::nullopt},
               {std::string_view("1\0", 2), std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(digitsValue(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace marrowby
