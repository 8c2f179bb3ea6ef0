// "marrowby group": groups a file of activity (JSON lines or CSV) with the plug-in, streaming, on
// all cores, and reports what it did.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>

#include <rapidjson/document.h>

#include "CommandLine.h"
#include "CsvReader.h"
#include "CsvRequests.h"
#include "GroupPipeline.h"
#include "GroupSummary.h"
#include "LineReader.h"
#include "PluginLibrary.h"
#include "PluginSchema.h"
#include "ResponseOutput.h"

namespace marrowby::cli {

namespace {

// Some records could not be sent (malformed lines or rows); the others were grouped.
constexpr int kExitMalformedInput = 3;

const char* const kGroupHelp =
    "Usage: marrowby group [OPTIONS] INPUT [-o OUTPUT]\n"
    "\n"
    "Groups the activity in INPUT with the plug-in and writes one answer per request\n"
    "(JSON lines) or one row per episode (CSV), in input order. INPUT '-' reads\n"
    "standard input. A summary goes to standard error at the end.\n"
    "\n"
    "  --data FOLDER        the six enciphered reference tables (default: the demo data)\n"
    "  --mode MODE          the mode of CSV rows without a Group column, and the\n"
    "                       columns of CSV output (ACC, APC, EM, NAC, NCC, NRD, PCC)\n"
    "  -o, --output FILE    write the answers to FILE ('-': standard output, the default)\n"
    "  --format csv|jsonl   the input format (default: from the file name)\n"
    "  --output-format csv|jsonl\n"
    "                       the output format (default: from the output file name,\n"
    "                       else the input format)\n"
    "  --spells FILE        also write one CSV row per spell with the spell fields\n"
    "  --summary FILE       also write the summary as JSON to FILE\n"
    "  --apply-schema       give CSV input the schema's defaults and upper-casing\n"
    "  --jobs N             grouping threads (default: all cores)\n"
    "  --plugin PATH        the plug-in to load (default: next to this program)\n"
    "  --key-file FILE      read the table key from FILE (else MARROWBY_TABLE_KEY)\n"
    "\n"
    "JSON lines: one request per line, sent exactly as read; blank lines are skipped.\n"
    "CSV: a header, then one row per episode; the rows of one SpellId form a spell.\n"
    "Columns: SpellId, Id, Group (or --mode) and the mode's input fields; a list\n"
    "as Diagnosis_1, Diagnosis_2, ... or one Diagnosis cell of codes split by ';'.\n"
    "An empty cell is an absent field.\n"
    "\n"
    "Exit codes: 0 grouped; 3 grouped, but some records were malformed and not sent\n"
    "(each is named with its line number); 1 could not group (plug-in, data folder,\n"
    "tables, input or output); 2 wrong command line.\n";

struct GroupOptions {
  std::string data;
  std::string mode;
  std::string input;
  std::string output;
  std::string format;
  std::string outputFormat;
  std::string spells;
  std::string summary;
  std::string plugin;
  std::optional<std::string> keyFile;
  bool applySchema = false;
  unsigned jobs = 0;
};

// "csv", "jsonl" or "" from a file name.
std::string formatOfName(const std::string& name) {
  auto endsWith = [&name](const char* suffix) {
    const std::string s = suffix;
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  if (endsWith(".csv")) return "csv";
  if (endsWith(".jsonl") || endsWith(".ndjson") || endsWith(".json")) return "jsonl";
  return "";
}

bool parseOptions(Arguments arguments, GroupOptions& options, int& exitCode) {
  const std::string command = "group";
  exitCode = kExitUsage;
  if (!takeKeyFileOption(arguments, command, options.keyFile)) return false;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    std::string value;
    bool hasValue = false;
    const std::size_t equals = argument.find('=');
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
      hasValue = true;
    }
    auto take = [&](std::string& into) {
      if (!hasValue) {
        if (i + 1 >= arguments.size()) {
          usageError(command, argument + " needs a value");
          return false;
        }
        value = arguments[++i];
      }
      if (value.empty()) {
        usageError(command, argument + " needs a value");
        return false;
      }
      into = value;
      return true;
    };
    if (argument == "--data") {
      if (!take(options.data)) return false;
    } else if (argument == "--mode") {
      if (!take(options.mode)) return false;
    } else if (argument == "-o" || argument == "--output") {
      if (!take(options.output)) return false;
    } else if (argument == "--format") {
      if (!take(options.format)) return false;
    } else if (argument == "--output-format") {
      if (!take(options.outputFormat)) return false;
    } else if (argument == "--spells") {
      if (!take(options.spells)) return false;
    } else if (argument == "--summary") {
      if (!take(options.summary)) return false;
    } else if (argument == "--plugin") {
      if (!take(options.plugin)) return false;
    } else if (argument == "--jobs" || argument == "-j") {
      std::string jobs;
      if (!take(jobs)) return false;
      char* end = nullptr;
      const unsigned long n = std::strtoul(jobs.c_str(), &end, 10);
      if (*end != '\0' || n == 0 || n > 1024) {
        usageError(command, "--jobs needs a number of threads from 1 to 1024");
        return false;
      }
      options.jobs = static_cast<unsigned>(n);
    } else if (argument == "--apply-schema" && !hasValue) {
      options.applySchema = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      usageError(command, "unknown option " + argument);
      return false;
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 1) {
    usageError(command, positional.empty() ? "name the INPUT file (or '-' for standard input)"
                                           : "expected one INPUT file");
    return false;
  }
  options.input = positional[0];
  // As for the input, '-' is the standard stream.
  if (options.output == "-") options.output.clear();
  for (const std::string* format : {&options.format, &options.outputFormat}) {
    if (!format->empty() && *format != "csv" && *format != "jsonl") {
      usageError(command, "unknown format '" + *format + "': use csv or jsonl");
      return false;
    }
  }
  if (options.format.empty()) options.format = options.input == "-" ? "" : formatOfName(options.input);
  if (options.format.empty()) {
    usageError(command, options.input == "-"
                            ? "name the format of standard input with --format csv|jsonl"
                            : "cannot tell the format of " + options.input +
                                  " from its name: use --format csv|jsonl");
    return false;
  }
  if (options.outputFormat.empty() && !options.output.empty()) {
    options.outputFormat = formatOfName(options.output);
  }
  if (options.outputFormat.empty()) options.outputFormat = options.format;
  if (options.applySchema && options.format != "csv") {
    std::cerr << "marrowby: warning: --apply-schema changes CSV input only; JSON lines are sent "
                 "exactly as read\n";
  }
  if (options.jobs == 0) options.jobs = std::max(1u, std::thread::hardware_concurrency());
  exitCode = kExitOk;
  return true;
}

// The mode written in the "Group" member of a JSON request, or "".
std::string groupOfJson(const std::string& line) {
  rapidjson::Document document;
  document.Parse(line.c_str(), line.size());
  if (document.HasParseError() || !document.IsObject()) return std::string();
  auto group = document.FindMember("Group");
  if (group == document.MemberEnd() || !group->value.IsString()) return std::string();
  return group->value.GetString();
}

struct OutputFile {
  std::FILE* file = nullptr;
  std::string name;
  bool owned = false;
  ~OutputFile() {
    if (owned && file != nullptr) std::fclose(file);
  }
  bool open(const std::string& path) {
    name = path;
    file = std::fopen(path.c_str(), "wb");
    owned = file != nullptr;
    if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, 1u << 20);
    return file != nullptr;
  }
  bool close() {
    if (file == nullptr) return true;
    bool good = std::fflush(file) == 0 && !std::ferror(file);
    if (owned) good = std::fclose(file) == 0 && good;
    file = nullptr;
    return good;
  }
};

bool isTerminal(std::FILE* file) { return isatty(fileno(file)) == 1; }

// The records of the input, handed to the pipeline one request at a time.
class InputFeeder {
 public:
  InputFeeder(std::FILE* file, bool csv, const std::string& defaultMode)
      : lines_(file), csv_(lines_), csvInput_(csv), defaultMode_(defaultMode) {}

