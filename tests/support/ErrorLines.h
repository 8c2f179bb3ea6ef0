#pragma once
// Errors as lines "field|value|index|message|section" (message and section by number), so a whole
// "Errors" list compares at once and a mismatch shows which error differs.

#include <string>
#include <vector>

#include "model/GroupingError.h"

namespace marrowby::testing {

inline std::string describe(const GroupingError& error) {
  return error.field.str() + "|" + error.value.str() + "|" + std::string(error.index().view()) + "|" +
         std::to_string(static_cast<int>(error.message)) + "|" +
         std::to_string(static_cast<int>(error.section));
}

inline std::vector<std::string> describe(const std::vector<GroupingError>& errors) {
  std::vector<std::string> lines;
  lines.reserve(errors.size());
  for (const GroupingError& error : errors) lines.push_back(describe(error));
  return lines;
}

}  // namespace marrowby::testing
