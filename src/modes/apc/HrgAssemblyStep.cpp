#include "modes/apc/HrgAssemblyStep.h"

#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "modes/apc/ApcItems.h"
#include "modes/common/TextPrefix.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

struct Candidate {
  ItemName item;
  std::string_view flag;
};

// The order of precedence of the candidate HRGs and the flag each one earns.
constexpr Candidate kCandidates[] = {
    {item::TraumaHRG, "M"}, {item::BurnHRG, "B"}, {item::ProcHRG, "P"},
    {item::ExceptHRG, "G"}, {item::DiagHRG, "D"},
};

}  // namespace

bool HrgAssemblyStep::run(Record& record) const {
  const trace::StepScope traced(record, "HRG assembly");
  if (record.errors.empty()) {
    bool refused = false;
    const Candidate* chosen = nullptr;
    for (const Candidate& candidate : kCandidates) {
      const std::string_view hrg = record.valueOr(candidate.item);
      if (beginsWith(hrg, "U")) refused = true;
      if (chosen == nullptr && !hrg.empty()) chosen = &candidate;
    }
    if (!refused && chosen != nullptr) {
      const std::string hrg(record.valueOr(chosen->item));
      record.setValue(item::HRG, hrg);
      record.setValue(item::GroupingMethodFlag, chosen->flag);
    }
  }
  const std::string* hrg = record.findValue(item::HRG);
  if (hrg == nullptr || hrg->empty()) {
    record.setValue(item::HRG, kUngroupedHrg);
    record.setValue(item::GroupingMethodFlag, kUngroupedFlag);
  }
  return true;
}

}  // namespace marrowby
