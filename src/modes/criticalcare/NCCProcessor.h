#pragma once
// Groups neonatal critical-care daily records, each day on its own: bands the weight, checks the
// dates and fields, derives activity codes, and selects the HRG by the dominant activity code.

#include "marrowby/protocol.h"
#include "model/GroupingCodes.h"
#include "modes/criticalcare/CriticalCareProcessor.h"
#include "modes/criticalcare/NccHrgStep.h"

namespace marrowby {

class NCCProcessor : public CriticalCareProcessor<NccHrgStep> {
 public:
  const char* Code() const override { return MARROWBY_MODE_NCC; }
  const char* Description() const override { return "Neonatal Critical Care (NCC)"; }
  int MaxEpisodes() const override { return kMaxSpellEpisodes; }
  // False when "Approach"/"Site", "NCCHier" or the trigger section "NCC1"/"CCAC" is missing; the
  // field lists are filled only on success.
  bool Prepare(const ReferenceData& data) override;
  // Always true. A day with an error gets "HRG" "UZ01Z" and "GroupingMethodFlag" "U"; the spell
  // succeeds unless the spell itself carries an error.
  bool Process(Spell& spell) const override;

 private:
  // Dates and fields of one day; true when both dates are valid and the validator passed it.
  bool checkDay(Episode& episode) const;
};

}  // namespace marrowby
