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

#include "plugin/ResponseBuffer.h"

namespace marrowby {

// The output stream rapidjson writes into; Flush is called when the root value closes.
class ResponseStream {
 public:
  using Ch = char;
  explicit ResponseStream(ResponseBuffer& buffer) : buffer_(buffer) {}
  void Put(char c) { buffer_.put(c); }
  void Flush() { buffer_.finish(); }

 private:
  ResponseBuffer& buffer_;
};

class JsonWriter {
 public:
  explicit JsonWriter(ResponseBuffer& buffer)
      : stream_(buffer), stackAllocator_(stackSpace_, sizeof stackSpace_), writer_(stream_, &stackAllocator_) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void startObject() { writer_.StartObject(); }
  void endObject() { writer_.EndObject(); }
  void startArray() { writer_.StartArray(); }
  void endArray() { writer_.EndArray(); }
  void key(std::string_view name) { writer_.Key(name.data(), size(name)); }
  void text(std::string_view value) { writer_.String(value.data(), size(value)); }
  void boolean(bool value) { writer_.Bool(value); }
  void integer(int value) { writer_.Int(value); }
  // A member with a text value.
  void member(std::string_view name, std::string_view value) {
    key(name);
    text(value);
  }

 private:
  static rapidjson::SizeType size(std::string_view s) { return static_cast<rapidjson::SizeType>(s.size()); }

  using StackAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
  using Writer = rapidjson::Writer<ResponseStream, rapidjson::UTF8<>, rapidjson::UTF8<>, StackAllocator>;

  ResponseStream stream_;
  alignas(8) char stackSpace_[1024];
  StackAllocator stackAllocator_;
  Writer writer_;
};

}  // namespace marrowby
