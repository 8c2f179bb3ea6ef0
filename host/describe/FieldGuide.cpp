#include "host/describe/FieldGuide.h"

#include <cctype>

#include "host/describe/FieldNotes.h"

namespace marrowby::host {

namespace {

// The anchor that Markdown viewers give a heading: lower case, spaces as '-', other marks dropped.
std::string anchor(const std::string& heading) {
  std::string slug;
  for (const char c : heading) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) slug += static_cast<char>(std::tolower(u));
    else if (c == ' ' || c == '-') slug += '-';
  }
  return slug;
}

std::string typeText(const SchemaField& field) {
  if (field.type == "string") return "text";
  if (field.type == "stringarray") return "list of texts";
  if (field.type == "errorarray") return "list of errors";
  return "not known to the plug-in";
}

std::string attributesText(const SchemaField& field) {
  std::string text;
  for (const auto& [name, value] : field.attributes) {
    if (!text.empty()) text += "; ";
    text += "`" + name + "` \"" + value + "\"";
  }
  return text.empty() ? std::string("none") : text;
}

void fieldTable(std::string& out, const SchemaMode& mode, FieldSide side, const char* title,
                const std::vector<SchemaField>& fields) {
  out += "### " + mode.name + " " + title + "\n\n";
  const bool input = side == FieldSide::InputSpell || side == FieldSide::InputEpisode;
  out += input ? "| field | type | attributes | meaning |\n|---|---|---|---|\n"
               : "| field | type | meaning |\n|---|---|---|\n";
  for (const SchemaField& field : fields) {
    const char* note = fieldNote(mode.name, side, field.name);
    out += "| `" + field.name + "` | " + typeText(field) + " | ";
    if (input) out += attributesText(field) + " | ";
    out += std::string(note != nullptr ? note : "(no description)") + " |\n";
  }
  out += "\n";
}

std::string modeHeading(const SchemaMode& mode) { return mode.name + ": " + mode.description; }

}  // namespace

std::string fieldGuide(const PluginSchema& schema, const std::string& modeName) {
  std::string out =
      "# Marrowby field guide\n\n"
      "What every field that a host sends to the plug-in, and every field it gets back, means, mode "
      "by mode. Generated from the plug-in's schema by `marrowby schema --describe` (for one mode: "
      "`--mode MODE`); `docs/fields.md` is its output for all modes.\n\n"
      "A request names its mode in `Group` and carries one spell with its episodes: an admitted "
      "patient care spell of up to 87 episodes, up to 87 days of neonatal or paediatric critical "
      "care, or one record of the other modes. Input spell fields are members of `Spell`, input "
      "episode fields members of each element of `Episodes`; the answer gives the output spell "
      "fields beside `Success` and `Errors`, and the output episode fields in each episode.\n\n"
      "Modes:";
  for (const SchemaMode& mode : schema.modes) {
    if (!modeName.empty() && mode.name != modeName) continue;
    out += " [" + mode.name + "](#" + anchor(modeHeading(mode)) + ")";
  }
  out += "\n\n";
  for (const auto& [heading, body] : guideSections()) {
    out += "## " + heading + "\n\n" + body + "\n\n";
  }
  out += "## Schema attributes\n\n"
         "The schema gives input fields attributes that tell a host how to build its records. The "
         "plug-in takes every value exactly as sent; the attributes are advice to the host.\n\n"
         "| attribute | what it means for a host |\n|---|---|\n";
  for (const char* attribute : {"required", "requiredLimit", "default", "uppercase", "date",
                                "persistOnCopy", "persistOnCopyLimit", "incrementOnCopy"}) {
    out += std::string("| `") + attribute + "` | " + attributeNote(attribute) + " |\n";
  }
  out += "\n";
  for (const SchemaMode& mode : schema.modes) {
    if (!modeName.empty() && mode.name != modeName) continue;
    out += "## " + modeHeading(mode) + "\n\n";
    out += "At most " + std::to_string(mode.maxEpisodes) +
           (mode.maxEpisodes == 1 ? " episode" : " episodes") + " per request; " +
           (mode.hideSpellOutput
                ? "the schema marks the spell output as hidden (`HideSpellOutput`): the answer "
                  "carries only the spell's `Id`, `Success` and `Errors` beside its episodes.\n\n"
                : "the spell's own output fields are shown (`HideSpellOutput` false).\n\n");
    fieldTable(out, mode, FieldSide::InputSpell, "input spell fields", mode.inputSpell);
    fieldTable(out, mode, FieldSide::InputEpisode, "input episode fields", mode.inputEpisode);
    fieldTable(out, mode, FieldSide::OutputSpell, "output spell fields", mode.outputSpell);
    fieldTable(out, mode, FieldSide::OutputEpisode, "output episode fields", mode.outputEpisode);
  }
  return out;
}

}  // namespace marrowby::host
