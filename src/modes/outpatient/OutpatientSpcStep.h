#pragma once
// The specialist palliative care unbundled HRG of an outpatient attendance: its treatment
// specialty looked up in "USPC2"/"TRETSPEF", counted by "SPCDAYS". References kept point into
// ReferenceData and the engine and stay valid until the next preparation.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class OutpatientSpcStep {
 public:
  OutpatientSpcStep() = default;  // unbound
  // Unbound when "USPC2"/"TRETSPEF" is missing.
  OutpatientSpcStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return engine_ && codeMap_; }
  // Appends "<hrg>*<days>" to "UnbundledHRG" on a match whose HRG is not "UZ99". Creates
  // "TRETSPEF" empty when absent. Does nothing when unbound.
  void run(Record& record) const;

 private:
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* codeMap_ = nullptr;
};

}  // namespace marrowby
