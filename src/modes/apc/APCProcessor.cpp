#include "modes/apc/APCProcessor.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "model/ItemNames.h"
#include "model/Numbers.h"
#include "modes/apc/ApcItems.h"

namespace marrowby {
namespace {

constexpr std::string_view kUngroupedHrg{"UZ01Z"};
constexpr std::string_view kUngroupedFlag{"U"};

// One field check of the episode validator; an empty text means none.
struct EpisodeFieldCheck {
  const char* dataItem;
  const char* list;
  bool allowBlank;
  const char* replacement;
  const char* invalidFlagItem;
};

// Registered in this order.
constexpr EpisodeFieldCheck kEpisodeChecks[] = {
    {"Age", "Age", false, "0", ""},
    {"SEX", "SEX", false, "", ""},
    {"ADMISORC", "ADMISORC", false, "", ""},
    {"ADMIMETH", "ADMIMETH", false, "", ""},
    {"DISDEST", "DISDEST", false, "", ""},
    {"DISMETH", "DISMETH", false, "", ""},
    {"MAINSPEF", "MAINSPEF", false, "", ""},
    {"TRETSPEF", "TRETSPEF", false, "", ""},
    {"NEOCARE", "NEOCARE", true, "", ""},
    {"Diagnosis", "ICD", true, "", ""},
    {"Procedure", "OPCS", true, "", ""},
    {"EpiDur", "EpiDur", false, "0", "EpiDurV"},
    {"CLASSPAT", "CLASSPAT", false, "", ""},
    {"CRITICALCAREDAYS", "EpiDur", true, "0", ""},
    {"REHABILITATIONDAYS", "EpiDur", true, "0", ""},
    {"SPCDAYS", "EpiDur", true, "0", ""},
    {"Id", "EPIORDER", true, "", ""},
    {"PROCODET", "", false, "", ""},
};

// Items that must agree from one episode to the next, in this order.
constexpr std::string_view kConsistencyItems[] = {item::SEX, item::CLASSPAT, item::ADMIMETH,
                                                  item::ADMISORC};

const FieldList kInputEpisodeFields = {
    "PROCODET", "Age",     "SEX",      "CLASSPAT", "ADMISORC",  "ADMIMETH",
    "DISDEST",  "DISMETH", "EpiDur",   "MAINSPEF", "NEOCARE",   "TRETSPEF",
    "Diagnosis", "Procedure", "CRITICALCAREDAYS", "REHABILITATIONDAYS", "SPCDAYS"};
const FieldList kOutputSpellFields = {"HRG",    "GroupingMethodFlag", "DGVP", "PDiag",
                                      "SDiag",  "EpiCount", "EpiDur", "CRITICALCAREDAYS",
                                      "PBC",    "UnbundledHRG", "SpellSSC", "BP"};
const FieldList kOutputEpisodeFields = {"HRG",    "GroupingMethodFlag", "DGVP", "PBC",
                                        "EpiDur", "SpellReportFlag", "UnbundledHRG", "SSC"};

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
void copyArray(Record& record, std::string_view to, std::string_view from) {
  TextList copy = record.ensureArray(from);
  record.setArray(to, std::move(copy));
}

void copyValue(Record& record, std::string_view to, std::string_view from) {
  const std::string copy = record.ensureValue(from);
  record.setValue(to, copy);
}

}  // namespace

bool APCProcessor::Prepare(const ReferenceData& data) {
  episodeValidator_ = std::make_unique<EpisodeValidator>(data);
  for (const EpisodeFieldCheck& check : kEpisodeChecks) {
    // A list missing from the validation lists leaves its field unchecked.
    episodeValidator_->addField(check.list, check.allowBlank, check.replacement, "",
                                check.invalidFlagItem, check.dataItem);
  }
  spellValidator_ = std::make_unique<SpellValidator>(data);
  spellValidator_->addField("", false, std::string(item::Id));
  for (std::string_view name : kConsistencyItems) {
    spellValidator_->addConsistencyItem(std::string(name));
  }
  episodeCheck_.bind(episodeValidator_.get());

  if (!engine_.prepare(data)) return false;
  if (!codeDeletion_.prepare(data)) return false;
  if (!procedureCombination_.prepare(data, engine_, codeDeletion_)) return false;
  if (!unbundling_.prepare(codeDeletion_, engine_, data)) return false;
  if (!spc_.prepare(codeDeletion_, engine_, data)) return false;
  if (!burn_.prepare(engine_, data)) return false;
  if (!trauma_.prepare(engine_, data)) return false;
  if (!procedureHrg_.prepare(engine_, data)) return false;
  if (!exception_.prepare(engine_, data)) return false;
  if (!diagnosisHrg_.prepare(engine_, data)) return false;
  if (!episodePbc_.prepare(engine_, data)) return false;
  if (!spellSummary_.prepare(data)) return false;
  data_ = &data;
  if (!bp_.prepare(engine_, data)) return false;
  if (!spellPbc_.prepare(engine_, data)) return false;

  inputEpisodeFields_.insert(inputEpisodeFields_.end(), kInputEpisodeFields.begin(),
                             kInputEpisodeFields.end());
  outputSpellFields_.insert(outputSpellFields_.end(), kOutputSpellFields.begin(),
                            kOutputSpellFields.end());
  outputEpisodeFields_.insert(outputEpisodeFields_.end(), kOutputEpisodeFields.begin(),
                              kOutputEpisodeFields.end());
  return true;
}

bool APCProcessor::Process(Spell& spell) const {
  for (Episode& episode : spell.episodes) groupEpisode(episode);
  if (spell.episodes.size() == 1) {
    groupOneEpisodeSpell(spell);
  } else {
    groupLongerSpell(spell);
  }
  return true;
}

bool APCProcessor::groupEpisode(Episode& episode) const {
  const bool checked = episodeCheck_.run(episode);
  episode.setValue(item::SpellReportFlag, "0");
  if (!episode.hasArray(item::ProcedureOld)) copyArray(episode, item::ProcedureOld, item::Procedure);
  durations_.run(episode);
  diagnosisCc_.run(episode);
  procedureCombination_.run(episode);
  const bool unbundled = unbundling_.run(episode);
  spc_.run(episode);
  trauma_.run(episode);
  burn_.run(episode);
  procedureHrg_.run(episode);
  exception_.run(episode);
  diagnosisHrg_.run(episode);
  hrgAssembly_.run(episode);
  episodePbc_.run(episode);

  episode.success = unbundled && checked && episode.errors.empty();
  if (!episode.success) markUngrouped(episode);
  return episode.success;
}

void APCProcessor::groupOneEpisodeSpell(Spell& spell) const {
  Episode& episode = spell.episodes.front();
  // The validator runs in every case, for its errors.
  const bool verdict = spellValidator_ != nullptr && spellValidator_->validate(spell);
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
    runBpOnOriginalProcedures(episode);
  }
  copyValue(episode, item::PSSCLASSPAT, item::CLASSPAT);
  copyValue(episode, item::PSSAge, item::Age);
  copyValue(episode, item::SpellReportingEpiDur, item::ReportingEpiDur);
  copyValue(episode, item::SpellEpiDurValue, item::EpiDurValue);
  if (!valid) markUngrouped(episode);
  classification_.run(episode);

