#include "modes/apc/TraumaStep.h"

#include <string>

#include "model/ItemNames.h"
#include "modes/apc/ApcItems.h"
#include "modes/common/HighestRanked.h"
#include "rules/Gate.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {
const std::string kSection{"Core4"};
const std::string kDiagnosisType{"ICD"};
const std::string kProcedureType{"OPCS"};
const std::string kMtph{"MTPH"};
}  // namespace

TraumaStep::TraumaStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  core4Icd_ = bind.codeMap(kSection, kDiagnosisType);
  core4Opcs_ = bind.codeMap(kSection, kProcedureType);
  mtph_ = bind.list(kMtph);
  bound_ = core4Icd_ != nullptr && core4Opcs_ != nullptr && mtph_ != nullptr;
}

bool TraumaStep::run(Record& record) const {
  const trace::StepScope traced(record, "trauma");
  if (!bound_) return false;
  const TextList& diagnoses = record.ensureArray(item::Diagnosis);
  if (diagnoses.empty()) return false;

  const TriggerList* diagnosisList = core4Icd_->findCode(diagnoses.front());
  writeGate(record, item::Diagnosis, 0);
  TriggerMatch match;
  if (diagnosisList == nullptr ||
      !engine_->findTrigger(record, diagnosisList, match, /*excludeDGVP=*/false)) {
    return true;
  }
  record.setValue(item::TraumaHRG, match.entry->hrg);

  const TextList& procedures = record.ensureArray(item::Procedure);
  const RankedCode best = highestRanked(procedures, *mtph_);
  if (!best.found()) return true;
  const std::string dominant = procedures[static_cast<std::size_t>(best.position)];
  record.setValue(item::DomTraumaProcedure, dominant);
  writeGate(record, item::Procedure, best.position);

  const TriggerList* procedureList = core4Opcs_->findCode(dominant);
  if (procedureList != nullptr &&
      engine_->findTrigger(record, procedureList, match, /*excludeDGVP=*/false)) {
    record.setValue(item::TraumaHRG, match.entry->hrg);
  }
  return true;
}

}  // namespace marrowby
