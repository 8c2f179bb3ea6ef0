#include "modes/emergency/EmCombinationHrgStep.h"

#include "model/ItemNames.h"
#include "trace/Trace.h"

namespace marrowby {

EmCombinationHrgStep::EmCombinationHrgStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  combinations_ = bind.codeMap("EM", "Combination");
}

void EmCombinationHrgStep::run(Record& record) const {
  const trace::StepScope traced(record, "EM combination HRG");
  // Rule evaluation may add gate values to the record but never touches its lists, and a record's
  // entries do not move, so these references stay valid through the lookups.
  const TextList& investigations = record.ensureArray(item::Invest);
  const TextList& treatments = record.ensureArray(item::Treat);
  std::string& best = record.ensureValue(item::HRG);
  std::string code;
  TriggerMatch match;
  for (const std::string& investigation : investigations) {
    for (const std::string& treatment : treatments) {
      code.assign("I ").append(investigation).append("+T ").append(treatment);
      if (!engine_->findTrigger(record, combinations_->findCode(code), match, false)) continue;
      const std::string& hrg = match.entry->hrg;
      if (best.empty() || hrg < best) best = hrg;
    }
  }
}

}  // namespace marrowby
