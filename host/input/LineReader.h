#pragma once
// Reads a stream line by line through one fixed buffer, so that an input of any size is never
// held whole: only the current line is. The lines are UTF-8: an input that starts with a UTF-16
// byte order mark (either byte order), or one named to be in another encoding, is decoded into
// the buffer as it is read (TextDecoder.h); a UTF-8 input is taken as it is, and the lines that
// hold bytes that are not UTF-8 are counted.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/input/LineBlock.h"
#include "host/input/LineSource.h"
#include "host/input/TextDecoder.h"

namespace marrowby::host {

class LineReader final : public LineSource {
 public:
  // Lines longer than this are skipped whole and reported as too long.
  static constexpr std::size_t kMaxLineLength = 64u << 20;

  // REQUIRES: file stays open while the reader is used, and nothing else reads it (the reader
  // reads its descriptor directly when it has one); the reader does not close it.
  explicit LineReader(std::FILE* file, std::size_t bufferSize = 1u << 20);
  ~LineReader() override;

  // The encoding of the input when it has no UTF-16 byte order mark (UTF-8 by default).
  // REQUIRES: nothing has been read yet.
  void setEncoding(InputEncoding encoding) { encoding_ = encoding; }

  // The next line without its line feed (and without a carriage return before it; the first one
  // without a UTF-8 byte order mark). False at the end of the input or on a read error (see
  // failed()). A last line without a line feed counts.
  bool next(std::string& line) override;
  // Whole lines, each ending in a line feed, put in the emptied block until it holds about limit
  // bytes (a line that starts within the limit is taken whole), and numbered on from lineNumber()
  // as it was before the call. The lines are taken as the file holds them (a carriage return
  // before a line feed stays, and a last line without a line feed gets one), except that the
  // first line of the input loses its byte order mark. A line over
  // kMaxLineLength ends the lines taken: tooLong() is then true and lineNumber() is that line's.
  // False at the end of the input or on a read error (see failed()).
  // A buffer read whole becomes the block, and the block's storage the reader's next buffer, so
  // that the lines of a large input are never copied.
  bool nextLines(LineBlock& block, std::size_t limit);
  // 1-based number of the line last returned.
  std::uint64_t lineNumber() const override { return lineNumber_; }
  // True when the line last returned was cut because it exceeded kMaxLineLength.
  bool tooLong() const override { return tooLong_; }
  // True when the line last returned ended in a carriage return and a line feed.
  bool endedWithCarriageReturn() const override { return carriageReturn_; }
  // Bytes consumed so far, for progress: of a decoded input, the bytes read from it (up to a
  // buffer ahead of the lines returned), so that they compare with its size.
  std::uint64_t bytesRead() const override { return decoder_ ? rawRead_ : bytesRead_; }
  bool failed() const { return failed_; }
  // The system's error number of the failed read (0 when none).
  int error() const { return error_; }
  // What the input was read as: the encoding named, or UTF-16 by its byte order mark.
  InputEncoding encoding() const { return decoder_ ? decoder_->encoding() : InputEncoding::Utf8; }
  // Lines returned so far that hold bytes that are not UTF-8 (none when the input is decoded),
  // and the first of them (0: none).
  std::uint64_t linesNotUtf8() const { return linesNotUtf8_; }
  std::uint64_t firstLineNotUtf8() const { return firstLineNotUtf8_; }
  // Units of a decoded input that its encoding does not define, read as U+FFFD.
  std::uint64_t unitsReplaced() const { return decoder_ ? decoder_->replaced() : 0; }

 private:
  bool fill();
  // Reads more after the bytes not yet taken, moved to the front of the buffer; false when the
  // buffer is full of them or nothing more came.
  bool fillMore();
  // Text into the buffer from offset on: what the system reads, or what the decoder makes of it.
  // 0 at the end of the input and on a read error.
  std::size_t readInto(std::size_t offset);
  // The system's read of up to room bytes.
  std::size_t readRaw(char* into, std::size_t room);
  // Starts decoding with the bytes read first, from skip on.
  std::size_t startDecoding(InputEncoding encoding, std::size_t offset, std::size_t got, std::size_t skip);
  std::size_t decodeInto(std::size_t offset);
  // Counts the lines of [start, start + count) that are not UTF-8, the first numbered firstLine.
  void countNotUtf8(const char* start, std::size_t count, std::uint64_t firstLine);
  // Drops the carriage return before the line feed, and a byte order mark starting the input.
  void trim(std::string& line);
  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t bufferSize_;
  std::string pieced_;  // a line of nextLines read across refills
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  std::uint64_t lineNumber_ = 0;
  std::uint64_t bytesRead_ = 0;
  bool tooLong_ = false;
  bool carriageReturn_ = false;
  bool atEnd_ = false;
  bool failed_ = false;
  int error_ = 0;
  InputEncoding encoding_ = InputEncoding::Utf8;
  bool started_ = false;
  std::unique_ptr<TextDecoder> decoder_;  // null: the input is read as UTF-8
  std::vector<char> raw_;                 // bytes read and not yet decoded, from rawStart_ on
  std::size_t rawStart_ = 0;
  bool rawEnded_ = false;
  std::uint64_t rawRead_ = 0;
  std::uint64_t linesNotUtf8_ = 0;
  std::uint64_t firstLineNotUtf8_ = 0;
};

}  // namespace marrowby::host
