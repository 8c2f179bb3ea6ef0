#include "modes/outpatient/NACProcessor.h"

#include "marrowby/protocol.h"
#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "model/UpperCase.h"

namespace marrowby {
namespace {

constexpr std::string_view kNotInitialised = MARROWBY_NOT_PREPARED_NAC_MESSAGE;

constexpr FieldCheckSpec kFieldChecks[] = {
    {item::Age, "Age", false},           {item::SEX, "SEX", false},
    {item::MAINSPEF, "MAINSPEF", false}, {item::TRETSPEF, "TRETSPEF", false},
    {item::FIRSTATT, "FIRSTATT", false}, {item::Procedure, "OPCS", true},
};

}  // namespace

// Every step is asked for its bindings, so that all missing ones are named; the steps after the
// first that cannot bind are given none.
NACProcessor::Steps::Steps(const ReferenceData& data, BindingLog& log)
    : validator(data, kFieldChecks, log),
      engine(boundStep<RuleEngine>(log, Bindings(data, log))),
      deletion(boundStep<CodeDeleteLogic>(log, engine.supplementary())),
      combination(boundStep<ProcedureCombinationStep>(log, Bindings(data, log), engine, deletion)),
      unbundling(boundStep<OutpatientUnbundlingStep>(log, engine, deletion, Bindings(data, log))),
      spc(boundStep<OutpatientSpcStep>(log, engine, Bindings(data, log))),
      procedure(boundStep<ProcedureHrgStep>(log, engine, Bindings(data, log))),
      attendance(boundStep<AttendanceHrgStep>(log, engine, Bindings(data, log))),
      alternative(boundStep<AlternativeHrgStep>(log, engine, Bindings(data, log))) {}

bool NACProcessor::Prepare(const ReferenceData& data) {
  steps_.reset();
  bool bound = false;
  auto steps = buildSteps<Steps>(bound, data);
  // A mode with a step left unbound would answer without output fields (they are appended last):
  // it keeps no steps and refuses requests instead.
  if (!bound) return false;
  appendFields(inputEpisodeFields_, {item::Age, item::SEX, item::MAINSPEF, item::TRETSPEF,
                                     item::FIRSTATT, item::Procedure});
  appendFields(outputEpisodeFields_, {item::HRG, item::GroupingMethodFlag, item::DGVP,
                                      item::ALT_HRG, item::UnbundledHRG});
  steps_ = std::move(steps);
  return true;
}

bool NACProcessor::Process(Spell& spell) const {
  spell.success = false;
  if (!steps_) {  // never prepared, or the preparation stopped early
    spell.addError(GroupingError(MARROWBY_FIELD_PLUGIN, kNotInitialised));
    return false;
  }
  if (spell.episodes.empty()) return true;

  bool spellResult = true;
  for (Episode& episode : spell.episodes) {
    episode.success = false;
    // The list is a map entry: it stays in place while the steps add other items.
    TextList& procedures = episode.ensureArray(item::Procedure);
    const bool valid = validate(*steps_, episode, procedures);
    const bool unbundled = groupEpisode(*steps_, episode, procedures);
    if (!(valid && unbundled)) {
      episode.setValue(item::HRG, kUngroupedHrg);
      episode.setValue(item::GroupingMethodFlag, kUngroupedFlag);
      spellResult = false;
    }
    if (episode.ensureValue(item::HRG) == kUngroupedHrg) episode.setValue(item::ALT_HRG, "");
    if (episode.errors.empty()) {
      episode.success = true;
    } else {
      spellResult = false;
    }
  }
  spell.success = spellResult;
  return true;
}

bool NACProcessor::validate(const Steps& s, Episode& episode, TextList& procedures) const {
  episode.ensureArray(item::Diagnosis);
  episode.ensureArray(item::DiagnosisCC);
  upperCaseInPlace(procedures);
  return s.validator.validate(episode);
}

bool NACProcessor::groupEpisode(const Steps& s, Episode& episode,
                                const TextList& procedures) const {
  episode.ensureArray(item::ProcedureOld) = procedures;
  episode.setValue(item::EpiDur, "0");
  s.combination.run(episode);
  const bool unbundled = s.unbundling.run(episode);
  s.spc.run(episode);
  s.procedure.run(episode);
  s.attendance.run(episode);
  s.alternative.run(episode);
  return unbundled;
}

}  // namespace marrowby
