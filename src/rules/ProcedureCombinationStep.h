#pragma once
// Walks a record's "Procedure" array and performs, per code, the first combination whose rule holds.

#include "model/Record.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class ProcedureCombinationStep {
 public:
  ProcedureCombinationStep() = default;  // unbound
  // The references kept point into data, engine and deletion, which must outlive the step; bound
  // when deletion is.
  ProcedureCombinationStep(Bindings bind, const RuleEngine& engine, const CodeDeleteLogic& deletion);
  bool bound() const { return bound_; }
  bool run(Record& record) const;  // false when unbound (record untouched)

 private:
  bool bound_ = false;
  const ReferenceData* data_ = nullptr;
  const RuleEngine* engine_ = nullptr;
  const CodeDeleteLogic* deletion_ = nullptr;
};

}  // namespace marrowby
