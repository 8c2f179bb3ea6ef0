#pragma once
// Consumes procedure codes by blanking them in place: a consumed element becomes the empty text and
// keeps its position, so the array never shrinks. Bound once, then only read.

#include <boost/dynamic_bitset.hpp>
#include <cstddef>

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "rules/SupplementaryCodes.h"
#include "tables/Bindings.h"

namespace marrowby {

enum class MarkingMode { Unbundling, Combination };

using PositionMarks = boost::dynamic_bitset<>;

class CodeDeleteLogic {
 public:
  CodeDeleteLogic() = default;  // not ready
  // Works with the supplementary codes of the mode's engine; not ready unless both lists exist.
  explicit CodeDeleteLogic(SupplementaryCodes codes)
      : codes_(codes), ready_(codes.bound()) {}
  bool ready() const { return ready_; }
  bool bound() const { return ready_; }

  // After an unbundling match on the procedure at 0-based position p: blanks the codes the match
  // used. Does nothing when not ready.
  void deleteMatchedCodes(std::size_t p, const TriggerMatch& match, TextList& procedures) const;
  // Adds marks for the positions that the "Procedure" conditions of rule looked at; marks grows to
  // the array's size when shorter. Condition types without a marking rule ("True", the sums, the
  // DGVP types, "AllDataItemInList") mark nothing.
  void markRuleCodes(std::size_t p, const RuleDefinition& rule, const TextList& procedures,
                     PositionMarks& marks, MarkingMode mode) const;
  // Every marked element becomes the empty text.
  static void blankMarked(TextList& procedures, const PositionMarks& marks);
  // In "Approach" or "Site" (an empty text is not supplementary here).
  bool isSupplementary(const std::string& code) const { return codes_.isSupplementaryCode(code); }

 private:
  SupplementaryCodes codes_;
  bool ready_ = false;
};

}  // namespace marrowby
