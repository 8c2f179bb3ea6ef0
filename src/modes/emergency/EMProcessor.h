#pragma once
// Groups emergency attendances: each episode's investigation-treatment pairings give the HRG, which
// its patient group may then replace; an attendance without a match or with errors gets "UZ01Z".

#include <memory>

#include "marrowby/protocol.h"
#include "modes/IModeProcessor.h"
#include "modes/emergency/EmCombinationHrgStep.h"
#include "modes/emergency/EmPatientGroupStep.h"
#include "rules/RuleEngine.h"
#include "validation/EpisodeValidator.h"

namespace marrowby {

class EMProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return MARROWBY_MODE_EM; }
  const char* Description() const override { return "Emergency Medicine (EM)"; }
  int MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }
  // REQUIRES: data outlives the mode. False when "EM"/"Combination" or "EM"/"AEPatGroup" is
  // missing or the rule engine cannot bind; no steps are then kept and the mode
  // refuses requests.
  bool Prepare(const ReferenceData& data) override;
  // False (with a spell "PLUGIN" error) only when the mode is not prepared.
  bool Process(Spell& spell) const override;

 private:
  // The validator and the steps, built whole by a preparation that bound everything.
  struct Steps {
    Steps(const ReferenceData& data, BindingLog& log);
    const EpisodeValidator validator;
    const EmCombinationHrgStep combination;
    const RuleEngine engine;
    const EmPatientGroupStep patientGroup;
  };

  bool checkEpisode(const Steps& s, Episode& episode) const;

  std::unique_ptr<const Steps> steps_;  // null until a preparation bound everything
};

}  // namespace marrowby
