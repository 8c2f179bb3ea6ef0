#pragma once
// What the three critical-care modes share: a validator built from the mode's table of field
// checks, the mode's own rule engine, the HRG step bound to that engine, and the way a day's
// errors close it.

#include <cstddef>
#include <memory>

#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "modes/IModeProcessor.h"
#include "rules/RuleEngine.h"
#include "validation/EpisodeValidator.h"

namespace marrowby {

// A day without errors succeeds; a day with errors gets "HRG" "UZ01Z". True when it succeeded.
inline bool closeDay(Episode& episode) {
  if (episode.errors.empty()) {
    episode.success = true;
    return true;
  }
  episode.setValue(item::HRG, kUngroupedHrg);
  return false;
}

// REQUIRES: HrgStep is made from (const RuleEngine&, Bindings) and has bound().
template <class HrgStep>
class CriticalCareProcessor : public ModeProcessorBase {
 public:
  CriticalCareProcessor() = default;
  CriticalCareProcessor(const CriticalCareProcessor&) = delete;
  CriticalCareProcessor& operator=(const CriticalCareProcessor&) = delete;

  bool HideSpellOutput() const override { return true; }

 protected:
  // The validator, the mode's own engine and the HRG step bound to it, built whole by Prepare and
  // only read afterwards.
  struct Steps {
    // Without checks (null), no validator, as before any preparation.
    Steps(const FieldCheckSpec* checks, std::size_t count, const ReferenceData& data, BindingLog& log)
        : validator(checks ? buildValidator(data, checks, count, log) : nullptr),
          engine(boundStep<RuleEngine>(log, Bindings(data, log))),
          hrgStep(boundStep<HrgStep>(log, engine, Bindings(data, log))) {}

    static std::unique_ptr<EpisodeValidator> buildValidator(const ReferenceData& data,
                                                            const FieldCheckSpec* checks,
                                                            std::size_t count, BindingLog& log) {
      auto validator = std::make_unique<EpisodeValidator>(data);
      validator->addFields(checks, count, log);
      return validator;
    }

    const std::unique_ptr<EpisodeValidator> validator;  // null before any preparation
    const RuleEngine engine;
    const HrgStep hrgStep;
  };

  // Builds the validator from checks (whatever follows), then the engine and the step; false when
  // either cannot bind. REQUIRES: data outlives the mode.
  template <std::size_t N>
  bool prepareSteps(const ReferenceData& data, const FieldCheckSpec (&checks)[N]) {
    bool bound = false;
    steps_ = this->template buildSteps<Steps>(bound, checks, N, data);
    return bound;
  }

  // The prepared steps, or, before a preparation, steps without validator or bindings.
  const Steps& steps() const {
    if (steps_) return *steps_;
    static const ReferenceData kNoTables;
    static const Steps kUnprepared = [] {
      BindingLog log("");
      log.step(false);
      return Steps(nullptr, 0, kNoTables, log);
    }();
    return kUnprepared;
  }

 private:
  std::unique_ptr<const Steps> steps_;
};

}  // namespace marrowby
