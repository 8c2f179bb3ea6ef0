#include "modes/apc/DiagnosisCcStep.h"

#include <string>
#include <string_view>

#include "model/ItemNames.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

constexpr std::size_t kCategoryLength = 3;

// A later code that restates the primary one: same three-character category, and either an
// unspecified ('9') fourth character or the same remainder.
bool restatesPrimary(std::string_view code, std::string_view primary) {
  if (code.size() <= kCategoryLength || primary.size() < kCategoryLength) return false;
  if (code.substr(0, kCategoryLength) != primary.substr(0, kCategoryLength)) return false;
  return code[kCategoryLength] == '9' ||
         code.substr(kCategoryLength) == primary.substr(kCategoryLength);
}

}  // namespace

bool DiagnosisCcStep::run(Record& record) const {
  const trace::StepScope traced(record, "diagnosis CC");
  // The list exists after this step, empty when there are no diagnoses: rules and the answer
  // then see "DiagnosisCC" as [] rather than missing.
  TextList& kept = record.ensureArray(item::DiagnosisCC);
  const TextList* diagnoses = record.findArray(item::Diagnosis);
  if (diagnoses == nullptr) return true;
  // Map entries never move, so creating the new list left this reference valid.
  const TextList& codes = *diagnoses;
  kept.reserve(kept.size() + codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0 && restatesPrimary(codes[i], codes[0])) continue;
    kept.push_back(codes[i]);
  }
  return true;
}

}  // namespace marrowby
