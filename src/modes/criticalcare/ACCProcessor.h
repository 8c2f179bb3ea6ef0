#pragma once
// Groups one adult critical-care period: validates its fields, gathers its day counts into
// "ACCDays", selects the HRG by "ACC_CCUF" and checks the day counts against the period's length.

#include "marrowby/protocol.h"
#include "modes/criticalcare/AccHrgStep.h"
#include "modes/criticalcare/CriticalCareProcessor.h"

namespace marrowby {

class ACCProcessor : public CriticalCareProcessor<AccHrgStep> {
 public:
  const char* Code() const override { return MARROWBY_MODE_ACC; }
  const char* Description() const override { return "Adult Critical Care (ACC)"; }
  int MaxEpisodes() const override { return 1; }
  // False when "Approach"/"Site" or the trigger section "ACC1"/"ACC_CCUF" is missing; the field
  // lists are filled only on success.
  bool Prepare(const ReferenceData& data) override;
  // Always true: every problem is an error of its episode, which then gets "HRG" "UZ01Z".
  bool Process(Spell& spell) const override;
};

}  // namespace marrowby
