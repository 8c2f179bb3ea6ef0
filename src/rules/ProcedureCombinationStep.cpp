#include "rules/ProcedureCombinationStep.h"

#include "model/ItemNames.h"
#include "rules/Gate.h"
#include "trace/Trace.h"
#include "trace/TraceRecorder.h"

namespace marrowby {

ProcedureCombinationStep::ProcedureCombinationStep(Bindings bind, const RuleEngine& engine,
                                                   const CodeDeleteLogic& deletion) {
  data_ = &bind.data();
  engine_ = &engine;
  deletion_ = &deletion;
  // Bound with a bound code deletion, which holds the supplementary codes.
  bound_ = deletion.bound();
}

bool ProcedureCombinationStep::run(Record& record) const {
  if (!bound_) return false;
  const trace::StepScope traced(record, "procedure combination");
  TextList& procedures = record.ensureArray(item::Procedure);
  writeGateField(record, item::Procedure);
  PositionMarks marks;
  // Later positions see the array as earlier combinations left it.
  for (std::size_t i = 0; i < procedures.size(); ++i) {
    const CombinationList* entries = data_->findCombinations(procedures[i]);
    if (!entries || entries->empty()) continue;
    writeGatePosition(record, static_cast<int64_t>(i));
    for (const CombinationEntry& entry : *entries) {
      if (!engine_->evaluateRule(record, entry.rule, false)) continue;
      marks.clear();
      marks.resize(procedures.size());
      if (entry.rule) {
        deletion_->markRuleCodes(i, *entry.rule, procedures, marks, MarkingMode::Combination);
      }
      if (TraceRecorder* recorder = trace::active()) {
        recorder->codeReplaced(i, procedures[i], entry.combinedCode);
      }
      CodeDeleteLogic::blankMarked(procedures, marks);
      procedures[i] = entry.combinedCode;
      break;
    }
  }
  return true;
}

}  // namespace marrowby
