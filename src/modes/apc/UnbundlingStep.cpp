#include "modes/apc/UnbundlingStep.h"

#include <string_view>

#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "modes/common/CountedHrg.h"
#include "modes/common/DayCount.h"
#include "rules/Gate.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

const std::string kProcedureType{"OPCS"};
const std::string kGroupASections[] = {"Uassess", "UChem1", "UChem2", "UDrugs", "URad"};
const std::string kGroupBSections[] = {"URadiot1", "URadiot2", "Urehab", "URenal"};
const std::string kRehabSection{"Urehab"};
const std::string kTreatmentSection{"UNPCC"};
const std::string kTreatmentType{"TRETSPEF"};
}  // namespace

UnbundlingStep::UnbundlingStep(const CodeDeleteLogic& deletion, const RuleEngine& engine,
                               Bindings bind) {
  deletion_ = &deletion;
  engine_ = &engine;
  bool all = true;
  for (std::size_t i = 0; i < kGroupA; ++i) {
    groupA_[i] = {bind.codeMap(kGroupASections[i], kProcedureType), false};
    all = all && groupA_[i].codes != nullptr;
  }
  for (std::size_t i = 0; i < kGroupB; ++i) {
    groupB_[i] = {bind.codeMap(kGroupBSections[i], kProcedureType),
                  kGroupBSections[i] == kRehabSection};
    all = all && groupB_[i].codes != nullptr;
  }
  // "UNPCC" is optional, but when present it must be keyed by treatment specialty.
  unpcc_ = nullptr;
  if (const TriggerSection* section = bind.optionalSection(kTreatmentSection)) {
    unpcc_ = bind.typeOf(*section, kTreatmentSection, kTreatmentType);
    all = all && unpcc_ != nullptr;
  }
  bound_ = all;
}

template <std::size_t N>
bool UnbundlingStep::unbundleProcedure(Record& record, TextList& procedures, std::size_t position,
                                       const std::string& code,
                                       const std::array<Section, N>& sections,
                                       bool reportErrors) const {
  for (const Section& section : sections) {
    const TriggerList* list = section.codes->findCode(code);
    if (list == nullptr) continue;
    TriggerMatch match;
    if (!engine_->findTrigger(record, list, match, /*excludeDGVP=*/false)) continue;

    const TriggerEntry& entry = *match.entry;
    bool answer = true;
    if (entry.hrg == kUngroupedHrg) {
      answer = false;
      if (reportErrors && entry.errorCode == "UZ05") {
        record.addError(GroupingError(item::Procedure, code, static_cast<int>(position),
                                      ErrorMessage::UZ05InvalidProcedure, ErrorSection::Episode));
      } else if (reportErrors && entry.errorCode == "UZ06") {
        record.addError(GroupingError(item::Procedure, code, static_cast<int>(position),
                                      ErrorMessage::UZ06PoorlyCodedProcedure,
                                      ErrorSection::Episode));
      }
      record.appendToArray(item::UnbundledHRG, kUngroupedHrg);
    } else if (section.counted) {
      record.appendToArray(item::UnbundledHRG,
                           countedHrg(entry.hrg, dayCountOrOne(record, item::REHABILITATIONDAYS)));
    } else {
      record.appendToArray(item::UnbundledHRG, entry.hrg);
    }
    if (code.find('+') != std::string::npos) record.appendToArray(item::ProcedureOld, code);
    deletion_->deleteMatchedCodes(position, match, procedures);
    return answer;
  }
  return true;
}

bool UnbundlingStep::checkTreatmentSpecialty(Record& record) const {
  const std::string treatment = record.ensureValue(item::TRETSPEF);
  if (unpcc_ == nullptr) return true;
  TriggerMatch match;
  if (!engine_->findTrigger(record, unpcc_->findCode(treatment), match, /*excludeDGVP=*/false)) {
    return true;
  }
  record.appendToArray(item::UnbundledHRG, match.entry->hrg);
  return match.entry->hrg != kUngroupedHrg;
}

bool UnbundlingStep::run(Record& record) const {
  const trace::StepScope traced(record, "unbundling");
  if (!bound_) return false;
  bool answer = true;
  TextList& procedures = record.ensureArray(item::Procedure);
  bool treatmentPending = true;
  writeGateField(record, item::Procedure);

  // Deletion blanks elements but never removes them, so the size stays fixed during the walk.
  for (std::size_t i = 0; i < procedures.size(); ++i) {
    if (procedures[i].empty()) continue;
    // Copied: a match blanks the element it consumed.
    const std::string code = procedures[i];
    writeGatePosition(record, static_cast<int64_t>(i));
    if (!unbundleProcedure(record, procedures, i, code, groupA_, /*reportErrors=*/true)) {
      answer = false;
    }
    if (treatmentPending) {
      treatmentPending = false;
      if (!checkTreatmentSpecialty(record)) answer = false;
    }
    // Group B looks up the same code, even when the group-A match has blanked it: a procedure
    // may carry one unbundled HRG of each group.
    if (!unbundleProcedure(record, procedures, i, code, groupB_, /*reportErrors=*/false)) {
      answer = false;
    }
  }
  if (treatmentPending && !checkTreatmentSpecialty(record)) answer = false;
  return answer;
}

}  // namespace marrowby
