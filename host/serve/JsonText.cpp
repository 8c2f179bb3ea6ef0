#include "host/serve/JsonText.h"

#include "host/base/JsonEscapes.h"

namespace marrowby::host {

std::string jsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char escape = kJsonEscapes.escape[byte];
    if (escape == 0) {
      out += c;
    } else if (escape == 'u') {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += '\\';
      out += escape;
    }
  }
  out += '"';
  return out;
}

std::string jsonError(std::string_view message) { return "{\"error\":" + jsonString(message) + "}"; }

}  // namespace marrowby::host
