#pragma once
// The day count of a counted unbundled HRG: the record's day-count item as it stands when present,
// not empty and not exactly "0"; otherwise "1". Pair it with countedHrg.

#include <string_view>

#include "model/Record.h"

namespace marrowby {

// The returned view points into the record (or at a literal) and stays valid while the item does.
inline std::string_view dayCountOrOne(const Record& record, std::string_view dayItem) {
  const std::string* days = record.findValue(dayItem);
  if (days == nullptr || days->empty() || *days == "0") return "1";
  return *days;
}

}  // namespace marrowby
