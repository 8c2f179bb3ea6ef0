#pragma once
// One registered check of an input field against a validation list.

#include <string>
#include <string_view>

#include "model/DataItemRegistry.h"
#include "tables/CodeList.h"

namespace marrowby {

// One field check as a mode registers it, in the columns of the modes' check tables; an empty text
// means none.
struct FieldCheckSpec {
  std::string_view dataItem;
  std::string_view list;  // the validation list; empty: a check without list
  bool allowBlank = false;
  std::string_view replacementValue = {};  // replaces a refused value
  std::string_view reportedName = {};      // Scalar checks: field name used in errors
  std::string_view invalidFlagItem = {};   // Scalar checks: receives "F" when refused
};

struct FieldCheck {
  std::string dataItem;
  const ValidationList* list = nullptr;  // null: registered without a list
  bool allowBlank = false;
  DataItemKind kind = DataItemKind::None;  // None: the check does nothing
  ItemId itemId = kNoItem;                 // of dataItem, looked up with its kind
  std::string replacementValue;
  std::string reportedName;     // Scalar checks: field name used in errors instead of dataItem
  std::string invalidFlagItem;  // Scalar checks: receives "F" when the value is refused
  ItemId invalidFlagId = kNoItem;  // of invalidFlagItem

  // dataItem or invalidFlagItem with its id; valid while the check is neither moved nor changed.
  ItemName item() const { return {dataItem, itemId}; }
  ItemName invalidFlag() const { return {invalidFlagItem, invalidFlagId}; }
};

}  // namespace marrowby
