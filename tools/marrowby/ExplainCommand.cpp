// "marrowby explain": groups each record of a file (or the one spell named) through CS_Explain and
// prints the answer with the trace of its grouping as a readable account, or the raw trace.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "InputFile.h"
#include "PreparedHost.h"
#include "host/base/Status.h"
#include "host/describe/Explainer.h"
#include "host/input/InputReading.h"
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
    "  --columns MAP        read CSV columns by the names MAP gives them, as group does\n"
    "  --format csv|jsonl   the input format (default: from the file name, else jsonl)\n"
    "  --date-format dmy|mdy  read CSV dates written with slashes day or month first,\n"
    "                       as group does\n"
    "  --encoding NAME      the input's encoding: utf-8 (default), cp1252, latin1,\n"
    "                       as group does\n"
    "  --plugin PATH        the plug-in to load (default: next to this program, else in\n"
    "                       its install tree: ../lib/marrowby/)\n"
    "  --key-file FILE      read the table key from FILE (else MARROWBY_TABLE_KEY)\n"
    "\n"
    "Exit codes: 0 explained; 3 explained, but some records were malformed (each is\n"
    "named with its line number); 1 could not explain (plug-in, data folder, tables,\n"
    "input, or no spell ID in INPUT); 2 wrong command line.\n";

struct ExplainOptions {
  std::string data, mode, input, format, plugin, columns, dateFormat, encoding;
  std::string spell;  // empty: every record (--spell takes no empty value)
  std::optional<std::string> keyFile;
  bool json = false;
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
      {"--plugin", &options.plugin}, {"--spell", &options.spell}, {"--columns", &options.columns},
      {"--date-format", &options.dateFormat}, {"--encoding", &options.encoding}};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const OptionArgument option = splitOption(arguments[i]);
    const std::string& argument = option.name;
    if (auto it = valued.find(argument); it != valued.end()) {
      if (!takeOptionValue(arguments, i, option, command, *it->second)) return false;
    } else if (argument == "--json" && !option.hasValue) {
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
  if (Result<InputReading> reading = inputReadingOf(options.dateFormat, options.encoding, options.format == "csv");
      !reading.ok()) {
    return usageError(command, reading.status().message()), false;
  }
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

  ExplainSettings settings;
  settings.csvInput = options.format == "csv";
  settings.mode = options.mode;
  settings.reading = *inputReadingOf(options.dateFormat, options.encoding, settings.csvInput);
  if (!options.columns.empty()) {
    Result<ColumnMap> map = ColumnMap::read(options.columns, schema);
    if (!map.ok()) return usageError("explain", map.status().message());
    settings.columns = std::move(*map);
  }
  if (!options.spell.empty()) settings.spell = options.spell;
  settings.rawAnswers = options.json;
  Explainer explainer(plugin, schema, input, settings);
  if (Status header = explainer.readHeader(); !header.ok()) {
    printError(options.input + " " + header.message());
    return kExitFailed;
  }
  for (const std::string& note : explainer.headerNotes()) printError(options.input + ": " + note);
  const ExplainOutcome outcome = explainer.run(std::cout, printError);
  const std::string inputName = options.input == "-" ? std::string("standard input") : options.input;
  for (const std::string& note : outcome.encodingNotes) printError("warning: the input " + inputName + ": " + note);
  if (outcome.readFailed) {
    printError("cannot read the input file " + options.input);
    return kExitFailed;
  }
  if (settings.spell && outcome.explained == 0) {
    printError("no spell " + options.spell + " in " +
               (options.input == "-" ? std::string("standard input") : options.input));
    return kExitFailed;
  }
  return outcome.malformed > 0 ? kExitMalformedInput : kExitOk;
}

}  // namespace marrowby::cli
