#pragma once
// Unbundled HRGs of an outpatient attendance from its procedures: each code is tried in nine
// trigger sections in a fixed order, the first section that matches handles it, and the codes the
// match used are then blanked so that they are not counted again. "Urehab" HRGs carry the
// rehabilitation day count. References kept point into ReferenceData, the engine and the code
// deletion, and stay valid until the next preparation.

#include <array>
#include <string_view>

#include "model/Record.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class OutpatientUnbundlingStep {
 public:
  // The sections, in the order they are tried.
  static constexpr std::array<std::string_view, 9> kSections{
      "Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1", "URadiot2", "Urehab", "URenal"};

  OutpatientUnbundlingStep() = default;  // unbound
  // Binds the "OPCS" code map of every section; unbound unless all exist.
  OutpatientUnbundlingStep(const RuleEngine& engine, const CodeDeleteLogic& deletion,
                           Bindings bind);
  bool bound() const { return engine_ && deletion_ && sectionsBound_ == kSections.size(); }
  // Appends to "UnbundledHRG" and "ProcedureOld" and blanks consumed codes in "Procedure".
  // False when unbound, or when some match gave "UZ01Z" (with a "UZ05"/"UZ06" error if it says so).
  bool run(Record& record) const;

 private:
  const RuleEngine* engine_ = nullptr;
  const CodeDeleteLogic* deletion_ = nullptr;
  std::array<const TriggerCodeMap*, kSections.size()> codeMaps_{};
  std::size_t sectionsBound_ = 0;
};

}  // namespace marrowby
