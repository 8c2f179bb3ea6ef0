#pragma once
// The weight band of a neonatal day ("PerWtBand") from its weight in kilograms ("PerWt").

#include <string>
#include <string_view>

#include "model/Record.h"

namespace marrowby {

// "0001_2000" for 0 < w <= 2, "2001_9999" for 2 < w < 10; otherwise, and for a text that is not a
// weight (digits and at most one point, at most three digits on either side of it), the text itself.
std::string weightBand(std::string_view weight);

// Inserts the band of "PerWt" as "PerWtBand" unless the record already holds a band. A record
// without "PerWt" gets none (the validator then reports it blank).
void assignWeightBand(Record& record);

}  // namespace marrowby
