#include "modes/outpatient/AlternativeHrgStep.h"

#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "trace/Trace.h"

namespace marrowby {

AlternativeHrgStep::AlternativeHrgStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  codeMap_ = bind.codeMap("Core6", "MAINSPEF");
}

void AlternativeHrgStep::run(Record& record) const {
  const trace::StepScope traced(record, "alternative HRG");
  if (!bound()) return;
  // Codes blanked by code deletion come back, and combined codes kept while unbundling stay.
  record.ensureArray(item::Procedure) = record.ensureArray(item::ProcedureOld);
  if (record.errors.empty()) {
    const std::string& specialty = record.ensureValue(item::MAINSPEF);
    TriggerMatch match;
    if (engine_->findTrigger(record, codeMap_->findCode(specialty), match, false) &&
        match.entry->hrg != kUngroupedHrg) {
      record.setValue(item::ALT_HRG, match.entry->hrg);
      return;
    }
  }
  record.setValue(item::ALT_HRG, "");
}

}  // namespace marrowby
