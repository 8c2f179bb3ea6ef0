// Trigger selection: the first trigger, in file order, whose gate rule holds and one of whose
// entries holds. There is no scoring.
#include "rules/RuleEngine.h"
#include "trace/Trace.h"
#include "trace/TraceRecorder.h"

namespace marrowby {

bool RuleEngine::findTrigger(Record& record, const TriggerList* list, TriggerMatch& match,
                             bool excludeDGVP) const {
  match.clear();
  TraceRecorder* const recorder = trace::active();
  if (recorder) recorder->lookupStarted(record, list, excludeDGVP);
  if (list) {
    for (const Trigger& trigger : *list) {
      if (recorder) recorder->gateTried(trigger);
      if (!evaluateRule(record, trigger.gateRule, excludeDGVP)) continue;
      for (const TriggerEntry& entry : trigger.entries) {
        if (recorder) recorder->rowTried(trigger, entry);
        if (evaluateRule(record, entry.entryRule, excludeDGVP)) {
          match.trigger = &trigger;
          match.entry = &entry;
          if (recorder) recorder->lookupEnded(&entry);
          return true;
        }
      }
    }
  }
  if (recorder) recorder->lookupEnded(nullptr);
  return false;
}

}  // namespace marrowby
