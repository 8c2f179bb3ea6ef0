#include "rules/RuleEngine.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "containers/SmallSet.h"
#include "model/DataItemRegistry.h"
#include "model/ItemNames.h"
#include "rules/EngineError.h"
#include "rules/Gate.h"
#include "trace/Trace.h"
#include "trace/TraceRecorder.h"

namespace marrowby {
namespace {

constexpr std::string_view kProcedurePrefix{"Procedure"};
constexpr std::string_view kOldSuffix{"Old"};

bool startsWithProcedure(const std::string& name) {
  return name.size() >= kProcedurePrefix.size() &&
         std::string_view(name).substr(0, kProcedurePrefix.size()) == kProcedurePrefix;
}

// The condition's item, its id resolved once when the condition was loaded.
ItemName itemOf(const RuleCondition& condition) {
  const std::string_view name = condition.dataItem;
  return condition.itemId != kNoItem ? ItemName{name, condition.itemId}
                                     : DataItemRegistry::resolve(name);
}

// The list value of a listed text, or null; a condition without a list lists nothing.
const int32_t* listed(const RuleCondition& condition, const std::string& text) {
  return condition.list ? condition.list->find(text) : nullptr;
}

// The 0-based half-open index range of a condition's window over an array of size n. A first
// position of 0 or below behaves as 1; a window whose first position lies after its last is empty.
struct Window {
  std::size_t begin;
  std::size_t end;
};

Window windowOf(const RuleCondition& condition, std::size_t n) {
  const int64_t first = std::max<int64_t>(condition.firstPosition, 1);
  const int64_t last = std::min<int64_t>(condition.lastPosition, static_cast<int64_t>(n));
  if (last < first) return {0, 0};
  return {static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last)};
}

bool windowTest(const RuleCondition& condition, const TextList& array) {
  const Window w = windowOf(condition, array.size());
  for (std::size_t i = w.begin; i < w.end; ++i) {
    if (listed(condition, array[i])) return true;
  }
  return false;
}

// The first listed element equal to dgvp is set aside once; any other listed element holds.
bool dgvpWindowTest(const RuleCondition& condition, const TextList& array, const std::string& dgvp) {
  const Window w = windowOf(condition, array.size());
  bool setAside = false;
  for (std::size_t i = w.begin; i < w.end; ++i) {
    if (!listed(condition, array[i])) continue;
    if (!setAside && array[i] == dgvp) {
      setAside = true;
      continue;
    }
    return true;
  }
  return false;
}

// The window test of an in-list or all-codes condition on one array: DGVP-aware for procedure
// arrays when excludeDGVP is set. Reading "DGVP" creates it empty when absent.
bool arrayTest(Record& record, const RuleCondition& condition, const TextList& array,
               bool excludeDGVP) {
  if (excludeDGVP && startsWithProcedure(condition.dataItem)) {
    return dgvpWindowTest(condition, array, record.ensureValue(item::DGVP));
  }
  return windowTest(condition, array);
}

bool inListTest(Record& record, const RuleCondition& condition, bool excludeDGVP) {
  switch (kindOf(condition)) {
    case DataItemKind::Scalar: {
      const std::string* value = record.findValue(itemOf(condition));
      return value && listed(condition, *value);
    }
    case DataItemKind::Array: {
      const TextList* array = record.findArray(itemOf(condition));
      return array && arrayTest(record, condition, *array, excludeDGVP);
    }
    default:
      return false;
  }
}

// The array named dataItem + "Old", looked up without building the name on the heap.
const TextList* findOldArray(const Record& record, const std::string& dataItem) {
  char buffer[64];
  if (dataItem.size() + kOldSuffix.size() <= sizeof buffer) {
    std::copy(dataItem.begin(), dataItem.end(), buffer);
    std::copy(kOldSuffix.begin(), kOldSuffix.end(), buffer + dataItem.size());
    return record.findArray(std::string_view(buffer, dataItem.size() + kOldSuffix.size()));
  }
  return record.findArray(dataItem + std::string(kOldSuffix));
}

bool allCodesTest(Record& record, const RuleCondition& condition, bool excludeDGVP) {
  if (kindOf(condition) != DataItemKind::Array) return inListTest(record, condition, excludeDGVP);
  const TextList* array = record.findArray(itemOf(condition));
  if (!array) return false;
  if (arrayTest(record, condition, *array, excludeDGVP)) return true;
  const TextList* old = findOldArray(record, condition.dataItem);
  return old && arrayTest(record, condition, *old, excludeDGVP);
}

bool sumTest(const Record& record, const RuleCondition& condition) {
  const TextList* array = record.findArray(itemOf(condition));
  if (!array) return false;
  const Window w = windowOf(condition, array->size());
  int64_t sum = 0;
  for (std::size_t i = w.begin; i < w.end; ++i) {
    if (const int32_t* value = listed(condition, (*array)[i])) sum += *value;
  }
  return sum >= condition.threshold;
}

bool distinctSumTest(const Record& record, const RuleCondition& condition) {
  const TextList* array = record.findArray(itemOf(condition));
  if (!array) return false;
  const Window w = windowOf(condition, array->size());
  // Equal texts find the same list entry, so the entries' addresses stand for the texts; a code
  // whose value is 0 adds nothing however often it occurs and need not be remembered.
  SmallSet<const int32_t*, 24> seen;
  int64_t sum = 0;
  for (std::size_t i = w.begin; i < w.end; ++i) {
    const int32_t* value = listed(condition, (*array)[i]);
    if (value && *value != 0 && seen.insert(value)) sum += *value;
  }
  return sum >= condition.threshold;
}

// The 0-based gate position, or false when the record's gate does not concern this condition's
// array or has no position.
bool gateFor(const Record& record, const RuleCondition& condition, int64_t& position) {
  if (gateField(record) != condition.dataItem) return false;
  const std::optional<int64_t> gate = gatePosition(record);
  if (!gate) return false;
  position = *gate;
  return true;
}

const TextList* gatedArray(Record& record, const RuleCondition& condition, int64_t& position) {
  if (kindOf(condition) != DataItemKind::Array) return nullptr;
  const TextList* array = record.findArray(itemOf(condition));
  if (!array) return nullptr;
  return gateFor(record, condition, position) ? array : nullptr;
}

}  // namespace

