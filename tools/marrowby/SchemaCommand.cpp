// "marrowby schema": the plug-in's schema, per mode, as readable tables.
#include <cctype>
#include <iostream>

#include "CommandLine.h"
#include "PreparedHost.h"
#include "host/describe/FieldGuide.h"
#include "host/plugin/PluginLibrary.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::cli {

using namespace marrowby::host;

namespace {

const char* const kSchemaHelp =
    "Usage: marrowby schema [--data FOLDER] [--mode MODE] [--json | --describe] [--plugin PATH]\n"
    "\n"
    "Prepares the plug-in with the tables of FOLDER (default: the demo data) and\n"
    "prints its schema: per mode, the fields to send, with their attributes, and the\n"
    "fields to expect back.\n"
    "\n"
    "  --mode MODE      only this mode\n"
    "  --json           the schema document itself, as the plug-in writes it\n"
    "  --describe       the field guide (Markdown): what every field means, its\n"
    "                   format, its values and its attributes\n"
    "  --plugin PATH    the plug-in to load (default: next to this program, else in\n"
    "                   its install tree: ../lib/marrowby/)\n"
    "  --key-file FILE  read the table key from FILE (else MARROWBY_TABLE_KEY)\n";

void printFields(std::ostream& out, const char* title, const std::vector<SchemaField>& fields) {
  out << "  " << title << ":\n";
  if (fields.empty()) {
    out << "    (none)\n";
    return;
  }
  std::size_t width = 4;
  for (const SchemaField& field : fields) width = std::max(width, field.name.size());
  for (const SchemaField& field : fields) {
    std::string name = field.name;
    name.resize(width + 2, ' ');
    std::string type = field.type;
    type.resize(12, ' ');
    out << "    " << name << type;
    bool first = true;
    for (const auto& [attribute, value] : field.attributes) {
      out << (first ? "" : ", ") << attribute << '=' << value;
      first = false;
    }
    out << '\n';
  }
}

}  // namespace

int runSchema(const Arguments& arguments) {
  const std::string command = "schema";
  if (wantsHelp(arguments)) {
    std::cout << kSchemaHelp;
    return kExitOk;
  }
  Arguments rest = arguments;
  std::optional<std::string> keyFile;
  if (!takeKeyFileOption(rest, command, keyFile)) return kExitUsage;
  std::string data, mode, plugin;
  bool json = false;
  bool describe = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& argument = rest[i];
    std::string* into = argument == "--data" ? &data : argument == "--mode" ? &mode
                        : argument == "--plugin" ? &plugin : nullptr;
    if (into != nullptr) {
      if (i + 1 >= rest.size() || rest[i + 1].empty()) return usageError(command, argument + " needs a value");
      *into = rest[++i];
    } else if (argument == "--json") {
      json = true;
    } else if (argument == "--describe") {
      describe = true;
    } else {
      return usageError(command, argument.size() > 1 && argument[0] == '-'
                                     ? "unknown option " + argument
                                     : "unexpected argument " + argument);
    }
  }
  if (json && describe) return usageError(command, "--json and --describe exclude each other");
  // Mode codes are upper case; "em" names the same mode, as it does for "marrowby group".
  for (char& c : mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int exitCode = kExitOk;
  std::optional<PreparedPlugin> prepared = loadPreparedPlugin(plugin, data, keyFile, exitCode);
  if (!prepared) return exitCode;
  const std::string text = prepared->library->schema();
  PluginSchema schema;
  std::string error;
  if (!parseSchema(text, schema, error)) {
    printError(error);
    return kExitFailed;
  }
  if (!mode.empty() && schema.findMode(mode) == nullptr) {
    return usageError(command, "unknown mode '" + mode + "': the plug-in knows " + schema.modeList());
  }
  if (json) {
    std::cout << text << '\n';
    return kExitOk;
  }
  if (describe) {
    std::cout << fieldGuide(schema, mode);
    return kExitOk;
  }
  std::cout << "Schema " << schema.format << " version " << schema.version << "\n";
  for (const SchemaMode& entry : schema.modes) {
    if (!mode.empty() && entry.name != mode) continue;
    std::cout << "\n" << entry.name << "  " << entry.description << "\n"
              << "  at most " << entry.maxEpisodes << (entry.maxEpisodes == 1 ? " episode" : " episodes")
              << " per spell; spell output " << (entry.hideSpellOutput ? "hidden" : "shown") << "\n";
    printFields(std::cout, "input spell fields", entry.inputSpell);
    printFields(std::cout, "input episode fields", entry.inputEpisode);
    printFields(std::cout, "output spell fields", entry.outputSpell);
    printFields(std::cout, "output episode fields", entry.outputEpisode);
  }
  return kExitOk;
}

}  // namespace marrowby::cli
