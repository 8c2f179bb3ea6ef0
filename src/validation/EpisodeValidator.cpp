#include "validation/EpisodeValidator.h"

#include "model/DataItemRegistry.h"
#include "trace/Trace.h"
#include "trace/TraceRecorder.h"

namespace marrowby {
namespace {

const std::string kEmpty;
const std::string kInvalidFlag{"F"};

}  // namespace

EpisodeValidator::EpisodeValidator(const ReferenceData& data, ErrorSection section)
    : data_(data), section_(section) {}

bool EpisodeValidator::addField(const FieldCheckSpec& spec) { return registerCheck(spec, data_); }

void EpisodeValidator::addFields(const FieldCheckSpec* specs, std::size_t count, BindingLog& log) {
  const Bindings lists(data_, log);
  for (std::size_t i = 0; i < count; ++i) (void)registerCheck(specs[i], lists);
}

bool EpisodeValidator::registerCheck(const FieldCheckSpec& spec, const Bindings& lists) {
  FieldCheck check;
  check.dataItem = spec.dataItem;
  check.itemId = DataItemRegistry::idOf(spec.dataItem);
  check.kind = check.itemId == kNoItem ? DataItemKind::None : DataItemRegistry::kindOf(check.itemId);
  if (!spec.list.empty()) {
    check.list = lists.validationList(std::string(spec.list));
    if (!check.list) return false;
  }
  check.allowBlank = spec.allowBlank;
  check.replacementValue = spec.replacementValue;
  check.reportedName = spec.reportedName;
  check.invalidFlagItem = spec.invalidFlagItem;
  check.invalidFlagId = DataItemRegistry::idOf(spec.invalidFlagItem);
  checks_.push_back(std::move(check));
  return true;
}

bool EpisodeValidator::validate(Record& record) const {
  const trace::StepScope traced(record, "field checks");
  TraceRecorder* const recorder = trace::active();
  return recorder ? runChecks<true>(record, recorder) : runChecks<false>(record, nullptr);
}

template <bool kTraced>
bool EpisodeValidator::runChecks(Record& record, TraceRecorder* recorder) const {
  bool passed = true;
  for (const FieldCheck& check : checks_) {
    [[maybe_unused]] const std::size_t errorsBefore = record.errors.size();
    switch (check.kind) {
      case DataItemKind::Scalar:
        passed &= validateScalar(record, check);
        break;
      case DataItemKind::Array:
        passed &= validateArray(record, check);
        break;
      default:
        break;
    }
    if constexpr (kTraced) {
      if (record.errors.size() > errorsBefore) {
        recorder->fieldCheckFailed(record, check.dataItem, check.list, errorsBefore);
      }
    }
  }
  return passed;
}

bool EpisodeValidator::validateScalar(Record& record, const FieldCheck& check) const {
  const std::string& field = check.reportedName.empty() ? check.dataItem : check.reportedName;
  std::string* value = record.findValue(check.item());
  if (value && !value->empty()) {
    // Without a list any non-empty value passes.
    if (!check.list || check.list->contains(*value)) return true;
    record.addError(GroupingError(field, *value, ErrorMessage::IsInvalid, section()));
    if (!check.replacementValue.empty()) *value = check.replacementValue;
    if (!check.invalidFlagItem.empty()) record.insertValue(check.invalidFlag(), kInvalidFlag);
    return false;
  }
  if (check.allowBlank) return true;
  // A missing item is created empty, not with the replacement value.
  if (!value) record.ensureValue(check.item());
  record.addError(GroupingError(field, kEmpty, ErrorMessage::IsBlank, section()));
  return false;
}

bool EpisodeValidator::validateArray(Record& record, const FieldCheck& check) const {
  TextList* array = record.findArray(check.item());
  if (!array) {
    if (check.allowBlank) return true;
    record.ensureArray(check.item());
    record.addError(GroupingError(check.dataItem, kEmpty, 0, ErrorMessage::IsBlank, section()));
    return false;
  }
  bool passed = true;
  for (std::size_t i = 0; i < array->size(); ++i) {
    std::string& element = (*array)[i];
    if (element.empty() && check.allowBlank) continue;
    // An empty element is tested like any other: a list may permit the empty text. Without a list
    // every non-empty element passes and an empty one is refused.
    if (check.list ? check.list->contains(element) : !element.empty()) continue;
    passed = false;
    record.addError(GroupingError(check.dataItem, element, static_cast<int>(i),
                                  ErrorMessage::IsInvalid, section()));
    if (!check.replacementValue.empty()) element = check.replacementValue;
  }
  return passed;
}

}  // namespace marrowby
