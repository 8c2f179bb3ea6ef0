#include "modes/outpatient/NACProcessor.h"

#include "model/ItemNames.h"
#include "model/UpperCase.h"

namespace marrowby {
namespace {

constexpr std::string_view kNotInitialised = "NAC Processor has not been initalised";

}  // namespace

bool NACProcessor::Prepare(const ReferenceData& data) {
  validator_ = std::make_unique<EpisodeValidator>(data);
  validator_->addField("Age", false, std::string(item::Age));
  validator_->addField("SEX", false, std::string(item::SEX));
  validator_->addField("MAINSPEF", false, std::string(item::MAINSPEF));
  validator_->addField("TRETSPEF", false, std::string(item::TRETSPEF));
  validator_->addField("FIRSTATT", false, std::string(item::FIRSTATT));
  validator_->addField("OPCS", true, std::string(item::Procedure));

  // A mode with a step left unbound would answer without output fields (they are appended last):
  // it drops its validator and refuses requests instead.
  if (!bindSteps(data)) {
    validator_.reset();
    return false;
  }
  for (std::string_view name :
       {item::Age, item::SEX, item::MAINSPEF, item::TRETSPEF, item::FIRSTATT, item::Procedure}) {
    inputEpisodeFields_.emplace_back(name);
  }
  for (std::string_view name :
       {item::HRG, item::GroupingMethodFlag, item::DGVP, item::ALT_HRG, item::UnbundledHRG}) {
    outputEpisodeFields_.emplace_back(name);
  }
  return true;
}

bool NACProcessor::bindSteps(const ReferenceData& data) {
  return deletion_.prepare(data) && engine_.prepare(data) &&
         combination_.prepare(data, engine_, deletion_) &&
         unbundling_.prepare(engine_, deletion_, data) && spc_.prepare(engine_, data) &&
         procedure_.prepare(engine_, data) && attendance_.prepare(engine_, data) &&
         alternative_.prepare(engine_, data);
}

bool NACProcessor::Process(Spell& spell) const {
  spell.success = false;
  if (!validator_) {  // never prepared, or the preparation stopped early
    spell.addError(GroupingError("PLUGIN", kNotInitialised));
    return false;
  }
  if (spell.episodes.empty()) return true;

  bool spellResult = true;
  for (Episode& episode : spell.episodes) {
    episode.success = false;
    // The list is a map entry: it stays in place while the steps add other items.
    TextList& procedures = episode.ensureArray(item::Procedure);
    const bool valid = validate(episode, procedures);
    const bool unbundled = groupEpisode(episode, procedures);
    if (!(valid && unbundled)) {
      episode.setValue(item::HRG, "UZ01Z");
      episode.setValue(item::GroupingMethodFlag, "U");
      spellResult = false;
    }
    if (episode.ensureValue(item::HRG) == "UZ01Z") episode.setValue(item::ALT_HRG, "");
    if (episode.errors.empty()) {
      episode.success = true;
    } else {
      spellResult = false;
    }
  }
  spell.success = spellResult;
  return true;
}

bool NACProcessor::validate(Episode& episode, TextList& procedures) const {
  episode.ensureArray(item::Diagnosis);
  episode.ensureArray(item::DiagnosisCC);
  upperCaseInPlace(procedures);
  return validator_->validate(episode);
}

bool NACProcessor::groupEpisode(Episode& episode, const TextList& procedures) const {
  episode.ensureArray(item::ProcedureOld) = procedures;
  episode.setValue(item::EpiDur, "0");
  combination_.run(episode);
  const bool unbundled = unbundling_.run(episode);
  spc_.run(episode);
  procedure_.run(episode);
  attendance_.run(episode);
  alternative_.run(episode);
  return unbundled;
}

}  // namespace marrowby
