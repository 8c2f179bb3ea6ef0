#pragma once
// Unregistered working items of admitted patient care: the candidate HRGs of the grouping steps and
// the values they leave for later steps. Never written to the response; the outpatient mode reads
// "ProcHRG" and "HRG_ERROR" too.

#include <string_view>

namespace marrowby::item {

// Candidate HRGs, taken by the HRG assembly in this order: trauma, burn, procedure, exception,
// diagnosis.
inline constexpr std::string_view TraumaHRG{"TraumaHRG"};
inline constexpr std::string_view BurnHRG{"BurnHRG"};
inline constexpr std::string_view ProcHRG{"ProcHRG"};
inline constexpr std::string_view ExceptHRG{"ExceptHRG"};
inline constexpr std::string_view DiagHRG{"DiagHRG"};

// The error code of a diagnosis entry whose HRG begins with "U".
inline constexpr std::string_view HRG_ERROR{"HRG_ERROR"};
// The highest-ranked "MTPH" procedure of a record with a trauma diagnosis.
inline constexpr std::string_view DomTraumaProcedure{"DomTraumaProcedure"};

}  // namespace marrowby::item
