#pragma once
// Replaces an emergency attendance's HRG by the one its patient group ("AEPatGroup") leads to in
// "EM"/"AEPatGroup", unless that is "UZ01Z". References kept point into ReferenceData and stay
// valid until the next preparation.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class EmPatientGroupStep {
 public:
  EmPatientGroupStep() = default;  // unbound
  // Unbound when "EM"/"AEPatGroup" is missing.
  EmPatientGroupStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return engine_ && patientGroups_; }
  // Skipped when unbound, when the record has errors or when its "HRG" is empty.
  void run(Record& record) const;

 private:
  const RuleEngine* engine_ = nullptr;
  const TriggerCodeMap* patientGroups_ = nullptr;
};

}  // namespace marrowby
