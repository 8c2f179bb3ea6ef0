#include "modes/common/ProcedureHrgStep.h"

#include <string>

#include "model/ItemNames.h"
#include "modes/common/HighestRanked.h"
#include "modes/common/StepItems.h"
#include "modes/common/TextPrefix.h"
#include "rules/Gate.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {
const std::string kSection{"Core1"};
const std::string kTriggerType{"OPCS"};
const std::string kProcHier{"ProcHier"};
}  // namespace

ProcedureHrgStep::ProcedureHrgStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  core1Opcs_ = bind.codeMap(kSection, kTriggerType);
  procHier_ = bind.list(kProcHier);
  bound_ = core1Opcs_ != nullptr && procHier_ != nullptr;
}

bool ProcedureHrgStep::run(Record& record) const {
  const trace::StepScope traced(record, "procedure HRG");
  if (!bound_) return false;
  const TextList& procedures = record.ensureArray(item::Procedure);
  const RankedCode best = highestRanked(procedures, *procHier_);
  if (!best.found()) return false;
  // Copied: the gate writes below must not depend on the array staying put.
  const std::string code = procedures[static_cast<std::size_t>(best.position)];
  const int position = static_cast<int>(best.position);

  record.setValue(item::DGVP, code);
  writeGate(record, item::Procedure, position);

  const TriggerList* list = core1Opcs_->findCode(code);
  if (list == nullptr) return false;
  TriggerMatch match;
  if (!engine_->findTrigger(record, list, match, /*excludeDGVP=*/true)) return false;

  const TriggerEntry& entry = *match.entry;
  record.setValue(item::ProcHRG, entry.hrg);
  if (beginsWith(entry.hrg, "U") || beginsWith(entry.errorCode, "UZ")) {
    if (entry.errorCode == "UZ05") {
      record.addError(GroupingError(item::Procedure, code, position,
                                    ErrorMessage::UZ05InvalidProcedure, ErrorSection::Episode));
    } else if (entry.errorCode == "UZ06") {
      record.addError(GroupingError(item::Procedure, code, position,
                                    ErrorMessage::UZ06PoorlyCodedProcedure, ErrorSection::Episode));
    }
  }
  return true;
}

}  // namespace marrowby
