// "marrowby compare": two outputs of "marrowby group" for the same input (before and after a new
// table release, say), matched record by record, with what moved.
#include <cctype>
#include <iostream>
#include <optional>

#include "CommandLine.h"
#include "InputFile.h"
#include "host/base/Cpus.h"
#include "host/base/FileNames.h"
#include "host/base/StopSignals.h"
#include "host/base/SystemError.h"
#include "host/base/TerminalText.h"
#include "host/comparison/ChangeRows.h"
#include "host/comparison/GroupedRecords.h"
#include "host/comparison/RecordMatcher.h"
#include "host/comparison/RunComparison.h"
#include "host/comparison/TableSetComparison.h"
#include "host/input/ColumnMap.h"
#include "host/input/InputFormat.h"
#include "host/input/InputReading.h"
#include "host/output/OutputFile.h"
#include "host/plugin/PluginFiles.h"
#include "host/plugin/PluginInstance.h"
#include "host/plugin/TableSetIdentity.h"
#include "host/report/CompareReport.h"

namespace marrowby::cli {

using namespace marrowby::host;

namespace {

// Some record changed, as diff says when the files differ.
constexpr int kExitChanged = 1;

const char* const kCompareHelp =
    "Usage: marrowby compare [OPTIONS] OLD NEW\n"
    "\n"
    "Compares two outputs of 'marrowby group' for the same input (CSV or JSON lines,\n"
    "also one of each; two --spells files compare the spells). Records are matched\n"
    "by (SpellId, Id); when both files hold them in the same order they are\n"
    "streamed, otherwise the smaller one is held in memory. Prints, per mode, the\n"
    "records in both, unchanged, with another HRG, with another Success, only in OLD\n"
    "and only in NEW, and the 20 most frequent OLD -> NEW HRG moves.\n"
    "\n"
    "  -o, --output FILE    one CSV row per changed record: SpellId, Id, Mode,\n"
    "                       Change, OldHRG, NewHRG, OldSuccess, NewSuccess,\n"
    "                       OldErrors, NewErrors\n"
    "  --report FILE.html   the comparison as one self-contained HTML page\n"
    "  --mode MODE          the mode of records whose output does not tell it\n"
    "  --format csv|jsonl   the format of both files (default: from their names)\n"
    "  --delimiter ,|;|tab  the delimiter of CSV files (default: from each header)\n"
    "  --raw-cells          write the changes' cells that begin with =, +, -, @, tab\n"
    "                       or CR as they are, without the leading ' that keeps a\n"
    "                       spreadsheet program from running them as formulas\n"
    "\n"
    "Both files hold episodes (answers, CSV or JSON lines) or both spells (--spells\n"
    "files); one of each is refused.\n"
    "\n"
    "Exit codes: 0 nothing changed; 1 some record changed; 2 wrong command line, a\n"
    "file that cannot be read, or an answers file against a --spells file.\n"
    "\n"
    "Usage: marrowby compare --data [NAME=]OLD --data [NAME=]NEW [OPTIONS] INPUT\n"
    "\n"
    "Groups INPUT (CSV or JSON lines, as marrowby group reads it) once, each record\n"
    "under both table sets in the same pass, and compares the answers as above\n"
    "compares the outputs of the two runs: the same table, changes file and exit\n"
    "codes. NAME labels a set in the table and the report (default: the last part\n"
    "of its folder); each set is named with its folder and the digest of its\n"
    "SHA256SUMS file, when it has one.\n"
    "\n"
    "  --spells             compare the spells (their own HRG), as two --spells files\n"
    "  --mode MODE          the mode of CSV rows without a Group column\n"
    "  --format csv|jsonl   the format of INPUT (default: from its name)\n"
    "  --delimiter ,|;|tab  the delimiter of CSV input (default ',')\n"
    "  --jobs N             grouping threads (default: the CPUs this process may use)\n"
    "  --plugin PATH        the plug-in file (loaded once for each table set)\n"
    "  --key-file FILE      the table key of both sets from FILE\n"
    "  --columns MAP, --date-format dmy|mdy, --encoding NAME, --apply-schema\n"
    "                       read INPUT as marrowby group reads it with them\n"
    "  -o, --output FILE    and --report FILE.html as above\n"
    "\n"
    "Exit codes as above; anything that stops the grouping (a table set that cannot\n"
    "be prepared, an input that cannot be read) is 2.\n";

struct CompareOptions {
  std::string oldPath, newPath, changes, report, mode, format, delimiter;
  // Grouping INPUT under two table sets: "[NAME=]FOLDER" each.
  std::vector<std::string> data;
  std::string input, plugin, jobs;
  std::optional<std::string> keyFile;
  bool spells = false;
  // How INPUT is read, as marrowby group reads it.
  std::string columns, dateFormat, encoding;
  bool applySchema = false;
  bool rawCells = false;
};

bool parseOptions(Arguments arguments, CompareOptions& options) {
  const std::string command = "compare";
  if (!takeKeyFileOption(arguments, command, options.keyFile)) return false;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const OptionArgument option = splitOption(arguments[i]);
    const std::string& argument = option.name;
    std::string data;
    std::string* into = argument == "-o" || argument == "--output" ? &options.changes
                        : argument == "--report"                   ? &options.report
                        : argument == "--mode"                     ? &options.mode
                        : argument == "--format"                   ? &options.format
                        : argument == "--delimiter"                ? &options.delimiter
                        : argument == "--plugin"                   ? &options.plugin
                        : argument == "--jobs" || argument == "-j" ? &options.jobs
                        : argument == "--data"                     ? &data
                        : argument == "--columns"                  ? &options.columns
                        : argument == "--date-format"              ? &options.dateFormat
                        : argument == "--encoding"                 ? &options.encoding
                                                                   : nullptr;
    if (into != nullptr) {
      if (!takeOptionValue(arguments, i, option, command, *into)) return false;
      if (into == &data) options.data.push_back(data);
    } else if (argument == "--raw-cells" && !option.hasValue) {
      options.rawCells = true;
    } else if (argument == "--spells" && !option.hasValue) {
      options.spells = true;
    } else if (argument == "--apply-schema" && !option.hasValue) {
      options.applySchema = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return usageError(command, "unknown option " + argument), false;
    } else {
      positional.push_back(argument);
    }
  }
  if (!options.data.empty()) {
    if (options.data.size() != 2) {
      return usageError(command, "name two table sets: --data [NAME=]OLD --data [NAME=]NEW INPUT"), false;
    }
    if (positional.size() != 1) {
      return usageError(command, "with --data, name one input to group under both table sets"), false;
    }
    options.input = positional[0];
  } else {
    for (const bool given : {options.spells, !options.plugin.empty(), !options.jobs.empty(),
                             options.keyFile.has_value(), !options.columns.empty(), !options.dateFormat.empty(),
                             !options.encoding.empty(), options.applySchema}) {
      if (given) {
        return usageError(command, "--spells, --jobs, --plugin, --key-file and the options of reading INPUT "
                                   "go with --data: compare --data OLD --data NEW INPUT"), false;
      }
    }
  }
  if (!options.jobs.empty()) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(options.jobs.c_str(), &end, 10);
    if (*end != '\0' || n == 0 || n > 1024) {
      return usageError(command, "--jobs needs a number of threads from 1 to 1024"), false;
    }
  }
  if (options.data.empty() && positional.size() != 2) {
    return usageError(command, "name two outputs of marrowby group: OLD and NEW"), false;
  }
  if (!options.delimiter.empty() && options.delimiter != "," && options.delimiter != ";" &&
      options.delimiter != "tab" && options.delimiter != "\t") {
    return usageError(command, "--delimiter takes ',', ';' or tab"), false;
  }
  if (!options.format.empty() && options.format != "csv" && options.format != "jsonl") {
    return usageError(command, "unknown format '" + options.format + "': use csv or jsonl"), false;
  }
  for (char& c : options.mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!options.data.empty()) {
    if (options.format.empty()) options.format = options.input == "-" ? "" : formatOfName(options.input);
    if (options.format.empty()) {
      return usageError(command, options.input == "-" ? "name the format of standard input with --format csv|jsonl"
                                                      : "cannot tell the format of " + options.input +
                                                            " from its name: use --format csv|jsonl"), false;
    }
    if (Result<InputReading> reading = inputReadingOf(options.dateFormat, options.encoding, options.format == "csv");
        !reading.ok()) {
      return usageError(command, reading.status().message()), false;
    }
    return true;
  }
  options.oldPath = positional[0];
  options.newPath = positional[1];
  if (options.oldPath == "-" && options.newPath == "-") {
    return usageError(command, "OLD and NEW cannot both be standard input"), false;
  }
  return true;
}

