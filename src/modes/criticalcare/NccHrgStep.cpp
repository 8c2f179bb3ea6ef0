#include "modes/criticalcare/NccHrgStep.h"

#include "model/ItemNames.h"
#include "modes/criticalcare/CriticalCareItems.h"
#include "modes/criticalcare/DominantActivity.h"
#include "modes/criticalcare/SelectEntry.h"
#include "rules/Gate.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

const std::string kHierarchy{"NCCHier"};
const std::string kSection{"NCC1"};
const std::string kTriggerType{"CCAC"};
constexpr std::string_view kErrorPrefix{"UZ"};
constexpr std::string_view kNeonatalError{"UZ11"};
constexpr std::string_view kInappropriateCode{"UZ21"};
// Codes numbered -1 (no number in the list) never become dominant.
constexpr int32_t kStartBest = -1;

}  // namespace

NccHrgStep::NccHrgStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  hierarchy_ = bind.list(kHierarchy);
  codeMap_ = bind.codeMap(kSection, kTriggerType);
  bound_ = hierarchy_ != nullptr && codeMap_ != nullptr;
}

bool NccHrgStep::run(Record& record) const {
  const trace::StepScope traced(record, "NCC HRG");
  if (!bound_) return false;
  const DominantActivity dominant = dominantActivity(record, *hierarchy_, kStartBest);
  if (!dominant.found()) return false;
  const std::string& dominantCode = dominant.code;

  writeGate(record, item::CCAC, dominant.position);
  const TriggerEntry* entry = selectEntry(*engine_, record, *codeMap_, dominantCode);
  if (entry == nullptr) return false;

  record.setValue(item::HRG, entry->hrg);
  const std::string& errorCode = entry->errorCode;
  if (errorCode.compare(0, kErrorPrefix.size(), kErrorPrefix) != 0) return true;
  const int position = static_cast<int>(dominant.position);
  if (errorCode == kNeonatalError) {
    record.addError(GroupingError(item::CCAC, dominantCode, position, ErrorMessage::UZ11NeonatalError,
                                  ErrorSection::Episode));
  } else if (errorCode == kInappropriateCode) {
    record.addError(GroupingError(item::CCAC, dominantCode, position,
                                  ErrorMessage::UZ21CcacInappropriate, ErrorSection::Episode));
  } else {
    record.setValue(item::HRG_ERROR, errorCode);
  }
  return true;
}

}  // namespace marrowby
