#pragma once
// Fills the spell record of a spell of several episodes from its episodes: chooses the dominant
// episode (by a procedure ranked above 2 in "ProcHier", by a trauma HRG on the first episode, else
// by the "DiagHier" rank of the primary diagnoses), builds the spell's "Diagnosis" with the dominant
// episode's diagnoses first and clears repeats and "PNCO" codes, sums the durations, and takes the
// admission items from the first episode and the discharge items from the last. Bound once, then
// only read.

#include "model/Record.h"
#include "tables/Bindings.h"

namespace marrowby {

class SpellSummaryStep {
 public:
  SpellSummaryStep() = default;  // unbound
  // Binds the lists "ProcHier", "DiagHier" and "PNCO"; bound when all exist. References stay valid
  // until the next preparation.
  explicit SpellSummaryStep(Bindings bind);
  bool bound() const { return bound_; }
  // REQUIRES: spell.procedureEpisodes parallel to the spell's "Procedure" (as the processor builds
  // them). False when unbound (nothing written) or when the spell has no episode (the "Zero episode
  // spell" error is appended); true once the spell record is filled. Episode items it reads but
  // that are missing are created empty; the dominant episode gets "SpellReportFlag" "1".
  bool run(Spell& spell) const;

 private:
  // The episode that stands for the spell, before the diagnosis walk may still choose one.
  const Episode* procedureDominant(const Spell& spell) const;

  bool bound_ = false;
  const CodeList* procHier_ = nullptr;
  const CodeList* diagHier_ = nullptr;
  const CodeList* pnco_ = nullptr;
};

}  // namespace marrowby
