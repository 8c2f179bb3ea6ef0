#pragma once
// The "highest-ranked code in a list" walk shared by the modes: the element whose number in a code
// list is greatest, above a starting best. Ties keep the earlier element; elements the list does not
// hold are passed over.

#include <cstddef>
#include <cstdint>

#include "model/Record.h"
#include "tables/CodeList.h"

namespace marrowby {

struct RankedCode {
  std::ptrdiff_t position = -1;  // 0-based position in the walked list; -1 when nothing qualified
  int32_t rank = 0;
  bool found() const { return position >= 0; }
};

// REQUIRES: accept(const std::string&) -> bool; elements it refuses are passed over.
template <class Accept>
RankedCode highestRanked(const TextList& codes, const CodeList& list, int32_t startBest,
                         Accept accept) {
  RankedCode best;
  int32_t bestRank = startBest;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (!accept(codes[i])) continue;
    const int32_t* rank = list.find(codes[i]);
    if (rank != nullptr && *rank > bestRank) {
      bestRank = *rank;
      best.position = static_cast<std::ptrdiff_t>(i);
      best.rank = *rank;
    }
  }
  return best;
}

// With the usual starting best of -1, a code numbered -1 never wins.
inline RankedCode highestRanked(const TextList& codes, const CodeList& list,
                                int32_t startBest = -1) {
  return highestRanked(codes, list, startBest, [](const std::string&) { return true; });
}

}  // namespace marrowby
