#include "modes/emergency/EMProcessor.h"

#include "model/ItemNames.h"

namespace marrowby {
namespace {

constexpr std::string_view kNotInitialised = "EM Processor has not been initalised";

}  // namespace

bool EMProcessor::Prepare(const ReferenceData& data) {
  validator_.reset();
  if (!combination_.prepare(engine_, data)) return false;
  if (!engine_.prepare(data)) return false;
  if (!patientGroup_.prepare(engine_, data)) return false;

  for (std::string_view name : {item::Age, item::AEPatGroup, item::Invest, item::Treat}) {
    inputEpisodeFields_.emplace_back(name);
  }
  outputEpisodeFields_.emplace_back(item::HRG);

  validator_ = std::make_unique<EpisodeValidator>(data);
  validator_->addField("Invest", true, std::string(item::Invest));
  validator_->addField("Treat", true, std::string(item::Treat));
  validator_->addField("Age", false, std::string(item::Age));
  validator_->addField("AEPatGroup", true, std::string(item::AEPatGroup));
  return true;
}

bool EMProcessor::Process(Spell& spell) const {
  // Without the validator (built last) some binding is missing: there is nothing to group with.
  if (!validator_ || !combination_.bound()) {
    spell.success = false;
    spell.addError(GroupingError("PLUGIN", kNotInitialised));
    return false;
  }
  bool spellResult = true;
  for (Episode& episode : spell.episodes) {
    if (checkEpisode(episode)) {
      combination_.run(episode);
      patientGroup_.run(episode);
    }
    std::string& hrg = episode.ensureValue(item::HRG);
    if (hrg.empty() || !episode.errors.empty()) {
      hrg = "UZ01Z";
      spellResult = false;
    } else {
      episode.success = true;
    }
  }
  spell.success = spellResult;
  return true;
}

bool EMProcessor::checkEpisode(Episode& episode) const {
  TextList& investigations = episode.ensureArray(item::Invest);
  TextList& treatments = episode.ensureArray(item::Treat);
  if (investigations.empty() && treatments.empty()) {
    for (std::string_view list : {item::Invest, item::Treat}) {
      episode.addError(GroupingError(list, "", 0, ErrorMessage::IsBlank, ErrorSection::Episode));
    }
  } else if (investigations.empty()) {
    investigations.emplace_back("24");
  } else if (treatments.empty()) {
    treatments.emplace_back("99");
  }
  return validator_->validate(episode);
}

}  // namespace marrowby
