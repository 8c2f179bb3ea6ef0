#include "modes/renal/RenalProcessor.h"

#include "marrowby/protocol.h"
#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "model/UpperCase.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

constexpr std::string_view kNotInitialised = MARROWBY_NOT_PREPARED_NRD_MESSAGE;

// The three virus markers share one validation list.
constexpr FieldCheckSpec kFieldChecks[] = {
    {item::Age, "Age", false},
    {item::RenalMod, "RenalMod", false},
    {item::RenalSite, "RenalSite", false},
    {item::RenalAccess, "RenalAccess", true},
    {item::HCV, "RenalBBV", true},
    {item::HBV, "RenalBBV", true},
    {item::HIV, "RenalBBV", true},
};

bool beginsWithU(const std::string& hrg) { return !hrg.empty() && hrg.front() == 'U'; }

}  // namespace

RenalProcessor::Steps::Steps(const ReferenceData& data, BindingLog& log)
    : validator(data, kFieldChecks, log),
      engine(boundStep<RuleEngine>(log, Bindings(data, log))),
      renalMod(Bindings(data, log).codeMap("Renal", "RenalMod")) {
  log.step(renalMod != nullptr);
}

bool RenalProcessor::Prepare(const ReferenceData& data) {
  steps_.reset();
  bool bound = false;
  auto steps = buildSteps<Steps>(bound, data);
  if (!bound) return false;

  appendFields(inputEpisodeFields_, {item::RenalMod, item::RenalSite, item::RenalAccess, item::HBV,
                                     item::HCV, item::HIV, item::Age});
  appendFields(outputEpisodeFields_, {item::HRG});
  steps_ = std::move(steps);
  return true;
}

bool RenalProcessor::Process(Spell& spell) const {
  spell.success = false;
  if (!steps_) {
    spell.addError(GroupingError(MARROWBY_FIELD_PLUGIN, kNotInitialised));
    return false;
  }
  if (spell.episodes.empty()) return true;

  bool spellResult = true;
  for (Episode& episode : spell.episodes) {
    episode.success = checkEpisode(*steps_, episode);
    TextList& markers = episode.ensureArray(item::RenalBBV);
    for (ItemName marker : {item::HCV, item::HBV, item::HIV}) {
      markers.emplace_back(episode.valueOr(marker));
    }
    groupEpisode(*steps_, episode);
    if (!episode.success) {
      episode.setValue(item::HRG, kUngroupedHrg);
      spellResult = false;
    }
  }
  spell.success = spellResult;
  return true;
}

bool RenalProcessor::checkEpisode(const Steps& s, Episode& episode) const {
  // Absent items are created empty, so the rules and the response see them as "".
  episode.ensureValue(item::RenalAccess);
  for (ItemName marker : {item::HBV, item::HCV, item::HIV}) {
    upperCaseInPlace(episode.ensureValue(marker));
  }
  return s.validator.validate(episode);
}

void RenalProcessor::groupEpisode(const Steps& s, Episode& episode) const {
  const trace::StepScope traced(episode, "renal HRG");
  const std::string& modality = episode.ensureValue(item::RenalMod);
  TriggerMatch match;
  if (!s.engine.findTrigger(episode, s.renalMod->findCode(modality), match, false)) return;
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
