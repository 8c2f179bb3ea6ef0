#include "modes/apc/APCProcessor.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "model/Numbers.h"
#include "modes/apc/ApcItems.h"
#include "modes/apc/BpStep.h"
#include "modes/apc/BurnStep.h"
#include "modes/apc/DiagnosisCcStep.h"
#include "modes/apc/DiagnosisHrgStep.h"
#include "modes/apc/DurationStep.h"
#include "modes/apc/EpisodeCheckStep.h"
#include "modes/apc/ExceptionStep.h"
#include "modes/apc/HrgAssemblyStep.h"
#include "modes/apc/PatientClassificationStep.h"
#include "modes/apc/PbcStep.h"
#include "modes/apc/SpcStep.h"
#include "modes/apc/SpellProcedureStep.h"
#include "modes/apc/SpellSummaryStep.h"
#include "modes/apc/TraumaStep.h"
#include "modes/apc/UnbundlingStep.h"
#include "modes/common/ProcedureHrgStep.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/ProcedureCombinationStep.h"
#include "rules/RuleEngine.h"
#include "validation/EpisodeValidator.h"
#include "validation/SpellValidator.h"

namespace marrowby {
namespace {

// Registered in this order.
constexpr FieldCheckSpec kEpisodeChecks[] = {
    {item::Age, "Age", false, "0"},
    {item::SEX, "SEX", false},
    {item::ADMISORC, "ADMISORC", false},
    {item::ADMIMETH, "ADMIMETH", false},
    {item::DISDEST, "DISDEST", false},
    {item::DISMETH, "DISMETH", false},
    {item::MAINSPEF, "MAINSPEF", false},
    {item::TRETSPEF, "TRETSPEF", false},
    {item::NEOCARE, "NEOCARE", true},
    {item::Diagnosis, "ICD", true},
    {item::Procedure, "OPCS", true},
    {item::EpiDur, "EpiDur", false, "0", "", item::EpiDurV},
    {item::CLASSPAT, "CLASSPAT", false},
    {item::CRITICALCAREDAYS, "EpiDur", true, "0"},
    {item::REHABILITATIONDAYS, "EpiDur", true, "0"},
    {item::SPCDAYS, "EpiDur", true, "0"},
    {item::Id, "EPIORDER", true},
    {item::PROCODET, "", false},
};

// Items that must agree from one episode to the next, in this order.
constexpr ItemName kConsistencyItems[] = {item::SEX, item::CLASSPAT, item::ADMIMETH,
                                          item::ADMISORC};

// The spell-level steps repeat these diagnosis and procedure errors, which the episodes report.
bool repeatsEpisodeError(const GroupingError& error) {
  switch (error.message) {
    case ErrorMessage::UZ01InvalidPrimaryDiagnosis:
    case ErrorMessage::UZ02PoorlyCodedPrimaryDiagnosis:
    case ErrorMessage::UZ05InvalidProcedure:
    case ErrorMessage::UZ06PoorlyCodedProcedure:
    case ErrorMessage::UZ03DiagnosisConflictsWithAge:
    case ErrorMessage::UZ04DiagnosisConflictsWithSite:
      return true;
    default:
      return false;
  }
}

void markUngrouped(Record& record) {
  record.setValue(item::HRG, kUngroupedHrg);
  record.setValue(item::GroupingMethodFlag, kUngroupedFlag);
}

bool grouped(Record& record) { return record.ensureValue(item::HRG) != kUngroupedHrg; }

// to.item := copy of from.item, the source created empty when absent.
void copyArray(Record& record, ItemName to, ItemName from) {
  TextList copy = record.ensureArray(from);
  record.setArray(to, std::move(copy));
}

void copyValue(Record& record, ItemName to, ItemName from) {
  const std::string copy = record.ensureValue(from);
  record.setValue(to, copy);
}

}  // namespace

// Built in the order of preparation: a step that cannot bind leaves the later ones without
// bindings.
struct APCProcessor::Steps {
  // Without validators (withValidators false), every episode fails its check and every spell
  // its validation, as before any preparation.
  Steps(const ReferenceData& data, bool withValidators, BindingLog& log)
      : episodeValidator(withValidators ? buildEpisodeValidator(data, log) : nullptr),
        spellValidator(withValidators ? buildSpellValidator(data) : nullptr),
        episodeCheck(episodeValidator.get()),
        engine(boundStep<RuleEngine>(log, Bindings(data, log))),
        codeDeletion(boundStep<CodeDeleteLogic>(log, engine.supplementary())),
        procedureCombination(
            boundStep<ProcedureCombinationStep>(log, Bindings(data, log), engine, codeDeletion)),
        unbundling(boundStep<UnbundlingStep>(log, codeDeletion, engine, Bindings(data, log))),
        spc(boundStep<SpcStep>(log, codeDeletion, engine, Bindings(data, log))),
        burn(boundStep<BurnStep>(log, engine, Bindings(data, log))),
        trauma(boundStep<TraumaStep>(log, engine, Bindings(data, log))),
        procedureHrg(boundStep<ProcedureHrgStep>(log, engine, Bindings(data, log))),
        exception(boundStep<ExceptionStep>(log, engine, Bindings(data, log))),
        diagnosisHrg(boundStep<DiagnosisHrgStep>(log, engine, Bindings(data, log))),
        episodePbc(boundStep<PbcStep>(log, PbcStep::Source::FirstDiagnosis, engine,
                                      Bindings(data, log))),
        spellSummary(boundStep<SpellSummaryStep>(log, Bindings(data, log))),
        summaryBound(!log.stopped()),
        bp(boundStep<BpStep>(log, engine, Bindings(data, log))),
        spellPbc(boundStep<PbcStep>(log, PbcStep::Source::PDiag, engine, Bindings(data, log))) {}

