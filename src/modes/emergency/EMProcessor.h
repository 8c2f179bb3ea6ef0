#pragma once
// Groups one emergency attendance.

#include "plugin/IModeProcessor.h"

namespace marrowby {

class EMProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return "EM"; }
  const char* Description() const override { return "Emergency Medicine (EM)"; }
  int MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }
  bool Prepare(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
};

}  // namespace marrowby
