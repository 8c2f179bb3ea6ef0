#pragma once
// Unregistered working items of admitted patient care: the candidate HRGs of the grouping steps and
// the values they leave for later steps. Never written to the response. "ProcHRG" and "HRG_ERROR",
// which other modes share, live in StepItems.h.

#include <string_view>

#include "modes/common/StepItems.h"

namespace marrowby::item {

// Candidate HRGs, taken by the HRG assembly in this order: trauma, burn, procedure, exception,
// diagnosis.
inline constexpr std::string_view TraumaHRG{"TraumaHRG"};
inline constexpr std::string_view BurnHRG{"BurnHRG"};
inline constexpr std::string_view ExceptHRG{"ExceptHRG"};
inline constexpr std::string_view DiagHRG{"DiagHRG"};

// The highest-ranked "MTPH" procedure of a record with a trauma diagnosis.
inline constexpr std::string_view DomTraumaProcedure{"DomTraumaProcedure"};

}  // namespace marrowby::item
