#pragma once
// Groups paediatric critical-care daily records.

#include "plugin/IModeProcessor.h"

namespace marrowby {

class PCCProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return "PCC"; }
  const char* Description() const override { return "Paediatric Critical Care (PCC)"; }
  int MaxEpisodes() const override { return 87; }
  bool HideSpellOutput() const override { return true; }
  bool Prepare(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
};

}  // namespace marrowby
