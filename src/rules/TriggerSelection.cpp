// Trigger selection: the first trigger, in file order, whose gate rule holds and one of whose
// entries holds. There is no scoring.
#include "rules/RuleEngine.h"

namespace marrowby {

bool RuleEngine::findTrigger(Record& record, const TriggerList* list, TriggerMatch& match,
                             bool excludeDGVP) const {
  match.clear();
  if (!list) return false;
  for (const Trigger& trigger : *list) {
    if (!evaluateRule(record, trigger.gateRule, excludeDGVP)) continue;
    for (const TriggerEntry& entry : trigger.entries) {
      if (evaluateRule(record, entry.entryRule, excludeDGVP)) {
        match.trigger = &trigger;
        match.entry = &entry;
        return true;
      }
    }
  }
  return false;
}

}  // namespace marrowby
