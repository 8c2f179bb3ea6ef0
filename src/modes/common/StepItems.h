#pragma once
// Working items (model/WorkingItems.def) that steps of several modes write and read: the procedure HRG step's
// candidate (admitted care and outpatients) and the error code of a trigger entry that raised no
// grouping error (admitted care, outpatients, neonatal and paediatric care). Never written to the
// response.

#include "model/ItemNames.h"

namespace marrowby::item {

// The HRG of the dominant procedure's trigger entry.
inline constexpr ItemName ProcHRG = workingItem(id::ProcHRG);
// An error code of the trigger table kept for the rules and the caller.
inline constexpr ItemName HRG_ERROR = workingItem(id::HRG_ERROR);

}  // namespace marrowby::item
