#pragma once
// Picks the dominant procedure by its rank in "ProcHier", names it "DGVP" and selects the trigger it
// opens under "Core1"/"OPCS", writing "ProcHRG" and the "UZ05"/"UZ06" procedure errors.
// Shared by admitted patient care and the outpatient mode. Bound once, then only read.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class ProcedureHrgStep {
 public:
  ProcedureHrgStep() = default;  // unbound
  // Binds "Core1"/"OPCS" and the list "ProcHier"; bound when all exist. The references kept point
  // into engine and data and stay valid until the next preparation.
  ProcedureHrgStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return bound_; }
  // False when unbound, when no procedure is ranked, or when the dominant procedure matches no
  // entry; true once "ProcHRG" is written. Creates "Procedure" empty when absent.
  bool run(Record& record) const;

 private:
  bool bound_ = false;
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* core1Opcs_ = nullptr;
  const CodeList* procHier_ = nullptr;
};

}  // namespace marrowby
