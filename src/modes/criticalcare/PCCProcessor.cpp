#include "modes/criticalcare/PCCProcessor.h"

#include "model/ItemNames.h"
#include "model/UpperCase.h"
#include "modes/criticalcare/DateItemCheck.h"
#include "modes/criticalcare/PccActivityCodes.h"
#include "modes/criticalcare/PccCounters.h"
#include "modes/criticalcare/PccDischargeMethod.h"
#include "modes/criticalcare/PccLongStay.h"

namespace marrowby {
namespace {

constexpr FieldCheckSpec kFieldChecks[] = {
    {item::PCC_CCUF, "PCC_CCUF", false},
    {item::CCAC, "CCAC", true},
    {item::DISMETH, "DISMETH", false},
    {item::Diagnosis, "ICD", true},
    {item::Procedure, "OPCS", true},
};

}  // namespace

bool PCCProcessor::Prepare(const ReferenceData& data) {
  if (!prepareSteps(data, kFieldChecks)) return false;
  appendFields(inputEpisodeFields_, {item::PROCODET, item::CCDate, item::DISDATE, item::DISMETH,
                                     item::PCC_CCUF, item::CCAC, item::Procedure, item::Diagnosis});
  appendFields(outputEpisodeFields_, {item::HRG});
  return true;
}

bool PCCProcessor::checkDay(Episode& episode) const {
  if (!steps().validator) return false;
  // Every check runs and reports, also after an earlier one failed.
  const bool dates = checkCareDates(episode);
  upperCaseInPlace(episode.ensureArray(item::Diagnosis));
  upperCaseInPlace(episode.ensureArray(item::Procedure));
  const bool fields = steps().validator->validate(episode);
  return dates && fields;
}

bool PCCProcessor::Process(Spell& spell) const {
  PccCounters counters;
  bool spellFailed = false;
  for (Episode& episode : spell.episodes) {
    const bool valid = checkDay(episode);
    limitActivityCodes(episode, counters);
    recodeDischargeMethod(episode);
    if (valid && steps().hrgStep.run(episode)) switchLongStayCodes(episode, counters, steps().hrgStep);
    if (!closeDay(episode)) spellFailed = true;
  }
  spell.success = !spellFailed;
  return true;
}

}  // namespace marrowby
