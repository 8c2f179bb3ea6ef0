#include "host/input/RequestGroup.h"

#include <algorithm>
#include <cstring>

#include <rapidjson/reader.h>

namespace marrowby::host {

namespace {

// Reads a request only up to its top-level "Group" text.
struct GroupFinder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, GroupFinder> {
  int depth = 0;
  bool atGroupKey = false;
  bool found = false;
  std::string group;
  bool Default() {
    atGroupKey = false;
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (atGroupKey) {
      group.assign(text, length);
      found = true;
      return false;  // stops the reader: nothing more is needed
    }
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    atGroupKey = depth == 1 && length == 5 && std::memcmp(text, "Group", 5) == 0;
    return true;
  }
  bool StartObject() {
    atGroupKey = false;
    ++depth;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool StartArray() {
    atGroupKey = false;
    ++depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    return true;
  }
};

}  // namespace

std::string requestGroup(const char* json, std::size_t length) {
  // Requests as hosts write them start with their "Group": read it without a parser.
  static constexpr char kLead[] = "{\"Group\":\"";
  constexpr std::size_t kLeadLength = sizeof kLead - 1;
  if (length >= kLeadLength && std::memcmp(json, kLead, kLeadLength) == 0) {
    const char* value = json + kLeadLength;
    const char* end = std::find_if(value, json + length, [](char c) { return c == '"' || c == '\\'; });
    if (end != json + length && *end == '"') return std::string(value, end);
  }
  GroupFinder finder;
  rapidjson::Reader reader;
  rapidjson::StringStream stream(json);
  reader.Parse(stream, finder);
  return finder.found ? finder.group : std::string();
}

std::string requestGroup(const std::string& json) { return requestGroup(json.c_str(), json.size()); }

}  // namespace marrowby::host