  // Reads the CSV header; false with a reason when there is none or it is unusable.
  bool readHeader(const PluginSchema& schema, std::string& error) {
    std::vector<std::string> header;
    if (!csv_.next(header) || csv_.malformed()) {
      error = "has no CSV header line";
      return false;
    }
    if (!layout_.read(header, schema, error)) return false;
    headerSize_ = header.size();
    if (!layout_.hasGroup() && defaultMode_.empty()) {
      error = "has no \"Group\" column: name the mode with --mode MODE";
      return false;
    }
    return true;
  }
  const CsvLayout& layout() const { return layout_; }

  // The next request; false at the end of the input.
  bool next(GroupRequest& request) { return csvInput_ ? nextCsv(request) : nextJson(request); }
  std::uint64_t bytesRead() const { return lines_.bytesRead(); }
  bool failed() const { return lines_.failed(); }

 private:
  bool nextJson(GroupRequest& request) {
    std::string line;
    while (lines_.next(line)) {
      if (!lines_.tooLong() && line.find_first_not_of(" \t") == std::string::npos) continue;
      request = GroupRequest();
      request.line = lines_.lineNumber();
      if (lines_.tooLong()) {
        request.problem = "the line is longer than " +
                          std::to_string(LineReader::kMaxLineLength >> 20) + " MiB";
      } else {
        request.json = std::move(line);
      }
      return true;
    }
    return false;
  }

