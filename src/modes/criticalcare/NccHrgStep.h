#pragma once
// Picks the dominant activity code of a neonatal day by its number in "NCCHier" and selects the
// HRG from trigger section "NCC1" by that code, raising the "UZ11" and "UZ21" errors.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class NccHrgStep {
 public:
  NccHrgStep() = default;  // unbound
  // Binds "NCCHier" and section "NCC1", type "CCAC"; unbound when any is missing. The
  // references point into engine and data and stay valid until the next preparation.
  NccHrgStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return bound_; }
  // Writes "DomCC", the gate ("CCAC" and the dominant position) and, on a match, "HRG"; an error
  // group "UZ11" or "UZ21" becomes an episode error at the dominant position, any other "UZ" group
  // goes to "HRG_ERROR". Writes nothing when no code of "CCAC" is numbered above -1. False when
  // unbound, without a dominant code, or nothing matched.
  bool run(Record& record) const;

 private:
  const RuleEngine* engine_ = nullptr;
  const CodeList* hierarchy_ = nullptr;
  const TriggerCodeMap* codeMap_ = nullptr;
  bool bound_ = false;
};

}  // namespace marrowby
