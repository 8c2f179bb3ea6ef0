#include "modes/criticalcare/DayCountCheck.h"

#include "model/ItemNames.h"
#include "model/Numbers.h"
#include "modes/criticalcare/CriticalCareDates.h"

namespace marrowby {
namespace {

constexpr std::string_view kFlagged{"F"};

// Day counts are read by the C rules and added in 64 bits, so that no total can overflow.
int64_t dayCount(Record& record, ItemName name) { return atoiText(record.ensureValue(name)); }

}  // namespace

int64_t calendarLength(const Record& record) {
  const std::string* start = record.findValue(item::CC_Start_Date);
  const std::string* discharge = record.findValue(item::CC_Discharge_Date);
  if (start == nullptr || discharge == nullptr || start->empty() || discharge->empty()) return -1;
  const int64_t difference = dateDifference(*start, *discharge);
  return difference < 0 ? -1 : difference + 1;
}

void checkDayCounts(Record& record) {
  const int64_t length = calendarLength(record);
  if (length == -1) record.setValue(item::Flag, kFlagged);
  const int64_t levelDays = dayCount(record, item::CCL3D) + dayCount(record, item::CCL2D);
  const int64_t supportDays = dayCount(record, item::BRSD) + dayCount(record, item::ARSD);
  if (length < levelDays || length < supportDays || levelDays < supportDays) {
    record.setValue(item::Flag, kFlagged);
  }
  record.setValue(item::Calc_CC_Days, decimalText(length));
}

}  // namespace marrowby
