#pragma once
// Appends to a record's "BP" the code that the trigger table lists under "ABP1"/"HRG7" for the
// record's "HRG". Bound once, then only read.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class BpStep {
 public:
  BpStep() = default;  // unbound
  // Binds "ABP1"/"HRG7"; bound when it exists. References stay valid until the next preparation.
  BpStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return engine_ != nullptr && abp1Hrg7_ != nullptr; }
  // False when unbound, true otherwise. Creates "HRG" empty when absent; writes the gate
  // ("HRG7", "0") before the lookup when the HRG is not empty.
  bool run(Record& record) const;

 private:
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* abp1Hrg7_ = nullptr;
};

}  // namespace marrowby
