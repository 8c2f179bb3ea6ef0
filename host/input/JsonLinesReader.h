#pragma once
// Reads JSON-lines activity for grouping: one request per line, blank lines skipped. The first
// requests can be read one by one (the reading thread needs their modes before grouping starts);
// the rest go out as blocks of whole lines that the workers split.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "host/input/LineReader.h"
#include "host/input/RecordBlock.h"

namespace marrowby::host {

class JsonLinesReader {
 public:
  // REQUIRES: file stays open while the reader is used, and nothing else reads it.
  JsonLinesReader(std::FILE* file, std::size_t blockBytes) : lines_(file, blockBytes), blockBytes_(blockBytes) {}

  // The next request as a record of its own (a line too long to be read comes as a record with
  // its problem). False at the end of the input.
  bool nextRequest(InputRecord& record);
  // Fills the emptied block with the next lines, about blockBytes of them. A line too long to be
  // read ends them, and comes as the record that starts the next block. False at the end of the
  // input.
  bool next(RecordBlock& block);

  // The encoding of an input without a UTF-16 byte order mark. REQUIRES: nothing read yet.
  void setEncoding(InputEncoding encoding) { lines_.setEncoding(encoding); }
  // The lines read, for what they tell of the input's encoding.
  const LineReader& lines() const { return lines_; }
  std::uint64_t bytesRead() const { return lines_.bytesRead(); }
  bool failed() const { return lines_.failed(); }
  int error() const { return lines_.error(); }

 private:
  InputRecord tooLongLine() const;
  LineReader lines_;
  std::size_t blockBytes_;
  bool tooLongPending_ = false;
  InputRecord tooLong_;
};

}  // namespace marrowby::host