  episode.success = grouped(episode);
  // The spell's outcome is its one episode's: the host reads it as the top-level "Success".
  spell.success = episode.success;
}

void APCProcessor::groupLongerSpell(Spell& spell) const {
  spell.insertValue(item::EpiCount, decimalText(static_cast<int64_t>(spell.episodes.size())));
  const bool everyEpisode = std::all_of(spell.episodes.begin(), spell.episodes.end(),
                                        [](const Episode& episode) { return episode.success; });
  const bool verdict = spellValidator_ != nullptr && spellValidator_->validate(spell);
  const bool valid = everyEpisode && verdict;

  spellProcedures_.run(spell);
  procedureCombination_.run(spell);
  spellSummary_.run(spell);
  diagnosisCc_.run(spell);
  if (!spell.episodes.empty() && spell.episodes.front().hasValue(item::TraumaHRG)) {
    trauma_.run(spell);
  }
  burn_.run(spell);
  procedureHrg_.run(spell);
  exception_.run(spell);
  diagnosisHrg_.run(spell);
  hrgAssembly_.run(spell);
  spellPbc_.run(spell);
  spell.removeErrorsIf(repeatsEpisodeError);
  classification_.run(spell);

  if (!valid) markUngrouped(spell);
  if (grouped(spell)) {
    copyArray(spell, item::SpellSSC, item::SSC);
    runBpOnOriginalProcedures(spell);
  }
  spell.success = grouped(spell);
}

void APCProcessor::runBpOnOriginalProcedures(Record& record) const {
  TextList kept = std::move(record.ensureArray(item::Procedure));
  record.ensureArray(item::Procedure) = record.ensureArray(item::ProcedureOld);
  bp_.run(record);
  record.ensureArray(item::Procedure) = std::move(kept);
}

}  // namespace marrowby
