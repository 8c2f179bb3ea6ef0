#pragma once
// Groups an admitted patient care spell of up to 87 episodes: every episode is checked and grouped
// on its own, then the spell takes its results from its one episode, or is summarised from its
// episodes into the spell record and grouped again as a whole.
// Prepare builds the steps whole from the tables; Process only reads them and writes into the
// spell, so one prepared processor serves many threads at once.

#include <memory>

#include "marrowby/protocol.h"
#include "model/GroupingCodes.h"
#include "modes/IModeProcessor.h"

namespace marrowby {

class APCProcessor : public ModeProcessorBase {
 public:
  APCProcessor();
  ~APCProcessor() override;

  const char* Code() const override { return MARROWBY_MODE_APC; }
  const char* Description() const override { return "Admitted Patient Care (APC)"; }
  int MaxEpisodes() const override { return kMaxSpellEpisodes; }
  bool HideSpellOutput() const override { return false; }
  // REQUIRES: data outlives the processor. False when a step cannot bind: the steps before it
  // keep their bindings, the later ones get none, and the field lists stay empty.
  bool Prepare(const ReferenceData& data) override;
  // Always true; may raise EngineError from the rule engine.
  bool Process(Spell& spell) const override;

 private:
  // Everything the mode binds from the tables, built whole by Prepare and only read afterwards.
  struct Steps;

  // The prepared steps, or steps without bindings or validators before a preparation.
  const Steps& steps() const;
  // The per-episode sequence; true when the episode grouped.
  bool groupEpisode(const Steps& s, Episode& episode) const;
  void groupOneEpisodeSpell(const Steps& s, Spell& spell) const;
  void groupLongerSpell(const Steps& s, Spell& spell) const;
  // Runs the BP lookup with "Procedure" standing in for "ProcedureOld", restored afterwards.
  void runBpOnOriginalProcedures(const Steps& s, Record& record) const;

  std::unique_ptr<const Steps> steps_;
  const ReferenceData* data_ = nullptr;
};

}  // namespace marrowby
