#pragma once
// Compact JSON over a ResponseBuffer: rapidjson's writer with the standard escapes, texts copied
// byte for byte (no UTF-8 check, so bytes come back as received). Closing the outermost value
// finishes the buffer with its NUL.
//
// The writer's nesting stack lives in a small buffer inside the object, so writing a document
// of ordinary depth never allocates (a response can still be written after an allocation failed).

#include <rapidjson/allocators.h>
#include <rapidjson/writer.h>

#include <string_view>

#include "plugin/JsonEscapes.h"
#include "plugin/ResponseBuffer.h"

namespace marrowby {

// The output stream rapidjson writes into; Flush is called when the root value closes.
class ResponseStream {
 public:
  using Ch = char;
  explicit ResponseStream(ResponseBuffer& buffer) : buffer_(buffer) {}
  void Put(char c) { buffer_.put(c); }
  void Append(const char* bytes, std::size_t n) { buffer_.append(bytes, n); }
  void AppendQuoted(const char* bytes, std::size_t n) { buffer_.appendQuoted(bytes, n); }
  void Flush() { buffer_.finish(); }

 private:
  ResponseBuffer& buffer_;
};

}  // namespace marrowby

namespace rapidjson {

// Texts are copied into the response in runs: every byte up to the next one that needs an escape
// goes in with one copy, instead of one call per byte. The writer then handles that byte itself.
template <>
inline bool Writer<marrowby::ResponseStream, UTF8<>, UTF8<>, MemoryPoolAllocator<CrtAllocator>>::
    ScanWriteUnescapedString(GenericStringStream<UTF8<>>& is, size_t length) {
  const char* start = is.src_;
  const char* end = is.head_ + length;
  const char* p = start;
  while (p < end && !marrowby::kEscapedBytes.escaped[static_cast<unsigned char>(*p)]) ++p;
  if (p != start) {
    os_->Append(start, static_cast<size_t>(p - start));
    is.src_ = p;
  }
  return p < end;
}

// A value or name whose JSON text is already built goes in with one copy too.
template <>
inline bool Writer<marrowby::ResponseStream, UTF8<>, UTF8<>, MemoryPoolAllocator<CrtAllocator>>::
    WriteRawValue(const Ch* json, size_t length) {
  os_->Append(json, length);
  return true;
}

}  // namespace rapidjson

namespace marrowby {

class JsonWriter {
 public:
  explicit JsonWriter(ResponseBuffer& buffer)
      : stream_(buffer), stackAllocator_(stackSpace_, sizeof stackSpace_), writer_(stream_, &stackAllocator_) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void startObject() {
    writer_.StartObject();
    ++depth_;
  }
  void endObject() {
    --depth_;
    writer_.EndObject();
  }
  void startArray() {
    writer_.StartArray();
    ++depth_;
  }
  void endArray() {
    --depth_;
    writer_.EndArray();
  }
  // A member name goes in like a text: between its quotes in one copy when nothing in it needs an
  // escape (every name the system writes), else through the writer's escapes.
  void key(std::string_view name) {
    if (depth_ > 0 && !needsEscape(name)) return plain(name);
    writer_.Key(data(name), size(name));
  }
  // A member name already in quotes. REQUIRES: quoted is "name" with nothing in name to escape.
  void quotedKey(std::string_view quoted) {
    writer_.RawValue(quoted.data(), quoted.size(), rapidjson::kStringType);
  }
  // A text with nothing to escape (nearly every one) goes in between its quotes in one copy, after
  // the separator the writer puts before any value; any other text, and a text at the root (whose
  // end finishes the buffer), through the writer's escapes.
  void text(std::string_view value) {
    if (depth_ > 0 && !needsEscape(value)) return plain(value);
    writer_.String(data(value), size(value));
  }
  void boolean(bool value) { writer_.Bool(value); }
  void integer(int value) { writer_.Int(value); }
  // A value whose JSON text is already built. REQUIRES: json is one well-formed value without NUL.
  void raw(std::string_view json, rapidjson::Type type) {
    writer_.RawValue(data(json), json.size(), type);
  }
  // A member with a text value.
  void member(std::string_view name, std::string_view value) {
    key(name);
    text(value);
  }

 private:
  // A name or text with nothing to escape, between its quotes, after the separator the writer
  // puts before it. REQUIRES: inside a container (the root's end finishes the buffer).
  void plain(std::string_view s) {
    writer_.RawValue("", 0, rapidjson::kStringType);
    stream_.AppendQuoted(s.data(), s.size());
  }
  static bool needsEscape(std::string_view s) {
    for (char c : s) {
      if (kEscapedBytes.escaped[static_cast<unsigned char>(c)]) return true;
    }
    return false;
  }
  static rapidjson::SizeType size(std::string_view s) { return static_cast<rapidjson::SizeType>(s.size()); }
  // An empty view may have no storage; the writer is always handed a valid pointer.
  static const char* data(std::string_view s) { return s.data() ? s.data() : ""; }

  using StackAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
  using Writer = rapidjson::Writer<ResponseStream, rapidjson::UTF8<>, rapidjson::UTF8<>, StackAllocator>;

  ResponseStream stream_;
  alignas(8) char stackSpace_[1024];
  StackAllocator stackAllocator_;
  Writer writer_;
  int depth_ = 0;  // containers open
};

}  // namespace marrowby
