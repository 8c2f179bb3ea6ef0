#pragma once
// Picks the dominant activity code of a paediatric day by its number in "PCCHier", selects the HRG
// from trigger section "PCC1" by that code, and refines it from section "PCC2" by the HRG's first
// four characters.

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class PccHrgStep {
 public:
  PccHrgStep() = default;  // unbound
  // Binds "PCCHier", "PCC1"/"CCAC" and "PCC2"/"HRG6"; unbound when any is missing. The
  // references point into engine and data and stay valid until the next preparation.
  PccHrgStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return bound_; }
  // Writes "DomCC", the gate ("Procedure" and the dominant code's position in "CCAC"), creates
  // "HRG" and, on a match, writes it (and a "UZ" error group to "HRG_ERROR", raising no error).
  // Only codes numbered 1 or more compete. False, writing nothing, when unbound or no code
  // qualifies; true once a dominant code was found.
  bool run(Record& record) const;

 private:
  const RuleEngine* engine_ = nullptr;
  const CodeList* hierarchy_ = nullptr;
  const TriggerCodeMap* activityMap_ = nullptr;
  const TriggerCodeMap* refinementMap_ = nullptr;
  bool bound_ = false;
};

}  // namespace marrowby
