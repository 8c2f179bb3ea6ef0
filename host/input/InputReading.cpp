#include "host/input/InputReading.h"

#include <cstdint>

namespace marrowby::host {

namespace {

std::string countOf(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

Result<InputReading> inputReadingOf(const std::string& dateFormat, const std::string& encoding,
                                    bool csvInput) {
  InputReading reading;
  if (dateFormat == "dmy") {
    reading.dateOrder = DateOrder::DayFirst;
  } else if (dateFormat == "mdy") {
    reading.dateOrder = DateOrder::MonthFirst;
  } else if (!dateFormat.empty()) {
    return Status::Error("--date-format takes dmy (01/04/2020 is 1 April) or mdy (April 1), not '" +
                         dateFormat + "'");
  }
  if (!dateFormat.empty() && !csvInput) {
    return Status::Error("--date-format reads the dates of CSV input; JSON lines are sent exactly as read");
  }
  if (!encoding.empty()) {
    Result<InputEncoding> named = encodingNamed(encoding);
    if (!named.ok()) return named.status();
    reading.encoding = *named;
  }
  return reading;
}

std::vector<std::string> encodingNotes(const LineReader& lines) {
  std::vector<std::string> notes;
  if (lines.linesNotUtf8() > 0) {
    notes.push_back(countOf(lines.linesNotUtf8(), "line holds", "lines hold") +
                    " bytes that are not UTF-8, the first line " + std::to_string(lines.firstLineNotUtf8()) +
                    "; their records were sent as read (a Windows export reads with --encoding cp1252)");
  }
  if (lines.unitsReplaced() > 0) {
    const bool one = lines.unitsReplaced() == 1;
    notes.push_back(countOf(lines.unitsReplaced(), "character", "characters") + " could not be read as " +
                    encodingName(lines.encoding()) + (one ? " and is" : " and are") + " sent as U+FFFD");
  }
  return notes;
}

}  // namespace marrowby::host
