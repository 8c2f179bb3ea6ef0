#pragma once
// Derives "PBC" from the primary diagnosis under "PBC1"/"ICD": "PBC" followed by the matched HRG,
// or "PBC02U1". The episode instance reads the first "Diagnosis", the spell instance "PDiag".
// Bound once, then only read.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class PbcStep {
 public:
  enum class Source {
    FirstDiagnosis,  // an episode: the first element of "Diagnosis"
    PDiag,           // the spell record: "PDiag", created empty when absent
  };

  explicit PbcStep(Source source = Source::FirstDiagnosis) : source_(source) {}

  // Binds "PBC1"/"ICD"; true when it exists. References stay valid until the next preparation.
  PbcStep(Source source, const RuleEngine& engine, Bindings bind);
  bool bound() const { return engine_ != nullptr && pbc1Icd_ != nullptr; }
  // Inserts "PBC" (never replaces one). False when unbound or without a code ("PBC02U1" is still
  // inserted), true otherwise.
  bool run(Record& record) const;

 private:
  Source source_;
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* pbc1Icd_ = nullptr;
};

}  // namespace marrowby
