#include "modes/criticalcare/AccDays.h"

#include "model/ItemNames.h"

namespace marrowby {
namespace {

constexpr ItemName kDayCounts[] = {
    item::BCSD, item::ACSD, item::BRSD, item::ARSD, item::RSD,
    item::NSD,  item::DSD,  item::LSD,  item::CCL2D, item::CCL3D,
};

}  // namespace

void appendAccDays(Record& record) {
  TextList& days = record.ensureArray(item::ACCDays);
  days.reserve(days.size() + std::size(kDayCounts));
  for (ItemName name : kDayCounts) days.emplace_back(record.valueOr(name));
}

}  // namespace marrowby
