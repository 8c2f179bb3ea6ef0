#include "modes/criticalcare/NCCProcessor.h"

#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "modes/criticalcare/DateItemCheck.h"
#include "modes/criticalcare/NccDerivedCodes.h"
#include "modes/criticalcare/WeightBand.h"

namespace marrowby {
namespace {

// The band is checked in place of the weight, but reported under the weight's name.
constexpr FieldCheckSpec kFieldChecks[] = {
    {item::DISMETH, "DISMETH", false},
    {item::Age_days, "Age_days", false, "0"},
    {item::CCAC, "CCAC", true},
    {item::NCC_CCUF, "NCC_CCUF", false},
    {item::PerWtBand, "PerWtBand", false, "", "PerWt"},
    {item::GestLen, "GestLen", false, "0"},
};

}  // namespace

bool NCCProcessor::Prepare(const ReferenceData& data) {
  if (!prepareSteps(data, kFieldChecks)) return false;
  appendFields(inputEpisodeFields_, {item::PROCODET, item::CCDate, item::DISDATE, item::NCC_CCUF,
                                     item::Age_days, item::DISMETH, item::GestLen, item::PerWt,
                                     item::CCAC});
  appendFields(outputEpisodeFields_, {item::HRG});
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
    if (!closeDay(episode)) episode.setValue(item::GroupingMethodFlag, kUngroupedFlag);
  }
  // Failed days do not fail the spell: only the spell's own errors do.
  spell.success = spell.errors.empty();
  return true;
}

}  // namespace marrowby
