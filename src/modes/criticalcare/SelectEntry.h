#pragma once
// The trigger selection of the critical-care HRG steps: one code looked up in one bound section and
// type, its triggers tried with DGVP conditions left out.

#include <string>

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/TriggerTable.h"

namespace marrowby {

// The first entry whose rules hold for code, or null when the code has no row or none holds. The
// entry points into the reference data and stays valid until the next preparation.
inline const TriggerEntry* selectEntry(const RuleEngine& engine, Record& record,
                                       const TriggerCodeMap& map, const std::string& code) {
  TriggerMatch match;
  if (!engine.findTrigger(record, map.findCode(code), match, /*excludeDGVP=*/true)) return nullptr;
  return match.entry;
}

}  // namespace marrowby
