#include "modes/apc/BurnStep.h"

#include <string>

#include "model/ItemNames.h"
#include "modes/apc/ApcItems.h"
#include "modes/common/TextPrefix.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {
const std::string kBurnSection{"Core7"};
const std::string kDefaultType{"Default"};
const std::string kDefaultCode{"0"};
const std::string kRefineSection{"Core3"};
const std::string kRefineType{"HRG6"};
}  // namespace

BurnStep::BurnStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  const TriggerCodeMap* core7 = bind.codeMap(kBurnSection, kDefaultType);
  core7Default_ = core7 != nullptr ? core7->findCode(kDefaultCode) : nullptr;
  core3Hrg6_ = bind.codeMap(kRefineSection, kRefineType);
  bound_ = core7 != nullptr && core3Hrg6_ != nullptr;
}

bool BurnStep::run(Record& record) const {
  const trace::StepScope traced(record, "burn");
  if (!bound_) return true;
  TriggerMatch match;
  if (!engine_->findTrigger(record, core7Default_, match, /*excludeDGVP=*/false)) return true;

  const TriggerEntry& entry = *match.entry;
  if (beginsWith(entry.hrg, "U")) {
    if (entry.errorCode == "UZ15") {
      // Unlike the diagnosis step's UZ15, this one names no code.
      record.addError(GroupingError(item::Diagnosis, "", ErrorMessage::UZ15BurnsUnspecified,
                                    ErrorSection::Episode));
    }
    record.setValue(item::BurnHRG, entry.hrg);
    return true;
  }

  record.setValue(item::BurnHRG, entry.hrg);
  const TriggerList* refinement = core3Hrg6_->findCode(entry.errorCode);
  TriggerMatch refined;
  if (refinement != nullptr &&
      engine_->findTrigger(record, refinement, refined, /*excludeDGVP=*/false)) {
    record.setValue(item::BurnHRG, refined.entry->hrg);
  }
  return true;
}

}  // namespace marrowby
