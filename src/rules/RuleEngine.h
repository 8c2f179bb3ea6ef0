#pragma once
// Evaluates rule definitions against one record and selects the first matching trigger.
// Bound once when made from the tables, then only read: evaluation is const and safe on many threads, each with its
// own record. The engine changes the record only by creating "DGVP" empty when a DGVP-aware test
// reads it and it is absent. The gate (array and position of the trigger code) is read through
// rules/Gate.h and never created.
//
// A condition's kind is the one the rule loader stored in RuleCondition::kind; a condition whose
// kind is None (built by hand, or naming an unregistered item) has it looked up in the
// DataItemRegistry at evaluation, so hand-built conditions need not set it. A condition without a
// list lists nothing. Window positions are 1-based and inclusive; a first position of 0 or below
// behaves as 1. Sums and positions are computed in 64 bits.

#include <string>

#include "model/Record.h"
#include "rules/SupplementaryCodes.h"
#include "tables/Bindings.h"

namespace marrowby {

class TraceRecorder;

// The matched trigger and entry, both null when nothing matched; valid until the next preparation.
struct TriggerMatch {
  const Trigger* trigger = nullptr;
  const TriggerEntry* entry = nullptr;
  bool matched() const { return entry != nullptr; }
  void clear() { trigger = nullptr; entry = nullptr; }
};

class RuleEngine {
 public:
  RuleEngine() = default;  // without lists
  // Binds the supplementary lists "Approach" and "Site"; bound() when both exist.
  explicit RuleEngine(Bindings bind);
  bool bound() const { return supplementary_.bound(); }

  // False for a null rule; a rule without conditions holds. Raises EngineError for a
  // "DGVPInList" or "NestedDGVPInList" condition and for a "GateTriggerPos" that holds text but no
  // readable 32-bit integer when a relative or next-code condition reads it. An absent or empty
  // "GateTriggerPos" makes such a condition false.
  bool evaluateRule(Record& record, const RuleDefinition* rule, bool excludeDGVP) const;
  bool evaluateCondition(Record& record, const RuleCondition& condition, bool excludeDGVP) const;
  // Empty, or contained in "Approach" or "Site".
  bool isSupplementary(const std::string& code) const {
    return supplementary_.isSupplementaryOrEmpty(code);
  }
  // The engine's supplementary codes, for the code deletion of the same mode.
  const SupplementaryCodes& supplementary() const { return supplementary_; }

  // First trigger (list order) whose gate rule holds and that has an entry whose rule holds; fills
  // match with it and its first such entry. False (match cleared) for a null or empty list.
  bool findTrigger(Record& record, const TriggerList* list, TriggerMatch& match,
                   bool excludeDGVP) const;

 private:
  // evaluateRule reporting the rule and each condition it evaluated to trace.
  bool evaluateRuleTraced(TraceRecorder& trace, Record& record, const RuleDefinition* rule,
                          bool excludeDGVP) const;
  bool relativeTest(Record& record, const RuleCondition& condition) const;
  bool nextCodeTest(Record& record, const RuleCondition& condition) const;
  bool nestedRunTest(Record& record, const RuleCondition& condition, bool excludeDGVP) const;

  SupplementaryCodes supplementary_;
};

}  // namespace marrowby
