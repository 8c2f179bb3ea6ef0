#pragma once
// Lines as the CSV reader takes them, one at a time: from a stream (LineReader) or from bytes
// already in memory (SpanLines). Every source drops the carriage return before a line feed and
// reports a line over the length limit as too long, skipped whole.

#include <cstdint>
#include <string>

namespace marrowby::host {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end. False at the end of the lines.
  virtual bool next(std::string& line) = 0;
  // 1-based number of the line last returned.
  virtual std::uint64_t lineNumber() const = 0;
  // True when the line last returned was skipped for its length (it is then empty).
  virtual bool tooLong() const = 0;
  // True when the line last returned ended in a carriage return and a line feed.
  virtual bool endedWithCarriageReturn() const = 0;
  // Bytes consumed so far.
  virtual std::uint64_t bytesRead() const = 0;
};

}  // namespace marrowby::host
