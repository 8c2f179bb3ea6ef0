#pragma once
// The ten day counts of an adult critical-care period gathered into "ACCDays" for the rules.

#include "model/Record.h"

namespace marrowby {

// Appends, in the fixed order "BCSD" ... "CCL3D", each day count's text, or "" where the item is
// absent. Appends after any "ACCDays" elements the record already holds; creates nothing else.
void appendAccDays(Record& record);

}  // namespace marrowby
