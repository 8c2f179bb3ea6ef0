#include "modes/criticalcare/PccDischargeMethod.h"

#include "model/ItemNames.h"

namespace marrowby {
namespace {

constexpr std::string_view kDied{"4"};
constexpr std::string_view kNotDischargedThatDay{"9"};

}  // namespace

void recodeDischargeMethod(Record& record) {
  // All three are get-or-create reads, made on every day whatever the method: afterwards each day
  // carries the three items, "" where the request had none.
  std::string& method = record.ensureValue(item::DISMETH);
  const std::string& dischargeDate = record.ensureValue(item::DISDATE);
  const std::string& careDate = record.ensureValue(item::CCDate);
  if (method == kDied && dischargeDate != careDate) method = kNotDischargedThatDay;
}

}  // namespace marrowby
