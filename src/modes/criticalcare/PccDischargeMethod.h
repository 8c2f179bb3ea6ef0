#pragma once
// The discharge method of a paediatric day: a death ("4") belongs to the discharge day only.

#include "model/Record.h"

namespace marrowby {

// Writes "9" to "DISMETH" when it is "4" and "DISDATE" differs from "CCDate". Reads all three
// items with get-or-create, so each exists afterwards.
void recodeDischargeMethod(Record& record);

}  // namespace marrowby
