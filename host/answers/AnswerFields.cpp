#include "host/answers/AnswerFields.h"

namespace marrowby::host {

std::string memberText(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return std::string();
  auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return std::string();
  return std::string(member->value.GetString(), member->value.GetStringLength());
}

bool memberSuccess(const rapidjson::Value& object) {
  if (!object.IsObject()) return false;
  auto member = object.FindMember("Success");
  return member != object.MemberEnd() && member->value.IsBool() && member->value.GetBool();
}

std::string valueText(const rapidjson::Value& value) {
  if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
  std::string joined;
  if (value.IsArray()) {
    bool first = true;
    for (const rapidjson::Value& element : value.GetArray()) {
      if (!first) joined += ';';
      first = false;
      if (element.IsString()) joined.append(element.GetString(), element.GetStringLength());
    }
  }
  return joined;
}

const rapidjson::Value* memberErrors(const rapidjson::Value& object) {
  if (!object.IsObject()) return nullptr;
  auto member = object.FindMember("Errors");
  if (member == object.MemberEnd() || !member->value.IsArray()) return nullptr;
  return &member->value;
}

}  // namespace marrowby::host
