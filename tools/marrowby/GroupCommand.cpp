// "marrowby group": groups a file of activity (JSON lines or CSV) with the plug-in, streaming, on
// all cores, and reports what it did.
#include <sched.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <iostream>
#include <memory>
#include <tuple>
#include <utility>

#include "CommandLine.h"
#include "PreparedHost.h"
#include "host/answers/GroupSummary.h"
#include "host/base/FileNames.h"
#include "host/base/StopSignals.h"
#include "host/base/SystemError.h"
#include "host/grouping/GroupingRun.h"
#include "host/output/OutputFile.h"
#include "host/plugin/PluginLibrary.h"
#include "host/plugin/PluginSchema.h"
#include "host/report/GroupReport.h"

namespace marrowby::cli {

using namespace marrowby::host;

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

  // Every output is created before anything is read or replaced: one that cannot be written
  // stops the run while the earlier files of all of them are intact.
  OutputFile output;
  OutputFile spells;
  OutputFile summaryFile;
  OutputFile reportFile;
  OutputFile unbundled;
  OutputFile errorRows;
  std::vector<OutputFile*> outputs;
  for (const auto& [file, path, what] :
       {std::tuple<OutputFile*, const std::string*, const char*>{&output, &options.output, "the output file"},
        {&spells, &options.spells, "the spells file"},
        {&summaryFile, &options.summary, "the summary file"},
        {&reportFile, &options.report, "the report"},
        {&unbundled, &options.unbundled, "the unbundled HRGs file"},
        {&errorRows, &options.errors, "the errors file"}}) {
    // The answers always have an output: standard output unless -o names a file.
    if (path->empty() && file != &output) continue;
    outputs.push_back(file);
    if (!file->open(*path, what)) return abandon(outputs, file->problem(), kExitFailed);
  }
  const std::string started = wallClockText();
  const auto stopped = [&](std::uint64_t grouped) {
    const int signal = stopSignal();
    std::string message = "stopped by " + std::string(signalName(signal)) + ": " +
                          std::to_string(grouped) + " records were grouped before the stop";
    message += output.isStandardOutput() ? "; standard output holds what was written of them"
                                         : "; no output file was written";
    return abandon(outputs, message, 128 + signal);
  };

  GroupingOptions grouping;
  grouping.inputName = inputName;
  grouping.inputSize = inputSize;
  grouping.csvInput = options.format == "csv";
  grouping.mode = options.mode;
  grouping.delimiter = options.delimiter;
  grouping.strict = options.strict;
  grouping.applySchema = options.applySchema;
  grouping.csvOutput = options.outputFormat == "csv";
  grouping.spellRows = spells.isOpen();
  grouping.unbundledRows = unbundled.isOpen();
  grouping.errorRows = errorRows.isOpen();
  grouping.report = reportFile.isOpen();
  grouping.progress = isTerminal(stderr);
  grouping.jobs = options.jobs;
  GroupingRun run(plugin, schema, inputFile, grouping);
  if (Status prepared = run.prepare(); !prepared.ok()) {
    return abandon(outputs, "the input " + inputName + " " + prepared.message(), kExitFailed);
  }
  if (stopSignal() != 0) return stopped(0);
  for (const std::string& warning : run.headerWarnings()) {
    printError((options.strict ? "the input " : "warning: the input ") + inputName + ": " + warning);
  }
  if (options.strict && !run.headerWarnings().empty()) {
    return abandon(outputs, "nothing was grouped (--strict)", kExitUsage);
  }

  const auto start = std::chrono::steady_clock::now();
  const GroupingOutcome outcome = run.run(RunFiles{output, spells, unbundled, errorRows});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const GroupSummary& summary = outcome.summary;
  switch (outcome.ending) {
    case GroupingOutcome::Ending::Grouped:
      break;
    case GroupingOutcome::Ending::Stopped:
      return stopped(summary.spellsRead);
    case GroupingOutcome::Ending::GroupingFailed:
      return abandon(outputs, "grouping failed: " + outcome.problem + "; no output file was written",
                     kExitFailed);
    case GroupingOutcome::Ending::WriteFailed: {
      const OutputFile* broken = output.failed()      ? &output
                                 : spells.failed()    ? &spells
                                 : unbundled.failed() ? &unbundled
                                                      : &errorRows;
      return abandon(outputs, broken->problem(), kExitFailed);
    }
    case GroupingOutcome::Ending::ReadFailed:
      return abandon(outputs,
                     "cannot read the input " + inputName + " part way: " + reasonOf(outcome.readError) +
                         "; no output file was written",
                     kExitFailed);
  }
  const ReportTally& tally = outcome.tally;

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
