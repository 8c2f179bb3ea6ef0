// Trigger selection: the first trigger, in file order, whose gate rule holds and one of whose
// entries holds. There is no scoring.
#include "rules/RuleEngine.h"
#include "trace/Trace.h"
#include "trace/TraceRecorder.h"

namespace marrowby {

bool RuleEngine::findTrigger(Record& record, const TriggerList* list, TriggerMatch& match,
                             bool excludeDGVP) const {
  match.clear();
  TraceRecorder* const trace = trace::active();
  if (trace) trace->lookupStarted(record, list, excludeDGVP);
  if (list) {
    for (const Trigger& trigger : *list) {
      if (trace) trace->gateTried(trigger);
      if (!evaluateRule(record, trigger.gateRule, excludeDGVP)) continue;
      for (const TriggerEntry& entry : trigger.entries) {
        if (trace) trace->rowTried(trigger, entry);
        if (evaluateRule(record, entry.entryRule, excludeDGVP)) {
          match.trigger = &trigger;
          match.entry = &entry;
          if (trace) trace->lookupEnded(&entry);
          return true;
        }
      }
    }
  }
  if (trace) trace->lookupEnded(nullptr);
  return false;
}

}  // namespace marrowby
