#pragma once
// The alternative HRG of an outpatient attendance, from its main specialty in "Core6"/"MAINSPEF";
// it first puts back the procedures as they stood before grouping consumed some of them.
// References kept point into ReferenceData and the engine and stay valid until the next
// preparation.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class AlternativeHrgStep {
 public:
  AlternativeHrgStep() = default;  // unbound
  // Unbound when "Core6"/"MAINSPEF" is missing.
  AlternativeHrgStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return engine_ && codeMap_; }
  // Restores "Procedure" from "ProcedureOld" and writes "ALT_HRG" (empty on an error record or
  // without a usable match). Does nothing when unbound.
  void run(Record& record) const;

 private:
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* codeMap_ = nullptr;
};

}  // namespace marrowby
