#include "modes/apc/ExceptionStep.h"

#include <string>

#include "modes/apc/ApcItems.h"
#include "modes/common/TextPrefix.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {
const std::string kSection{"Core5"};
const std::string kDefaultType{"Default"};
const std::string kDefaultCode{"0"};
// The system's own text, spelling included: hosts match on it.
constexpr std::string_view kGlobalExceptionText{"Global exception grouped to chaper U"};
}  // namespace

ExceptionStep::ExceptionStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  const TriggerCodeMap* core5 = bind.codeMap(kSection, kDefaultType);
  core5Default_ = core5 != nullptr ? core5->findCode(kDefaultCode) : nullptr;
  bound_ = core5 != nullptr;
}

bool ExceptionStep::run(Record& record) const {
  const trace::StepScope traced(record, "exception");
  if (!bound_) return false;
  TriggerMatch match;
  if (engine_->findTrigger(record, core5Default_, match, /*excludeDGVP=*/false)) {
    const TriggerEntry& entry = *match.entry;
    if (beginsWith(entry.hrg, "U")) record.addError(GroupingError("EPISODE", kGlobalExceptionText));
    record.setValue(item::ExceptHRG, entry.hrg);
  }
  return true;
}

}  // namespace marrowby
