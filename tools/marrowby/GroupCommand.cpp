// "marrowby group": groups a file of activity (JSON lines or CSV) with the plug-in, streaming, on
// all cores, and reports what it did.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <iostream>
#include <optional>
#include <utility>

#include "CommandLine.h"
#include "GroupOptions.h"
#include "InputFile.h"
#include "PreparedHost.h"
#include "host/answers/GroupSummary.h"
#include "host/answers/RunVerdict.h"
#include "host/base/FileNames.h"
#include "host/base/StopSignals.h"
#include "host/base/SystemError.h"
#include "host/base/TerminalText.h"
#include "host/grouping/GroupingRun.h"
#include "host/input/ColumnMap.h"
#include "host/input/InputReading.h"
#include "host/output/RunOutputs.h"
#include "host/plugin/PluginLibrary.h"
#include "host/plugin/TableSetIdentity.h"
#include "host/plugin/PluginSchema.h"
#include "host/report/GroupReport.h"

namespace marrowby::cli {

using namespace marrowby::host;

namespace {

// Some records could not be sent (malformed lines or rows); the others were grouped.
constexpr int kExitMalformedInput = 3;
// The run went to its end, but its answers are not worth using (RunVerdict.h): no episode was
// grouped, or more failed than --max-failed allows. Outranks 3, which it may come with.
constexpr int kExitFailedRecords = 4;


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

}  // namespace

int runGroup(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::cout << kGroupHelp;
    return kExitOk;
  }
  GroupOptions options;
  int exitCode = kExitOk;
  if (!parseGroupOptions(arguments, options, exitCode)) return exitCode;
  const OutputNames names{options.output, options.spells, options.summary,
                          options.report, options.unbundled, options.errors};
  if (Status clash = outputIsInput(options.input, names); !clash.ok()) {
    printError(clash.message());
    return kExitFailed;
  }
  if (Status clash = outputsClash(names); !clash.ok()) return usageError("group", clash.message());
  installStopSignals();

  // The input first: a missing file is the most common mistake and needs no plug-in to report.
  const std::string inputName = options.input == "-" ? "standard input" : options.input;
  std::optional<InputFile> input = openInputFile(options.input);
  if (!input) return kExitFailed;
  std::FILE* inputFile = input->get();

  std::optional<PreparedPlugin> prepared =
      loadPreparedPlugin(options.plugin, options.data, options.keyFile, exitCode);
  if (!prepared) return exitCode;
  const PluginLibrary& plugin = *prepared->library;
  std::optional<PluginSchema> found = preparedSchema(plugin, "group", options.mode, exitCode);
  if (!found) return exitCode;
  const PluginSchema& schema = *found;
  ColumnMap columns;
  if (!options.columns.empty()) {
    Result<ColumnMap> map = ColumnMap::read(options.columns, schema);
    if (!map.ok()) return usageError("group", map.status().message());
    columns = std::move(*map);
  }

  // Every output is created before anything is read or replaced.
  RunOutputs outputs;
  const auto abandon = [&outputs](const std::string& problem, int exitCode) {
    if (!problem.empty()) printError(problem);
    outputs.discard();
    return exitCode;
  };
  if (Status opened = outputs.open(names); !opened.ok()) {
    return abandon(opened.message(), kExitFailed);
  }
  if (const std::string note = staleTemporariesNote(outputs.all()); !note.empty()) printError(note);
  const std::string started = wallClockText();
  const auto stopped = [&](std::uint64_t grouped) {
    const int signal = stopSignal();
    std::string message = "stopped by " + std::string(signalName(signal)) + ": " +
                          std::to_string(grouped) + " records were grouped before the stop";
    message += outputs.answers.isStandardOutput() ? "; standard output holds what was written of them"
                                                  : "; no output file was written";
    return abandon(message, 128 + signal);
  };

