#include "modes/criticalcare/ACCProcessor.h"

#include "model/ItemNames.h"
#include "modes/criticalcare/AccDays.h"
#include "modes/criticalcare/DayCountCheck.h"

namespace marrowby {
namespace {

// A refused support or level day count becomes "0" before the counts are gathered and totalled.
constexpr FieldCheckSpec kFieldChecks[] = {
    {"ACC_CCUF", "ACC_CCUF", false},
    {"BCSD", "ACCDays", true},
    {"ACSD", "ACCDays", true},
    {"BRSD", "ACCDays", true, "0"},
    {"ARSD", "ACCDays", true, "0"},
    {"RSD", "ACCDays", true},
    {"NSD", "ACCDays", true},
    {"DSD", "ACCDays", true},
    {"LSD", "ACCDays", true},
    {"CCL2D", "ACCDays", true, "0"},
    {"CCL3D", "ACCDays", true, "0"},
};

}  // namespace

bool ACCProcessor::Prepare(const ReferenceData& data) {
  if (!prepareSteps(data, kFieldChecks)) return false;
  inputEpisodeFields_.insert(inputEpisodeFields_.end(),
                             {"ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD",
                              "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date"});
  outputEpisodeFields_.insert(outputEpisodeFields_.end(), {"HRG", "Calc_CC_Days", "Flag"});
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
