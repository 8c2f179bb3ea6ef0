#include "rules/Gate.h"

#include "model/ItemNames.h"
#include "model/Numbers.h"

namespace marrowby {

void writeGate(Record& record, std::string_view field, int64_t position) {
  record.setValue(item::GateTriggerField, field);
  record.setValue(item::GateTriggerPos, decimalText(position));
}

}  // namespace marrowby
