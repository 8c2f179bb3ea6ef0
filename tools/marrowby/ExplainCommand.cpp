// "marrowby explain": groups each record of a file (or the one spell named) through CS_Explain and
// prints the answer with the trace of its grouping as a readable account, or the raw trace.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "CommandLine.h"
#include "InputFile.h"
#include "PreparedHost.h"
#include "host/describe/ExplainAccount.h"
#include "host/input/CsvReader.h"
#include "host/input/CsvRequests.h"
#include "host/input/LineReader.h"
#include "host/plugin/PluginLibrary.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::cli {

using namespace marrowby::host;
namespace {

// Some records could not be sent (malformed lines or rows); the others were explained.
constexpr int kExitMalformedInput = 3;

const char* const kExplainHelp =
    "Usage: marrowby explain [OPTIONS] INPUT [--spell ID] [--json]\n"
    "\n"
    "Groups each record of INPUT (JSON lines or CSV, as for 'marrowby group') and\n"
    "prints its answer and how it was reached: per record and step, the errors raised\n"
    "and by which check and list, every trigger lookup with each row tried, its gate\n"
    "and entry rules and the values their conditions read, the codes consumed or\n"
    "combined, and the output items written. INPUT '-' reads standard input.\n"
    "\n"
    "  --spell ID           explain only the spell whose Id (CSV: SpellId) is ID\n"
    "  --json               print each answer with its raw \"Trace\", one per line\n"
    "  --data FOLDER        the six enciphered reference tables (default: the demo data)\n"
    "  --mode MODE          the mode of CSV rows without a Group column\n"
    "  --format csv|jsonl   the input format (default: from the file name, else jsonl)\n"
    "  --plugin PATH        the plug-in to load (default: next to this program)\n"
    "  --key-file FILE      read the table key from FILE (else MARROWBY_TABLE_KEY)\n"
    "\n"
    "Exit codes: 0 explained; 3 explained, but some records were malformed (each is\n"
    "named with its line number); 1 could not explain (plug-in, data folder, tables,\n"
    "input, or no spell ID in INPUT); 2 wrong command line.\n";

struct ExplainOptions {
  std::string data, mode, input, format, plugin, spell;
  std::optional<std::string> keyFile;
  bool json = false;
  bool spellGiven = false;
};

bool endsWith(const std::string& name, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

bool parseOptions(Arguments arguments, ExplainOptions& options) {
  const std::string command = "explain";
  if (!takeKeyFileOption(arguments, command, options.keyFile)) return false;
  std::vector<std::string> positional;
  const std::map<std::string, std::string*> valued = {
      {"--data", &options.data},     {"--mode", &options.mode},     {"--format", &options.format},
      {"--plugin", &options.plugin}, {"--spell", &options.spell}};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    std::string value;
    bool hasValue = false;
    if (const std::size_t equals = argument.find('=');
        argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
      hasValue = true;
    }
    if (auto it = valued.find(argument); it != valued.end()) {
      if (!hasValue) {
        if (i + 1 >= arguments.size()) return usageError(command, argument + " needs a value"), false;
        value = arguments[++i];
      }
      if (value.empty()) return usageError(command, argument + " needs a value"), false;
      *it->second = value;
      if (argument == "--spell") options.spellGiven = true;
    } else if (argument == "--json" && !hasValue) {
      options.json = true;
    } else if (argument == "-" || argument.rfind("-", 0) != 0) {
      positional.push_back(arguments[i]);
    } else {
      return usageError(command, "unknown option '" + arguments[i] + "'"), false;
    }
  }
  if (positional.size() != 1) {
    return usageError(command, positional.empty() ? "name the INPUT file" : "name one INPUT file"),
           false;
  }
  options.input = positional[0];
  if (options.format.empty()) options.format = endsWith(options.input, ".csv") ? "csv" : "jsonl";
  if (options.format != "csv" && options.format != "jsonl") {
    return usageError(command, "--format is csv or jsonl, not '" + options.format + "'"), false;
  }
  return true;
}

// The Spell's "Id" of a JSON request, or "" when it has none.
std::string spellIdOf(const std::string& request) {
  rapidjson::Document document;
  if (document.Parse(request.c_str()).HasParseError() || !document.IsObject()) return {};
  auto spell = document.FindMember("Spell");
  if (spell == document.MemberEnd() || !spell->value.IsObject()) return {};
  auto id = spell->value.FindMember("Id");
  return id != spell->value.MemberEnd() && id->value.IsString() ? id->value.GetString() : "";
}

class Explainer {
 public:
  Explainer(const PluginLibrary& plugin, const ExplainOptions& options)
      : plugin_(plugin), options_(options) {}

