#pragma once
// Groups one record of the renal dataset: the HRG comes from trigger section "Renal", keyed by the
// modality "RenalMod"; site, access, age and the three virus markers are validated first.

#include <memory>

#include "modes/IModeProcessor.h"
#include "rules/RuleEngine.h"
#include "tables/ReferenceData.h"
#include "validation/EpisodeValidator.h"

namespace marrowby {

class RenalProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return "NRD"; }
  const char* Description() const override { return "National Renal Dataset (NRD)"; }
  int MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }
  // REQUIRES: data outlives the mode. False when the rule engine cannot prepare or
  // "Renal"/"RenalMod" is missing; the mode then refuses requests.
  bool Prepare(const ReferenceData& data) override;
  // False (with a spell "PLUGIN" error) only when the mode is not prepared.
  bool Process(Spell& spell) const override;

 private:
  // Repairs the access and virus-marker items and validates the record.
  bool checkEpisode(Episode& episode) const;
  // Looks the modality up; writes the HRG or the "UZ14" error. Clears success on "UZ14".
  void groupEpisode(Episode& episode) const;

  const ReferenceData* data_ = nullptr;
  const TriggerCodeMap* renalMod_ = nullptr;  // "Renal"/"RenalMod"
  std::unique_ptr<EpisodeValidator> validator_;
  RuleEngine engine_;
};

}  // namespace marrowby
