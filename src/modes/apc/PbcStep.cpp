#include "modes/apc/PbcStep.h"

#include <optional>
#include <string>

#include "model/ItemNames.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {
const std::string kSection{"PBC1"};
const std::string kTriggerType{"ICD"};
constexpr std::string_view kUngrouped{"PBC02U1"};
}  // namespace

PbcStep::PbcStep(Source source, const RuleEngine& engine, Bindings bind) : source_(source) {
  engine_ = &engine;
  pbc1Icd_ = bind.codeMap(kSection, kTriggerType);
}

bool PbcStep::run(Record& record) const {
  const trace::StepScope traced(record, "PBC");
  // The spell's "PDiag" counts as no code when empty; an episode's first diagnosis is looked up as
  // it stands (the episode check has reported an empty one already).
  std::optional<std::string> code;
  if (source_ == Source::PDiag) {
    const std::string& pdiag = record.ensureValue(item::PDiag);
    if (!pdiag.empty()) code = pdiag;
  } else if (const TextList* diagnoses = record.findArray(item::Diagnosis);
             diagnoses != nullptr && !diagnoses->empty()) {
    code = diagnoses->front();
  }
  if (!code || !bound()) {
    record.insertValue(item::PBC, kUngrouped);
    return false;
  }

  TriggerMatch match;
  const TriggerList* list = pbc1Icd_->findCode(*code);
  if (list != nullptr && engine_->findTrigger(record, list, match, /*excludeDGVP=*/false)) {
    record.insertValue(item::PBC, std::string("PBC") + match.entry->hrg);
  } else {
    record.insertValue(item::PBC, kUngrouped);
  }
  return true;
}

}  // namespace marrowby
