#pragma once
// Unregistered working items that steps of several modes write and read: the procedure HRG step's
// candidate (admitted care and outpatients) and the error code of a trigger entry that raised no
// grouping error (admitted care, outpatients, neonatal and paediatric care). Never written to the
// response.

#include <string_view>

namespace marrowby::item {

// The HRG of the dominant procedure's trigger entry.
inline constexpr std::string_view ProcHRG{"ProcHRG"};
// An error code of the trigger table kept for the rules and the caller.
inline constexpr std::string_view HRG_ERROR{"HRG_ERROR"};

}  // namespace marrowby::item