  bool nextCsv(GroupRequest& request) {
    for (;;) {
      if (!pendingValid_ && !readRow()) {
        if (spell_.rows.empty()) return false;
        return emitSpell(request);
      }
      if (!pendingProblem_.empty()) {
        // A spell in progress goes out first, so that output keeps the input order.
        if (!spell_.rows.empty()) return emitSpell(request);
        request = GroupRequest();
        request.line = pendingLine_;
        request.problem = std::move(pendingProblem_);
        pendingProblem_.clear();
        pendingValid_ = false;
        return true;
      }
      const std::string& spellId = layout_.spellId(pending_);
      std::string mode = layout_.group(pending_);
      if (mode.empty()) mode = defaultMode_;
      if (!spell_.rows.empty() && (spellId != spell_.spellId || mode != spell_.mode)) {
        return emitSpell(request);
      }
      if (spell_.rows.empty()) {
        spell_.spellId = spellId;
        spell_.mode = mode;
        spell_.firstLine = pendingLine_;
      }
      spell_.rows.push_back(std::move(pending_));
      pending_.clear();
      pendingValid_ = false;
    }
  }

  // Reads the next non-blank row into pending_ (or a problem). False at the end of the input.
  bool readRow() {
    for (;;) {
      if (!csv_.next(pending_)) return false;
      pendingLine_ = csv_.lineNumber();
      pendingValid_ = true;
      if (csv_.malformed()) {
        pendingProblem_ = "a quoted field is never closed";
        return true;
      }
      if (pending_.size() == 1 && pending_[0].empty()) continue;
      if (pending_.size() != headerSize_) {
        pendingProblem_ = "the row has " + std::to_string(pending_.size()) +
                          " fields, the header " + std::to_string(headerSize_);
        return true;
      }
      if (layout_.spellId(pending_).empty()) {
        pendingProblem_ = "the row has an empty SpellId";
        return true;
      }
      std::string mode = layout_.group(pending_);
      if (mode.empty() && defaultMode_.empty()) {
        pendingProblem_ = "the row has an empty Group and no --mode was given";
        return true;
      }
      return true;
    }
  }

  bool emitSpell(GroupRequest& request) {
    request = GroupRequest();
    request.line = spell_.firstLine;
    request.spell = std::move(spell_);
    spell_ = CsvSpell();
    return true;
  }

  LineReader lines_;
  CsvReader csv_;
  bool csvInput_;
  std::string defaultMode_;
  CsvLayout layout_;
  std::size_t headerSize_ = 0;
  CsvSpell spell_;
  std::vector<std::string> pending_;
  bool pendingValid_ = false;
  std::uint64_t pendingLine_ = 0;
  std::string pendingProblem_;
};

}  // namespace

