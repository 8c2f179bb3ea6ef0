#include "CsvReader.h"

namespace marrowby::cli {

bool splitCsvRecord(const std::string& record, std::vector<std::string>& fields) {
  fields.clear();
  fields.emplace_back();
  bool quoted = false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < record.size() && record[i + 1] == '"') {
          fields.back() += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return !quoted;
}

bool CsvReader::next(std::vector<std::string>& fields) {
  malformed_ = false;
  if (!lines_.next(line_)) return false;
  lineNumber_ = lines_.lineNumber();
  record_ = line_;
  // A quoted field may hold line feeds: join lines until every quote is closed.
  while (!splitCsvRecord(record_, fields)) {
    if (!lines_.next(line_)) {
      malformed_ = true;
      fields.clear();
      return true;
    }
    record_ += '\n';
    record_ += line_;
  }
  return true;
}

void appendCsvField(std::string& line, const std::string& field) {
  if (field.find_first_of(",\"\n\r") == std::string::npos) {
    line += field;
    return;
  }
  line += '"';
  for (char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace marrowby::cli
