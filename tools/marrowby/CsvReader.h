#pragma once
// Comma-separated records in the common dialect: fields may be enclosed in double quotes, a quote
// inside them is written twice, and a quoted field may hold commas and line feeds.

#include <cstdint>
#include <string>
#include <vector>

#include "LineReader.h"

namespace marrowby::cli {

// Splits one record into fields. False when a quote is left open (the record needs more lines).
bool splitCsvRecord(const std::string& record, std::vector<std::string>& fields);

class CsvReader {
 public:
  // REQUIRES: lines outlives the reader.
  explicit CsvReader(LineReader& lines) : lines_(lines) {}

  // The next record. False at the end of the input. A record whose quote never closes is
  // returned with malformed() true and holds no fields.
  bool next(std::vector<std::string>& fields);
  // Line number on which the record last returned starts.
  std::uint64_t lineNumber() const { return lineNumber_; }
  bool malformed() const { return malformed_; }
  std::uint64_t bytesRead() const { return lines_.bytesRead(); }

 private:
  LineReader& lines_;
  std::string line_;
  std::string record_;
  std::uint64_t lineNumber_ = 0;
  bool malformed_ = false;
};

// Appends one field to a CSV line, quoted when it holds a comma, a quote or a line end.
void appendCsvField(std::string& line, const std::string& field);

}  // namespace marrowby::cli
