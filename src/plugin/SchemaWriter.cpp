#include "plugin/SchemaWriter.h"

#include <string_view>

#include "marrowby/protocol.h"
#include "model/DataItemRegistry.h"
#include "model/FieldDefinitions.h"
#include "model/ItemNames.h"
#include "plugin/JsonWriter.h"

namespace marrowby {
namespace {

constexpr std::string_view kModeOrder[] = {MARROWBY_MODE_APC, MARROWBY_MODE_NAC, MARROWBY_MODE_EM,
                                           MARROWBY_MODE_ACC, MARROWBY_MODE_NCC, MARROWBY_MODE_PCC,
                                           MARROWBY_MODE_NRD};

std::string_view typeOf(std::string_view name) {
  switch (DataItemRegistry::kindOf(name)) {
    case DataItemKind::Scalar: return "string";
    case DataItemKind::Array: return "stringarray";
    case DataItemKind::None: break;
  }
  return "default";
}

void startEntry(JsonWriter& writer, std::string_view name, std::string_view type) {
  writer.startObject();
  writer.member("Name", name);
  writer.member("Type", type);
}

void writeInputEntry(JsonWriter& writer, std::string_view mode, std::string_view name) {
  startEntry(writer, name, typeOf(name));
  if (const FieldDefinition* definition = fieldDefinition(mode, name)) {
    for (const FieldAttribute& attribute : *definition) writer.member(attribute.name, attribute.value);
  }
  writer.endObject();
}

void writeOutputEntry(JsonWriter& writer, std::string_view name, std::string_view type) {
  startEntry(writer, name, type);
  writer.endObject();
}

void writeOutputFields(JsonWriter& writer, std::string_view key, const FieldList& names) {
  writer.key(key);
  writer.startArray();
  writeOutputEntry(writer, item::Id, "string");
  writeOutputEntry(writer, MARROWBY_MEMBER_ERRORS, "errorarray");
  for (const std::string& name : names) writeOutputEntry(writer, name, typeOf(name));
  writer.endArray();
}

void writeMode(JsonWriter& writer, const IModeProcessor& mode) {
  const std::string_view code = mode.Code();
  writer.startObject();
  writer.member("Name", code);
  writer.member("Description", mode.Description());
  writer.key("MaxEpisodes");
  writer.integer(mode.MaxEpisodes());
  writer.key("HideSpellOutput");
  writer.boolean(mode.HideSpellOutput());

  writer.key("InputSpellFields");
  writer.startArray();
  writeInputEntry(writer, code, item::Id);
  for (const std::string& name : mode.InputSpellFields()) writeInputEntry(writer, code, name);
  writer.endArray();

  writer.key("InputEpisodeFields");
  writer.startArray();
  // The episode "Id" is fixed: whatever the definitions say, the host must send it.
  startEntry(writer, item::Id, "string");
  writer.member("required", "true");
  writer.endObject();
  for (const std::string& name : mode.InputEpisodeFields()) writeInputEntry(writer, code, name);
  writer.endArray();

  writeOutputFields(writer, "OutputSpellFields", mode.OutputSpellFields());
  writeOutputFields(writer, "OutputEpisodeFields", mode.OutputEpisodeFields());
  writer.endObject();
}

}  // namespace

std::size_t writeSchema(const ModeTable& modes, char* buffer, std::size_t capacity) {
  ResponseBuffer out(buffer, capacity);
  JsonWriter writer(out);
  writer.startObject();
  writer.key("SchemaHeader");
  writer.startObject();
  writer.member("Format", "SpellEpisode");
  writer.member("Version", "1.4");
  writer.endObject();
  writer.key("SpellEpisode");
  writer.startObject();
  writer.key("Modes");
  writer.startArray();
  for (std::string_view code : kModeOrder) {
    auto it = modes.find(code);
    if (it != modes.end()) writeMode(writer, *it->second);
  }
  writer.endArray();
  writer.endObject();
  writer.endObject();
  return out.length();
}

}  // namespace marrowby
