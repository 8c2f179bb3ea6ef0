// Placeholder until the rule engine lands: nothing holds, nothing is deleted.
#include "rules/CodeDeleteLogic.h"
#include "rules/ProcedureCombinationStep.h"
#include "rules/RuleEngine.h"

namespace marrowby {
bool RuleEngine::prepare(const ReferenceData&) { return false; }
bool RuleEngine::evaluateRule(Record&, const RuleDefinition*, bool) const { return false; }
bool RuleEngine::evaluateCondition(Record&, const RuleCondition&, bool) const { return false; }
bool RuleEngine::isSupplementary(const std::string&) const { return false; }
bool RuleEngine::findTrigger(Record&, const TriggerList*, TriggerMatch& match, bool) const {
  match.clear();
  return false;
}
bool CodeDeleteLogic::prepare(const ReferenceData&) { return false; }
void CodeDeleteLogic::deleteMatchedCodes(std::size_t, const TriggerMatch&, TextList&) const {}
void CodeDeleteLogic::markRuleCodes(std::size_t, const RuleDefinition&, const TextList&,
                                    PositionMarks&, MarkingMode) const {}
void CodeDeleteLogic::blankMarked(TextList&, const PositionMarks&) {}
bool CodeDeleteLogic::isSupplementary(const std::string&) const { return false; }
bool ProcedureCombinationStep::prepare(const ReferenceData&, const RuleEngine&,
                                       const CodeDeleteLogic&) { return false; }
bool ProcedureCombinationStep::run(Record&) const { return false; }
}  // namespace marrowby
