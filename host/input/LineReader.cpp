#include "host/input/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace marrowby::host {

namespace {

// The decoder writes whole characters, of up to four bytes.
constexpr std::size_t kDecodedRoom = 4;

// The first byte of [at, end) that does not belong to a well-formed UTF-8 sequence, or end.
const char* firstNotUtf8(const char* at, const char* end) {
  while (at != end) {
    const auto c = static_cast<unsigned char>(*at);
    if (c < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // no overlong form
      if (c == 0xED) high = 0x9F;  // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      return at;
    }
    if (static_cast<std::size_t>(end - at) < length) return at;
    const auto second = static_cast<unsigned char>(at[1]);
    if (second < low || second > high) return at;
    for (std::size_t i = 2; i < length; ++i) {
      if ((static_cast<unsigned char>(at[i]) & 0xC0) != 0x80) return at;
    }
    at += length;
  }
  return end;
}

}  // namespace

// The buffer holds a UTF-16 byte order mark whole, however small a size is asked for.
LineReader::LineReader(std::FILE* file, std::size_t bufferSize)
    : file_(file), buffer_(std::max<std::size_t>(bufferSize, 4)), bufferSize_(buffer_.size()) {}

LineReader::~LineReader() = default;

std::size_t LineReader::readInto(std::size_t offset) {
  if (decoder_) return decodeInto(offset);
  char* into = buffer_.data() + offset;
  const std::size_t room = buffer_.size() - offset;
  std::size_t got = readRaw(into, room);
  if (started_) return got;
  started_ = true;
  // The byte order mark of UTF-16 needs two bytes; a pipe may hand over one first.
  const auto first = static_cast<unsigned char>(got > 0 ? into[0] : 0);
  if (got == 1 && room > 1 && (first == 0xFF || first == 0xFE)) got += readRaw(into + 1, room - 1);
  if (got >= 2) {
    const auto second = static_cast<unsigned char>(into[1]);
    if (first == 0xFF && second == 0xFE) return startDecoding(InputEncoding::Utf16LittleEndian, offset, got, 2);
    if (first == 0xFE && second == 0xFF) return startDecoding(InputEncoding::Utf16BigEndian, offset, got, 2);
  }
  if (encoding_ != InputEncoding::Utf8) return startDecoding(encoding_, offset, got, 0);
  return got;
}

std::size_t LineReader::startDecoding(InputEncoding encoding, std::size_t offset, std::size_t got, std::size_t skip) {
  decoder_ = std::make_unique<TextDecoder>(encoding);
  const char* read = buffer_.data() + offset;
  raw_.assign(read + skip, read + got);
  rawStart_ = 0;
  rawEnded_ = got == 0;
  if (bufferSize_ < kDecodedRoom) {
    bufferSize_ = kDecodedRoom;
    buffer_.resize(bufferSize_);
  }
  return decodeInto(offset);
}

std::size_t LineReader::decodeInto(std::size_t offset) {
  char* into = buffer_.data() + offset;
  const std::size_t room = buffer_.size() - offset;
  for (;;) {
    std::size_t used = 0;
    const std::size_t made = decoder_->decode(raw_.data() + rawStart_, raw_.size() - rawStart_, used, into, room, rawEnded_);
    rawStart_ += used;
    if (made > 0 || rawEnded_) return made;
    // More bytes are read only when those held are decoded (or end in a cut unit), so that
    // what is held stays within about half a buffer.
    raw_.erase(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(rawStart_));
    rawStart_ = 0;
    const std::size_t held = raw_.size();
    const std::size_t want = std::max<std::size_t>(room / 2, 64);
    raw_.resize(held + want);
    const std::size_t got = readRaw(raw_.data() + held, want);
    raw_.resize(held + got);
    if (got == 0) rawEnded_ = true;
  }
}

