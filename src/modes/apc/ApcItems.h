#pragma once
// Working items of admitted patient care (model/WorkingItems.def): the candidate HRGs of the grouping
// steps and the values they leave for later steps. Never written to the response. "ProcHRG" and "HRG_ERROR",
// which other modes share, live in StepItems.h.

#include "model/ItemNames.h"
#include "modes/common/StepItems.h"

namespace marrowby::item {

// Candidate HRGs, taken by the HRG assembly in this order: trauma, burn, procedure, exception,
// diagnosis.
inline constexpr ItemName TraumaHRG = workingItem(id::TraumaHRG);
inline constexpr ItemName BurnHRG = workingItem(id::BurnHRG);
inline constexpr ItemName ExceptHRG = workingItem(id::ExceptHRG);
inline constexpr ItemName DiagHRG = workingItem(id::DiagHRG);

// The highest-ranked "MTPH" procedure of a record with a trauma diagnosis.
inline constexpr ItemName DomTraumaProcedure = workingItem(id::DomTraumaProcedure);

}  // namespace marrowby::item
