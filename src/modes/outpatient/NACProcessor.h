#pragma once
// Groups one outpatient attendance.

#include "plugin/IModeProcessor.h"

namespace marrowby {

class NACProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return "NAC"; }
  const char* Description() const override { return "Non-Admitted Consultations (NAC)"; }
  int MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }
  bool Prepare(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
};

}  // namespace marrowby
