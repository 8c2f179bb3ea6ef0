// "marrowby compare": two outputs of "marrowby group" for the same input (before and after a new
// table release, say), matched record by record, with what moved.
#include <cctype>
#include <iostream>
#include <optional>

#include "CommandLine.h"
#include "host/base/FileNames.h"
#include "host/comparison/ChangeRows.h"
#include "host/comparison/GroupedRecords.h"
#include "host/comparison/RecordMatcher.h"
#include "host/comparison/RunComparison.h"
#include "host/output/OutputFile.h"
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
    "\n"
    "Both files hold episodes (answers, CSV or JSON lines) or both spells (--spells\n"
    "files); one of each is refused.\n"
    "\n"
    "Exit codes: 0 nothing changed; 1 some record changed; 2 wrong command line, a\n"
    "file that cannot be read, or an answers file against a --spells file.\n";

struct CompareOptions {
  std::string oldPath, newPath, changes, report, mode, format, delimiter;
};

bool parseOptions(const Arguments& arguments, CompareOptions& options) {
  const std::string command = "compare";
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const OptionArgument option = splitOption(arguments[i]);
    const std::string& argument = option.name;
    std::string* into = argument == "-o" || argument == "--output" ? &options.changes
                        : argument == "--report"                   ? &options.report
                        : argument == "--mode"                     ? &options.mode
                        : argument == "--format"                   ? &options.format
                        : argument == "--delimiter"                ? &options.delimiter
                                                                   : nullptr;
    if (into != nullptr) {
      if (!takeOptionValue(arguments, i, option, command, *into)) return false;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return usageError(command, "unknown option " + argument), false;
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 2) {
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
  options.oldPath = positional[0];
  options.newPath = positional[1];
  if (options.oldPath == "-" && options.newPath == "-") {
    return usageError(command, "OLD and NEW cannot both be standard input"), false;
  }
  return true;
}

}  // namespace

int runCompare(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::cout << kCompareHelp;
    return kExitOk;
  }
  CompareOptions options;
  if (!parseOptions(arguments, options)) return kExitUsage;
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
    std::cerr << "marrowby: compare: " << note << "\n";
  }
  OutputFile changes, report;
  if (!options.changes.empty() && !changes.open(options.changes, "the changes file")) {
    printError(changes.problem());
    return kExitUsage;
  }
  if (!options.report.empty() && !report.open(options.report, "the report")) {
    printError(report.problem());
    return kExitUsage;
  }
  std::optional<ChangeRows> changeRows;
  if (changes.isOpen()) changeRows.emplace(changes);

  RunComparison comparison;
  RecordMatcher matcher(oldReader, newReader, comparison, changeRows ? &*changeRows : nullptr,
                        [&](const OrderBreak& parted) {
                          std::cerr << "marrowby: compare: " << oldReader.name() << " (line "
                                    << parted.oldLine << ") and " << newReader.name() << " (line "
                                    << parted.newLine
                                    << ") do not hold the records in the same order; the rest of "
                                    << parted.held->name() << " is matched in memory\n";
                        });
  matcher.run();
  for (const GroupedRecordReader* reader : {&oldReader, &newReader}) {
    if (!reader->error().empty()) {
      printError(reader->error());
      return kExitUsage;
    }
    if (reader->skippedLines() > 0) {
      std::cerr << "marrowby: compare: " << reader->skippedLines() << " line"
                << (reader->skippedLines() == 1 ? " of " : "s of ") << reader->name()
                << " hold no grouping answer ({} for an input line that was not sent) and were "
                   "passed over\n";
    }
  }

  std::cout << comparisonText(comparison, oldReader.name(), newReader.name());
  if (report.isOpen()) report.write(compareReportHtml(comparison, oldReader.name(), newReader.name()));
  // Both are finished before either replaces its target, so a failed one leaves both targets.
  for (OutputFile* output : {&changes, &report}) {
    if (output->isOpen() && !output->finish()) {
      printError(output->problem());
      return kExitUsage;
    }
  }
  for (OutputFile* output : {&changes, &report}) {
    if (!output->name().empty() && !output->commit()) {
      printError(output->problem());
      return kExitUsage;
    }
  }
  return comparison.total().anyChange() ? kExitChanged : kExitOk;
}

}  // namespace marrowby::cli
