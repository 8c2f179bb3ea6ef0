#include "modes/outpatient/OutpatientSpcStep.h"

#include "model/ItemNames.h"
#include "modes/common/CountedHrg.h"
#include "modes/common/DayCount.h"
#include "trace/Trace.h"

namespace marrowby {

OutpatientSpcStep::OutpatientSpcStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  codeMap_ = bind.codeMap("USPC2", "TRETSPEF");
}

void OutpatientSpcStep::run(Record& record) const {
  const trace::StepScope traced(record, "outpatient SPC");
  if (!bound()) return;
  const std::string& specialty = record.ensureValue(item::TRETSPEF);
  TriggerMatch match;
  if (!engine_->findTrigger(record, codeMap_->findCode(specialty), match, false)) return;
  if (match.entry->hrg == "UZ99") return;
  record.appendToArray(item::UnbundledHRG,
                       countedHrg(match.entry->hrg, dayCountOrOne(record, item::SPCDAYS)));
}

}  // namespace marrowby
