#pragma once
// The activity codes of a paediatric day before grouping: code "13" counts for at most seven days
// of a request, and a day left without codes gets "99".

#include "model/Record.h"
#include "modes/criticalcare/PccCounters.h"

namespace marrowby {

inline constexpr int kMaxDaysWith13 = 7;

// Blanks every "13" of "CCAC" (created when absent) once seven earlier days retained one, counts
// the day when it retained one, and appends "99" when no element is left non-empty.
void limitActivityCodes(Record& record, PccCounters& counters);

}  // namespace marrowby
