#pragma once
// Tries the one global-exception trigger list ("Core5"/"Default"/"0") on every record and writes
// "ExceptHRG"; a "U" exception HRG raises the "EPISODE" free-text error. Bound once, then only read.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class ExceptionStep {
 public:
  ExceptionStep() = default;  // unbound
  // Binds "Core5"/"Default" (its code "0" may be missing: then nothing matches); bound when the
  // trigger type exists. References stay valid until the next preparation.
  ExceptionStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return bound_; }
  // False when unbound, true otherwise.
  bool run(Record& record) const;

 private:
  bool bound_ = false;
  const RuleEngine* engine_ = nullptr;
  const TriggerList* core5Default_ = nullptr;  // null when the code "0" is missing
};

}  // namespace marrowby
