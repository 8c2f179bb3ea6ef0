#pragma once
// Builds the spell-level procedure lists of a spell of several episodes: "Procedure" holds every
// episode's codes in order, a gap of blanks kept as one "" before the next code and "|" between
// episodes, with procedureEpisodes naming the episode of each element; "ProcedureOld" is the plain
// concatenation of the episodes' "ProcedureOld".

#include "model/Record.h"

namespace marrowby {

class SpellProcedureStep {
 public:
  // Always true. Replaces whatever the spell record held under both names and procedureEpisodes.
  bool run(Spell& spell) const;
};

}  // namespace marrowby
