#pragma once
// The dominant activity code of a neonatal or paediatric day: the code of "CCAC" numbered highest
// in the mode's hierarchy, above a starting best; ties keep the earlier code.

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/Record.h"
#include "tables/CodeList.h"

namespace marrowby {

struct DominantActivity {
  std::ptrdiff_t position = -1;  // 0-based position in "CCAC"; -1 when no code qualified
  std::string code;              // a copy, so it outlives changes to "CCAC"
  bool found() const { return position >= 0; }
};

// Finds the dominant code and writes it to "DomCC"; writes nothing when no code is numbered above
// startBest. Creates "CCAC" empty when absent.
DominantActivity dominantActivity(Record& record, const CodeList& hierarchy, int32_t startBest);

}  // namespace marrowby
