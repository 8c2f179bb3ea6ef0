#pragma once
// The HRG of an emergency attendance from its investigation-treatment pairings: every pairing
// "I <investigation>+T <treatment>" is looked up in "EM"/"Combination", and the byte-wise lowest
// matched HRG wins (a tie keeps the earlier pairing; an HRG already in the record takes part).
// References kept point into ReferenceData and stay valid until the next preparation.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class EmCombinationHrgStep {
 public:
  EmCombinationHrgStep() = default;  // unbound
  // Unbound when "EM"/"Combination" is missing.
  EmCombinationHrgStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return engine_ && combinations_; }
  // REQUIRES: bound(). Writes the winning HRG to "HRG" (created empty when absent).
  void run(Record& record) const;

 private:
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* combinations_ = nullptr;
};

}  // namespace marrowby
