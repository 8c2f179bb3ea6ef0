#pragma once
// Working items of the critical-care modes (model/WorkingItems.def): the registry knows them by id
// but not by kind; they are kept in the record for the rules and never written to the response.

#include "model/ItemNames.h"
#include "modes/common/StepItems.h"

namespace marrowby::item {

// The dominant activity code of a neonatal or paediatric day.
inline constexpr ItemName DomCC = workingItem(id::DomCC);

}  // namespace marrowby::item
