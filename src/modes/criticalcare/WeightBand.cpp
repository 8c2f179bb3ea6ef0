#include "modes/criticalcare/WeightBand.h"

#include <cstdint>
#include <optional>

#include "model/ItemNames.h"

namespace marrowby {
namespace {

constexpr std::size_t kMaxDigitsPerSide = 3;

// The weight in grams, or nothing when the text is not a weight or holds no digit ("", ".").
// With at most three digits on either side every weight is a whole number of grams, and comparing
// grams decides exactly as comparing the single-precision kilograms would: their spacing below
// 1000 kg is far finer than one gram. Counting grams also keeps the result free of the locale's
// decimal point.
std::optional<int32_t> weightInGrams(std::string_view text) {
  int32_t whole = 0;
  int32_t fraction = 0;
  std::size_t wholeDigits = 0;
  std::size_t fractionDigits = 0;
  bool point = false;
  for (char c : text) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (point) {
        if (++fractionDigits > kMaxDigitsPerSide) return std::nullopt;
        fraction = fraction * 10 + (c - '0');
      } else {
        if (++wholeDigits > kMaxDigitsPerSide) return std::nullopt;
        whole = whole * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  if (wholeDigits == 0 && fractionDigits == 0) return std::nullopt;
  for (std::size_t i = fractionDigits; i < kMaxDigitsPerSide; ++i) fraction *= 10;
  return whole * 1000 + fraction;
}

}  // namespace

std::string weightBand(std::string_view weight) {
  const std::optional<int32_t> grams = weightInGrams(weight);
  if (grams) {
    if (*grams > 0 && *grams <= 2000) return "0001_2000";
    if (*grams > 2000 && *grams < 10000) return "2001_9999";
  }
  return std::string(weight);
}

void assignWeightBand(Record& record) {
  const std::string* weight = record.findValue(item::PerWt);
  if (weight == nullptr) return;
  record.insertValue(item::PerWtBand, weightBand(*weight));
}

}  // namespace marrowby
