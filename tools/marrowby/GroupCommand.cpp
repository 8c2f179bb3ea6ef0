// "marrowby group": groups a file of activity (JSON lines or CSV) with the plug-in, streaming, on
// all cores, and reports what it did.
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

#include <rapidjson/document.h>

#include "CommandLine.h"
#include "PreparedHost.h"
#include "host/answers/GroupSummary.h"
#include "host/base/FileNames.h"
#include "host/base/StopSignals.h"
#include "host/base/SystemError.h"
#include "host/grouping/GroupPipeline.h"
#include "host/input/CsvReader.h"
#include "host/input/CsvRequests.h"
#include "host/input/LineReader.h"
#include "host/input/SpellIdIndex.h"
#include "host/output/LongOutputs.h"
#include "host/output/OutputFile.h"
#include "host/output/ResponseOutput.h"
#include "host/plugin/PluginLibrary.h"
#include "host/plugin/PluginSchema.h"
#include "host/report/GroupReport.h"

namespace marrowby::cli {

using namespace marrowby::host;

namespace {

// Some records could not be sent (malformed lines or rows); the others were grouped.
constexpr int kExitMalformedInput = 3;
// Requests read before the CSV columns of the output are chosen.
constexpr std::size_t kFirstRequests = 1024;
// The bytes of JSON lines handed to a worker at once: the line reader's whole buffer, which then
// becomes the worker's block without a copy. A file gives each worker eight blocks at least, of
// 64 KiB to 1 MiB; a stream of unknown length goes in blocks of 256 KiB.
std::size_t blockBytes(std::uint64_t inputSize, unsigned jobs) {
  constexpr std::size_t kSmallest = 64u << 10, kLargest = 1u << 20, kStream = 256u << 10;
  if (inputSize == 0) return kStream;
  const std::uint64_t share = inputSize / (8u * std::max(jobs, 1u));
  std::size_t bytes = kSmallest;
  while (bytes < kLargest && 2 * bytes <= share) bytes *= 2;
  return bytes;
}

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
    "  --delimiter ,|;|tab  the delimiter of CSV input and output (default ',')\n"
    "  --spells FILE        also write one CSV row per spell with the spell fields\n"
    "  --summary FILE       also write the summary as JSON to FILE\n"
    "  --report FILE.html   also write the grouping report: one self-contained HTML\n"
    "                       page of charts and tables per mode\n"
    "  --unbundled FILE     also write one CSV row per unbundled HRG: SpellId, Id,\n"
    "                       Level, Position, HRG, Days\n"
    "  --errors FILE        also write one CSV row per error: SpellId, Id, Level,\n"
    "                       Field, Index, Message, Value\n"
    "  --apply-schema       give CSV input the schema's defaults and upper-casing\n"
    "  --strict             stop at a header warning (exit 2) and send no spell whose\n"
    "                       SpellId comes back after another spell (exit 3)\n"
    "  --jobs N             grouping threads (default: the CPUs this process may use)\n"
    "  --plugin PATH        the plug-in to load (default: next to this program)\n"
    "  --key-file FILE      read the table key from FILE (else MARROWBY_TABLE_KEY)\n"
    "\n"
    "One of -o, --spells, --summary, --report, --unbundled and --errors may be '-'\n"
    "(standard output); the files are written beside their targets and replace them\n"
    "only when the run ends well.\n"
    "\n"
    "JSON lines: one request per line, sent exactly as read; blank lines are skipped.\n"
    "CSV: a header, then one row per episode; the consecutive rows of one SpellId form\n"
    "a spell. Columns: SpellId, Id, Group (or --mode) and the mode's input fields; a\n"
    "list as Diagnosis_1, Diagnosis_2, ... or one Diagnosis cell of codes split by ';'.\n"
    "An empty cell is an absent field. A field that starts with '\"' is quoted.\n"
    "\n"
    "Exit codes: 0 grouped; 3 grouped, but some records were malformed and not sent\n"
    "(each is named with its line number); 1 could not group (plug-in, data folder,\n"
    "tables, input or output); 2 wrong command line (or a header warning with\n"
    "--strict); 130 and 143 stopped by SIGINT and SIGTERM.\n";

struct GroupOptions {
  std::string data;
  std::string mode;
  std::string input;
  std::string output;
  std::string format;
  std::string outputFormat;
  std::string spells;
  std::string summary;
  std::string report;
  std::string unbundled;
  std::string errors;
  std::string plugin;
  std::optional<std::string> keyFile;
  char delimiter = ',';
  bool applySchema = false;
  bool strict = false;
  unsigned jobs = 0;
};

// "csv", "jsonl" or "" from a file name.
std::string formatOfName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto endsWith = [&name](const char* suffix) {
    const std::string s = suffix;
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  if (endsWith(".csv")) return "csv";
  if (endsWith(".jsonl") || endsWith(".ndjson") || endsWith(".json")) return "jsonl";
  return "";
}

// The CPUs this process may run on (its affinity), which may be fewer than the machine has.
unsigned availableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

bool parseOptions(Arguments arguments, GroupOptions& options, int& exitCode) {
  const std::string command = "group";
  exitCode = kExitUsage;
  if (!takeKeyFileOption(arguments, command, options.keyFile)) return false;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const OptionArgument option = splitOption(arguments[i]);
    const std::string& argument = option.name;
    const bool hasValue = option.hasValue;
    auto take = [&](std::string& into) { return takeOptionValue(arguments, i, option, command, into); };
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
    } else if (argument == "--report") {
      if (!take(options.report)) return false;
    } else if (argument == "--unbundled") {
      if (!take(options.unbundled)) return false;
    } else if (argument == "--errors") {
      if (!take(options.errors)) return false;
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
    } else if (argument == "--delimiter" || argument == "-d") {
      std::string delimiter;
      if (!take(delimiter)) return false;
      if (delimiter == "," || delimiter == "comma") {
        options.delimiter = ',';
      } else if (delimiter == ";" || delimiter == "semicolon") {
        options.delimiter = ';';
      } else if (delimiter == "\t" || delimiter == "\\t" || delimiter == "tab") {
        options.delimiter = '\t';
      } else {
        usageError(command, "--delimiter takes ',', ';' or tab, not '" + delimiter + "'");
        return false;
      }
    } else if (argument == "--apply-schema" && !hasValue) {
      options.applySchema = true;
    } else if (argument == "--strict" && !hasValue) {
      options.strict = true;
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
  for (char& c : options.mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // As for the input, '-' is the standard stream; the answers go there unless -o names a file.
  if (options.output == "-") options.output.clear();
  const std::pair<const char*, const std::string*> sideOutputs[] = {
      {"--spells", &options.spells}, {"--summary", &options.summary}, {"--report", &options.report},
      {"--unbundled", &options.unbundled}, {"--errors", &options.errors}};
  const char* standardOutput = nullptr;
  for (const auto& [option, value] : sideOutputs) {
    if (*value != "-") continue;
    if (standardOutput != nullptr) {
      usageError(command, std::string(standardOutput) + " and " + option +
                              " cannot both be '-' (standard output)");
      return false;
    }
    standardOutput = option;
  }
  for (const auto& [option, value] : sideOutputs) {
    if (*value == "-" && options.output.empty()) {
      usageError(command, std::string(option) +
                              " - writes to standard output, where the answers go: name their "
                              "file with -o FILE");
      return false;
    }
  }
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
  if (options.jobs == 0) options.jobs = availableCpus();
  exitCode = kExitOk;
  return true;
}

bool isTerminal(std::FILE* file) { return isatty(fileno(file)) == 1; }

// The records of the input, handed to the pipeline one request at a time.
class InputFeeder {
 public:
  InputFeeder(std::FILE* file, std::size_t bufferSize, bool csv, const std::string& defaultMode,
              char delimiter, bool strict)
      : lines_(file, bufferSize), csv_(lines_, delimiter), csvInput_(csv), defaultMode_(defaultMode), strict_(strict) {}

  // Reads the CSV header; false with a reason when there is none or it is unusable.
  bool readHeader(const PluginSchema& schema, std::string& error) {
    std::vector<std::string> header;
    if (!csv_.next(header) || csv_.malformed()) {
      error = csv_.malformed() ? "has no readable CSV header line: " + csv_.problem()
                               : "has no CSV header line";
      return false;
    }
    if (header.size() == 1) {
      // One column only: the file may use another delimiter than the one expected.
      for (const char other : {',', ';', '\t'}) {
        if (other != csv_.delimiter() && header[0].find(other) != std::string::npos) {
          error = "looks " + delimiterName(other) + "-separated (its header holds no " +
                  delimiterName(csv_.delimiter()) + "): name the delimiter with --delimiter " +
                  delimiterOption(other);
          return false;
        }
      }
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
  // Where the pipeline puts the rows of the spells it has written, for reuse.
  std::vector<std::vector<std::string>>* spentRows() { return &spentRows_; }

  // The next request; false at the end of the input.
  bool next(GroupRequest& request) { return csvInput_ ? nextCsv(request) : nextJson(request); }
  // JSON lines only: the next lines as LineReader::nextLines gives them, about limit bytes, the
  // first numbered firstLine. A line too long to be read ends them and comes as tooLong, a request
  // with its problem (hasTooLong). False at the end of the input.
  bool nextJsonLines(LineBlock& lines, std::size_t limit, std::uint64_t& firstLine, GroupRequest& tooLong,
                     bool& hasTooLong) {
    firstLine = lines_.lineNumber() + 1;
    if (!lines_.nextLines(lines, limit)) return false;
    hasTooLong = lines_.tooLong();
    if (hasTooLong) tooLongLine(tooLong);
    return true;
  }
  std::uint64_t bytesRead() const { return lines_.bytesRead(); }
  bool failed() const { return lines_.failed(); }
  int error() const { return lines_.error(); }

 private:
  static std::string delimiterName(char delimiter) {
    return delimiter == ',' ? "comma" : delimiter == ';' ? "semicolon" : "tab";
  }
  static std::string delimiterOption(char delimiter) {
    return delimiter == ',' ? "','" : delimiter == ';' ? "';'" : "tab";
  }

  bool nextJson(GroupRequest& request) {
    std::string line;
    while (lines_.next(line)) {
      if (!lines_.tooLong() && line.find_first_not_of(" \t") == std::string::npos) continue;
      if (lines_.tooLong()) {
        tooLongLine(request);
      } else {
        request = GroupRequest();
        request.line = lines_.lineNumber();
        request.json = std::move(line);
      }
      return true;
    }
    return false;
  }

  void tooLongLine(GroupRequest& request) const {
    request = GroupRequest();
    request.line = lines_.lineNumber();
    request.problem = "the line is longer than " + std::to_string(LineReader::kMaxLineLength >> 20) + " MiB";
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
        // Rows of one spell are consecutive: a SpellId met before is not merged into that spell.
        firstSeen_ = seen_.firstLineOrAdd(spellId, pendingLine_);
      }
      spell_.rows.push_back(std::move(pending_));
      pending_.clear();
      // A row of a written batch keeps its capacity, so reading the next one allocates nothing.
      if (!spentRows_.empty()) {
        pending_ = std::move(spentRows_.back());
        spentRows_.pop_back();
      }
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
        pendingProblem_ = csv_.problem();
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
    request.mode = spell_.mode;
    if (firstSeen_ != 0) {
      const std::string what = "SpellId " + spell_.spellId +
                               " comes back after another spell had started (first seen on line " +
                               std::to_string(firstSeen_) + ")";
      if (strict_) {
        request.problem = what + "; its rows are not sent (--strict)";
      } else {
        request.warning = "warning: " + what + "; its rows from here are grouped as a spell of their own";
        request.splitSpell = true;
      }
    }
    request.spell = std::move(spell_);
    spell_ = CsvSpell();
    firstSeen_ = 0;
    return true;
  }

  LineReader lines_;
  CsvReader csv_;
  bool csvInput_;
  std::string defaultMode_;
  bool strict_;
  CsvLayout layout_;
  std::size_t headerSize_ = 0;
  CsvSpell spell_;
  std::uint64_t firstSeen_ = 0;  // of the spell in progress, when its SpellId came back
  SpellIdIndex seen_;
  std::vector<std::string> pending_;
  std::vector<std::vector<std::string>> spentRows_;  // filled by the pipeline
  bool pendingValid_ = false;
  std::uint64_t pendingLine_ = 0;
  std::string pendingProblem_;
};

// The time now, as the report shows when the run started: "2026-12-25 08:10:12 UTC".
std::string wallClockText() {
  const std::time_t now = std::time(nullptr);
  std::tm parts {};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

// Reports why the run stops, removes what it wrote and gives the exit code.
int abandon(std::vector<OutputFile*> outputs, const std::string& problem, int exitCode) {
  if (!problem.empty()) printError(problem);
  for (OutputFile* output : outputs) output->discard();
  return exitCode;
}

}  // namespace

int runGroup(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::cout << kGroupHelp;
    return kExitOk;
  }
  GroupOptions options;
  int exitCode = kExitOk;
  if (!parseOptions(arguments, options, exitCode)) return exitCode;
  for (const std::string* other : {&options.output, &options.spells, &options.summary, &options.report,
                                   &options.unbundled, &options.errors}) {
    if (!other->empty() && *other != "-" && options.input != "-" && isSameFile(options.input, *other)) {
      printError(*other + " is the input file itself; choose another output");
      return kExitFailed;
    }
  }
  // Two outputs on one file would overwrite each other.
  const std::pair<const char*, const std::string*> outputNames[] = {
      {"-o", &options.output},           {"--spells", &options.spells}, {"--summary", &options.summary},
      {"--report", &options.report},     {"--unbundled", &options.unbundled},
      {"--errors", &options.errors}};
  for (std::size_t a = 0; a < std::size(outputNames); ++a) {
    for (std::size_t b = a + 1; b < std::size(outputNames); ++b) {
      const std::string& first = *outputNames[a].second;
      const std::string& second = *outputNames[b].second;
      if (!first.empty() && !second.empty() && first != "-" && second != "-" &&
          namesSameFile(first, second)) {
        return usageError("group", std::string(outputNames[a].first) + " and " + outputNames[b].first +
                                       " name the same file " + second + "; give each its own");
      }
    }
  }
  installStopSignals();

  // The input first: a missing file is the most common mistake and needs no plug-in to report.
  const std::string inputName = options.input == "-" ? "standard input" : options.input;
  std::FILE* inputFile = stdin;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> ownedInput(nullptr, &std::fclose);
  if (options.input != "-") {
    struct stat info {};
    if (stat(options.input.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      printError("cannot read the input file " + options.input + ": it is a folder, not a file");
      return kExitFailed;
    }
    ownedInput.reset(std::fopen(options.input.c_str(), "rb"));
    if (!ownedInput) {
      printError("cannot read the input file " + options.input + ": " + reasonOf(errno));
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
  std::optional<PluginSchema> found = preparedSchema(plugin, "group", options.mode, exitCode);
  if (!found) return exitCode;
  const PluginSchema& schema = *found;
  std::string error;

  // Every output is created before anything is read or replaced: one that cannot be written
  // stops the run while the earlier files of all of them are intact.
  OutputFile output;
  OutputFile spells;
  OutputFile summaryFile;
  OutputFile reportFile;
  OutputFile unbundled;
  OutputFile errorRows;
  std::vector<OutputFile*> outputs = {&output};
  if (!output.open(options.output, "the output file")) return abandon(outputs, output.problem(), kExitFailed);
  if (!options.spells.empty()) {
    outputs.push_back(&spells);
    if (!spells.open(options.spells, "the spells file")) return abandon(outputs, spells.problem(), kExitFailed);
  }
  if (!options.summary.empty()) {
    outputs.push_back(&summaryFile);
    if (!summaryFile.open(options.summary, "the summary file")) {
      return abandon(outputs, summaryFile.problem(), kExitFailed);
    }
  }
  for (const auto& [file, path, what] :
       {std::tuple<OutputFile*, const std::string*, const char*>{&reportFile, &options.report, "the report"},
        {&unbundled, &options.unbundled, "the unbundled HRGs file"},
        {&errorRows, &options.errors, "the errors file"}}) {
    if (path->empty()) continue;
    outputs.push_back(file);
    if (!file->open(*path, what)) return abandon(outputs, file->problem(), kExitFailed);
  }
  const char delimiter = options.delimiter;
  if (unbundled.isOpen()) unbundled.write(unbundledHeader(delimiter));
  if (errorRows.isOpen()) errorRows.write(errorsHeader(delimiter));
  const std::string started = wallClockText();
  const auto stopped = [&](std::uint64_t grouped) {
    const int signal = stopSignal();
    std::string message = "stopped by " + std::string(signalName(signal)) + ": " +
                          std::to_string(grouped) + " records were grouped before the stop";
    message += output.isStandardOutput() ? "; standard output holds what was written of them"
                                         : "; no output file was written";
    return abandon(outputs, message, 128 + signal);
  };

  const bool csvInput = options.format == "csv";
  const bool csvOutput = options.outputFormat == "csv";
  const std::size_t linesPerBlock = blockBytes(inputSize, options.jobs);
  InputFeeder feeder(inputFile, linesPerBlock, csvInput, options.mode, options.delimiter, options.strict);
  if (csvInput && !feeder.readHeader(schema, error)) {
    return abandon(outputs, "the input " + inputName + " " + error, kExitFailed);
  }
  const std::map<std::string, ModeInputRules> rules = inputRulesOf(schema);

  // The first batch decides the CSV columns when --mode does not: the output fields of every
  // mode met in it.
  std::vector<GroupRequest> first;
  {
    GroupRequest request;
    while (first.size() < kFirstRequests && stopSignal() == 0 && feeder.next(request)) {
      if (!csvInput) request.mode = requestGroup(request.json);
      first.push_back(std::move(request));
    }
  }
  if (stopSignal() != 0) return stopped(0);
  // The modes of the records read so far, in the order met (--mode first when given).
  std::vector<const SchemaMode*> modesMet;
  if (!options.mode.empty()) modesMet.push_back(schema.findMode(options.mode));
  std::vector<const SchemaMode*> rowModes;
  for (const GroupRequest& request : first) {
    const SchemaMode* mode = request.problem.empty() ? schema.findMode(request.mode) : nullptr;
    for (auto* modes : {&modesMet, &rowModes}) {
      if (mode != nullptr && std::find(modes->begin(), modes->end(), mode) == modes->end()) {
        modes->push_back(mode);
      }
    }
  }
  if (rowModes.empty() && !options.mode.empty()) rowModes = modesMet;

  if (csvInput && !rowModes.empty()) {
    const std::vector<std::string> warnings = checkHeader(feeder.layout(), rowModes, options.applySchema);
    for (const std::string& warning : warnings) {
      printError((options.strict ? "the input " : "warning: the input ") + inputName + ": " + warning);
    }
    if (options.strict && !warnings.empty()) {
      return abandon(outputs, "nothing was grouped (--strict)", kExitUsage);
    }
  }

  std::unique_ptr<CsvOutputShape> shape;
  std::map<std::string, std::string> missingColumns;
  if (csvOutput || spells.isOpen()) {
    // With --mode the columns are that mode's.
    shape = options.mode.empty() ? std::make_unique<CsvOutputShape>(modesMet, options.delimiter)
                                 : std::make_unique<CsvOutputShape>(modesMet.front(), options.delimiter);
    for (const SchemaMode& mode : schema.modes) missingColumns[mode.name] = shape->missingFields(mode);
    if (csvOutput) output.write(shape->episodeHeader());
    if (spells.isOpen()) spells.write(shape->spellHeader());
  }

  GroupSettings settings;
  settings.plugin = &plugin;
  settings.inputName = inputName;
  settings.jobs = options.jobs;
  settings.csvInput = csvInput;
  settings.applySchema = options.applySchema;
  settings.layout = &feeder.layout();
  settings.rules = &rules;
  settings.csvOutput = csvOutput;
  settings.shape = shape.get();
  settings.missingColumns = shape ? &missingColumns : nullptr;
  settings.output = &output;
  settings.spellsOutput = spells.isOpen() ? &spells : nullptr;
  settings.unbundledOutput = unbundled.isOpen() ? &unbundled : nullptr;
  settings.errorsOutput = errorRows.isOpen() ? &errorRows : nullptr;
  settings.report = reportFile.isOpen();
  settings.progress = isTerminal(stderr);
  settings.inputSize = inputSize;
  if (csvInput) settings.spentRows = feeder.spentRows();

  const auto start = std::chrono::steady_clock::now();
  GroupSummary summary;
  ReportTally tally;
  bool written = true;
  {
    GroupPipeline pipeline(settings);
    for (GroupRequest& request : first) pipeline.add(std::move(request), feeder.bytesRead());
    first.clear();
    // The feeder gives each request whole, so the one moved away needs no reset.
    GroupRequest request;
    if (csvInput) {
      while (stopSignal() == 0 && !pipeline.failed() && feeder.next(request)) {
        pipeline.add(std::move(request), feeder.bytesRead());
      }
    } else {
      // The rest of a JSON-lines input goes to the workers as whole blocks of lines, which
      // they split and read themselves.
      LineBlock lines;
      std::uint64_t firstLine = 0;
      bool hasTooLong = false;
      while (stopSignal() == 0 && !pipeline.failed() &&
             feeder.nextJsonLines(lines, linesPerBlock, firstLine, request, hasTooLong)) {
        pipeline.addLines(lines, firstLine, feeder.bytesRead());
        if (hasTooLong) pipeline.add(std::move(request), feeder.bytesRead());
      }
    }
    written = pipeline.finish(summary);
    if (settings.report) tally = pipeline.tally();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (stopSignal() != 0) return stopped(summary.spellsRead);
  if (!written || output.failed() || spells.failed() || unbundled.failed() || errorRows.failed()) {
    const OutputFile* broken = output.failed()      ? &output
                               : spells.failed()    ? &spells
                               : unbundled.failed() ? &unbundled
                                                    : &errorRows;
    return abandon(outputs, broken->problem(), kExitFailed);
  }
  if (feeder.failed()) {
    return abandon(outputs,
                   "cannot read the input " + inputName + " part way: " + reasonOf(feeder.error()) +
                       "; no output file was written",
                   kExitFailed);
  }

  RunFacts facts;
  facts.input = inputName;
  facts.dataFolder = prepared->folder;
  facts.threads = options.jobs;
  facts.seconds = seconds;
  if (summaryFile.isOpen()) summaryFile.write(summaryJson(summary, facts));
  if (reportFile.isOpen()) {
    ReportFacts report;
    report.input = inputName;
    report.dataFolder = prepared->folder;
    report.plugin = std::string(plugin.name()) + " " + std::to_string(plugin.versionMajor()) + "." +
                    std::to_string(plugin.versionMinor()) + " (" + plugin.description() + "), version " +
                    std::to_string(plugin.version());
    report.started = started;
    report.seconds = seconds;
    report.threads = options.jobs;
    reportFile.write(groupReportHtml(summary, tally, report));
  }
  // Everything is stored before anything is replaced.
  for (OutputFile* file : outputs) {
    if (!file->finish()) return abandon(outputs, file->problem(), kExitFailed);
  }
  for (OutputFile* file : outputs) {
    if (!file->commit()) return abandon(outputs, file->problem(), kExitFailed);
  }
  std::cerr << summaryText(summary, facts);
  if (summary.malformedRecords > 0) return kExitMalformedInput;
  return kExitOk;
}

}  // namespace marrowby::cli
