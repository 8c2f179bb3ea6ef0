#include "modes/criticalcare/AccHrgStep.h"

#include "model/ItemNames.h"
#include "modes/criticalcare/SelectEntry.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

const std::string kSection{"ACC1"};
const std::string kTriggerType{"ACC_CCUF"};
constexpr std::string_view kAccErrorGroup{"UZ13"};

}  // namespace

AccHrgStep::AccHrgStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  codeMap_ = bind.codeMap(kSection, kTriggerType);
}

bool AccHrgStep::run(Record& record) const {
  const trace::StepScope traced(record, "ACC HRG");
  if (!bound()) return false;
  const std::string& unitFunction = record.ensureValue(item::ACC_CCUF);
  const TriggerEntry* entry = selectEntry(*engine_, record, *codeMap_, unitFunction);
  if (entry == nullptr) return false;
  record.setValue(item::HRG, entry->hrg);
  if (entry->errorCode == kAccErrorGroup) {
    record.addError(GroupingError(item::ACC_CCUF, unitFunction, ErrorMessage::UZ13AccError,
                                  ErrorSection::Episode));
  }
  return true;
}

}  // namespace marrowby