  static std::unique_ptr<EpisodeValidator> buildEpisodeValidator(const ReferenceData& data,
                                                                  BindingLog& log) {
    auto validator = std::make_unique<EpisodeValidator>(data);
    validator->addFields(kEpisodeChecks, log);
    return validator;
  }
  static std::unique_ptr<SpellValidator> buildSpellValidator(const ReferenceData& data) {
    auto validator = std::make_unique<SpellValidator>(data);
    validator->addField({item::Id, "", false});
    for (ItemName name : kConsistencyItems) validator->addConsistencyItem(name);
    return validator;
  }

  const std::unique_ptr<EpisodeValidator> episodeValidator;
  const std::unique_ptr<SpellValidator> spellValidator;
  const EpisodeCheckStep episodeCheck;
  const DurationStep durations{};
  const DiagnosisCcStep diagnosisCc{};
  const RuleEngine engine;
  const CodeDeleteLogic codeDeletion;
  const ProcedureCombinationStep procedureCombination;
  const UnbundlingStep unbundling;
  const SpcStep spc;
  const BurnStep burn;
  const TraumaStep trauma;
  const ProcedureHrgStep procedureHrg;
  const ExceptionStep exception;
  const DiagnosisHrgStep diagnosisHrg;
  const PbcStep episodePbc;
  const SpellSummaryStep spellSummary;
  // Whether preparation got past the spell summary (the mode then keeps the reference data).
  const bool summaryBound;
  const BpStep bp;
  const PbcStep spellPbc;
  const HrgAssemblyStep hrgAssembly{};
  const SpellProcedureStep spellProcedures{};
  const PatientClassificationStep classification{};
};

APCProcessor::APCProcessor() = default;
APCProcessor::~APCProcessor() = default;

const APCProcessor::Steps& APCProcessor::steps() const {
  if (steps_) return *steps_;
  static const ReferenceData kNoTables;
  static const Steps kUnprepared = [] {
    BindingLog log(MARROWBY_MODE_APC);
    log.step(false);
    return Steps(kNoTables, /*withValidators=*/false, log);
  }();
  return kUnprepared;
}

bool APCProcessor::Prepare(const ReferenceData& data) {
  // Every step is asked for its bindings, so that all missing ones are named.
  bool bound = false;
  steps_ = buildSteps<Steps>(bound, data, /*withValidators=*/true);
  if (steps_->summaryBound) data_ = &data;
  if (!bound) return false;

  appendFields(inputEpisodeFields_,
               {item::PROCODET, item::Age, item::SEX, item::CLASSPAT, item::ADMISORC, item::ADMIMETH,
                item::DISDEST, item::DISMETH, item::EpiDur, item::MAINSPEF, item::NEOCARE,
                item::TRETSPEF, item::Diagnosis, item::Procedure, item::CRITICALCAREDAYS,
                item::REHABILITATIONDAYS, item::SPCDAYS});
  appendFields(outputSpellFields_,
               {item::HRG, item::GroupingMethodFlag, item::DGVP, item::PDiag, item::SDiag,
                item::EpiCount, item::EpiDur, item::CRITICALCAREDAYS, item::PBC, item::UnbundledHRG,
                item::SpellSSC, item::BP});
  appendFields(outputEpisodeFields_,
               {item::HRG, item::GroupingMethodFlag, item::DGVP, item::PBC, item::EpiDur,
                item::SpellReportFlag, item::UnbundledHRG, item::SSC});
  return true;
}

bool APCProcessor::Process(Spell& spell) const {
  const Steps& s = steps();
  for (Episode& episode : spell.episodes) groupEpisode(s, episode);
  if (spell.episodes.size() == 1) {
    groupOneEpisodeSpell(s, spell);
  } else {
    groupLongerSpell(s, spell);
  }
  return true;
}

bool APCProcessor::groupEpisode(const Steps& s, Episode& episode) const {
  const bool checked = s.episodeCheck.run(episode);
  episode.setValue(item::SpellReportFlag, "0");
  if (!episode.hasArray(item::ProcedureOld)) copyArray(episode, item::ProcedureOld, item::Procedure);
  s.durations.run(episode);
  s.diagnosisCc.run(episode);
  s.procedureCombination.run(episode);
  const bool unbundled = s.unbundling.run(episode);
  s.spc.run(episode);
  s.trauma.run(episode);
  s.burn.run(episode);
  s.procedureHrg.run(episode);
  s.exception.run(episode);
  s.diagnosisHrg.run(episode);
  s.hrgAssembly.run(episode);
  s.episodePbc.run(episode);

  episode.success = unbundled && checked && episode.errors.empty();
  if (!episode.success) markUngrouped(episode);
  return episode.success;
}

void APCProcessor::groupOneEpisodeSpell(const Steps& s, Spell& spell) const {
  Episode& episode = spell.episodes.front();
  // The validator runs in every case, for its errors.
  const bool verdict = s.spellValidator != nullptr && s.spellValidator->validate(spell);
  const bool valid = episode.success && verdict;
  spell.spellOutputRecord = &episode;

  episode.setValue(item::SpellReportFlag, "1");
  episode.insertValue(item::EpiCount, "1");
  if (std::string& days = episode.ensureValue(item::CRITICALCAREDAYS); days.empty()) days = "0";
  const TextList& diagnoses = episode.ensureArray(item::Diagnosis);
  if (!diagnoses.empty()) episode.insertValue(item::PDiag, diagnoses[0]);
  if (diagnoses.size() >= 2) episode.insertValue(item::SDiag, diagnoses[1]);
  if (grouped(episode)) {
    copyArray(episode, item::SpellSSC, item::SSC);
    runBpOnOriginalProcedures(s, episode);
  }
  copyValue(episode, item::PSSCLASSPAT, item::CLASSPAT);
  copyValue(episode, item::PSSAge, item::Age);
  copyValue(episode, item::SpellReportingEpiDur, item::ReportingEpiDur);
  copyValue(episode, item::SpellEpiDurValue, item::EpiDurValue);
  if (!valid) markUngrouped(episode);
  s.classification.run(episode);

  episode.success = grouped(episode);
  // The spell's outcome is its one episode's: the host reads it as the top-level "Success".
  spell.success = episode.success;
}

void APCProcessor::groupLongerSpell(const Steps& s, Spell& spell) const {
  spell.insertValue(item::EpiCount, decimalText(static_cast<int64_t>(spell.episodes.size())));
  const bool everyEpisode = std::all_of(spell.episodes.begin(), spell.episodes.end(),
                                        [](const Episode& episode) { return episode.success; });
  const bool verdict = s.spellValidator != nullptr && s.spellValidator->validate(spell);
  const bool valid = everyEpisode && verdict;

  s.spellProcedures.run(spell);
  s.procedureCombination.run(spell);
  s.spellSummary.run(spell);
  s.diagnosisCc.run(spell);
  if (!spell.episodes.empty() && spell.episodes.front().hasValue(item::TraumaHRG)) {
    s.trauma.run(spell);
  }
  s.burn.run(spell);
  s.procedureHrg.run(spell);
  s.exception.run(spell);
  s.diagnosisHrg.run(spell);
  s.hrgAssembly.run(spell);
  s.spellPbc.run(spell);
  spell.removeErrorsIf(repeatsEpisodeError);
  s.classification.run(spell);

  if (!valid) markUngrouped(spell);
  if (grouped(spell)) {
    copyArray(spell, item::SpellSSC, item::SSC);
    runBpOnOriginalProcedures(s, spell);
  }
  spell.success = grouped(spell);
}

void APCProcessor::runBpOnOriginalProcedures(const Steps& s, Record& record) const {
  TextList kept = std::move(record.ensureArray(item::Procedure));
  record.ensureArray(item::Procedure) = record.ensureArray(item::ProcedureOld);
  s.bp.run(record);
  record.ensureArray(item::Procedure) = std::move(kept);
}

}  // namespace marrowby
