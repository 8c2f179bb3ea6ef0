#include "modes/criticalcare/NccDerivedCodes.h"

#include <algorithm>

#include "model/ItemNames.h"
#include "model/Numbers.h"

namespace marrowby {
namespace {

constexpr std::string_view kNoActivity{"99"};
constexpr std::string_view kPreterm{"09"};
constexpr std::string_view kDeathOrSpecialCare{"01"};
constexpr std::string_view kSpecialCareUnit{"13"};
constexpr std::string_view kSpecialCareCode{"03"};
constexpr std::string_view kLowWeightBand{"0001_2000"};
constexpr std::string_view kDied{"4"};

}  // namespace

void appendDerivedCodes(Record& record) {
  const bool specialCareUnit = record.ensureValue(item::NCC_CCUF) == kSpecialCareUnit;
  const int ageDays = atoiText(record.ensureValue(item::Age_days));
  const int gestation = atoiText(record.ensureValue(item::GestLen));
  TextList& codes = record.ensureArray(item::CCAC);

  if (codes.empty()) codes.emplace_back(kNoActivity);

  const bool lowWeight = record.ensureValue(item::PerWtBand) == kLowWeightBand;
  if (gestation < 34 || (gestation == 34 && ageDays < 8) || (gestation == 35 && ageDays < 3) ||
      (ageDays < 3 && lowWeight)) {
    codes.emplace_back(kPreterm);
  }

  const bool diedOnTheDay =
      record.ensureValue(item::DISDATE) == record.ensureValue(item::CCDate) && record.ensureValue(item::DISMETH) == kDied;
  if (diedOnTheDay ||
      (specialCareUnit && std::find(codes.begin(), codes.end(), kSpecialCareCode) != codes.end())) {
    codes.emplace_back(kDeathOrSpecialCare);
  }
}

}  // namespace marrowby
