#include "modes/criticalcare/PccLongStay.h"

#include <algorithm>

#include "model/ItemNames.h"
#include "modes/criticalcare/CriticalCareItems.h"

namespace marrowby {
namespace {

constexpr std::string_view kLongStayHrg{"XB06Z"};

// Adds the day to the streak of code when it grouped to the long-stay HRG with that dominant code,
// else ends the streak. Past the limit the code is replaced and the day grouped again. hrg and
// dominant are the day's "HRG" and "DomCC" entries (null when absent): a regrouping rewrites those
// same entries, so they stay current.
void followStreak(Record& record, int& streak, const std::string* hrg, const std::string* dominant,
                  std::string_view code, std::string_view longStayCode, const PccHrgStep& hrgStep) {
  if (hrg == nullptr || *hrg != kLongStayHrg || dominant == nullptr || *dominant != code) {
    streak = 0;
    return;
  }
  if (++streak <= kLongStayDays) return;
  TextList& codes = record.ensureArray(item::CCAC);
  std::replace(codes.begin(), codes.end(), std::string(code), std::string(longStayCode));
  hrgStep.run(record);
}

}  // namespace

void switchLongStayCodes(Record& record, PccCounters& counters, const PccHrgStep& hrgStep) {
  // The first regrouping only happens when both entries exist, and entries are never removed.
  const std::string* hrg = record.findValue(item::HRG);
  const std::string* dominant = record.findValue(item::DomCC);
  followStreak(record, counters.streak52, hrg, dominant, "52", "57", hrgStep);
  followStreak(record, counters.streak53, hrg, dominant, "53", "58", hrgStep);
}

}  // namespace marrowby
