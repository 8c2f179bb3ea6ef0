#include "modes/criticalcare/DateItemCheck.h"

#include "modes/criticalcare/CriticalCareDates.h"

namespace marrowby {

bool checkDateItem(Record& record, std::string_view name) {
  const std::string* text = record.findValue(name);
  if (text == nullptr || text->empty()) {
    record.addError(GroupingError(name, std::string_view(), ErrorMessage::IsBlank, ErrorSection::Episode));
    return false;
  }
  if (isValidDateText(*text)) return true;
  record.addError(GroupingError(name, *text, ErrorMessage::IsInvalid, ErrorSection::Episode));
  return false;
}

}  // namespace marrowby
