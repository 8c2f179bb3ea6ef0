#pragma once
// The calls that a JSON reader makes on a SAX handler, written down, for the short reader of plain
// answers and for rapidjson's reader alike: the tests and the fuzz target compare the two.

#include <rapidjson/reader.h>

#include <string>
#include <vector>

#include "host/answers/PlainJsonReader.h"

namespace marrowby::testing {

// Writes down every call it is given.
struct CallLog : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CallLog> {
  std::string calls;
  bool Default() {
    calls += "value;";
    return true;
  }
  bool Null() {
    calls += "null;";
    return true;
  }
  bool Bool(bool value) {
    calls += value ? "true;" : "false;";
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool copy) {
    calls += "text " + std::string(text, length) + (copy ? " copied;" : ";");
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool copy) {
    calls += "key " + std::string(text, length) + (copy ? " copied;" : ";");
    return true;
  }
  bool StartObject() {
    calls += "{;";
    return true;
  }
  bool EndObject(rapidjson::SizeType members) {
    calls += "} " + std::to_string(members) + ";";
    return true;
  }
  bool StartArray() {
    calls += "[;";
    return true;
  }
  bool EndArray(rapidjson::SizeType elements) {
    calls += "] " + std::to_string(elements) + ";";
    return true;
  }
};

// The calls of each reader; false for the plain reader when it gives way, for rapidjson's on an
// error. rapidjson reads a copy in place, as the counts do.
inline bool plainCalls(const std::string& text, std::string& calls) {
  CallLog log;
  const bool read = host::PlainJsonReader<CallLog>(text.c_str(), log).read();
  calls = log.calls;
  return read;
}
inline bool rapidjsonCalls(const std::string& text, std::string& calls) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  CallLog log;
  rapidjson::Reader reader;
  rapidjson::InsituStringStream stream(copy.data());
  const bool read = !reader.Parse<rapidjson::kParseInsituFlag>(stream, log).IsError();
  calls = log.calls;
  return read;
}

}  // namespace marrowby::testing
