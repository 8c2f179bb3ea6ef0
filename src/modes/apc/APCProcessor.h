#pragma once
// Groups an admitted patient care spell of up to 87 episodes: every episode is checked and grouped
// on its own, then the spell takes its results from its one episode, or is summarised from its
// episodes into the spell record and grouped again as a whole.
// Prepare binds every step once; Process only reads the bindings and writes into the spell, so one
// prepared processor serves many threads at once.

#include <memory>

#include "modes/IModeProcessor.h"
#include "modes/apc/BpStep.h"
#include "modes/apc/BurnStep.h"
#include "modes/apc/DiagnosisCcStep.h"
#include "modes/apc/DiagnosisHrgStep.h"
#include "modes/apc/DurationStep.h"
#include "modes/apc/EpisodeCheckStep.h"
#include "modes/apc/ExceptionStep.h"
#include "modes/apc/HrgAssemblyStep.h"
#include "modes/apc/PatientClassificationStep.h"
#include "modes/apc/PbcStep.h"
#include "modes/apc/SpcStep.h"
#include "modes/apc/SpellProcedureStep.h"
#include "modes/apc/SpellSummaryStep.h"
#include "modes/apc/TraumaStep.h"
#include "modes/apc/UnbundlingStep.h"
#include "modes/common/ProcedureHrgStep.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/ProcedureCombinationStep.h"
#include "rules/RuleEngine.h"
#include "validation/EpisodeValidator.h"
#include "validation/SpellValidator.h"

namespace marrowby {

class APCProcessor : public ModeProcessorBase {
 public:
  const char* Code() const override { return "APC"; }
  const char* Description() const override { return "Admitted Patient Care (APC)"; }
  int MaxEpisodes() const override { return 87; }
  bool HideSpellOutput() const override { return false; }
  // REQUIRES: data outlives the processor. False at the first binding that fails; the bindings
  // made before it stay, and the field lists are filled only when everything bound.
  bool Prepare(const ReferenceData& data) override;
  // Always true; may raise EngineError from the rule engine.
  bool Process(Spell& spell) const override;

 private:
  // The per-episode sequence; true when the episode grouped.
  bool groupEpisode(Episode& episode) const;
  void groupOneEpisodeSpell(Spell& spell) const;
  void groupLongerSpell(Spell& spell) const;
  // Runs the BP lookup with "Procedure" standing in for "ProcedureOld", restored afterwards.
  void runBpOnOriginalProcedures(Record& record) const;

  std::unique_ptr<EpisodeValidator> episodeValidator_;
  std::unique_ptr<SpellValidator> spellValidator_;
  EpisodeCheckStep episodeCheck_;
  DurationStep durations_;
  DiagnosisCcStep diagnosisCc_;
  CodeDeleteLogic codeDeletion_;
  ProcedureCombinationStep procedureCombination_;
  UnbundlingStep unbundling_;
  SpcStep spc_;
  ProcedureHrgStep procedureHrg_;
  RuleEngine engine_;
  TraumaStep trauma_;
  BurnStep burn_;
  ExceptionStep exception_;
  DiagnosisHrgStep diagnosisHrg_;
  HrgAssemblyStep hrgAssembly_;
  PbcStep episodePbc_{PbcStep::Source::FirstDiagnosis};
  PbcStep spellPbc_{PbcStep::Source::PDiag};
  SpellProcedureStep spellProcedures_;
  SpellSummaryStep spellSummary_;
  BpStep bp_;
  PatientClassificationStep classification_;
  const ReferenceData* data_ = nullptr;
};

}  // namespace marrowby
