#pragma once
// Groups an admitted patient care spell of up to 87 episodes.

#include "plugin/IModeProcessor.h"

namespace marrowby {

class APCProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return "APC"; }
  const char* Description() const override { return "Admitted Patient Care (APC)"; }
  int MaxEpisodes() const override { return 87; }
  bool HideSpellOutput() const override { return false; }
  bool Prepare(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
};

}  // namespace marrowby