RuleEngine::RuleEngine(Bindings bind) : supplementary_(bind) {}

bool RuleEngine::evaluateRule(Record& record, const RuleDefinition* rule, bool excludeDGVP) const {
  if (TraceRecorder* recorder = trace::active()) {
    return evaluateRuleTraced(*recorder, record, rule, excludeDGVP);
  }
  if (!rule) return false;
  for (const RuleCondition& condition : rule->conditions) {
    if (!evaluateCondition(record, condition, excludeDGVP)) return false;
  }
  return true;
}

bool RuleEngine::evaluateRuleTraced(TraceRecorder& trace, Record& record,
                                    const RuleDefinition* rule, bool excludeDGVP) const {
  trace.ruleStarted(rule, gateField(record), gatePositionOrNone(record));
  bool held = rule != nullptr;
  try {
    if (rule) {
      for (const RuleCondition& condition : rule->conditions) {
        const bool conditionHeld = evaluateCondition(record, condition, excludeDGVP);
        trace.conditionEvaluated(record, condition, conditionHeld);
        if (!conditionHeld) {
          held = false;
          break;
        }
      }
    }
  } catch (const EngineError& error) {
    trace.engineError(error.what());
    throw;
  }
  trace.ruleEnded(held);
  return held;
}

bool RuleEngine::evaluateCondition(Record& record, const RuleCondition& condition,
                                   bool excludeDGVP) const {
  switch (condition.type) {
    case RuleType::DataItemInList:
      return inListTest(record, condition, excludeDGVP);
    case RuleType::NestedDataItemInList:
      return nestedRunTest(record, condition, excludeDGVP);
    case RuleType::DGVPInList:
      throw EngineError("rule type DGVPInList cannot be evaluated");
    case RuleType::NestedDGVPInList:
      throw EngineError("rule type NestedDGVPInList cannot be evaluated");
    case RuleType::True:
      return true;
    case RuleType::SumListValues:
      return sumTest(record, condition);
    case RuleType::SumDistinctValues:
      return distinctSumTest(record, condition);
    case RuleType::RelDataItemInList:
      return relativeTest(record, condition);
    case RuleType::AllDataItemInList:
      return allCodesTest(record, condition, excludeDGVP);
    case RuleType::NextDataItemInList:
      return nextCodeTest(record, condition);
  }
  return false;
}

bool RuleEngine::relativeTest(Record& record, const RuleCondition& condition) const {
  int64_t p = 0;
  const TextList* array = gatedArray(record, condition, p);
  if (!array) return false;
  const int64_t n = static_cast<int64_t>(array->size());
  for (int64_t i = std::max<int64_t>(p + 1, 0); i < n; ++i) {
    const std::string& text = (*array)[static_cast<std::size_t>(i)];
    if (!isSupplementary(text)) return false;
    if (listed(condition, text)) return true;
  }
  return false;
}

bool RuleEngine::nextCodeTest(Record& record, const RuleCondition& condition) const {
  int64_t p = 0;
  const TextList* array = gatedArray(record, condition, p);
  if (!array) return false;
  const int64_t next = p + 1;
  if (next < 0 || next >= static_cast<int64_t>(array->size())) return false;
  return listed(condition, (*array)[static_cast<std::size_t>(next)]) != nullptr;
}

bool RuleEngine::nestedRunTest(Record& record, const RuleCondition& condition,
                               bool excludeDGVP) const {
  const TextList* array = record.findArray(itemOf(condition));
  if (!array) return false;
  const std::string* dgvp = excludeDGVP ? &record.ensureValue(item::DGVP) : nullptr;
  bool dgvpSetAside = false;
  const int64_t threshold = condition.threshold;
  SmallSet<int32_t, 24> collected;
  bool collecting = false;
  const Window w = windowOf(condition, array->size());
  for (std::size_t i = w.begin; i < w.end; ++i) {
    const std::string& text = (*array)[i];
    const int32_t* value = listed(condition, text);
    if (collecting) {
      if (!isSupplementary(text)) {
        // A main code ends the run; the DGVP-aware walk keeps what it collected.
        if (!dgvp) collected.clear();
        collecting = false;
      } else if (value && *value <= threshold) {
        if (collected.contains(*value)) {
          collected.clear();
          collecting = false;
        } else {
          collected.insert(*value);
        }
      }
    }
    if (!collecting) {
      if (dgvp && !dgvpSetAside && text == *dgvp) {
        dgvpSetAside = true;
        continue;
      }
      if (value && *value == 1) {
        collected.insert(1);
        collecting = true;
      }
    }
    if (static_cast<int64_t>(collected.size()) >= threshold) return true;
  }
  return false;
}

}  // namespace marrowby
