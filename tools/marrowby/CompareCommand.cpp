// "marrowby compare": two outputs of "marrowby group" for the same input (before and after a new
// table release, say), matched record by record, with what moved.
#include <deque>
#include <iostream>
#include <unordered_map>

#include "CommandLine.h"
#include "host/base/FileNames.h"
#include "host/base/SystemError.h"
#include "host/comparison/GroupedRecords.h"
#include "host/comparison/RunComparison.h"
#include "host/input/CsvReader.h"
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
    "Exit codes: 0 nothing changed; 1 some record changed; 2 wrong command line or\n"
    "a file that cannot be read.\n";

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

// One row of the changes file; old or now is null for a record found on one side only.
void appendChange(std::string& out, const GroupedRecord* old, const GroupedRecord* now) {
  const GroupedRecord& any = now != nullptr ? *now : *old;
  appendCsvField(out, any.spellId);
  out += ',';
  appendCsvField(out, any.id);
  out += ',';
  appendCsvField(out, now != nullptr && !now->mode.empty() ? now->mode : old != nullptr ? old->mode : "");
  out += old == nullptr ? ",only in NEW," : now == nullptr ? ",only in OLD," : ",changed,";
  auto side = [&out](const GroupedRecord* record, auto field) {
    if (record != nullptr) appendCsvField(out, field(*record));
  };
  side(old, [](const GroupedRecord& r) { return r.hrg; });
  out += ',';
  side(now, [](const GroupedRecord& r) { return r.hrg; });
  out += ',';
  side(old, [](const GroupedRecord& r) { return std::string(r.success ? "true" : "false"); });
  out += ',';
  side(now, [](const GroupedRecord& r) { return std::string(r.success ? "true" : "false"); });
  out += ',';
  side(old, [](const GroupedRecord& r) { return r.errors; });
  out += ',';
  side(now, [](const GroupedRecord& r) { return r.errors; });
  out += '\n';
}

// Matches the two streams: in step while their keys agree; from the first disagreement on, the
// rest of the smaller file is held by key and the other one streamed past it.
class Matcher {
 public:
  Matcher(GroupedRecordReader& oldReader, GroupedRecordReader& newReader, RunComparison& comparison,
          OutputFile* changes)
      : old_(oldReader), new_(newReader), comparison_(comparison), changes_(changes) {}

  void run() {
    GroupedRecord a, b;
    bool hasOld = old_.next(a), hasNew = new_.next(b);
    while (hasOld && hasNew && a.key() == b.key()) {
      pair(&a, &b);
      hasOld = old_.next(a);
      hasNew = new_.next(b);
    }
    if (hasOld && hasNew) {
      matchByKey(a, b);
      return;
    }
    for (; hasOld; hasOld = old_.next(a)) pair(&a, nullptr);
    for (; hasNew; hasNew = new_.next(b)) pair(nullptr, &b);
  }

 private:
  void pair(const GroupedRecord* old, const GroupedRecord* now) {
    bool changed = true;
    if (old != nullptr && now != nullptr) {
      changed = comparison_.both(*old, *now);
    } else if (old != nullptr) {
      comparison_.onlyOld(*old);
    } else {
      comparison_.onlyNew(*now);
    }
    if (changed && changes_ != nullptr) {
      buffer_.clear();
      appendChange(buffer_, old, now);
      changes_->write(buffer_);
    }
  }

  void matchByKey(GroupedRecord& oldRecord, GroupedRecord& newRecord) {
    // A size of 0 is unknown (a pipe): that side is streamed.
    const bool holdOld = new_.size() == 0 || (old_.size() != 0 && old_.size() <= new_.size());
    GroupedRecordReader& held = holdOld ? old_ : new_;
    GroupedRecordReader& streamed = holdOld ? new_ : old_;
    GroupedRecord& first = holdOld ? oldRecord : newRecord;
    GroupedRecord& current = holdOld ? newRecord : oldRecord;
    std::cerr << "marrowby: compare: " << old_.name() << " (line " << oldRecord.line << ") and "
              << new_.name() << " (line " << newRecord.line
              << ") do not hold the records in the same order; the rest of " << held.name()
              << " is matched in memory\n";
    std::vector<GroupedRecord> records;
    std::unordered_map<std::string, std::deque<std::size_t>> byKey;
    GroupedRecord record = std::move(first);
    bool more = true;
    while (more) {
      byKey[record.key()].push_back(records.size());
      records.push_back(std::move(record));
      record = GroupedRecord();
      more = held.next(record);
    }
    std::vector<bool> matched(records.size(), false);
    for (bool has = true; has; has = streamed.next(current)) {
      auto found = byKey.find(current.key());
      if (found == byKey.end() || found->second.empty()) {
        holdOld ? pair(nullptr, &current) : pair(&current, nullptr);
        continue;
      }
      const std::size_t index = found->second.front();
      found->second.pop_front();
      matched[index] = true;
      holdOld ? pair(&records[index], &current) : pair(&current, &records[index]);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (!matched[i]) holdOld ? pair(&records[i], nullptr) : pair(nullptr, &records[i]);
    }
  }

  GroupedRecordReader& old_;
  GroupedRecordReader& new_;
  RunComparison& comparison_;
  OutputFile* changes_;
  std::string buffer_;
};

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
  OutputFile changes, report;
  if (!options.changes.empty() && !changes.open(options.changes, "the changes file")) {
    printError(changes.problem());
    return kExitUsage;
  }
  if (!options.report.empty() && !report.open(options.report, "the report")) {
    printError(report.problem());
    return kExitUsage;
  }
  if (changes.isOpen()) {
    changes.write("SpellId,Id,Mode,Change,OldHRG,NewHRG,OldSuccess,NewSuccess,OldErrors,NewErrors\n");
  }

  RunComparison comparison;
  Matcher(oldReader, newReader, comparison, changes.isOpen() ? &changes : nullptr).run();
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
