#pragma once
// How much of a preparation message fits a host's buffer.

#include <cstddef>
#include <string_view>

namespace marrowby {

// The number of bytes of text to copy into a buffer of capacity bytes, leaving room for the NUL:
// all of it when it fits; else up to the last line end that fits, so that the host reads whole
// reasons; else (a first line longer than the buffer) as much as fits. REQUIRES: capacity > 0.
inline std::size_t messageLengthWithin(std::string_view text, std::size_t capacity) {
  const std::size_t room = capacity - 1;
  if (text.size() <= room) return text.size();
  const std::size_t lineEnd = text.substr(0, room + 1).rfind('\n');
  return lineEnd == std::string_view::npos || lineEnd == 0 ? room : lineEnd;
}

}  // namespace marrowby
