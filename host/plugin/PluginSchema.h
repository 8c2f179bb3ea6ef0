#pragma once
// The plug-in's schema document, read into the per-mode field lists that the CSV reader and
// writer and "marrowby schema" work from.

#include <string>
#include <utility>
#include <vector>

namespace marrowby::host {

struct SchemaField {
  std::string name;
  std::string type;  // "string", "stringarray", "errorarray" or "default"
  std::vector<std::pair<std::string, std::string>> attributes;  // in schema order

  bool isArray() const { return type == "stringarray"; }
  // The value of an attribute, or null when the field does not carry it.
  const std::string* attribute(const std::string& attributeName) const;
};

struct SchemaMode {
  std::string name;
  std::string description;
  int maxEpisodes = 0;
  bool hideSpellOutput = true;
  std::vector<SchemaField> inputSpell, inputEpisode, outputSpell, outputEpisode;
};

struct PluginSchema {
  std::string format;
  std::string version;
  std::vector<SchemaMode> modes;  // in schema order

  // The mode of a code, or null. The pointer stays valid while the schema lives.
  const SchemaMode* findMode(const std::string& code) const;
  // The mode codes joined with ", ", for messages.
  std::string modeList() const;
  // True when some mode announces the field as "stringarray".
  bool isArrayField(const std::string& name) const;
};

// Reads the schema text; false with a reason when it is not a schema document.
bool parseSchema(const std::string& text, PluginSchema& schema, std::string& error);

}  // namespace marrowby::host
