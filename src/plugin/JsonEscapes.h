#pragma once
// The bytes a JSON text cannot hold as they are: the control bytes, the quote and the backslash.
// The writer escapes them; the request reader ends each run of plain text at one of them (the NUL
// that ends a request is among them).

namespace marrowby {

struct EscapedBytes {
  bool escaped[256] = {};
  constexpr EscapedBytes() {
    for (int c = 0; c < 0x20; ++c) escaped[c] = true;
    escaped[static_cast<unsigned char>('"')] = true;
    escaped[static_cast<unsigned char>('\\')] = true;
  }
};
inline constexpr EscapedBytes kEscapedBytes;

}  // namespace marrowby
