#pragma once
// Appends the specialist palliative care HRG to an episode's "UnbundledHRG", counted by "SPCDAYS":
// the "USPC1" HRG of its "TRETSPEF", else the "USPC3" HRG of the fixed code "SPC3"; an HRG "UZ99"
// means none. Bound once, then only read.

#include "model/Record.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class SpcStep {
 public:
  SpcStep() = default;  // unbound
  // Binds "USPC1"/"TRETSPEF" and "USPC3"/"SPC"; bound when both exist. References stay valid until
  // the next preparation.
  SpcStep(const CodeDeleteLogic& deletion, const RuleEngine& engine, Bindings bind);
  bool bound() const { return bound_; }
  // False when unbound, true otherwise. Creates "TRETSPEF" empty when absent.
  bool run(Record& record) const;

 private:
  bool bound_ = false;
  const CodeDeleteLogic* deletion_ = nullptr;
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* uspc1_ = nullptr;
  const TriggerCodeMap* uspc3_ = nullptr;
};

}  // namespace marrowby