// "[NAME=]FOLDER": a name is what stands before the first '=', when it holds no '/'.
TableSetIdentity tableSetOf(const std::string& given) {
  const std::size_t equals = given.find('=');
  const bool named = equals != std::string::npos && equals > 0 && given.find('/') > equals;
  const std::string folder = named ? given.substr(equals + 1) : given;
  return identifyTableSet(named ? given.substr(0, equals) : std::string(), folder);
}

// Opens the changes file and the report that options name (each only when named), and the rows of
// the changes file; false when one cannot be opened, with the reason printed.
bool openOutputs(const CompareOptions& options, OutputFile& changes, OutputFile& report,
                 std::optional<ChangeRows>& changeRows) {
  if (!options.changes.empty() && !changes.open(options.changes, "the changes file")) {
    printError(changes.problem());
    return false;
  }
  if (!options.report.empty() && !report.open(options.report, "the report")) {
    printError(report.problem());
    return false;
  }
  if (const std::string note = staleTemporariesNote({&changes, &report}); !note.empty()) printError(note);
  if (changes.isOpen()) changeRows.emplace(changes, options.rawCells ? CsvCells::Raw : CsvCells::Guarded);
  return true;
}

// Commits both outputs or neither: both are finished before either replaces its target.
bool finishOutputs(OutputFile& changes, OutputFile& report) {
  for (OutputFile* output : {&changes, &report}) {
    if (output->isOpen() && !output->finish()) {
      printError(output->problem());
      return false;
    }
  }
  for (OutputFile* output : {&changes, &report}) {
    if (!output->name().empty() && !output->commit()) {
      printError(output->problem());
      return false;
    }
  }
  return true;
}

