#pragma once
// Groups one adult critical-care period.

#include "plugin/IModeProcessor.h"

namespace marrowby {

class ACCProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return "ACC"; }
  const char* Description() const override { return "Adult Critical Care (ACC)"; }
  int MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }
  bool Prepare(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
};

}  // namespace marrowby
