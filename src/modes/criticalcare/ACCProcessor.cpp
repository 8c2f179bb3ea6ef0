#include "modes/criticalcare/ACCProcessor.h"

#include "model/ItemNames.h"
#include "modes/criticalcare/AccDays.h"
#include "modes/criticalcare/DayCountCheck.h"

namespace marrowby {
namespace {

// A refused support or level day count becomes "0" before the counts are gathered and totalled.
constexpr FieldCheckSpec kFieldChecks[] = {
    {item::ACC_CCUF, "ACC_CCUF", false},
    {item::BCSD, "ACCDays", true},
    {item::ACSD, "ACCDays", true},
    {item::BRSD, "ACCDays", true, "0"},
    {item::ARSD, "ACCDays", true, "0"},
    {item::RSD, "ACCDays", true},
    {item::NSD, "ACCDays", true},
    {item::DSD, "ACCDays", true},
    {item::LSD, "ACCDays", true},
    {item::CCL2D, "ACCDays", true, "0"},
    {item::CCL3D, "ACCDays", true, "0"},
};

}  // namespace

bool ACCProcessor::Prepare(const ReferenceData& data) {
  if (!prepareSteps(data, kFieldChecks)) return false;
  appendFields(inputEpisodeFields_, {item::ACC_CCUF, item::BCSD, item::ACSD, item::BRSD, item::ARSD,
                                     item::RSD, item::NSD, item::DSD, item::LSD, item::CCL2D,
                                     item::CCL3D, item::CC_Start_Date, item::CC_Discharge_Date});
  appendFields(outputEpisodeFields_, {item::HRG, item::Calc_CC_Days, item::Flag});
  return true;
}

bool ACCProcessor::Process(Spell& spell) const {
  bool spellFailed = false;
  for (Episode& episode : spell.episodes) {
    if (steps().validator) steps().validator->validate(episode);
    appendAccDays(episode);
    steps().hrgStep.run(episode);
    checkDayCounts(episode);
    if (!closeDay(episode)) spellFailed = true;
  }
  spell.success = !spellFailed;
  return true;
}

}  // namespace marrowby