// compare --data OLD --data NEW INPUT: failures of every kind end with 2, as a file that
// cannot be read does for compare.
int compareTableSets(const CompareOptions& options) {
  const std::string command = "compare";
  for (const std::string* output : {&options.changes, &options.report}) {
    if (!output->empty() && options.input != "-" && namesSameFile(options.input, *output)) {
      return usageError(command, *output + " is the input; choose another output");
    }
  }
  if (!options.changes.empty() && !options.report.empty() && namesSameFile(options.changes, options.report)) {
    return usageError(command, "-o and --report name the same file " + options.report);
  }
  installStopSignals();
  std::optional<InputFile> input = openInputFile(options.input);
  if (!input) return kExitUsage;
  std::string tried;
  std::optional<std::string> plugin = findPlugin(options.plugin, tried);
  if (!plugin) {
    printError(options.plugin.empty() ? "cannot find the plug-in " + std::string(kPluginFile) + " (looked at " +
                                            tried + "); name it with --plugin PATH"
                                      : "the plug-in " + options.plugin + " does not exist");
    return kExitUsage;
  }
  for (const std::string& given : options.data) {
    if (given.rfind('=', 0) == 0) {
      return usageError(command, "--data " + given + " names the table set with nothing: write NAME=FOLDER, or the folder alone");
    }
  }
  TableSetIdentity sets[2] = {tableSetOf(options.data[0]), tableSetOf(options.data[1])};
  // One name for two folders would label both sides alike.
  if (sets[0].name == sets[1].name && sets[0].folder != sets[1].folder) {
    return usageError(command, "both table sets are named " + sets[0].name +
                                   ": name them apart with --data NAME=FOLDER (--data old=" + sets[0].folder +
                                   " --data new=" + sets[1].folder + ")");
  }
  PluginInstances registry;
  std::shared_ptr<PluginInstance> instances[2];
  for (int side = 0; side < 2; ++side) {
    InstanceSettings settings;
    settings.plugin = *plugin;
    settings.folder = sets[side].folder;
    settings.keyFile = options.keyFile;
    TablePreparation preparation;
    Result<std::shared_ptr<PluginInstance>> instance = registry.acquire(settings, &preparation);
    if (!instance.ok()) {
      printError((side == 0 ? "OLD " : "NEW ") + sets[side].name + ": " + instance.status().message());
      return kExitUsage;
    }
    if (preparation.outcome == TablePreparation::Outcome::SomeModesUnprepared) {
      std::cerr << "marrowby: warning: " << preparation.message << "\n";
    }
    instances[side] = std::move(*instance);
  }
  const PluginSchema& schema = instances[0]->schema();
  if (!options.mode.empty() && schema.findMode(options.mode) == nullptr) {
    return usageError(command, "unknown mode '" + options.mode + "': the plug-in knows " + schema.modeList());
  }
  ColumnMap columns;
  if (!options.columns.empty()) {
    Result<ColumnMap> map = ColumnMap::read(options.columns, schema);
    if (!map.ok()) return usageError(command, map.status().message());
    columns = std::move(*map);
  }

  OutputFile changes, report;
  std::optional<ChangeRows> changeRows;
  if (!openOutputs(options, changes, report, changeRows)) return kExitUsage;

  const std::string inputName = options.input == "-" ? "standard input" : options.input;
  TableSetComparisonOptions comparing;
  GroupingOptions& grouping = comparing.grouping;
  grouping.inputName = inputName;
  grouping.inputSize = regularFileSize(input->get());
  grouping.csvInput = options.format == "csv";
  grouping.mode = options.mode;
  grouping.delimiter = options.delimiter.empty() ? ',' : options.delimiter == "tab" ? '\t' : options.delimiter[0];
  grouping.jobs = options.jobs.empty() ? availableCpus() : static_cast<unsigned>(std::stoul(options.jobs));
  grouping.columns = std::move(columns);
  const InputReading reading = *inputReadingOf(options.dateFormat, options.encoding, grouping.csvInput);
  grouping.dateOrder = reading.dateOrder;
  grouping.encoding = reading.encoding;
  grouping.applySchema = options.applySchema;
  comparing.spells = options.spells;
  TableSetComparison comparisonRun(instances[0]->library(), instances[1]->library(), schema, input->get(),
                                   comparing);
  if (Status prepared = comparisonRun.prepare(); !prepared.ok()) {
    printError("the input " + inputName + " " + prepared.message());
    return kExitUsage;
  }
  for (const std::string& note : comparisonRun.headerNotes()) printError("the input " + inputName + ": " + note);
  for (const std::string& warning : comparisonRun.headerWarnings()) {
    printError("warning: the input " + inputName + ": " + warning);
  }
  RunComparison comparison;
  const TableSetComparisonOutcome outcome = comparisonRun.run(comparison, changeRows ? &*changeRows : nullptr);
  switch (outcome.ending) {
    case TableSetComparisonOutcome::Ending::Compared:
      break;
    case TableSetComparisonOutcome::Ending::Stopped:
      printError("stopped by " + std::string(signalName(stopSignal())) + "; no output file was written");
      return 128 + stopSignal();
    case TableSetComparisonOutcome::Ending::GroupingFailed:
      printError("grouping failed: " + outcome.problem + "; no output file was written");
      return kExitUsage;
    case TableSetComparisonOutcome::Ending::ReadFailed:
      printError("cannot read the input " + inputName + " part way: " + reasonOf(outcome.readError) +
                 "; no output file was written");
      return kExitUsage;
  }
  for (const std::string& note : outcome.encodingNotes) printError("warning: the input " + inputName + ": " + note);
  if (outcome.orderBroke) {
    std::cerr << "marrowby: compare: the answers under OLD and NEW do not hold the records in the same "
                 "order; the rest is matched in memory\n";
  }
  const std::string oldName = tableSetText(sets[0]), newName = tableSetText(sets[1]);
  std::cout << comparisonText(comparison, oldName, newName);
  if (report.isOpen()) {
    report.write(compareReportHtml(comparison, oldName, newName, {{"input", inputName}, {"OLD tables", oldName},
                                                                  {"NEW tables", newName}}));
  }
  if (!finishOutputs(changes, report)) return kExitUsage;
  return comparison.total().anyChange() ? kExitChanged : kExitOk;
}

}  // namespace

