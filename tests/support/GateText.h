#pragma once
// A record's trigger gate as one text for expectations: "Procedure@2", "Procedure@" when the field
// has no position, "@" when nothing is set.

#include <string>

#include "rules/Gate.h"

namespace marrowby::testing {

inline std::string gateText(const Record& record) {
  const std::optional<int64_t> position = gatePosition(record);
  return std::string(gateField(record)) + "@" + (position ? std::to_string(*position) : "");
}

}  // namespace marrowby::testing
