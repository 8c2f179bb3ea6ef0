#pragma once
// One registered check of an input field against a validation list.

#include <string>

#include "model/DataItemRegistry.h"
#include "tables/CodeList.h"

namespace marrowby {

struct FieldCheck {
  std::string dataItem;
  const ValidationList* list = nullptr;  // null: registered without a list
  bool allowBlank = false;
  DataItemKind kind = DataItemKind::None;  // None: the check does nothing
  std::string replacementValue;
  std::string reportedName;     // Scalar checks: field name used in errors instead of dataItem
  std::string invalidFlagItem;  // Scalar checks: receives "F" when the value is refused
};

}  // namespace marrowby
