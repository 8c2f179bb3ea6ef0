#include "modes/criticalcare/PccLongStay.h"

#include <algorithm>

#include "model/ItemNames.h"
#include "modes/criticalcare/CriticalCareItems.h"

namespace marrowby {
namespace {

constexpr std::string_view kLongStayHrg{"XB06Z"};

// Adds the day to the streak of code when it grouped to the long-stay HRG with that dominant code,
// else ends the streak. Past the limit the code is replaced and the day grouped again.
void followStreak(Record& record, int& streak, std::string_view code, std::string_view longStayCode,
                  const PccHrgStep& hrgStep) {
  if (record.valueOr(item::HRG) != kLongStayHrg || record.valueOr(item::DomCC) != code) {
    streak = 0;
    return;
  }
  if (++streak <= kLongStayDays) return;
  TextList& codes = record.array(item::CCAC);
  std::replace(codes.begin(), codes.end(), std::string(code), std::string(longStayCode));
  hrgStep.run(record);
}

}  // namespace

void switchLongStayCodes(Record& record, PccCounters& counters, const PccHrgStep& hrgStep) {
  followStreak(record, counters.streak52, "52", "57", hrgStep);
  followStreak(record, counters.streak53, "53", "58", hrgStep);
}

}  // namespace marrowby
