#pragma once
// Activity codes that a neonatal day implies without carrying them: "99" for a day without codes,
// "09" for a preterm or low-weight baby in its first days, "01" for a death on the day or a unit
// function "13" day with code "03".

#include "model/Record.h"

namespace marrowby {

// Appends the derived codes to "CCAC" in the order "99", "09", "01", also where the list already
// holds them. Reads "NCC_CCUF", "Age_days", "GestLen", "PerWtBand", "DISDATE", "CCDate" and
// "DISMETH" with get-or-create.
void appendDerivedCodes(Record& record);

}  // namespace marrowby
