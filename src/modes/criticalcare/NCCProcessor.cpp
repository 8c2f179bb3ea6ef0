#include "modes/criticalcare/NCCProcessor.h"

#include "model/ItemNames.h"
#include "modes/criticalcare/DateItemCheck.h"
#include "modes/criticalcare/FieldCheckTable.h"
#include "modes/criticalcare/NccDerivedCodes.h"
#include "modes/criticalcare/WeightBand.h"

namespace marrowby {
namespace {

// The band is checked in place of the weight, but reported under the weight's name.
const FieldCheckRow kFieldChecks[] = {
    {"DISMETH", "DISMETH", false},
    {"Age_days", "Age_days", false, "0"},
    {"CCAC", "CCAC", true},
    {"NCC_CCUF", "NCC_CCUF", false},
    {"PerWtBand", "PerWtBand", false, "", "PerWt"},
    {"GestLen", "GestLen", false, "0"},
};

constexpr std::string_view kErrorHrg{"UZ01Z"};
constexpr std::string_view kErrorFlag{"U"};

}  // namespace

bool NCCProcessor::Prepare(const ReferenceData& data) {
  validator_ = buildValidator(data, kFieldChecks);
  if (!engine_.prepare(data)) return false;
  if (!hrgStep_.prepare(engine_, data)) return false;
  inputEpisodeFields_.insert(inputEpisodeFields_.end(),
                             {"PROCODET", "CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH",
                              "GestLen", "PerWt", "CCAC"});
  outputEpisodeFields_.insert(outputEpisodeFields_.end(), {"HRG"});
  return true;
}

bool NCCProcessor::checkDay(Episode& episode) const {
  if (!validator_) return false;
  // Every check runs and reports, also after an earlier one failed.
  const bool careDate = checkDateItem(episode, item::CCDate);
  const bool dischargeDate = checkDateItem(episode, item::DISDATE);
  const bool fields = validator_->validate(episode);
  return careDate && dischargeDate && fields;
}

bool NCCProcessor::Process(Spell& spell) const {
  for (Episode& episode : spell.episodes) {
    assignWeightBand(episode);
    episode.array(item::CCAC);
    if (checkDay(episode)) {
      appendDerivedCodes(episode);
      hrgStep_.run(episode);
    }
    if (episode.errors.empty()) {
      episode.success = true;
    } else {
      episode.setValue(item::HRG, kErrorHrg);
      episode.setValue(item::GroupingMethodFlag, kErrorFlag);
    }
  }
  // Failed days do not fail the spell: only the spell's own errors do.
  spell.success = spell.errors.empty();
  return true;
}

}  // namespace marrowby