std::size_t LineReader::readRaw(char* into, std::size_t room) {
  const int descriptor = fileno(file_);
  if (descriptor < 0) {
    // A stream without a descriptor (a memory stream).
    errno = 0;
    const std::size_t got = std::fread(into, 1, room, file_);
    if (got == 0 && std::ferror(file_)) {
      failed_ = true;
      error_ = errno;
    }
    rawRead_ += got;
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
  rawRead_ += got > 0 ? static_cast<std::uint64_t>(got) : 0;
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
  if (buffer_.size() - kept < (decoder_ ? kDecodedRoom : 1)) return false;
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

// The line feeds in [start, start + count), sixteen bytes a step; nonAscii tells whether any
// byte is past 0x7F, found in the same pass.
std::uint64_t countLineFeeds(const char* start, std::size_t count, bool& nonAscii) {
  typedef unsigned char Bytes __attribute__((vector_size(16)));
  std::uint64_t feeds = 0;
  std::size_t at = 0;
  Bytes any = {};
  while (count - at >= sizeof(Bytes)) {
    // Each lane counts up to 255 before the lanes are added up.
    Bytes lanes = {};
    const std::size_t steps = std::min<std::size_t>((count - at) / sizeof(Bytes), 255);
    for (std::size_t step = 0; step < steps; ++step, at += sizeof(Bytes)) {
      Bytes bytes;
      std::memcpy(&bytes, start + at, sizeof bytes);
      lanes -= reinterpret_cast<Bytes>(bytes == '\n');
      any |= bytes;
    }
    for (std::size_t lane = 0; lane < sizeof(Bytes); ++lane) feeds += lanes[lane];
  }
  unsigned char high = 0;
  for (std::size_t lane = 0; lane < sizeof(Bytes); ++lane) high |= any[lane];
  for (; at < count; ++at) {
    feeds += start[at] == '\n';
    high |= static_cast<unsigned char>(start[at]);
  }
  nonAscii = (high & 0x80) != 0;
  return feeds;
}

}  // namespace

bool LineReader::nextLines(LineBlock& block, std::size_t limit) {
  block.clear();
  tooLong_ = false;
  auto takePieced = [this, &block] {
    // The line is finished line by line, across as many refills as it needs.
    if (!next(pieced_) || tooLong_) return false;
    // The line keeps its carriage return, as the lines of the buffer do: inside a quoted CSV
    // field it is part of the text. Its line end goes in with it, so that the block grows once to
    // a long line rather than to twice its size for the line feed after it.
    if (carriageReturn_) pieced_.push_back('\r');
    pieced_.push_back('\n');
    block.append(pieced_.data(), pieced_.size());
    // A long line's room is not kept for the ordinary lines after it.
    if (pieced_.capacity() > (8u << 20)) std::string().swap(pieced_);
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
    bool nonAscii = false;
    const std::uint64_t feeds = countLineFeeds(start, take, nonAscii);
    if (nonAscii && !decoder_) countNotUtf8(start, take, lineNumber_ + 1);
    lineNumber_ += feeds;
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

void LineReader::countNotUtf8(const char* start, std::size_t count, std::uint64_t firstLine) {
  const char* const end = start + count;
  const char* lineStart = start;
  std::uint64_t line = firstLine;
  for (const char* bad = firstNotUtf8(start, end); bad != end; bad = firstNotUtf8(lineStart, end)) {
    for (const char* at = lineStart; at != bad; ++at) line += *at == '\n';
    if (firstLineNotUtf8_ == 0) firstLineNotUtf8_ = line;
    ++linesNotUtf8_;
    const void* feed = std::memchr(bad, '\n', static_cast<std::size_t>(end - bad));
    if (feed == nullptr) break;
    lineStart = static_cast<const char*>(feed) + 1;
    ++line;
  }
}

void LineReader::trim(std::string& line) {
  if (!decoder_) {
    unsigned char high = 0;
    for (const char c : line) high |= static_cast<unsigned char>(c);
    if ((high & 0x80) != 0) countNotUtf8(line.data(), line.size(), lineNumber_);
  }
  carriageReturn_ = !line.empty() && line.back() == '\r';
  if (carriageReturn_) line.pop_back();
  // Spreadsheet programs start a UTF-8 file with a byte order mark; it is not part of the text.
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  if (lineNumber_ == 1 && line.compare(0, 3, kByteOrderMark) == 0) line.erase(0, 3);
}

}  // namespace marrowby::host
