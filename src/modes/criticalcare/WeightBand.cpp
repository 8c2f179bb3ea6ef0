#include "modes/criticalcare/WeightBand.h"

#include <cstdint>
#include <optional>

#include "model/ItemNames.h"
#include "model/Numbers.h"

namespace marrowby {
namespace {

constexpr std::size_t kMaxDigitsPerSide = 3;

// The weight in grams, or nothing when the text is not a weight or holds no digit ("", ".").
// With at most three digits on either side every weight is a whole number of grams, and comparing
// grams decides exactly as comparing the single-precision kilograms would: their spacing below
// 1000 kg is far finer than one gram. Counting grams also keeps the result free of the locale's
// decimal point.
std::optional<int32_t> weightInGrams(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view wholeText = text.substr(0, point);
  const std::string_view fractionText =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (wholeText.empty() && fractionText.empty()) return std::nullopt;
  if (wholeText.size() > kMaxDigitsPerSide || fractionText.size() > kMaxDigitsPerSide) {
    return std::nullopt;
  }
  // Either side may be empty ("12.", ".5"); a second point is not a digit of the fraction.
  int32_t whole = 0;
  int32_t fraction = 0;
  if (!wholeText.empty()) {
    const std::optional<int32_t> digits = digitsValue(wholeText);
    if (!digits) return std::nullopt;
    whole = *digits;
  }
  if (!fractionText.empty()) {
    const std::optional<int32_t> digits = digitsValue(fractionText);
    if (!digits) return std::nullopt;
    fraction = *digits;
  }
  for (std::size_t i = fractionText.size(); i < kMaxDigitsPerSide; ++i) fraction *= 10;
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
