#pragma once
// Groups one record of the renal dataset: the HRG comes from trigger section "Renal", keyed by the
// modality "RenalMod"; site, access, age and the three virus markers are validated first.

#include <memory>

#include "marrowby/protocol.h"
#include "modes/IModeProcessor.h"
#include "rules/RuleEngine.h"
#include "tables/ReferenceData.h"
#include "validation/EpisodeValidator.h"

namespace marrowby {

class RenalProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return MARROWBY_MODE_NRD; }
  const char* Description() const override { return "National Renal Dataset (NRD)"; }
  int MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }
  // REQUIRES: data outlives the mode. False when the rule engine cannot prepare or
  // "Renal"/"RenalMod" is missing; the mode then refuses requests.
  bool Prepare(const ReferenceData& data) override;
  // False (with a spell "PLUGIN" error) only when the mode is not prepared.
  bool Process(Spell& spell) const override;

 private:
  // The validator, the engine and the modality code map, built whole by a preparation that bound
  // everything.
  struct Steps {
    Steps(const ReferenceData& data, BindingLog& log);
    const EpisodeValidator validator;
    const RuleEngine engine;
    const TriggerCodeMap* const renalMod;  // "Renal"/"RenalMod"
  };

  // Repairs the access and virus-marker items and validates the record.
  bool checkEpisode(const Steps& s, Episode& episode) const;
  // Looks the modality up; writes the HRG or the "UZ14" error. Clears success on "UZ14".
  void groupEpisode(const Steps& s, Episode& episode) const;

  std::unique_ptr<const Steps> steps_;  // null until a preparation bound everything
};

}  // namespace marrowby
