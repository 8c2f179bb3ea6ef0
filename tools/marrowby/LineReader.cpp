#include "LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace marrowby::cli {

LineReader::LineReader(std::FILE* file, std::size_t bufferSize)
    : file_(file), buffer_(bufferSize > 0 ? bufferSize : 1) {}

bool LineReader::fill() {
  if (atEnd_) return false;
  position_ = 0;
  const int descriptor = fileno(file_);
  if (descriptor < 0) {
    // A stream without a descriptor (a memory stream).
    errno = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (end_ == 0 && std::ferror(file_)) {
      failed_ = true;
      error_ = errno;
    }
  } else {
    // read() hands over what a pipe holds now, where fread() would wait for a whole buffer: the
    // lines of a slow writer are grouped as they come. A signal that interrupts the wait ends the
    // input as failed (EINTR), so that a stop request is never stuck in a read.
    const ssize_t got = ::read(descriptor, buffer_.data(), buffer_.size());
    if (got < 0) {
      failed_ = true;
      error_ = errno;
    }
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  if (end_ == 0) {
    atEnd_ = true;
    return false;
  }
  return true;
}

bool LineReader::next(std::string& line) {
  line.clear();
  tooLong_ = false;
  bool any = false;
  for (;;) {
    if (position_ == end_ && !fill()) break;
    any = true;
    const char* start = buffer_.data() + position_;
    const std::size_t available = end_ - position_;
    const void* found = std::memchr(start, '\n', available);
    const std::size_t take = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : available;
    if (!tooLong_) {
      if (line.size() + take > kMaxLineLength) {
        tooLong_ = true;
        line.clear();
      } else {
        line.append(start, take);
      }
    }
    position_ += take;
    bytesRead_ += take;
    if (found) {
      ++position_;
      ++bytesRead_;
      ++lineNumber_;
      trim(line);
      return true;
    }
  }
  if (!any || (line.empty() && !tooLong_)) return false;
  ++lineNumber_;
  trim(line);
  return true;
}

bool LineReader::nextLines(std::string& text, std::size_t limit) {
  text.clear();
  tooLong_ = false;
  auto takePieced = [this, &text] {
    // The line is finished line by line, across as many refills as it needs.
    if (!next(pieced_) || tooLong_) return false;
    text += pieced_;
    text += '\n';
    return true;
  };
  // The first line may start with a byte order mark, which next() drops.
  if (lineNumber_ == 0 && !takePieced()) return tooLong_;
  while (text.size() < limit) {
    if (position_ == end_ && !fill()) break;
    const char* start = buffer_.data() + position_;
    const std::size_t available = end_ - position_;
    const std::size_t window = std::min(available, limit - text.size());
    const void* last = memrchr(start, '\n', window);
    if (last == nullptr && window < available) last = std::memchr(start + window, '\n', available - window);
    if (last == nullptr) {
      if (!takePieced()) break;
      continue;
    }
    const std::size_t take = static_cast<std::size_t>(static_cast<const char*>(last) + 1 - start);
    text.append(start, take);
    // memchr scans many bytes a step; std::count is not vectorised at the optimisation we build with.
    for (const char* at = start; at != start + take; ++lineNumber_) {
      at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(start + take - at))) + 1;
    }
    position_ += take;
    bytesRead_ += take;
  }
  return !text.empty() || tooLong_;
}

void LineReader::trim(std::string& line) {
  carriageReturn_ = !line.empty() && line.back() == '\r';
  if (carriageReturn_) line.pop_back();
  // Spreadsheet programs start a UTF-8 file with a byte order mark; it is not part of the text.
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  if (lineNumber_ == 1 && line.compare(0, 3, kByteOrderMark) == 0) line.erase(0, 3);
}

}  // namespace marrowby::cli
