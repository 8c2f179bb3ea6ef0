#include "modes/apc/SpellSummaryStep.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "model/ItemNames.h"
#include "model/Numbers.h"
#include "modes/apc/ApcItems.h"
#include "modes/common/HighestRanked.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

const std::string kProcHier{"ProcHier"};
const std::string kDiagHier{"DiagHier"};
const std::string kPnco{"PNCO"};

// A procedure must rank above this to make its episode the dominant one.
constexpr int32_t kProcedureRankThatDecides = 2;
// The rank of a dominant episode fixed by procedure or trauma: above any list number.
constexpr int32_t kFixedRank = 9999;
// Room reserved in the spell's diagnosis list before the walk.
constexpr std::size_t kDiagnosisRoom = 30;

// S.item := E.item, the episode's item created empty when missing.
void copyItem(Record& to, ItemName toItem, Record& from, ItemName fromItem) {
  const std::string text = from.ensureValue(fromItem);
  to.setValue(toItem, text);
}

}  // namespace

SpellSummaryStep::SpellSummaryStep(Bindings bind) {
  procHier_ = bind.list(kProcHier);
  diagHier_ = bind.list(kDiagHier);
  pnco_ = bind.list(kPnco);
  bound_ = procHier_ != nullptr && diagHier_ != nullptr && pnco_ != nullptr;
}

const Episode* SpellSummaryStep::procedureDominant(const Spell& spell) const {
  const TextList* procedures = spell.findArray(item::Procedure);
  if (procedures == nullptr) return nullptr;
  const RankedCode best = highestRanked(*procedures, *procHier_);
  if (!best.found() || best.rank <= kProcedureRankThatDecides) return nullptr;
  const auto position = static_cast<std::size_t>(best.position);
  return position < spell.procedureEpisodes.size() ? spell.procedureEpisodes[position] : nullptr;
}

bool SpellSummaryStep::run(Spell& spell) const {
  const trace::StepScope traced(spell, "spell summary");
  if (!bound_) return false;
  if (spell.episodes.empty()) {
    spell.addError(GroupingError("SPELL", "Zero episode spell"));
    return false;
  }
  std::vector<Episode>& episodes = spell.episodes;
  Episode& first = episodes.front();

  // The dominant episode as an index, so that it can be written to; fixed once chosen by
  // procedure or trauma.
  std::optional<std::size_t> dominant;
  int32_t rank = -1;
  if (const Episode* byProcedure = procedureDominant(spell)) {
    for (std::size_t e = 0; e < episodes.size(); ++e) {
      if (&episodes[e] == byProcedure) {
        dominant = e;
        rank = kFixedRank;
      }
    }
  }

  copyItem(spell, item::ADMIMETH, first, item::ADMIMETH);
  copyItem(spell, item::ADMISORC, first, item::ADMISORC);
  copyItem(spell, item::PSSCLASSPAT, first, item::CLASSPAT);
  copyItem(spell, item::PSSAge, first, item::Age);

  if (const std::string* trauma = first.findValue(item::TraumaHRG);
      trauma != nullptr && !trauma->empty()) {
    dominant = 0;
    rank = kFixedRank;
  }
  const bool fixed = rank == kFixedRank;

  TextList& diagnoses = spell.ensureArray(item::Diagnosis);
  diagnoses.reserve(std::max(diagnoses.size(), kDiagnosisRoom));
  bool clearPnco = false;
  int64_t netDuration = 0;
  int64_t duration = 0;
  int64_t criticalCareDays = 0;

  for (std::size_t e = 0; e < episodes.size(); ++e) {
    Episode& episode = episodes[e];
    if (const TextList* unbundled = episode.findArray(item::UnbundledHRG)) {
      for (const std::string& hrg : *unbundled) spell.appendToArray(item::UnbundledHRG, hrg);
    }

    const TextList& own = episode.ensureArray(item::Diagnosis);
    if (own.empty()) {
      if (diagnoses.empty()) diagnoses.emplace_back();
    } else {
      const int32_t* number = fixed ? nullptr : diagHier_->find(own.front());
      if (number != nullptr && *number > rank) {
        dominant = e;
        rank = *number;
        diagnoses.insert(diagnoses.begin(), own.begin(), own.end());
      } else if (dominant == e) {
        diagnoses.insert(diagnoses.begin(), own.begin(), own.end());
      } else {
        diagnoses.insert(diagnoses.end(), own.begin(), own.end());
      }
    }

    // One episode without a "PNCO" diagnosis makes every "PNCO" code of the spell go.
    if (!clearPnco && std::none_of(own.begin(), own.end(), [this](const std::string& code) {
          return pnco_->contains(code);
        })) {
      clearPnco = true;
    }

    netDuration += atoiText(episode.ensureValue(item::EpiDur));
    duration += atoiText(episode.ensureValue(item::EpiDurValue));
    criticalCareDays += atoiText(episode.ensureValue(item::CRITICALCAREDAYS));
  }

  Episode& chosen = episodes[dominant.value_or(0)];
  chosen.setValue(item::SpellReportFlag, "1");
  for (ItemName name : {item::Age, item::SEX, item::CLASSPAT, item::MAINSPEF, item::TRETSPEF,
                        item::NEOCARE}) {
    copyItem(spell, name, chosen, name);
  }
  const TextList& chosenDiagnoses = chosen.ensureArray(item::Diagnosis);
  if (!chosenDiagnoses.empty()) spell.insertValue(item::PDiag, chosenDiagnoses[0]);
  if (chosenDiagnoses.size() >= 2) spell.insertValue(item::SDiag, chosenDiagnoses[1]);
  Episode& last = episodes.back();
  copyItem(spell, item::DISMETH, last, item::DISMETH);
  copyItem(spell, item::DISDEST, last, item::DISDEST);

  // Emptied in place, never removed, so positions keep their meaning.
  for (std::size_t i = 0; i < diagnoses.size(); ++i) {
    if (i > 0 && diagnoses[i] == diagnoses[0]) {
      diagnoses[i].clear();
    } else if (clearPnco && pnco_->contains(diagnoses[i])) {
      diagnoses[i].clear();
    }
  }

  spell.setValue(item::EpiDur, decimalText(netDuration));
  spell.setValue(item::SpellEpiDurValue, decimalText(duration));
  spell.setValue(item::CRITICALCAREDAYS, decimalText(criticalCareDays));

  const std::string* patientClass = spell.findValue(item::CLASSPAT);
  const bool zeroDayOrdinary = netDuration == 0 && patientClass != nullptr && *patientClass == "1";
  spell.setValue(item::SpellReportingEpiDur, zeroDayOrdinary ? "1" : decimalText(netDuration));
  return true;
}

}  // namespace marrowby
