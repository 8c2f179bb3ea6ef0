#include "modes/criticalcare/DateItemCheck.h"

#include "model/ItemNames.h"
#include "modes/criticalcare/CriticalCareDates.h"

namespace marrowby {

bool checkDateItem(Record& record, ItemName name) {
  const std::string* text = record.findValue(name);
  if (text == nullptr || text->empty()) {
    record.addError(GroupingError(name, std::string_view(), ErrorMessage::IsBlank, ErrorSection::Episode));
    return false;
  }
  if (isValidDateText(*text)) return true;
  record.addError(GroupingError(name, *text, ErrorMessage::IsInvalid, ErrorSection::Episode));
  return false;
}

bool checkCareDates(Record& record) {
  // Both run and report, also after the first failed.
  const bool careDate = checkDateItem(record, item::CCDate);
  const bool dischargeDate = checkDateItem(record, item::DISDATE);
  return careDate && dischargeDate;
}

}  // namespace marrowby
