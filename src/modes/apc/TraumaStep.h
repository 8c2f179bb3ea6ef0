#pragma once
// Groups a trauma diagnosis under "Core4"/"ICD" into "TraumaHRG", then lets the highest-ranked
// "MTPH" procedure ("DomTraumaProcedure") refine it under "Core4"/"OPCS". Bound once, then only read.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class TraumaStep {
 public:
  TraumaStep() = default;  // unbound
  // Binds "Core4"/"ICD", "Core4"/"OPCS" and the list "MTPH"; bound when all exist. References stay
  // valid until the next preparation.
  TraumaStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return bound_; }
  // False when unbound or when the record has no diagnosis ("Diagnosis" is created empty when
  // absent); true otherwise.
  bool run(Record& record) const;

 private:
  bool bound_ = false;
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* core4Icd_ = nullptr;
  const TriggerCodeMap* core4Opcs_ = nullptr;
  const CodeList* mtph_ = nullptr;
};

}  // namespace marrowby
