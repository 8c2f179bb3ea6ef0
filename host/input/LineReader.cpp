#include "host/input/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace marrowby::host {

LineReader::LineReader(std::FILE* file, std::size_t bufferSize)
    : file_(file), buffer_(bufferSize > 0 ? bufferSize : 1), bufferSize_(buffer_.size()) {}

std::size_t LineReader::readInto(std::size_t offset) {
  char* into = buffer_.data() + offset;
  const std::size_t room = buffer_.size() - offset;
  const int descriptor = fileno(file_);
  if (descriptor < 0) {
    // A stream without a descriptor (a memory stream).
    errno = 0;
    const std::size_t got = std::fread(into, 1, room, file_);
    if (got == 0 && std::ferror(file_)) {
      failed_ = true;
      error_ = errno;
    }
    return got;
  }
  // read() hands over what a pipe holds now, where fread() would wait for a whole buffer: the
  // lines of a slow writer are grouped as they come. A signal that interrupts the wait ends the
  // input as failed (EINTR), so that a stop request is never stuck in a read.
  const ssize_t got = ::read(descriptor, into, room);
  if (got < 0) {
    failed_ = true;
    error_ = errno;
  }
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool LineReader::fill() {
  if (atEnd_) return false;
  position_ = 0;
  end_ = readInto(0);
  if (end_ == 0) {
    atEnd_ = true;
    return false;
  }
  return true;
}

bool LineReader::fillMore() {
  if (atEnd_) return false;
  const std::size_t kept = end_ - position_;
  if (kept == buffer_.size()) return false;
  std::memmove(buffer_.data(), buffer_.data() + position_, kept);
  position_ = 0;
  end_ = kept;
  const std::size_t got = readInto(kept);
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  end_ += got;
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

namespace {

// The line feeds in [start, start + count), sixteen bytes a step.
std::uint64_t countLineFeeds(const char* start, std::size_t count) {
  typedef unsigned char Bytes __attribute__((vector_size(16)));
  std::uint64_t feeds = 0;
  std::size_t at = 0;
  while (count - at >= sizeof(Bytes)) {
    // Each lane counts up to 255 before the lanes are added up.
    Bytes lanes = {};
    const std::size_t steps = std::min<std::size_t>((count - at) / sizeof(Bytes), 255);
    for (std::size_t step = 0; step < steps; ++step, at += sizeof(Bytes)) {
      Bytes bytes;
      std::memcpy(&bytes, start + at, sizeof bytes);
      lanes -= reinterpret_cast<Bytes>(bytes == '\n');
    }
    for (std::size_t lane = 0; lane < sizeof(Bytes); ++lane) feeds += lanes[lane];
  }
  for (; at < count; ++at) feeds += start[at] == '\n';
  return feeds;
}

}  // namespace

bool LineReader::nextLines(LineBlock& block, std::size_t limit) {
  block.clear();
  tooLong_ = false;
  auto takePieced = [this, &block] {
    // The line is finished line by line, across as many refills as it needs.
    if (!next(pieced_) || tooLong_) return false;
    block.append(pieced_.data(), pieced_.size());
    // The line keeps its carriage return, as the lines of the buffer do: inside a quoted CSV
    // field it is part of the text.
    if (carriageReturn_) block.push_back('\r');
    block.push_back('\n');
    return true;
  };
  // The first line may start with a byte order mark, which next() drops.
  if (lineNumber_ == 0 && !takePieced()) return tooLong_;
  // What the buffer holds after the lines taken one by one goes to its front, and more is read
  // after it, so that the buffer can be handed over whole.
  if (position_ != 0 && position_ != end_) fillMore();
  while (block.size() < limit) {
    if (position_ == end_ && !fill()) break;
    const char* start = buffer_.data() + position_;
    const std::size_t available = end_ - position_;
    const std::size_t window = std::min(available, limit - block.size());
    const void* last = memrchr(start, '\n', window);
    if (last == nullptr && window < available) last = std::memchr(start + window, '\n', available - window);
    if (last == nullptr) {
      // A line not yet read to its end: read on after it while the buffer has room.
      if (fillMore()) continue;
      if (!takePieced()) break;
      continue;
    }
    const std::size_t take = static_cast<std::size_t>(static_cast<const char*>(last) + 1 - start);
    lineNumber_ += countLineFeeds(start, take);
    bytesRead_ += take;
    const std::size_t rest = available - take;
    if (block.empty() && position_ == 0 && take >= limit / 2 && rest <= take / 8) {
      // The buffer becomes the block, which is then full; what follows its last line starts the
      // next buffer.
      std::vector<char>& storage = block.storage();
      storage.swap(buffer_);
      block.setSize(take);
      buffer_.resize(bufferSize_);
      std::memcpy(buffer_.data(), storage.data() + take, rest);
      position_ = 0;
      end_ = rest;
      break;
    } else {
      block.append(start, take);
      position_ += take;
    }
  }
  return !block.empty() || tooLong_;
}

void LineReader::trim(std::string& line) {
  carriageReturn_ = !line.empty() && line.back() == '\r';
  if (carriageReturn_) line.pop_back();
  // Spreadsheet programs start a UTF-8 file with a byte order mark; it is not part of the text.
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  if (lineNumber_ == 1 && line.compare(0, 3, kByteOrderMark) == 0) line.erase(0, 3);
}

}  // namespace marrowby::host
