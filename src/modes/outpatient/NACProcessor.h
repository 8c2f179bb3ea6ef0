#pragma once
// Groups one outpatient attendance: validation, procedure combination, unbundled HRGs from the
// procedures and the treatment specialty, then a procedure-driven, default or attendance HRG and an
// alternative HRG from the main specialty. An attendance with any error, or whose unbundling
// failed, gets "UZ01Z".

#include <memory>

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
  const char* Code() const override { return "NAC"; }
  const char* Description() const override { return "Non-Admitted Consultations (NAC)"; }
  int MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }
  // REQUIRES: data outlives the mode. False at the first missing list, section or trigger type;
  // the mode then counts as unprepared and refuses requests.
  bool Prepare(const ReferenceData& data) override;
  // False (with a spell "PLUGIN" error) only when the mode is not prepared.
  bool Process(Spell& spell) const override;

 private:
  // Binds the code deletion, the rule engine and every step, in order; false at the first failure.
  bool bindSteps(const ReferenceData& data);
  // Creates the diagnosis lists, upper-cases the procedures (the episode's "Procedure" list) and
  // validates.
  bool validate(Episode& episode, TextList& procedures) const;
  // Groups one validated episode; false when its unbundling failed.
  bool groupEpisode(Episode& episode, const TextList& procedures) const;

  std::unique_ptr<EpisodeValidator> validator_;
  RuleEngine engine_;
  CodeDeleteLogic deletion_;
  ProcedureCombinationStep combination_;
  OutpatientUnbundlingStep unbundling_;
  OutpatientSpcStep spc_;
  ProcedureHrgStep procedure_;
  AttendanceHrgStep attendance_;
  AlternativeHrgStep alternative_;
};

}  // namespace marrowby
