#pragma once
// Groups one record of the renal dataset.

#include "plugin/IModeProcessor.h"

namespace marrowby {

class RenalProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return "NRD"; }
  const char* Description() const override { return "National Renal Dataset (NRD)"; }
  int MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }
  bool Prepare(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
};

}  // namespace marrowby
