#pragma once
// The long-stay switch of a paediatric request: after 90 consecutive days grouped to "XB06Z" with
// dominant code "52" (or "53"), the day's "52" codes become "57" (the "53" codes "58") and the day
// is grouped again.

#include "model/Record.h"
#include "modes/criticalcare/PccCounters.h"
#include "modes/criticalcare/PccHrgStep.h"

namespace marrowby {

inline constexpr int kLongStayDays = 90;

// REQUIRES: the day was just grouped by hrgStep and had a dominant code. Updates both streaks from
// the day's "HRG" and "DomCC", the "53" streak after any "52" switch and regrouping.
void switchLongStayCodes(Record& record, PccCounters& counters, const PccHrgStep& hrgStep);

}  // namespace marrowby
