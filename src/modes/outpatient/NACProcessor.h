#pragma once
// Groups one outpatient attendance: validation, procedure combination, unbundled HRGs from the
// procedures and the treatment specialty, then a procedure-driven, default or attendance HRG and an
// alternative HRG from the main specialty. An attendance with any error, or whose unbundling
// failed, gets "UZ01Z".

#include <memory>

#include "marrowby/protocol.h"
#include "modes/IModeProcessor.h"
#include "modes/common/ProcedureHrgStep.h"
#include "modes/outpatient/AlternativeHrgStep.h"
#include "modes/outpatient/AttendanceHrgStep.h"
#include "modes/outpatient/OutpatientSpcStep.h"
#include "modes/outpatient/OutpatientUnbundlingStep.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/ProcedureCombinationStep.h"
#include "rules/RuleEngine.h"
#include "validation/EpisodeValidator.h"

namespace marrowby {

class NACProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return MARROWBY_MODE_NAC; }
  const char* Description() const override { return "Non-Admitted Consultations (NAC)"; }
  int MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }
  // REQUIRES: data outlives the mode. False at the first missing list, section or trigger type;
  // the mode then counts as unprepared and refuses requests.
  bool Prepare(const ReferenceData& data) override;
  // False (with a spell "PLUGIN" error) only when the mode is not prepared.
  bool Process(Spell& spell) const override;

 private:
  // The validator and the steps in the order of preparation, built whole by a preparation that
  // bound everything.
  struct Steps {
    Steps(const ReferenceData& data, BindingLog& log);
    const EpisodeValidator validator;
    // The engine binds the supplementary codes that the code deletion then uses.
    const RuleEngine engine;
    const CodeDeleteLogic deletion;
    const ProcedureCombinationStep combination;
    const OutpatientUnbundlingStep unbundling;
    const OutpatientSpcStep spc;
    const ProcedureHrgStep procedure;
    const AttendanceHrgStep attendance;
    const AlternativeHrgStep alternative;
  };

  bool validate(const Steps& s, Episode& episode, TextList& procedures) const;
  bool groupEpisode(const Steps& s, Episode& episode, const TextList& procedures) const;

  std::unique_ptr<const Steps> steps_;  // null until a preparation bound everything
};

}  // namespace marrowby
