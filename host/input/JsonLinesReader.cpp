#include "host/input/JsonLinesReader.h"

#include <string>

namespace marrowby::host {

InputRecord JsonLinesReader::tooLongLine() const {
  InputRecord record;
  record.line = lines_.lineNumber();
  record.problem = "the line is longer than " + std::to_string(LineReader::kMaxLineLength >> 20) + " MiB";
  return record;
}

bool JsonLinesReader::nextRequest(InputRecord& record) {
  std::string line;
  while (lines_.next(line)) {
    if (!lines_.tooLong() && line.find_first_not_of(" \t") == std::string::npos) continue;
    if (lines_.tooLong()) {
      record = tooLongLine();
    } else {
      record = InputRecord();
      record.line = lines_.lineNumber();
      record.json = std::move(line);
    }
    return true;
  }
  return false;
}

bool JsonLinesReader::next(RecordBlock& block) {
  block.clear();
  if (tooLongPending_) {
    block.records.push_back(std::move(tooLong_));
    tooLongPending_ = false;
  }
  block.firstLine = lines_.lineNumber() + 1;
  if (lines_.nextLines(block.lines, blockBytes_) && lines_.tooLong()) {
    tooLong_ = tooLongLine();
    tooLongPending_ = true;
  }
  block.bytesRead = lines_.bytesRead();
  return !block.empty() || tooLongPending_;
}

}  // namespace marrowby::host
