#include "rules/Gate.h"

#include <string>

#include "model/ItemNames.h"
#include "model/Numbers.h"
#include "rules/EngineError.h"

namespace marrowby {
namespace {

int64_t checkedPosition(int64_t position) {
  if (position > INT32_MAX || position < INT32_MIN) throw EngineError("GateTriggerPos out of range");
  return position;
}

// The leading decimal integer of a position sent as text.
int64_t readPositionText(const std::string& text) {
  const std::optional<int64_t> position = leadingInteger(text);
  if (!position) throw EngineError("GateTriggerPos is not a number");
  return checkedPosition(*position);
}

}  // namespace

void writeGate(Record& record, std::string_view field, int64_t position) {
  writeGateField(record, field);
  writeGatePosition(record, position);
}

void writeGateField(Record& record, std::string_view field) {
  record.gate.fieldWritten = true;
  record.gate.field = field;
}

void writeGatePosition(Record& record, int64_t position) {
  record.gate.positionWritten = true;
  record.gate.hasPosition = true;
  record.gate.position = position;
}

std::string_view gateField(const Record& record) {
  return record.gate.fieldWritten ? record.gate.field : record.valueOr(item::GateTriggerField);
}

std::optional<int64_t> gatePosition(const Record& record) {
  const TriggerGate& gate = record.gate;
  if (gate.positionWritten) {
    if (!gate.hasPosition) return std::nullopt;
    return checkedPosition(gate.position);
  }
  // Steps that found no trigger code write the field without a position; that is no gate.
  const std::string* text = record.findValue(item::GateTriggerPos);
  if (text == nullptr || text->empty()) return std::nullopt;
  return readPositionText(*text);
}

std::optional<int64_t> gatePositionOrNone(const Record& record) noexcept {
  try {
    return gatePosition(record);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace marrowby