int runGroup(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::cout << kGroupHelp;
    return kExitOk;
  }
  GroupOptions options;
  int exitCode = kExitOk;
  if (!parseOptions(arguments, options, exitCode)) return exitCode;
  for (const std::string* other : {&options.output, &options.spells, &options.summary}) {
    if (!other->empty() && options.input != "-" && isSameFile(options.input, *other)) {
      printError(*other + " is the input file itself; choose another output");
      return kExitFailed;
    }
  }
  // Two outputs on one file would overwrite each other.
  const std::pair<const char*, const std::string*> outputs[] = {
      {"-o", &options.output}, {"--spells", &options.spells}, {"--summary", &options.summary}};
  for (std::size_t a = 0; a < std::size(outputs); ++a) {
    for (std::size_t b = a + 1; b < std::size(outputs); ++b) {
      const std::string& first = *outputs[a].second;
      const std::string& second = *outputs[b].second;
      if (!first.empty() && !second.empty() && namesSameFile(first, second)) {
        return usageError("group", std::string(outputs[a].first) + " and " + outputs[b].first +
                                       " name the same file " + second + "; give each its own");
      }
    }
  }

  // The input first: a missing file is the most common mistake and needs no plug-in to report.
  std::FILE* inputFile = stdin;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> ownedInput(nullptr, &std::fclose);
  if (options.input != "-") {
    struct stat info {};
    if (stat(options.input.c_str(), &info) != 0) {
      printError("the input file " + options.input + " does not exist");
      return kExitFailed;
    }
    if (S_ISDIR(info.st_mode)) {
      printError("the input " + options.input + " is a folder, not a file");
      return kExitFailed;
    }
    ownedInput.reset(std::fopen(options.input.c_str(), "rb"));
    if (!ownedInput) {
      printError("cannot read the input file " + options.input);
      return kExitFailed;
    }
    inputFile = ownedInput.get();
  }
  std::uint64_t inputSize = 0;
  {
    struct stat info {};
    if (fstat(fileno(inputFile), &info) == 0 && S_ISREG(info.st_mode)) {
      inputSize = static_cast<std::uint64_t>(info.st_size);
    }
  }

  std::optional<PreparedPlugin> prepared =
      loadPreparedPlugin(options.plugin, options.data, options.keyFile, exitCode);
  if (!prepared) return exitCode;
  const PluginLibrary& plugin = *prepared->library;
  PluginSchema schema;
  std::string error;
  if (!parseSchema(plugin.schema(), schema, error)) {
    printError(error);
    return kExitFailed;
  }
  if (!options.mode.empty() && schema.findMode(options.mode) == nullptr) {
    return usageError("group", "unknown mode '" + options.mode + "': the plug-in knows " +
                                   schema.modeList());
  }

  const bool csvInput = options.format == "csv";
  const bool csvOutput = options.outputFormat == "csv";
  InputFeeder feeder(inputFile, csvInput, options.mode);
  if (csvInput && !feeder.readHeader(schema, error)) {
    printError("the input " + (options.input == "-" ? std::string("on standard input") : options.input) +
               " " + error);
    return kExitFailed;
  }
  const std::map<std::string, ModeInputRules> rules = inputRulesOf(schema);

  OutputFile output;
  output.name = "standard output";
  output.file = stdout;
  if (!options.output.empty() && !output.open(options.output)) {
    printError("cannot write the output file " + options.output);
    return kExitFailed;
  }
  OutputFile spells;
  if (!options.spells.empty() && !spells.open(options.spells)) {
    printError("cannot write the spells file " + options.spells);
    return kExitFailed;
  }
  // Opened now, so that a summary that cannot be written stops the run before it groups anything.
  OutputFile summaryFile;
  if (!options.summary.empty() && !summaryFile.open(options.summary)) {
    printError("cannot write the summary file " + options.summary);
    return kExitFailed;
  }

  // The first request decides the CSV columns when --mode does not.
  GroupRequest first;
  const bool any = feeder.next(first);
  std::string outputMode = options.mode;
  if (outputMode.empty() && any) outputMode = csvInput ? first.spell.mode : groupOfJson(first.json);
  std::unique_ptr<CsvOutputShape> shape;
  if (csvOutput || spells.file != nullptr) {
    const SchemaMode* mode = schema.findMode(outputMode);
    shape = std::make_unique<CsvOutputShape>(mode);
    if (csvOutput) std::fputs(shape->episodeHeader().c_str(), output.file);
    if (spells.file != nullptr) std::fputs(shape->spellHeader().c_str(), spells.file);
  }

  GroupSettings settings;
  settings.plugin = &plugin;
  settings.inputName = options.input == "-" ? "standard input" : options.input;
  settings.jobs = options.jobs;
  settings.csvInput = csvInput;
  settings.applySchema = options.applySchema;
  settings.layout = &feeder.layout();
  settings.rules = &rules;
  settings.csvOutput = csvOutput;
  settings.shape = shape.get();
  settings.output = output.file;
  settings.spellsOutput = spells.file;
  settings.progress = isTerminal(stderr);
  settings.inputSize = inputSize;

  const auto start = std::chrono::steady_clock::now();
  GroupSummary summary;
  bool written = true;
  {
    GroupPipeline pipeline(settings);
    bool warnedMixed = false;
    if (any) {
      GroupRequest request = std::move(first);
      do {
        if (csvOutput && csvInput && !warnedMixed && request.problem.empty() &&
            request.spell.mode != outputMode) {
          warnedMixed = true;
          std::cerr << "marrowby: warning: " << settings.inputName << ", line " << request.line << ": " << request.spell.mode
                    << " records are written with the CSV columns of " << outputMode
                    << "; group each mode on its own or write JSON lines\n";
        }
        pipeline.add(std::move(request), feeder.bytesRead());
        request = GroupRequest();
      } while (feeder.next(request));
    }
    written = pipeline.finish(summary);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (feeder.failed()) {
    printError("reading " + options.input + " failed part way; the records before it were grouped");
    exitCode = kExitFailed;
  }
  if (!written || !output.close()) {
    printError("cannot write " + output.name + " (disk full?)");
    exitCode = kExitFailed;
  }
  if (!spells.close()) {
    printError("cannot write the spells file " + options.spells);
    exitCode = kExitFailed;
  }

  RunFacts facts;
  facts.input = options.input == "-" ? "standard input" : options.input;
  facts.dataFolder = prepared->folder;
  facts.threads = options.jobs;
  facts.seconds = seconds;
  std::cerr << summaryText(summary, facts);
  if (summaryFile.file != nullptr) {
    const std::string json = summaryJson(summary, facts);
    if (std::fwrite(json.data(), 1, json.size(), summaryFile.file) != json.size() ||
        !summaryFile.close()) {
      printError("cannot write the summary file " + options.summary);
      exitCode = kExitFailed;
    }
  }
  if (exitCode == kExitOk && summary.malformedRecords > 0) exitCode = kExitMalformedInput;
  return exitCode;
}

}  // namespace marrowby::cli
