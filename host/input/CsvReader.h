#pragma once
// Comma-separated records in the dialect of spreadsheet programs: a field that starts with a
// double quote is quoted, may hold delimiters and line ends, and writes a quote inside it twice;
// a quote anywhere else is an ordinary character ("cut 2" long" is one field). Each physical line
// is read once, so the time is linear in the input whatever its quotes.

#include <cstdint>
#include <string>
#include <vector>

#include "host/input/LineSource.h"

namespace marrowby::host {

class CsvReader {
 public:
  // A quoted field that is still open after this many physical lines, or this many bytes, ends
  // its record as malformed; reading goes on with the next line.
  static constexpr std::uint64_t kMaxQuotedLines = 10000;
  static constexpr std::size_t kMaxQuotedBytes = 1u << 20;

  // REQUIRES: lines outlives the reader.
  explicit CsvReader(LineSource& lines, char delimiter = ',') : lines_(lines), delimiter_(delimiter) {}

  // The next record. False at the end of the input. A record that cannot be read (a quote left
  // open, a line too long) is returned with malformed() true, problem() saying why, and no fields.
  bool next(std::vector<std::string>& fields);
  // Line number on which the record last returned starts.
  std::uint64_t lineNumber() const { return lineNumber_; }
  bool malformed() const { return !problem_.empty(); }
  const std::string& problem() const { return problem_; }
  std::uint64_t bytesRead() const { return lines_.bytesRead(); }
  char delimiter() const { return delimiter_; }

 private:
  // Reads the rest of a quoted field that begins at position of line_ into field, taking further
  // lines as needed. Returns the position after its closing quote, or npos with problem_ set.
  std::size_t readQuoted(std::size_t position, std::string& field);

  LineSource& lines_;
  char delimiter_;
  std::string line_;
  std::uint64_t lineNumber_ = 0;
  std::size_t lastWidth_ = 0;  // fields of the last record
  std::string problem_;
};

// How the cells of a CSV file the tool writes meet a spreadsheet program, which runs a cell that
// begins with '=', '+', '-' or '@' (or a tab or CR before one) as a formula: Guarded writes such
// a cell with a leading ' so that it is shown as text, unless it is a plain number ("-1", "+2.5"),
// and so a cell that is such a formula behind apostrophes ("'=x" as "''=x"), so that one
// apostrophe off always gives the cell back; Raw writes every cell as it is.
enum class CsvCells { Guarded, Raw };

// True when a spreadsheet program could take field for a formula: it begins with '=', '+', '-',
// '@', a tab or a CR, and is not a plain number.
bool looksLikeFormula(const std::string& field);

// Reads a cell that appendCsvField guarded back as it was: a leading ' goes when the rest looks
// like a formula behind any apostrophes. (A cell written raw as "'=x" is read as "=x" too.)
void unguardCsvField(std::string& field);

// Appends one field to a CSV line, quoted when it holds the delimiter, a quote or a line end,
// and with a leading ' when cells is Guarded and it looks like a formula (behind any apostrophes).
void appendCsvField(std::string& line, const std::string& field, char delimiter = ',',
                    CsvCells cells = CsvCells::Guarded);

}  // namespace marrowby::host
