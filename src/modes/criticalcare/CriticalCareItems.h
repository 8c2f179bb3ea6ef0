#pragma once
// Working items of the critical-care modes that the data-item registry does not know: they are
// kept in the record for the rules and never written to the response.

#include <string_view>

#include "modes/common/StepItems.h"

namespace marrowby::item {

// The dominant activity code of a neonatal or paediatric day.
inline constexpr std::string_view DomCC{"DomCC"};

}  // namespace marrowby::item
