#pragma once
// The bytes a JSON text cannot hold as they are, and how a JSON writer escapes each: the control
// bytes (by a short escape such as \n where JSON has one, else \u00XX), the quote and the
// backslash. A reader of answers ends each run of plain text at one of them (the NUL that ends an
// answer is among them); the request builder escapes them.

namespace marrowby::host {

struct JsonEscapes {
  // 0: the byte stands as it is; else the letter after the backslash ('u' for \u00XX).
  char escape[256] = {};
  constexpr JsonEscapes() {
    for (int c = 0; c < 0x20; ++c) escape[c] = 'u';
    escape[0x08] = 'b';
    escape[0x09] = 't';
    escape[0x0A] = 'n';
    escape[0x0C] = 'f';
    escape[0x0D] = 'r';
    escape[static_cast<unsigned char>('"')] = '"';
    escape[static_cast<unsigned char>('\\')] = '\\';
  }
};
inline constexpr JsonEscapes kJsonEscapes;

}  // namespace marrowby::host