int runCompare(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::cout << kCompareHelp;
    return kExitOk;
  }
  CompareOptions options;
  if (!parseOptions(arguments, options)) return kExitUsage;
  if (!options.data.empty()) return compareTableSets(options);
  for (const std::string* output : {&options.changes, &options.report}) {
    for (const std::string* input : {&options.oldPath, &options.newPath}) {
      if (!output->empty() && *input != "-" && namesSameFile(*input, *output)) {
        return usageError("compare", *output + " is one of the files compared; choose another output");
      }
    }
  }
  if (!options.changes.empty() && !options.report.empty() &&
      namesSameFile(options.changes, options.report)) {
    return usageError("compare", "-o and --report name the same file " + options.report);
  }

  GroupedRecordReader oldReader, newReader;
  std::string error;
  const char delimiter = options.delimiter.empty() ? 0 : options.delimiter == "tab" ? '\t' : options.delimiter[0];
  if (!oldReader.open(options.oldPath, options.format, options.mode, delimiter, error) ||
      !newReader.open(options.newPath, options.format, options.mode, delimiter, error)) {
    printError(error);
    return kExitUsage;
  }
  if (Status same = sameRecords(oldReader, newReader); !same.ok()) {
    return usageError("compare", same.message());
  }
  for (const std::string& note : leaveOutColumnsOfOne(oldReader, newReader)) {
    std::cerr << "marrowby: compare: " << escapeControls(note) << "\n";
  }
  OutputFile changes, report;
  std::optional<ChangeRows> changeRows;
  if (!openOutputs(options, changes, report, changeRows)) return kExitUsage;

  RunComparison comparison;
  RecordMatcher matcher(oldReader, newReader, comparison, changeRows ? &*changeRows : nullptr,
                        [&](const OrderBreak& parted) {
                          std::cerr << "marrowby: compare: " << escapeControls(oldReader.name()) << " (line "
                                    << parted.oldLine << ") and " << escapeControls(newReader.name())
                                    << " (line " << parted.newLine
                                    << ") do not hold the records in the same order; the rest of "
                                    << escapeControls(parted.held->name()) << " is matched in memory\n";
                        });
  matcher.run();
  for (const GroupedRecordReader* reader : {&oldReader, &newReader}) {
    if (!reader->error().empty()) {
      printError(reader->error());
      return kExitUsage;
    }
    if (reader->skippedLines() > 0) {
      std::cerr << "marrowby: compare: " << reader->skippedLines() << " line"
                << (reader->skippedLines() == 1 ? " of " : "s of ") << escapeControls(reader->name())
                << " hold no grouping answer ({} for an input line that was not sent) and were "
                   "passed over\n";
    }
  }

  std::cout << comparisonText(comparison, oldReader.name(), newReader.name());
  if (report.isOpen()) report.write(compareReportHtml(comparison, oldReader.name(), newReader.name()));
  if (!finishOutputs(changes, report)) return kExitUsage;
  return comparison.total().anyChange() ? kExitChanged : kExitOk;
}

}  // namespace marrowby::cli
