#include "modes/criticalcare/NCCProcessor.h"

#include "model/ItemNames.h"
#include "modes/criticalcare/DateItemCheck.h"
#include "modes/criticalcare/NccDerivedCodes.h"
#include "modes/criticalcare/WeightBand.h"

namespace marrowby {
namespace {

// The band is checked in place of the weight, but reported under the weight's name.
constexpr FieldCheckSpec kFieldChecks[] = {
    {"DISMETH", "DISMETH", false},
    {"Age_days", "Age_days", false, "0"},
    {"CCAC", "CCAC", true},
    {"NCC_CCUF", "NCC_CCUF", false},
    {"PerWtBand", "PerWtBand", false, "", "PerWt"},
    {"GestLen", "GestLen", false, "0"},
};

constexpr std::string_view kErrorFlag{"U"};

}  // namespace

bool NCCProcessor::Prepare(const ReferenceData& data) {
  if (!prepareSteps(data, kFieldChecks)) return false;
  inputEpisodeFields_.insert(inputEpisodeFields_.end(),
                             {"PROCODET", "CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH",
                              "GestLen", "PerWt", "CCAC"});
  outputEpisodeFields_.insert(outputEpisodeFields_.end(), {"HRG"});
  return true;
}

bool NCCProcessor::checkDay(Episode& episode) const {
  if (!steps().validator) return false;
  // Every check runs and reports, also after an earlier one failed.
  const bool dates = checkCareDates(episode);
  const bool fields = steps().validator->validate(episode);
  return dates && fields;
}

bool NCCProcessor::Process(Spell& spell) const {
  for (Episode& episode : spell.episodes) {
    assignWeightBand(episode);
    episode.ensureArray(item::CCAC);
    if (checkDay(episode)) {
      appendDerivedCodes(episode);
      steps().hrgStep.run(episode);
    }
    if (!closeDay(episode)) episode.setValue(item::GroupingMethodFlag, kErrorFlag);
  }
  // Failed days do not fail the spell: only the spell's own errors do.
  spell.success = spell.errors.empty();
  return true;
}

}  // namespace marrowby
