#pragma once
// The bytes a JSON text cannot hold as they are: the control bytes, the quote and the backslash.
// A reader of answers ends each run of plain text at one of them (the NUL that ends an answer is
// among them).

namespace marrowby::host {

struct EscapedBytes {
  bool escaped[256] = {};
  constexpr EscapedBytes() {
    for (int c = 0; c < 0x20; ++c) escaped[c] = true;
    escaped[static_cast<unsigned char>('"')] = true;
    escaped[static_cast<unsigned char>('\\')] = true;
  }
};
inline constexpr EscapedBytes kEscapedBytes;

}  // namespace marrowby::host
