#pragma once
// The day count written after "*" in a counted unbundled HRG: the record's text for the item when
// it holds one other than "0", else "1". Never creates the item.

#include <string_view>

#include "model/Record.h"

namespace marrowby {

inline std::string_view dayCountOrOne(const Record& record, std::string_view item) {
  const std::string* days = record.findValue(item);
  if (days == nullptr || days->empty() || *days == "0") return "1";
  return *days;
}

}  // namespace marrowby