  GroupingOptions grouping;
  grouping.inputName = inputName;
  if (options.input != "-") grouping.inputPath = options.input;  // standard input: its length only
  grouping.inputSize = regularFileSize(inputFile);
  grouping.csvInput = options.format == "csv";
  grouping.mode = options.mode;
  grouping.delimiter = options.delimiter;
  grouping.columns = std::move(columns);
  const InputReading reading = *inputReadingOf(options.dateFormat, options.encoding, grouping.csvInput);
  grouping.dateOrder = reading.dateOrder;
  grouping.encoding = reading.encoding;
  grouping.strict = options.strict;
  grouping.csvCells = options.rawCells ? CsvCells::Raw : CsvCells::Guarded;
  grouping.gatherSpells = options.gatherSpells;
  grouping.applySchema = options.applySchema;
  grouping.csvOutput = options.outputFormat == "csv";
  grouping.spellRows = outputs.spells.isOpen();
  grouping.unbundledRows = outputs.unbundled.isOpen();
  grouping.errorRows = outputs.errors.isOpen();
  grouping.report = outputs.report.isOpen();
  grouping.reportBy = options.reportBy;
  grouping.keep = keptColumns(options.keep);
  grouping.progress = isTerminal(stderr);
  grouping.jobs = options.jobs;
  if (options.maxRequestBytes) grouping.maxRequestBytes = *options.maxRequestBytes;
  GroupingRun run(plugin, schema, inputFile, grouping);
  if (Status prepared = run.prepare(); !prepared.ok()) {
    return abandon("the input " + inputName + " " + prepared.message(),
                   run.optionRefused() ? kExitUsage : kExitFailed);
  }
  if (stopSignal() != 0) return stopped(0);
  for (const std::string& note : run.headerNotes()) printError("the input " + inputName + ": " + note);
  for (const std::string& warning : run.headerWarnings()) {
    printError((options.strict ? "the input " : "warning: the input ") + inputName + ": " + warning);
  }
  if (options.strict && !run.headerWarnings().empty()) {
    return abandon("nothing was grouped (--strict)", kExitUsage);
  }

  const auto start = std::chrono::steady_clock::now();
  const GroupingOutcome outcome =
      run.run(RunFiles{outputs.answers, outputs.spells, outputs.unbundled, outputs.errors});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const GroupSummary& summary = outcome.summary;
  switch (outcome.ending) {
    case GroupingOutcome::Ending::Grouped:
      break;
    case GroupingOutcome::Ending::Stopped:
      return stopped(summary.spellsRead);
    case GroupingOutcome::Ending::GroupingFailed:
      return abandon("grouping failed: " + outcome.problem + "; no output file was written",
                     kExitFailed);
    case GroupingOutcome::Ending::WriteFailed:
      return abandon(outputs.failed() != nullptr ? outputs.failed()->problem() : "", kExitFailed);
    case GroupingOutcome::Ending::ReadFailed:
      return abandon("cannot read the input " + inputName + " part way: " + reasonOf(outcome.readError) +
                         "; no output file was written",
                     kExitFailed);
    case GroupingOutcome::Ending::InputChanged:
      return abandon("the input " + inputName + " " + outcome.problem + "; no output file was written",
                     kExitFailed);
  }
  const ReportTally& tally = outcome.tally;

  RunFacts facts;
  facts.input = inputName;
  facts.dataFolder = prepared->folder;
  facts.tables = identifyTableSet("", prepared->folder);
  facts.threads = options.jobs;
  facts.seconds = seconds;
  if (outputs.summary.isOpen()) outputs.summary.write(summaryJson(summary, facts));
  if (outputs.report.isOpen()) {
    ReportFacts report;
    report.input = inputName;
    report.dataFolder = prepared->folder;
    report.tables = facts.tables;
    report.plugin = plugin.identity();
    report.started = started;
    report.seconds = seconds;
    report.threads = options.jobs;
    report.reportBy = run.reportBy();
    outputs.report.write(groupReportHtml(summary, tally, report));
  }
  if (Status committed = outputs.commit(); !committed.ok()) return abandon(committed.message(), kExitFailed);
  for (const std::string& note : outcome.encodingNotes) printError("warning: the input " + inputName + ": " + note);
  std::cerr << escapeControlsInLines(summaryText(summary, facts));
  if (Status verdict = judgeRun(summary, options.maxFailedPercent); !verdict.ok()) {
    std::cerr << escapeControlsInLines(failedRunText(verdict, summary));
    return kExitFailedRecords;
  }
  if (summary.malformedRecords > 0) return kExitMalformedInput;
  return kExitOk;
}

}  // namespace marrowby::cli
