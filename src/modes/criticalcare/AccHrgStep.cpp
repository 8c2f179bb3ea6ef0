#include "modes/criticalcare/AccHrgStep.h"

#include "model/ItemNames.h"

namespace marrowby {
namespace {

const std::string kSection{"ACC1"};
const std::string kTriggerType{"ACC_CCUF"};
constexpr std::string_view kAccErrorGroup{"UZ13"};

}  // namespace

bool AccHrgStep::prepare(const RuleEngine& engine, const ReferenceData& data) {
  engine_ = &engine;
  codeMap_ = data.triggerTable.findCodeMap(kSection, kTriggerType);
  return bound();
}

bool AccHrgStep::run(Record& record) const {
  if (!bound()) return false;
  const std::string& unitFunction = record.value(item::ACC_CCUF);
  const TriggerList* triggers = codeMap_->findCode(unitFunction);
  if (triggers == nullptr) return false;
  TriggerMatch match;
  if (!engine_->findTrigger(record, triggers, match, /*excludeDGVP=*/true)) return false;
  record.setValue(item::HRG, match.entry->hrg);
  if (match.entry->errorCode == kAccErrorGroup) {
    record.addError(GroupingError(item::ACC_CCUF, unitFunction, ErrorMessage::UZ13AccError,
                                  ErrorSection::Episode));
  }
  return true;
}

}  // namespace marrowby
