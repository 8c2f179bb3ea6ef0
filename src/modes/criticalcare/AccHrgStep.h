#pragma once
// Selects the HRG of an adult critical-care period from trigger section "ACC1" by its unit
// function "ACC_CCUF", and reports the "UZ13" error group of the matched row.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class AccHrgStep {
 public:
  AccHrgStep() = default;  // unbound
  // Binds section "ACC1", type "ACC_CCUF"; unbound when either is missing. The references
  // point into engine and data and stay valid until the next preparation.
  AccHrgStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return codeMap_ != nullptr; }
  // Writes "HRG" on a match (no gate values); appends "UZ13 - ACC grouping error" when the matched
  // row's error code is "UZ13". Reads "ACC_CCUF" with get-or-create. False when unbound or nothing
  // matched.
  bool run(Record& record) const;

 private:
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* codeMap_ = nullptr;
};

}  // namespace marrowby
