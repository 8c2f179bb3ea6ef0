#pragma once
// Groups the primary diagnosis under "Core1"/"ICD": inserts "DiagHRG", and for a "U" HRG writes
// "HRG_ERROR" and the primary-diagnosis errors UZ01, UZ02, UZ03, UZ04 and UZ15. Bound once, then
// only read.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class DiagnosisHrgStep {
 public:
  DiagnosisHrgStep() = default;  // unbound
  // Binds "Core1"/"ICD"; bound when it exists. References stay valid until the next preparation.
  DiagnosisHrgStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return engine_ != nullptr && core1Icd_ != nullptr; }
  // False when unbound or when the record has no diagnosis ("Diagnosis" is created empty when
  // absent); true otherwise, also when the diagnosis opens no trigger.
  bool run(Record& record) const;

 private:
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* core1Icd_ = nullptr;
};

}  // namespace marrowby
