#pragma once
// Appends to an episode's "UnbundledHRG" the HRGs of activity counted apart from its HRG: per
// procedure the first matching section of group A ("Uassess", "UChem1", "UChem2", "UDrugs", "URad"),
// then, once, the "TRETSPEF" HRG of "UNPCC", then the first matching section of group B
// ("URadiot1", "URadiot2", "Urehab", "URenal"). Each match consumes the codes it used. Bound once,
// then only read.

#include <array>
#include <string>

#include "model/Record.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class UnbundlingStep {
 public:
  UnbundlingStep() = default;  // unbound
  // Binds the nine procedure sections (trigger type "OPCS") and, when the section exists,
  // "UNPCC"/"TRETSPEF". Bound when all nine exist and "UNPCC", if present, has that type. The
  // references kept point into deletion, engine and data and stay valid until the next preparation.
  UnbundlingStep(const CodeDeleteLogic& deletion, const RuleEngine& engine, Bindings bind);
  bool bound() const { return bound_; }
  // False when unbound or when a matched entry had the HRG "UZ01Z" (the episode then fails);
  // true otherwise. Creates "Procedure" and "TRETSPEF" empty when absent; blanks consumed codes.
  bool run(Record& record) const;

 private:
  struct Section {
    const TriggerCodeMap* codes = nullptr;
    bool counted = false;  // "Urehab": the HRG carries the rehabilitation day count
  };
  static constexpr std::size_t kGroupA = 5;
  static constexpr std::size_t kGroupB = 4;

  // Tries the sections in order with the procedure at position; the first that yields an entry
  // is used. False when that entry's HRG is "UZ01Z".
  template <std::size_t N>
  bool unbundleProcedure(Record& record, TextList& procedures, std::size_t position,
                         const std::string& code, const std::array<Section, N>& sections,
                         bool reportErrors) const;
  // The "UNPCC" HRG of the episode's "TRETSPEF"; false when it is "UZ01Z".
  bool checkTreatmentSpecialty(Record& record) const;

  bool bound_ = false;
  const CodeDeleteLogic* deletion_ = nullptr;
  const RuleEngine* engine_ = nullptr;
  std::array<Section, kGroupA> groupA_{};
  std::array<Section, kGroupB> groupB_{};
  const TriggerCodeMap* unpcc_ = nullptr;  // null when the reference data has no "UNPCC"
};

}  // namespace marrowby
