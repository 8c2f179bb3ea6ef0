#pragma once
// Gate values a step writes before a trigger lookup: the array its trigger code stood in and the
// code's 0-based position, which relative and next-code conditions read.

#include <cstdint>
#include <string_view>

#include "model/Record.h"

namespace marrowby {

void writeGate(Record& record, std::string_view field, int64_t position);

}  // namespace marrowby
