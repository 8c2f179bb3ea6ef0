#include "modes/renal/RenalProcessor.h"

#include "model/ItemNames.h"
#include "model/UpperCase.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

constexpr std::string_view kNotInitialised = "Renal Processor has not been initalised";

bool beginsWithU(const std::string& hrg) { return !hrg.empty() && hrg.front() == 'U'; }

}  // namespace

bool RenalProcessor::Prepare(const ReferenceData& data) {
  data_ = &data;
  renalMod_ = nullptr;

  validator_ = std::make_unique<EpisodeValidator>(data);
  validator_->addField("Age", false, std::string(item::Age));
  validator_->addField("RenalMod", false, std::string(item::RenalMod));
  validator_->addField("RenalSite", false, std::string(item::RenalSite));
  validator_->addField("RenalAccess", true, std::string(item::RenalAccess));
  validator_->addField("RenalBBV", true, std::string(item::HCV));
  validator_->addField("RenalBBV", true, std::string(item::HBV));
  validator_->addField("RenalBBV", true, std::string(item::HIV));

  if (!engine_.prepare(data)) return false;
  renalMod_ = data.triggerTable.findCodeMap("Renal", "RenalMod");
  if (!renalMod_) return false;

  for (std::string_view name : {item::RenalMod, item::RenalSite, item::RenalAccess, item::HBV,
                                item::HCV, item::HIV, item::Age}) {
    inputEpisodeFields_.emplace_back(name);
  }
  outputEpisodeFields_.emplace_back(item::HRG);
  return true;
}

bool RenalProcessor::Process(Spell& spell) const {
  spell.success = false;
  if (!renalMod_ || (validator_ && !data_)) {
    spell.addError(GroupingError("PLUGIN", kNotInitialised));
    return false;
  }
  if (spell.episodes.empty()) return true;

  bool spellResult = true;
  for (Episode& episode : spell.episodes) {
    episode.success = checkEpisode(episode);
    TextList& markers = episode.ensureArray(item::RenalBBV);
    for (std::string_view marker : {item::HCV, item::HBV, item::HIV}) {
      markers.emplace_back(episode.valueOr(marker));
    }
    groupEpisode(episode);
    if (!episode.success) {
      episode.setValue(item::HRG, "UZ01Z");
      spellResult = false;
    }
  }
  spell.success = spellResult;
  return true;
}

bool RenalProcessor::checkEpisode(Episode& episode) const {
  if (!validator_) return false;
  // Absent items are created empty, so the rules and the response see them as "".
  episode.ensureValue(item::RenalAccess);
  for (std::string_view marker : {item::HBV, item::HCV, item::HIV}) {
    upperCaseInPlace(episode.ensureValue(marker));
  }
  return validator_->validate(episode);
}

void RenalProcessor::groupEpisode(Episode& episode) const {
  const trace::StepScope traced(episode, "renal HRG");
  const std::string& modality = episode.ensureValue(item::RenalMod);
  TriggerMatch match;
  if (!engine_.findTrigger(episode, renalMod_->findCode(modality), match, false)) return;
  const TriggerEntry& entry = *match.entry;
  if (beginsWithU(entry.hrg)) {
    if (entry.errorCode == "UZ14") {
      episode.success = false;
      episode.addError(GroupingError(item::RenalMod, modality, ErrorMessage::UZ14RenalError,
                                     ErrorSection::Episode));
    }
    return;
  }
  if (episode.success) episode.setValue(item::HRG, entry.hrg);
}

}  // namespace marrowby