  // Explains one request that starts on line; one that is no request is named on stderr.
  void explain(const std::string& request, std::uint64_t line, const std::string& spellId) {
    if (options_.spellGiven && spellId != options_.spell) return;
    found_ = true;
    const std::size_t n = plugin_.explain(request.c_str(), buffer_);
    const std::string answer(buffer_.data(), n);
    const bool noRequest = answer.rfind("{\"Trace\":", 0) == 0;
    if (noRequest) {
      printError("line " + std::to_string(line) + ": not a grouping request (an object with a text "
                 "\"Group\" and an object \"Spell\"); answered {}");
      malformed_ = true;
    }
    if (options_.json) {
      std::cout << answer << '\n';
    } else if (!noRequest) {
      std::cout << explainAccount(request, answer) << '\n';
    }
  }

  void malformed(std::uint64_t line, const std::string& why) {
    printError("line " + std::to_string(line) + ": " + why + "; not explained");
    malformed_ = true;
  }

  int exitCode() const {
    if (options_.spellGiven && !found_) {
      printError("no spell " + options_.spell + " in " +
                 (options_.input == "-" ? std::string("standard input") : options_.input));
      return kExitFailed;
    }
    return malformed_ ? kExitMalformedInput : kExitOk;
  }

 private:
  const PluginLibrary& plugin_;
  const ExplainOptions& options_;
  std::vector<char> buffer_;
  bool found_ = false;
  bool malformed_ = false;
};

void explainJsonLines(std::FILE* input, Explainer& explainer, const ExplainOptions& options) {
  LineReader lines(input);
  std::string line;
  while (lines.next(line)) {
    if (lines.tooLong()) {
      explainer.malformed(lines.lineNumber(), "the line is too long");
      continue;
    }
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    explainer.explain(line, lines.lineNumber(), options.spellGiven ? spellIdOf(line) : "");
  }
}

// The consecutive rows of one SpellId (and mode) form one spell, as "marrowby group" reads them.
bool explainCsv(std::FILE* input, Explainer& explainer, const ExplainOptions& options,
                const PluginSchema& schema) {
  LineReader lines(input);
  CsvReader csv(lines);
  std::vector<std::string> row;
  CsvLayout layout;
  std::string error;
  if (!csv.next(row) || csv.malformed() || !layout.read(row, schema, error)) {
    printError(options.input + (error.empty() ? " has no CSV header line" : " " + error));
    return false;
  }
  if (!layout.hasGroup() && options.mode.empty()) {
    printError(options.input + " has no \"Group\" column: name the mode with --mode MODE");
    return false;
  }
  const std::size_t width = row.size();
  const std::map<std::string, ModeInputRules> rules = inputRulesOf(schema);
  CsvSpell spell;
  auto flush = [&] {
    if (spell.rows.empty()) return;
    std::string request;
    auto found = rules.find(spell.mode);
    buildCsvRequest(spell, layout, found == rules.end() ? nullptr : &found->second, false, request);
    explainer.explain(request, spell.firstLine, spell.spellId);
    spell = CsvSpell();
  };
  while (csv.next(row)) {
    if (csv.malformed()) {
      explainer.malformed(csv.lineNumber(), csv.problem());
      continue;
    }
    if (row.size() == 1 && row[0].empty()) continue;
    if (row.size() != width || layout.spellId(row).empty()) {
      explainer.malformed(csv.lineNumber(), row.size() != width
                                                ? "the row has " + std::to_string(row.size()) +
                                                      " fields, the header " + std::to_string(width)
                                                : "the row has an empty SpellId");
      continue;
    }
    std::string mode = layout.group(row);
    if (mode.empty()) mode = options.mode;
    if (layout.spellId(row) != spell.spellId || mode != spell.mode) flush();
    if (spell.rows.empty()) spell = CsvSpell{layout.spellId(row), mode, csv.lineNumber(), {}};
    spell.rows.push_back(std::move(row));
    row.clear();
  }
  flush();
  return true;
}

}  // namespace

int runExplain(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::cout << kExplainHelp;
    return kExitOk;
  }
  ExplainOptions options;
  if (!parseOptions(arguments, options)) return kExitUsage;

  std::optional<InputFile> opened = openInputFile(options.input);
  if (!opened) return kExitFailed;
  std::FILE* input = opened->get();

  int exitCode = kExitFailed;
  std::optional<PreparedPlugin> prepared =
      loadPreparedPlugin(options.plugin, options.data, options.keyFile, exitCode);
  if (!prepared) return exitCode;
  const PluginLibrary& plugin = *prepared->library;
  std::optional<PluginSchema> found = preparedSchema(plugin, "explain", options.mode, exitCode);
  if (!found) return exitCode;
  const PluginSchema& schema = *found;

  Explainer explainer(plugin, options);
  if (options.format == "csv") {
    if (!explainCsv(input, explainer, options, schema)) return kExitFailed;
  } else {
    explainJsonLines(input, explainer, options);
  }
  if (std::ferror(input)) {
    printError("cannot read the input file " + options.input);
    return kExitFailed;
  }
  return explainer.exitCode();
}

}  // namespace marrowby::cli
