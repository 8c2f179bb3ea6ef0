#pragma once
// Reads the usual shape of an answer in one short pass: a JSON text made of objects, arrays, texts
// without escapes or control characters, true, false and null, with whitespace between them. It
// makes the calls of a rapidjson SAX handler that rapidjson's reader makes on such a text, in the
// same order and with the same arguments, and writes nothing into the text. Any other text (a
// number, an escape, a nesting deeper than kMaxDepth, or no JSON at all) it leaves to rapidjson's
// reader: read() is then false, and what the handler was given must be discarded.

#include <cstddef>

#include <rapidjson/rapidjson.h>

#include "host/base/JsonEscapes.h"

namespace marrowby::host {

template <typename Handler>
class PlainJsonReader {
 public:
  static constexpr int kMaxDepth = 32;

  // REQUIRES: text is NUL-terminated.
  PlainJsonReader(const char* text, Handler& handler) : at_(text), handler_(handler) {}

  // True when the whole text is of the plain shape and the handler took every call.
  bool read() {
    skipSpace();
    if (!value(0)) return false;
    skipSpace();
    return *at_ == '\0';
  }

 private:
  void skipSpace() {
    while (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t') ++at_;
  }

  bool value(int depth) {
    switch (*at_) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"': {
        const char* start = nullptr;
        rapidjson::SizeType length = 0;
        return text(start, length) && handler_.String(start, length, false);
      }
      case 't':
        return literal("true") && handler_.Bool(true);
      case 'f':
        return literal("false") && handler_.Bool(false);
      case 'n':
        return literal("null") && handler_.Null();
      default:
        return false;  // a number, or not JSON
    }
  }

  // A literal stops at the first byte that differs, so it never reads past the text's end.
  bool literal(const char* word) {
    const char* at = at_;
    for (; *word != '\0'; ++word, ++at) {
      if (*at != *word) return false;
    }
    at_ = at;
    return true;
  }

  bool text(const char*& start, rapidjson::SizeType& length) {
    start = ++at_;
    // A text of the plain shape ends at its quote; an escape, a control character or the end of
    // the text (the NUL) is left to rapidjson.
    while (!kJsonEscapes.escape[static_cast<unsigned char>(*at_)]) ++at_;
    if (*at_ != '"') return false;
    length = static_cast<rapidjson::SizeType>(at_ - start);
    ++at_;
    return true;
  }

  bool object(int depth) {
    if (depth > kMaxDepth) return false;
    ++at_;
    if (!handler_.StartObject()) return false;
    skipSpace();
    if (*at_ == '}') {
      ++at_;
      return handler_.EndObject(0);
    }
    for (rapidjson::SizeType members = 0;;) {
      if (*at_ != '"') return false;
      const char* start = nullptr;
      rapidjson::SizeType length = 0;
      if (!text(start, length) || !handler_.Key(start, length, false)) return false;
      skipSpace();
      if (*at_ != ':') return false;
      ++at_;
      skipSpace();
      if (!value(depth)) return false;
      skipSpace();
      ++members;
      if (*at_ == ',') {
        ++at_;
        skipSpace();
      } else if (*at_ == '}') {
        ++at_;
        return handler_.EndObject(members);
      } else {
        return false;
      }
    }
  }

  bool array(int depth) {
    if (depth > kMaxDepth) return false;
    ++at_;
    if (!handler_.StartArray()) return false;
    skipSpace();
    if (*at_ == ']') {
      ++at_;
      return handler_.EndArray(0);
    }
    for (rapidjson::SizeType elements = 0;;) {
      if (!value(depth)) return false;
      ++elements;
      skipSpace();
      if (*at_ == ',') {
        ++at_;
        skipSpace();
      } else if (*at_ == ']') {
        ++at_;
        return handler_.EndArray(elements);
      } else {
        return false;
      }
    }
  }

  const char* at_;
  Handler& handler_;
};

}  // namespace marrowby::host
