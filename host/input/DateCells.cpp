#include "host/input/DateCells.h"

namespace marrowby::host {

namespace {

bool digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// "hh:mm:ss" at at, the whole rest of text.
bool timeAt(std::string_view text, std::size_t at, bool secondsOptional) {
  if (text.size() == at + 5 && secondsOptional) {
    return digitsAt(text, at, 2) && text[at + 2] == ':' && digitsAt(text, at + 3, 2);
  }
  return text.size() == at + 8 && digitsAt(text, at, 2) && text[at + 2] == ':' && digitsAt(text, at + 3, 2) &&
         text[at + 5] == ':' && digitsAt(text, at + 6, 2);
}

// The parts of a slashed date: one or two digits, one or two digits, four digits, then
// optionally a time.
bool slashedParts(std::string_view cell, std::string_view& first, std::string_view& second, std::string_view& year) {
  std::size_t at = 0;
  auto part = [&cell, &at](std::string_view& into) {
    std::size_t length = 0;
    while (length < 2 && digitsAt(cell, at + length, 1)) ++length;
    if (length == 0 || at + length >= cell.size() || cell[at + length] != '/') return false;
    into = cell.substr(at, length);
    at += length + 1;
    return true;
  };
  if (!part(first) || !part(second) || !digitsAt(cell, at, 4)) return false;
  year = cell.substr(at, 4);
  at += 4;
  return at == cell.size() || (cell[at] == ' ' && timeAt(cell, at + 1, true));
}

int numberOf(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool write(std::string_view year, int month, int day, char digits[8]) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  for (std::size_t i = 0; i < 4; ++i) digits[i] = year[i];
  digits[4] = static_cast<char>('0' + month / 10);
  digits[5] = static_cast<char>('0' + month % 10);
  digits[6] = static_cast<char>('0' + day / 10);
  digits[7] = static_cast<char>('0' + day % 10);
  return true;
}

bool dashed(std::string_view cell) {
  if (!(digitsAt(cell, 0, 4) && cell.size() >= 10 && cell[4] == '-' && digitsAt(cell, 5, 2) && cell[7] == '-' &&
        digitsAt(cell, 8, 2))) {
    return false;
  }
  return cell.size() == 10 || ((cell[10] == ' ' || cell[10] == 'T') && timeAt(cell, 11, false));
}

}  // namespace

bool holdsDate(const SchemaField& field) {
  const std::string* date = field.attribute("date");
  if (date != nullptr && *date == "true") return true;
  return field.name == "CC_Start_Date" || field.name == "CC_Discharge_Date";
}

DateShape dateShape(std::string_view cell) {
  if (dashed(cell)) return DateShape::Dashed;
  std::string_view first, second, year;
  return slashedParts(cell, first, second, year) ? DateShape::Slashed : DateShape::Other;
}

bool rewriteDate(std::string_view cell, DateOrder order, char digits[8]) {
  if (cell.size() < 8) return false;
  if (dashed(cell)) return write(cell.substr(0, 4), numberOf(cell.substr(5, 2)), numberOf(cell.substr(8, 2)), digits);
  std::string_view first, second, year;
  if (order == DateOrder::Unknown || !slashedParts(cell, first, second, year)) return false;
  const bool dayFirst = order == DateOrder::DayFirst;
  return write(year, numberOf(dayFirst ? second : first), numberOf(dayFirst ? first : second), digits);
}

}  // namespace marrowby::host
