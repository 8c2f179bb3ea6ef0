#include "host/input/SpanLines.h"

#include <cstring>

namespace marrowby::host {

bool SpanLines::next(std::string& line) {
  line.clear();
  tooLong_ = false;
  carriageReturn_ = false;
  if (position_ == size_) {
    if (after_ == After::MoreInput) starved_ = true;
    if (after_ != After::TooLongLine || tookTooLong_) return false;
    tookTooLong_ = true;
    tooLong_ = true;
    lineNumber_ = tooLongLine_;
    return true;
  }
  const char* start = bytes_ + position_;
  const char* feed = static_cast<const char*>(std::memchr(start, '\n', size_ - position_));
  const char* end = feed != nullptr ? feed : bytes_ + size_;
  position_ = static_cast<std::size_t>(end - bytes_) + (feed != nullptr ? 1 : 0);
  if (end != start && end[-1] == '\r') {
    carriageReturn_ = true;
    --end;
  }
  line.assign(start, end);
  lineNumber_ = nextLine_++;
  return true;
}

}  // namespace marrowby::host
