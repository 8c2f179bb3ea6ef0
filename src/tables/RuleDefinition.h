#pragma once
// Rules from the rule-definition file: a rule holds when all its conditions hold.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "containers/InternedText.h"
#include "model/DataItemRegistry.h"
#include "tables/CodeList.h"

namespace marrowby {

// The ten condition types, in the order of their names in the rule file.
enum class RuleType : int {
  DataItemInList = 0,
  NestedDataItemInList = 1,
  DGVPInList = 2,
  NestedDGVPInList = 3,
  True = 4,
  SumListValues = 5,
  SumDistinctValues = 6,
  RelDataItemInList = 7,
  AllDataItemInList = 8,
  NextDataItemInList = 9,
};

// The names of the ten types as the rule file writes them, in the order of RuleType.
inline constexpr std::string_view kRuleTypeNames[] = {
    "DataItemInList",    "NestedDataItemInList", "DGVPInList",        "NestedDGVPInList",
    "True",              "SumListValues",        "SumDistinctValues", "RelDataItemInList",
    "AllDataItemInList", "NextDataItemInList",
};

inline std::string_view ruleTypeName(RuleType type) {
  const auto i = static_cast<std::size_t>(type);
  return i < std::size(kRuleTypeNames) ? kRuleTypeNames[i] : std::string_view("?");
}

struct RuleCondition {
  RuleType type = RuleType::True;
  InternedText dataItem;  // one of a few dozen names, kept once
  const CodeList* list = nullptr;  // points into ReferenceData's list index; null: lists nothing
  int32_t firstPosition = 1;
  int32_t lastPosition = 1;
  int16_t threshold = 0;
  // Kind of dataItem, looked up once when the condition is built (None for unregistered names).
  DataItemKind kind = DataItemKind::None;
  // Id of dataItem, looked up with its kind (kNoItem for unregistered names, or when not looked up).
  ItemId itemId = kNoItem;
};

// The kind of a condition's data item: as stored when the condition was built, else (None, a
// condition built by hand) looked up in the registry.
inline DataItemKind kindOf(const RuleCondition& condition) {
  return condition.kind != DataItemKind::None ? condition.kind
                                              : DataItemRegistry::kindOf(condition.dataItem);
}

struct RuleDefinition {
  std::vector<RuleCondition> conditions;  // in file order
};

}  // namespace marrowby
