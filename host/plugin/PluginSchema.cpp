#include "host/plugin/PluginSchema.h"

#include <rapidjson/document.h>

namespace marrowby::host {

namespace {

std::string textMember(const rapidjson::Value& object, const char* name) {
  auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return std::string();
  return std::string(member->value.GetString(), member->value.GetStringLength());
}

std::vector<SchemaField> readFields(const rapidjson::Value& mode, const char* name) {
  std::vector<SchemaField> fields;
  auto member = mode.FindMember(name);
  if (member == mode.MemberEnd() || !member->value.IsArray()) return fields;
  for (const rapidjson::Value& entry : member->value.GetArray()) {
    if (!entry.IsObject()) continue;
    SchemaField field;
    for (auto it = entry.MemberBegin(); it != entry.MemberEnd(); ++it) {
      if (!it->value.IsString()) continue;
      std::string key(it->name.GetString(), it->name.GetStringLength());
      std::string value(it->value.GetString(), it->value.GetStringLength());
      if (key == "Name") {
        field.name = std::move(value);
      } else if (key == "Type") {
        field.type = std::move(value);
      } else {
        field.attributes.emplace_back(std::move(key), std::move(value));
      }
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

}  // namespace

const std::string* SchemaField::attribute(const std::string& attributeName) const {
  for (const auto& [key, value] : attributes) {
    if (key == attributeName) return &value;
  }
  return nullptr;
}

const SchemaMode* PluginSchema::findMode(const std::string& code) const {
  for (const SchemaMode& mode : modes) {
    if (mode.name == code) return &mode;
  }
  return nullptr;
}

std::string PluginSchema::modeList() const {
  std::string list;
  for (const SchemaMode& mode : modes) list += (list.empty() ? "" : ", ") + mode.name;
  return list;
}

bool PluginSchema::isArrayField(const std::string& name) const {
  for (const SchemaMode& mode : modes) {
    for (const auto* fields : {&mode.inputEpisode, &mode.outputEpisode, &mode.inputSpell, &mode.outputSpell}) {
      for (const SchemaField& field : *fields) {
        if (field.name == name && field.isArray()) return true;
      }
    }
  }
  return false;
}

bool parseSchema(const std::string& text, PluginSchema& schema, std::string& error) {
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  if (document.HasParseError() || !document.IsObject()) {
    error = "the plug-in's schema is not a JSON object";
    return false;
  }
  auto header = document.FindMember("SchemaHeader");
  if (header != document.MemberEnd() && header->value.IsObject()) {
    schema.format = textMember(header->value, "Format");
    schema.version = textMember(header->value, "Version");
  }
  auto spellEpisode = document.FindMember("SpellEpisode");
  if (spellEpisode == document.MemberEnd() || !spellEpisode->value.IsObject()) {
    error = "the plug-in's schema has no \"SpellEpisode\" object";
    return false;
  }
  auto modes = spellEpisode->value.FindMember("Modes");
  if (modes == spellEpisode->value.MemberEnd() || !modes->value.IsArray()) {
    error = "the plug-in's schema has no \"Modes\" array";
    return false;
  }
  for (const rapidjson::Value& entry : modes->value.GetArray()) {
    if (!entry.IsObject()) continue;
    SchemaMode mode;
    mode.name = textMember(entry, "Name");
    mode.description = textMember(entry, "Description");
    auto maxEpisodes = entry.FindMember("MaxEpisodes");
    if (maxEpisodes != entry.MemberEnd() && maxEpisodes->value.IsInt()) {
      mode.maxEpisodes = maxEpisodes->value.GetInt();
    }
    auto hide = entry.FindMember("HideSpellOutput");
    if (hide != entry.MemberEnd() && hide->value.IsBool()) mode.hideSpellOutput = hide->value.GetBool();
    mode.inputSpell = readFields(entry, "InputSpellFields");
    mode.inputEpisode = readFields(entry, "InputEpisodeFields");
    mode.outputSpell = readFields(entry, "OutputSpellFields");
    mode.outputEpisode = readFields(entry, "OutputEpisodeFields");
    schema.modes.push_back(std::move(mode));
  }
  return true;
}

}  // namespace marrowby::host
