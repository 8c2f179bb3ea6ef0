#include "modes/emergency/EMProcessor.h"

#include "marrowby/protocol.h"
#include "model/GroupingCodes.h"
#include "model/ItemNames.h"

namespace marrowby {
namespace {

constexpr std::string_view kNotInitialised = MARROWBY_NOT_PREPARED_EM_MESSAGE;

constexpr FieldCheckSpec kFieldChecks[] = {
    {item::Invest, "Invest", true},
    {item::Treat, "Treat", true},
    {item::Age, "Age", false},
    {item::AEPatGroup, "AEPatGroup", true},
};

}  // namespace

// The combination step keeps the engine's address; the engine binds after it.
EMProcessor::Steps::Steps(const ReferenceData& data, BindingLog& log)
    : validator(data, kFieldChecks, log),
      combination(boundStep<EmCombinationHrgStep>(log, engine, Bindings(data, log))),
      engine(boundStep<RuleEngine>(log, Bindings(data, log))),
      patientGroup(boundStep<EmPatientGroupStep>(log, engine, Bindings(data, log))) {}

bool EMProcessor::Prepare(const ReferenceData& data) {
  steps_.reset();
  // Every step is asked, so that all missing bindings are named.
  bool bound = false;
  auto steps = buildSteps<Steps>(bound, data);
  if (!bound) return false;

  appendFields(inputEpisodeFields_, {item::Age, item::AEPatGroup, item::Invest, item::Treat});
  appendFields(outputEpisodeFields_, {item::HRG});
  steps_ = std::move(steps);
  return true;
}

bool EMProcessor::Process(Spell& spell) const {
  // Without prepared steps some binding is missing: there is nothing to group with.
  if (!steps_) {
    spell.success = false;
    spell.addError(GroupingError(MARROWBY_FIELD_PLUGIN, kNotInitialised));
    return false;
  }
  bool spellResult = true;
  for (Episode& episode : spell.episodes) {
    if (checkEpisode(*steps_, episode)) {
      steps_->combination.run(episode);
      steps_->patientGroup.run(episode);
    }
    std::string& hrg = episode.ensureValue(item::HRG);
    if (hrg.empty() || !episode.errors.empty()) {
      hrg = kUngroupedHrg;
      spellResult = false;
    } else {
      episode.success = true;
    }
  }
  spell.success = spellResult;
  return true;
}

bool EMProcessor::checkEpisode(const Steps& s, Episode& episode) const {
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
  return s.validator.validate(episode);
}

}  // namespace marrowby
