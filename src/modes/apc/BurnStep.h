#pragma once
// Tries the one burn trigger list ("Core7"/"Default"/"0") on every record and writes "BurnHRG",
// refined through "Core3"/"HRG6" by the first match's error code; a "U" burn HRG with error code
// "UZ15" raises the burns error. Bound once, then only read.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class BurnStep {
 public:
  BurnStep() = default;  // unbound
  // Binds "Core7"/"Default" (its code "0" may be missing: then nothing matches) and "Core3"/"HRG6";
  // bound when both trigger types exist. References stay valid until the next preparation.
  BurnStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return bound_; }
  // Always true; an unbound step writes nothing.
  bool run(Record& record) const;

 private:
  bool bound_ = false;
  const RuleEngine* engine_ = nullptr;
  const TriggerList* core7Default_ = nullptr;  // null when the code "0" is missing
  const TriggerCodeMap* core3Hrg6_ = nullptr;
};

}  // namespace marrowby
