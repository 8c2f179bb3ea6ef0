#pragma once
// The check of a date item of a neonatal or paediatric day ("CCDate", "DISDATE").

#include <string_view>

#include "model/Record.h"

namespace marrowby {

// True when the item holds a valid date. Otherwise appends "is blank" (absent or empty) or
// "is invalid" with the value, as an episode error without position. Never creates the item.
bool checkDateItem(Record& record, ItemName name);

// Checks "CCDate" and then "DISDATE", each reporting its own error; true when both are valid.
bool checkCareDates(Record& record);

}  // namespace marrowby
