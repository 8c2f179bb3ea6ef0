#include "modes/criticalcare/PccHrgStep.h"

#include "model/ItemNames.h"
#include "modes/criticalcare/CriticalCareItems.h"
#include "modes/criticalcare/DominantActivity.h"
#include "modes/criticalcare/SelectEntry.h"
#include "rules/Gate.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

const std::string kHierarchy{"PCCHier"};
const std::string kActivitySection{"PCC1"};
const std::string kActivityType{"CCAC"};
const std::string kRefinementSection{"PCC2"};
const std::string kRefinementType{"HRG6"};
constexpr std::string_view kErrorPrefix{"UZ"};
constexpr std::size_t kRefinementCodeLength = 4;
// Only codes numbered 1 or more become dominant.
constexpr int32_t kStartBest = 0;

}  // namespace

PccHrgStep::PccHrgStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  hierarchy_ = bind.list(kHierarchy);
  activityMap_ = bind.codeMap(kActivitySection, kActivityType);
  refinementMap_ = bind.codeMap(kRefinementSection, kRefinementType);
  bound_ = hierarchy_ != nullptr && activityMap_ != nullptr && refinementMap_ != nullptr;
}

bool PccHrgStep::run(Record& record) const {
  const trace::StepScope traced(record, "PCC HRG");
  if (!bound_) return false;
  const DominantActivity dominant = dominantActivity(record, *hierarchy_, kStartBest);
  if (!dominant.found()) return false;
  const std::string& dominantCode = dominant.code;
  // The gate names "Procedure" while the position is that of the code in "CCAC": relative and
  // next-code conditions of these sections thus read "Procedure" from the dominant position.
  writeGate(record, item::Procedure, dominant.position);
  std::string& hrg = record.ensureValue(item::HRG);

  const TriggerEntry* activity = selectEntry(*engine_, record, *activityMap_, dominantCode);
  if (activity == nullptr) return true;
  hrg = activity->hrg;
  if (activity->errorCode.compare(0, kErrorPrefix.size(), kErrorPrefix) == 0) {
    record.setValue(item::HRG_ERROR, activity->errorCode);
  }
  const std::string refinementCode = activity->hrg.substr(0, kRefinementCodeLength);
  const TriggerEntry* refinement = selectEntry(*engine_, record, *refinementMap_, refinementCode);
  if (refinement != nullptr) hrg = refinement->hrg;
  return true;
}

}  // namespace marrowby
