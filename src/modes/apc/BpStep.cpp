#include "modes/apc/BpStep.h"

#include <string>

#include "model/ItemNames.h"
#include "rules/Gate.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {
const std::string kSection{"ABP1"};
const std::string kTriggerType{"HRG7"};
}  // namespace

BpStep::BpStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  abp1Hrg7_ = bind.codeMap(kSection, kTriggerType);
}

bool BpStep::run(Record& record) const {
  const trace::StepScope traced(record, "BP");
  if (!bound()) return false;
  const std::string hrg = record.ensureValue(item::HRG);
  if (hrg.empty()) return true;
  writeGate(record, kTriggerType, 0);
  TriggerMatch match;
  if (engine_->findTrigger(record, abp1Hrg7_->findCode(hrg), match, /*excludeDGVP=*/false)) {
    record.appendToArray(item::BP, match.entry->hrg);
  }
  return true;
}

}  // namespace marrowby
