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
  CodeDeleteLogic() = default;  // unbound
  // Works with the supplementary codes of the mode's engine; unbound unless both lists exist.
  explicit CodeDeleteLogic(SupplementaryCodes codes)
      : codes_(codes), bound_(codes.bound()) {}
  bool bound() const { return bound_; }

  // After an unbundling match on the procedure at 0-based position p: blanks the codes the match
  // used. Does nothing when unbound.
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
  bool bound_ = false;
};

}  // namespace marrowby
