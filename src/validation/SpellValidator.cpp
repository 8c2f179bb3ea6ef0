#include "validation/SpellValidator.h"

#include <boost/unordered_set.hpp>
#include <cstdint>

#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "model/Numbers.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {


// Appends a spell-level finding once per validation run.
void reportOnce(Spell& spell, bool& reported, std::string_view field, ErrorMessage message) {
  if (reported) return;
  reported = true;
  spell.addError(GroupingError(field, std::string_view(), message, ErrorSection::Episode));
}

}  // namespace

bool SpellValidator::validate(Spell& spell) const {
  const trace::StepScope traced(spell, "spell check");
  bool passed = true;
  const std::size_t count = spell.episodes.size();
  if (count == 0 || count > static_cast<std::size_t>(kMaxSpellEpisodes)) {
    passed = false;
    spell.addError(GroupingError(std::string_view(), std::string_view(),
                                 ErrorMessage::SpellExceeds87Episodes, ErrorSection::Episode));
  }

  boost::unordered_set<std::string> seenIds;
  if (count > 0) {
    if (const std::string* id = spell.episodes.front().findValue(item::Id)) seenIds.insert(*id);
  }
  // Names already reported inconsistent, so that a name listed twice is still reported once.
  boost::unordered_set<std::string> inconsistentNames;
  bool fallsReported = false;
  bool risesReported = false;
  bool duplicateReported = false;

  for (std::size_t c = 1; c < count; ++c) {
    const Episode& previous = spell.episodes[c - 1];
    const Episode& current = spell.episodes[c];

    for (const ConsistencyItem& consistency : consistencyItems_) {
      const std::string& name = consistency.name;
      const std::string* before = previous.findValue(consistency.item());
      const std::string* after = current.findValue(consistency.item());
      if (before && after && *before == *after) continue;
      passed = false;
      if (inconsistentNames.insert(name).second) {
        spell.addError(GroupingError(name, std::string_view(), ErrorMessage::InconsistentInSpell,
                                     ErrorSection::Episode));
      }
    }

    const std::string* agePrevious = previous.findValue(item::Age);
    const std::string* ageCurrent = current.findValue(item::Age);
    if (!agePrevious || !ageCurrent) {
      spell.addError(GroupingError(item::Age, "Age must be present in every episode"));
      return false;
    }
    const int64_t a = atoiText(*agePrevious);
    const int64_t b = atoiText(*ageCurrent);
    const int64_t d = atoiText(previous.valueOr(item::EpiDurValue));
    if (b < a) {
      passed = false;
      reportOnce(spell, fallsReported, item::Age, ErrorMessage::FallsInEpisodes);
    }
    const int64_t yearsAllowed = (d + 365) / 365;
    if (b - a > yearsAllowed) {
      passed = false;
      reportOnce(spell, risesReported, item::Age, ErrorMessage::RisesMoreThanExpected);
    }

    const std::string* idPrevious = previous.findValue(item::Id);
    const std::string* idCurrent = current.findValue(item::Id);
    if (idPrevious && idCurrent && !seenIds.insert(*idCurrent).second) {
      passed = false;
      reportOnce(spell, duplicateReported, item::Id, ErrorMessage::NotUniqueInSpell);
    }
  }

  if (!fields_.validate(spell)) passed = false;
  return passed;
}

}  // namespace marrowby
