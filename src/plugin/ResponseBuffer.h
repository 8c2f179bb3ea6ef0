#pragma once
// The bounded output sink over a host's buffer, used for the response and for the schema.
// Bytes beyond the capacity are counted but dropped, so the final length tells the host how large
// a buffer would have held the whole document.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace marrowby {

class ResponseBuffer {
 public:
  // A null buffer counts as capacity 0: nothing is ever written into it.
  ResponseBuffer(char* buffer, std::size_t capacity)
      : buffer_(buffer), capacity_(buffer ? capacity : 0) {}

  void put(char c) {
    if (length_ < capacity_) buffer_[length_] = c;
    ++length_;
  }
  // Puts n bytes at once, with the same rule as put for each.
  void append(const char* bytes, std::size_t n) {
    if (length_ < capacity_) {
      const std::size_t room = capacity_ - length_;
      copy(buffer_ + length_, bytes, n < room ? n : room);
    }
    length_ += n;
  }
  // Puts n bytes between double quotes, with the same rule as put for each; a piece that fits
  // whole is checked against the capacity once.
  void appendQuoted(const char* bytes, std::size_t n) {
    const std::size_t end = length_ + n + 2;
    if (end <= capacity_ && end > length_) {
      char* to = buffer_ + length_;
      to[0] = '"';
      copy(to + 1, bytes, n);
      to[n + 1] = '"';
      length_ = end;
      return;
    }
    put('"');
    append(bytes, n);
    put('"');
  }
  // Ends the document with a NUL: after the last byte when it fits (the NUL is counted), else in
  // the last byte of the buffer (the length stays the full document length).
  void finish();
  // Starts again from byte 0, as when a response is rebuilt.
  void reset() { length_ = 0; }

  std::size_t length() const { return length_; }
  std::size_t capacity() const { return capacity_; }

 private:
  // Most pieces of an answer are a few bytes long (a name, a code, a flag): those are copied in
  // at most two loads and two stores that may overlap, without a call.
  static void copy(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
      copyWords<std::uint64_t>(to, from, n);
    } else if (n >= 4 && n < 8) {
      copyWords<std::uint32_t>(to, from, n);
    } else if (n < 4) {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
  }
  // The first and the last sizeof(Word) bytes. REQUIRES: sizeof(Word) <= n <= 2 * sizeof(Word).
  template <class Word>
  static void copyWords(char* to, const char* from, std::size_t n) {
    Word first, last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + n - sizeof last, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + n - sizeof last, &last, sizeof last);
  }

  char* buffer_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

}  // namespace marrowby
