#include "modes/emergency/EmPatientGroupStep.h"

#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "trace/Trace.h"

namespace marrowby {

EmPatientGroupStep::EmPatientGroupStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  patientGroups_ = bind.codeMap("EM", "AEPatGroup");
}

void EmPatientGroupStep::run(Record& record) const {
  const trace::StepScope traced(record, "EM patient group");
  if (!bound() || !record.errors.empty()) return;
  const std::string* hrg = record.findValue(item::HRG);
  if (!hrg || hrg->empty()) return;
  const std::string& group = record.ensureValue(item::AEPatGroup);
  TriggerMatch match;
  if (!engine_->findTrigger(record, patientGroups_->findCode(group), match, false)) return;
  if (match.entry->hrg != kUngroupedHrg) record.setValue(item::HRG, match.entry->hrg);
}

}  // namespace marrowby
