#include "modes/apc/DiagnosisHrgStep.h"

#include <string>

#include "model/ItemNames.h"
#include "modes/apc/ApcItems.h"
#include "modes/common/TextPrefix.h"
#include "rules/Gate.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {
const std::string kSection{"Core1"};
const std::string kTriggerType{"ICD"};

// The primary-diagnosis message of a "U" entry's error code; None for codes that raise nothing.
ErrorMessage messageFor(const std::string& errorCode) {
  if (errorCode == "UZ01") return ErrorMessage::UZ01InvalidPrimaryDiagnosis;
  if (errorCode == "UZ02") return ErrorMessage::UZ02PoorlyCodedPrimaryDiagnosis;
  if (errorCode == "UZ03") return ErrorMessage::UZ03DiagnosisConflictsWithAge;
  if (errorCode == "UZ04") return ErrorMessage::UZ04DiagnosisConflictsWithSite;
  if (errorCode == "UZ15") return ErrorMessage::UZ15BurnsUnspecified;
  return ErrorMessage::None;
}
}  // namespace

DiagnosisHrgStep::DiagnosisHrgStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  core1Icd_ = bind.codeMap(kSection, kTriggerType);
}

bool DiagnosisHrgStep::run(Record& record) const {
  const trace::StepScope traced(record, "diagnosis HRG");
  if (!bound()) return false;
  const TextList& diagnoses = record.ensureArray(item::Diagnosis);
  if (diagnoses.empty()) return false;
  const std::string primary = diagnoses.front();

  const TriggerList* list = core1Icd_->findCode(primary);
  writeGate(record, item::Diagnosis, 0);
  if (list == nullptr) return true;
  TriggerMatch match;
  if (!engine_->findTrigger(record, list, match, /*excludeDGVP=*/false)) return true;

  const TriggerEntry& entry = *match.entry;
  record.insertValue(item::DiagHRG, entry.hrg);
  if (beginsWith(entry.hrg, "U")) {
    record.setValue(item::HRG_ERROR, entry.errorCode);
    const ErrorMessage message = messageFor(entry.errorCode);
    if (message != ErrorMessage::None) {
      record.addError(GroupingError(item::Diagnosis, primary, 0, message, ErrorSection::Episode));
    }
  }
  return true;
}

}  // namespace marrowby
