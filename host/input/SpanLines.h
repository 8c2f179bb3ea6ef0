#pragma once
// The lines of bytes already in memory, as a LineSource: whole lines, each ending in a line feed,
// numbered on from a given line. What follows the bytes is told when the span is made: nothing
// (the input ended), more input not yet read (a reader that asks for it finds the span starved),
// or a line that was skipped as too long.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/input/LineSource.h"

namespace marrowby::host {

class SpanLines final : public LineSource {
 public:
  enum class After { End, MoreInput, TooLongLine };
  // REQUIRES: the bytes stay valid and unchanged while the source is used; size is 0 or
  // bytes[size - 1] is a line feed; firstLine > 0. tooLongLine is the number of the skipped line
  // (when after is TooLongLine).
  SpanLines(const char* bytes, std::size_t size, std::uint64_t firstLine, After after = After::End,
            std::uint64_t tooLongLine = 0)
      : bytes_(bytes), size_(size), nextLine_(firstLine), after_(after), tooLongLine_(tooLongLine) {}

  bool next(std::string& line) override;
  std::uint64_t lineNumber() const override { return lineNumber_; }
  bool tooLong() const override { return tooLong_; }
  bool endedWithCarriageReturn() const override { return carriageReturn_; }
  std::uint64_t bytesRead() const override { return position_; }

  // Bytes of the span taken by the lines returned.
  std::size_t consumed() const { return position_; }
  // True when a line past the span was asked for while more input follows it: what was read
  // from the span must be read again once the span holds more.
  bool starved() const { return starved_; }
  // True when the too-long line after the span was returned.
  bool tookTooLongLine() const { return tookTooLong_; }

 private:
  const char* bytes_;
  std::size_t size_;
  std::size_t position_ = 0;
  std::uint64_t nextLine_;
  std::uint64_t lineNumber_ = 0;
  After after_;
  std::uint64_t tooLongLine_;
  bool tooLong_ = false;
  bool carriageReturn_ = false;
  bool starved_ = false;
  bool tookTooLong_ = false;
};

}  // namespace marrowby::host
