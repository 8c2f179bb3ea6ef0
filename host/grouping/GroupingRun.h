#pragma once
// One run of "group a file": reads the input (JSON lines or CSV), groups its records on the
// engine's threads with one prepared plug-in, and hands the answers in input order to the sinks
// that write the output files, list the problems, count and show progress. Two steps, so that
// the front can report what the header and the first records tell before anything is grouped.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/answers/GroupSummary.h"
#include "host/answers/ReportTally.h"
#include "host/base/Status.h"
#include "host/grouping/OutputSink.h"
#include "host/grouping/RecordBatch.h"
#include "host/input/CsvBlockReader.h"
#include "host/input/GatheredSpells.h"
#include "host/input/InputIdentity.h"
#include "host/input/JsonLinesReader.h"
#include "host/plugin/PluginLibrary.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::host {

struct GroupingOptions {
  std::string inputName;     // the file, or "standard input"
  // The path of an input file, checked at the end for having been replaced; "" for standard
  // input. A regular file is checked for having shrunk either way.
  std::string inputPath;
  std::uint64_t inputSize = 0;  // bytes, 0 when unknown
  bool csvInput = false;
  std::string mode;          // of rows without a Group cell, and the columns of CSV output
  char delimiter = ',';
  ColumnMap columns;         // renames the columns of CSV input
  DateOrder dateOrder = DateOrder::Unknown;  // of CSV dates written with slashes
  InputEncoding encoding = InputEncoding::Utf8;  // of an input without a UTF-16 byte order mark
  bool strict = false;       // a spell whose SpellId comes back is not sent
  // CSV input: the rows of one SpellId and mode form one spell wherever they stand, the spells
  // in the order of their first rows (GatheredSpells). prepare() fails on an input that is not
  // a regular UTF-8 file.
  bool gatherSpells = false;
  // CSV input gets the schema's defaults and upper-casing, and its CSV output a Defaulted column.
  bool applySchema = false;
  bool csvOutput = false;
  CsvCells csvCells = CsvCells::Guarded;  // of every CSV output
  bool spellRows = false;
  bool unbundledRows = false;
  bool errorRows = false;
  bool report = false;
  // CSV input with report: the report counts the spells by the value of this column in their
  // first row. prepare() fails when the header has no such column.
  std::string reportBy;
  // CSV input: columns copied into every row of the CSV outputs, after SpellId, Id and Group
  // (spell rows: from the spell's first row). prepare() fails on a name the header lacks, one
  // given twice, or one the output has a column of already.
  std::vector<std::string> keep;
  bool progress = false;     // a progress line on standard error
  unsigned jobs = 1;
  // Requests longer than this are not sent, each named as a malformed record.
  std::size_t maxRequestBytes = kDefaultMaxRequestBytes;
};

// How a run ended.
struct GroupingOutcome {
  enum class Ending { Grouped, Stopped, WriteFailed, ReadFailed, GroupingFailed, InputChanged };
  Ending ending = Ending::Grouped;
  std::string problem;   // GroupingFailed, InputChanged: why
  int readError = 0;     // ReadFailed: the system's error number
  // What the encoding of the input made of some of its bytes, one sentence each: lines that hold
  // bytes that are not UTF-8, units that the encoding does not define.
  std::vector<std::string> encodingNotes;
  GroupSummary summary;
  ReportTally tally;     // when options.report
};

class GroupingRun {
 public:
  // REQUIRES: plugin, schema and input outlive the run; nothing else reads input.
  GroupingRun(const PluginLibrary& plugin, const PluginSchema& schema, std::FILE* input,
              GroupingOptions options);
  ~GroupingRun();

  // Reads the CSV header and the first records, and settles the columns of CSV output. An error
  // says why the input cannot be grouped, to follow its name ("has no CSV header line"). Stops
  // early when a stop signal came (stopSignal()).
  Status prepare();
  // True when prepare() failed on what the options ask of the input (the columns that --keep
  // names, gathering spells of an input that cannot be read twice): a wrong command line for the
  // front.
  bool optionRefused() const { return optionRefused_; }
  // The problems of the CSV header that do not stop the run (empty for JSON lines).
  const std::vector<std::string>& headerWarnings() const { return headerWarnings_; }
  // The CSV columns read as a field that they name in another case, then the date columns whose
  // cells are rewritten (judged from the first records), one note each (empty for JSON lines).
  const std::vector<std::string>& headerNotes() const { return headerNotes_; }
  // The header's name of the --report-by column once prepare() found it (else as given).
  const std::string& reportBy() const { return options_.reportBy; }

  // Writes the headers of the CSV outputs, then groups the whole input into files and lists its
  // problems on standard error. Stops early, after the batches in flight, on a stop signal or a
  // failed write. REQUIRES: prepare() succeeded.
  GroupingOutcome run(const RunFiles& files);

  // For a front that groups the batches in its own way (under two table sets at once, say), in
  // place of run(): the settings that batches are made with (valid while the run lives), the
  // batches read by prepare(), taken once, then the input's next blocks in order. REQUIRES:
  // prepare() succeeded.
  const RecordGroupingSettings& batchSettings() const { return settings_; }
  std::vector<std::unique_ptr<RecordBatch>> takeHeldBatches();
  bool readNext(RecordBlock& block);
  // Once the blocks are read: the system's error number when the input could not be read to its
  // end (0 when it was), and the notes that run() gives in encodingNotes.
  int readError() const;
  std::vector<std::string> readingNotes() const;

 private:
  std::unique_ptr<RecordBatch> newBatch();
  bool readBlock(RecordBlock& block);

  const PluginLibrary& plugin_;
  const PluginSchema& schema_;
  GroupingOptions options_;
  RecordGroupingSettings settings_;
  std::size_t blockBytes_;
  int inputDescriptor_;
  InputIdentity inputIdentity_;
  std::unique_ptr<CsvBlockReader> csv_;
  std::unique_ptr<JsonLinesReader> json_;
  std::unique_ptr<GatheredSpells> gathered_;  // with gatherSpells, read after csv_'s first pass
  // Read before the grouping starts, in input order.
  std::vector<std::unique_ptr<RecordBatch>> held_;
  std::vector<std::string> headerWarnings_;
  bool optionRefused_ = false;
  std::vector<std::string> headerNotes_;
};

}  // namespace marrowby::host
