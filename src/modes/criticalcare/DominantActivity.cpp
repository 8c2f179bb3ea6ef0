#include "modes/criticalcare/DominantActivity.h"

#include "model/ItemNames.h"
#include "modes/common/HighestRanked.h"
#include "modes/criticalcare/CriticalCareItems.h"

namespace marrowby {

DominantActivity dominantActivity(Record& record, const CodeList& hierarchy, int32_t startBest) {
  DominantActivity dominant;
  const TextList& codes = record.ensureArray(item::CCAC);
  const RankedCode ranked = highestRanked(codes, hierarchy, startBest);
  if (!ranked.found()) return dominant;
  dominant.position = ranked.position;
  dominant.code = codes[static_cast<std::size_t>(ranked.position)];
  record.setValue(item::DomCC, dominant.code);
  return dominant;
}

}  // namespace marrowby
