#pragma once
// Groups paediatric critical-care daily records as one sequence: counters carried from day to day
// limit code "13" to seven days and switch codes "52" and "53" to long-stay codes after 90 days;
// each day's HRG comes from its dominant activity code.

#include "marrowby/protocol.h"
#include "model/GroupingCodes.h"
#include "modes/criticalcare/CriticalCareProcessor.h"
#include "modes/criticalcare/PccHrgStep.h"

namespace marrowby {

class PCCProcessor : public CriticalCareProcessor<PccHrgStep> {
 public:
  const char* Code() const override { return MARROWBY_MODE_PCC; }
  const char* Description() const override { return "Paediatric Critical Care (PCC)"; }
  int MaxEpisodes() const override { return kMaxSpellEpisodes; }
  // False when "Approach"/"Site", "PCCHier", "PCC1"/"CCAC" or "PCC2"/"HRG6" is missing; the field
  // lists are filled only on success.
  bool Prepare(const ReferenceData& data) override;
  // Always true. The day-to-day counters live on this call's stack. A day with an error gets "HRG"
  // "UZ01Z" and fails the spell.
  bool Process(Spell& spell) const override;

 private:
  // Dates and fields of one day, with its diagnosis and procedure codes upper-cased; true when both
  // dates are valid and the validator passed it.
  bool checkDay(Episode& episode) const;
};

}  // namespace marrowby
