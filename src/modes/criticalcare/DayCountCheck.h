#pragma once
// The day-count check of an adult critical-care period: its calendar length from the start and
// discharge dates ("Calc_CC_Days") and the warning "Flag" "F" when the day counts do not fit it.

#include "model/Record.h"

namespace marrowby {

// The calendar length: discharge minus start plus one, or -1 when a date is absent or empty or the
// difference is negative. Never creates an item.
int64_t calendarLength(const Record& record);

// Writes "Calc_CC_Days", and "F" to "Flag" when the length is -1, is below the level-2 plus level-3
// days or below the support days, or when the level days are below the support days. Never clears
// "Flag" and adds no error. Reads "CCL2D", "CCL3D", "BRSD" and "ARSD" with get-or-create.
void checkDayCounts(Record& record);

}  // namespace marrowby
