#include "model/Numbers.h"

#include <climits>

namespace marrowby {

namespace {

// The C library's leading-integer scan: blanks (isspace in the C locale: blank, \t, \n, \v, \f,
// \r), an optional sign, then decimal digits up to the first other character; the magnitude
// saturates at the long range, as strtol clamps to LONG_MIN / LONG_MAX.
struct LeadingDigits {
  bool found = false;
  bool negative = false;
  unsigned long long magnitude = 0;
};

LeadingDigits scanLeadingDigits(std::string_view text) {
  LeadingDigits scan;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    scan.negative = text[i] == '-';
    ++i;
  }
  bool saturated = false;
  const unsigned long long limit = scan.negative
                                       ? static_cast<unsigned long long>(LONG_MAX) + 1ULL
                                       : static_cast<unsigned long long>(LONG_MAX);
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    scan.found = true;
    if (saturated) continue;
    unsigned digit = static_cast<unsigned>(text[i] - '0');
    if (scan.magnitude > (limit - digit) / 10ULL) {
      saturated = true;
      scan.magnitude = limit;
    } else {
      scan.magnitude = scan.magnitude * 10ULL + digit;
    }
  }
  return scan;
}

}  // namespace

int atoiText(std::string_view text) {
  const LeadingDigits scan = scanLeadingDigits(text);
  unsigned long long bits = scan.negative ? (0ULL - scan.magnitude) : scan.magnitude;
  // Cutting to int keeps the low 32 bits, as the conversion of glibc's atoi does.
  return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(bits & 0xFFFFFFFFULL)));
}

std::optional<int64_t> leadingInteger(std::string_view text) {
  const LeadingDigits scan = scanLeadingDigits(text);
  if (!scan.found) return std::nullopt;
  return scan.negative ? static_cast<int64_t>(0ULL - scan.magnitude)
                       : static_cast<int64_t>(scan.magnitude);
}

std::optional<int> leadingInt(std::string_view text) {
  const std::optional<int64_t> value = leadingInteger(text);
  if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
  return static_cast<int>(*value);
}

std::optional<int32_t> digitsValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<int32_t> parseTableInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > static_cast<int64_t>(INT32_MAX) + 1) return std::nullopt;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string decimalText(int64_t number) { return std::to_string(number); }

}  // namespace marrowby
