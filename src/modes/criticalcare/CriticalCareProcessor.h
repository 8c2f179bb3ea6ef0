#pragma once
// What the three critical-care modes share: a validator built from the mode's table of field
// checks, the mode's own rule engine, the HRG step bound to that engine, and the way a day's
// errors close it.

#include <cstddef>
#include <memory>

#include "model/ItemNames.h"
#include "modes/IModeProcessor.h"
#include "modes/criticalcare/FieldCheckTable.h"
#include "rules/RuleEngine.h"
#include "validation/EpisodeValidator.h"

namespace marrowby {

// A day without errors succeeds; a day with errors gets "HRG" "UZ01Z". True when it succeeded.
inline bool closeDay(Episode& episode) {
  if (episode.errors.empty()) {
    episode.success = true;
    return true;
  }
  episode.setValue(item::HRG, "UZ01Z");
  return false;
}

// REQUIRES: HrgStep has prepare(const RuleEngine&, const ReferenceData&) -> bool.
template <class HrgStep>
class CriticalCareProcessor : public ModeProcessorBase {
 public:
  CriticalCareProcessor() = default;
  // The step points at this mode's own engine.
  CriticalCareProcessor(const CriticalCareProcessor&) = delete;
  CriticalCareProcessor& operator=(const CriticalCareProcessor&) = delete;

  bool HideSpellOutput() const override { return true; }

 protected:
  // Builds the validator from checks (whatever follows), then prepares the engine and the step;
  // false when either cannot. REQUIRES: data outlives the mode.
  template <std::size_t N>
  bool prepareSteps(const ReferenceData& data, const FieldCheckRow (&checks)[N]) {
    validator_ = buildValidator(data, checks);
    return engine_.prepare(data) && hrgStep_.prepare(engine_, data);
  }

  std::unique_ptr<EpisodeValidator> validator_;
  RuleEngine engine_;
  HrgStep hrgStep_;
};

}  // namespace marrowby
