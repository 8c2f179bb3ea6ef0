// Trigger selection: the first trigger, in file order, whose gate rule holds and one of whose
// entries holds. There is no scoring.
#include "rules/RuleEngine.h"

#include "rules/Gate.h"
#include "trace/Trace.h"
#include "trace/TraceRecorder.h"

namespace marrowby {
namespace {

// The search, made twice: with the trace hooks, and without them, so that plain selection tests
// for a recorder once per lookup rather than once per row.
template <bool kTraced>
bool firstMatch(const RuleEngine& engine, Record& record, const TriggerList& list,
                TriggerMatch& match, bool excludeDGVP, TraceRecorder* recorder) {
  for (const Trigger& trigger : list) {
    if constexpr (kTraced) recorder->gateTried(trigger);
    if (!engine.evaluateRule(record, trigger.gateRule, excludeDGVP)) continue;
    for (const TriggerEntry& entry : trigger.entries) {
      if constexpr (kTraced) recorder->rowTried(trigger, entry);
      if (engine.evaluateRule(record, entry.entryRule, excludeDGVP)) {
        match.trigger = &trigger;
        match.entry = &entry;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool RuleEngine::findTrigger(Record& record, const TriggerList* list, TriggerMatch& match,
                             bool excludeDGVP) const {
  match.clear();
  TraceRecorder* const recorder = trace::active();
  if (!recorder) return list && firstMatch<false>(*this, record, *list, match, excludeDGVP, nullptr);
  recorder->lookupStarted(record, list, excludeDGVP, gateField(record), gatePositionOrNone(record));
  const bool found = list && firstMatch<true>(*this, record, *list, match, excludeDGVP, recorder);
  recorder->lookupEnded(match.entry);
  return found;
}

}  // namespace marrowby
