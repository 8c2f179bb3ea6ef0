#pragma once
// Builds the JSON text of trace events: compact objects, texts with the standard escapes and
// their bytes otherwise as they are (as the response writes them).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marrowby {

class EventText {
 public:
  void open() { text_ += '{'; first_ = true; }
  void close() { text_ += '}'; first_ = false; }
  void openArray(std::string_view key) { name(key); text_ += '['; first_ = true; }
  void closeArray() { text_ += ']'; first_ = false; }
  // An element of an open array: the object that follows is one.
  void openElement() { separate(); open(); }

  void member(std::string_view key, std::string_view value) { name(key); quoted(value); }
  void member(std::string_view key, const char* value) { member(key, std::string_view(value)); }
  void member(std::string_view key, int64_t value) { name(key); text_ += std::to_string(value); }
  void member(std::string_view key, bool value) { name(key); text_ += value ? "true" : "false"; }
  void nullMember(std::string_view key) { name(key); text_ += "null"; }
  void member(std::string_view key, const std::vector<std::string>& values) {
    name(key);
    text_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) text_ += ',';
      quoted(values[i]);
    }
    text_ += ']';
  }
  // A member whose value is JSON text already built.
  void rawMember(std::string_view key, std::string_view json) { name(key); text_ += json; }

  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }
  void clear() { text_.clear(); first_ = true; }

 private:
  void separate() {
    if (!first_) text_ += ',';
    first_ = false;
  }
  void name(std::string_view key) {
    separate();
    quoted(key);
    text_ += ':';
  }
  void quoted(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    text_ += '"';
    for (char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      switch (c) {
        case '"': text_ += "\\\""; break;
        case '\\': text_ += "\\\\"; break;
        case '\b': text_ += "\\b"; break;
        case '\f': text_ += "\\f"; break;
        case '\n': text_ += "\\n"; break;
        case '\r': text_ += "\\r"; break;
        case '\t': text_ += "\\t"; break;
        default:
          if (byte < 0x20) {
            text_ += "\\u00";
            text_ += kHex[byte >> 4];
            text_ += kHex[byte & 15];
          } else {
            text_ += c;
          }
      }
    }
    text_ += '"';
  }

  std::string text_;
  bool first_ = true;
};

}  // namespace marrowby
