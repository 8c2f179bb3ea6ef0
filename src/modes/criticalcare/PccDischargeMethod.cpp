#include "modes/criticalcare/PccDischargeMethod.h"

#include "model/ItemNames.h"

namespace marrowby {
namespace {

constexpr std::string_view kDied{"4"};
constexpr std::string_view kNotDischargedThatDay{"9"};

}  // namespace

void recodeDischargeMethod(Record& record) {
  std::string& method = record.value(item::DISMETH);
  if (method == kDied && record.value(item::DISDATE) != record.value(item::CCDate)) {
    method = kNotDischargedThatDay;
  }
}

}  // namespace marrowby
