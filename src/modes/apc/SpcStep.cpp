#include "modes/apc/SpcStep.h"

#include <string>
#include <string_view>

#include "model/ItemNames.h"
#include "modes/common/CountedHrg.h"
#include "modes/common/DayCount.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {
const std::string kFirstSection{"USPC1"};
const std::string kFirstType{"TRETSPEF"};
const std::string kFallbackSection{"USPC3"};
const std::string kFallbackType{"SPC"};
const std::string kFallbackCode{"SPC3"};
// The HRG that stands for "no palliative care HRG".
constexpr std::string_view kNone{"UZ99"};
}  // namespace

SpcStep::SpcStep(const CodeDeleteLogic& deletion, const RuleEngine& engine,
                 Bindings bind) {
  deletion_ = &deletion;
  engine_ = &engine;
  uspc1_ = bind.codeMap(kFirstSection, kFirstType);
  uspc3_ = bind.codeMap(kFallbackSection, kFallbackType);
  bound_ = uspc1_ != nullptr && uspc3_ != nullptr;
}

bool SpcStep::run(Record& record) const {
  const trace::StepScope traced(record, "SPC");
  if (!bound_) return false;
  const std::string treatment = record.ensureValue(item::TRETSPEF);
  TriggerMatch match;
  // A treatment specialty of its own decides, even when its HRG is "none": the fallback is only
  // for specialties that "USPC1" does not list.
  if (!engine_->findTrigger(record, uspc1_->findCode(treatment), match, /*excludeDGVP=*/false) &&
      !engine_->findTrigger(record, uspc3_->findCode(kFallbackCode), match,
                            /*excludeDGVP=*/false)) {
    return true;
  }
  if (match.entry->hrg != kNone) {
    record.appendToArray(item::UnbundledHRG,
                         countedHrg(match.entry->hrg, dayCountOrOne(record, item::SPCDAYS)));
  }
  return true;
}

}  // namespace marrowby
