#pragma once
// Groups neonatal critical-care daily records.

#include "plugin/IModeProcessor.h"

namespace marrowby {

class NCCProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return "NCC"; }
  const char* Description() const override { return "Neonatal Critical Care (NCC)"; }
  int MaxEpisodes() const override { return 87; }
  bool HideSpellOutput() const override { return true; }
  bool Prepare(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
};

}  // namespace marrowby
