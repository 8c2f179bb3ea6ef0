#pragma once
// The gate a step sets before a trigger lookup: the array its trigger code stood in and the
// code's 0-based position, which relative and next-code conditions read. Kept typed beside the
// record's values (Record::gate); a request's own "GateTriggerField" / "GateTriggerPos" texts are
// read until a step writes the part concerned.

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/Record.h"

namespace marrowby {

// REQUIRES: field outlives the record (an item name constant).
void writeGate(Record& record, std::string_view field, int64_t position);
// The field alone (the position stays as it was); REQUIRES as writeGate.
void writeGateField(Record& record, std::string_view field);
void writeGatePosition(Record& record, int64_t position);

// The array the gate names: as written, else the record's "GateTriggerField" text, else "".
std::string_view gateField(const Record& record);
// The gate position: as written (none when the step wrote the field alone), else read from the
// record's "GateTriggerPos" text: none when absent or empty; the decimal integer at its start
// (blanks and a sign first; anything after the digits ignored) otherwise. Raises EngineError for
// a text without such an integer and for a position outside the signed 32-bit range.
std::optional<int64_t> gatePosition(const Record& record);
// gatePosition, or none for a text that it refuses: for reports, which must not raise.
std::optional<int64_t> gatePositionOrNone(const Record& record) noexcept;

}  // namespace marrowby
