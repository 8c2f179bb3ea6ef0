#include "model/Numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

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

}  // namespace
}  // namespace marrowby
