#include "modes/criticalcare/PccActivityCodes.h"

#include <algorithm>

#include "model/ItemNames.h"

namespace marrowby {
namespace {

constexpr std::string_view kLimitedCode{"13"};
constexpr std::string_view kNoActivity{"99"};

}  // namespace

void limitActivityCodes(Record& record, PccCounters& counters) {
  TextList& codes = record.ensureArray(item::CCAC);
  const bool mayRetain = counters.daysWith13 < kMaxDaysWith13;
  bool retained = false;
  for (std::string& code : codes) {
    if (code != kLimitedCode) continue;
    // An element is blanked in place, so that positions stay aligned.
    if (mayRetain) {
      retained = true;
    } else {
      code.clear();
    }
  }
  if (retained) ++counters.daysWith13;
  if (std::all_of(codes.begin(), codes.end(), [](const std::string& code) { return code.empty(); })) {
    codes.emplace_back(kNoActivity);
  }
}

}  // namespace marrowby
