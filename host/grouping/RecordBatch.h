#pragma once
// A batch of the input's records, grouped on a worker of the GroupingEngine: it builds the request
// of each record (a JSON request as read; a CSV spell from the cells of its rows), groups it with
// the plug-in, and keeps what every output needs (the answers as JSON lines or CSV rows, the
// spells, unbundled and errors rows, the counts, the problems met), for the sinks to take in
// input order.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "host/answers/GroupSummary.h"
#include "host/answers/ReportTally.h"
#include "host/grouping/GroupingEngine.h"
#include "host/input/CsvRequests.h"
#include "host/input/RecordBlock.h"
#include "host/input/RequestBuilder.h"
#include "host/output/ResponseOutput.h"
#include "host/plugin/PluginLibrary.h"

namespace marrowby::host {

// How CSV rows become requests.
struct CsvInputSettings {
  CsvLayout layout;
  // Per mode; the defaults point into the schema they were made from, which must outlive them.
  std::map<std::string, ModeInputRules> rules;
  bool applySchema = false;
  char delimiter = ',';
};

// What the batches of one run make. Shared by every batch and only read.
struct RecordGroupingSettings {
  std::string inputName;                  // the file, or "standard input", for the problems
  std::optional<CsvInputSettings> csv;    // CSV input; JSON lines when absent
  bool csvOutput = false;                 // the answers as CSV rows of shape, else JSON lines
  std::optional<CsvOutputShape> shape;    // for CSV output and the spells rows
  CsvCells csvCells = CsvCells::Guarded;  // of every CSV row
  char delimiter = ',';                   // of every CSV output
  // Per mode, the output fields that the CSV columns lack (CsvOutputShape::missingFields); a
  // mode met here is named once.
  std::map<std::string, std::string> missingColumns;
  bool spellRows = false;      // one CSV row per spell (needs shape)
  bool unbundledRows = false;  // one CSV row per unbundled HRG
  bool errorRows = false;      // one CSV row per error
  bool report = false;         // the figures of the grouping report
  int reportByColumn = -1;     // CSV input: the column the report counts spells by, or -1
  // CSV input: the columns copied into the CSV rows, in the order of shape->kept().
  std::vector<int> keptColumns;
};

class RecordBatch final : public GroupingBatch {
 public:
  // REQUIRES: plugin and settings outlive the batch.
  RecordBatch(const PluginLibrary& plugin, const RecordGroupingSettings& settings);

  // Filled by the reading thread before the batch is submitted.
  RecordBlock input;

  // Filled by group().
  std::string output;
  std::string spellsOutput;
  std::string unbundledOutput;
  std::string errorsOutput;
  GroupSummary summary;
  ReportTally tally;
  std::vector<std::string> problems;  // messages to list, each a line
  // Modes met whose output fields the CSV columns lack, with the line of their first record.
  std::vector<std::pair<std::string, std::uint64_t>> uncoveredModes;

  void group() override;
  // Empties the batch for reuse, keeping the storage of its texts and lists.
  void clear();

  // Groups every request of the batch a second time, with twin (the plug-in prepared with other
  // tables), right after the first: its answers go to twinOutput and its spell rows to
  // twinSpellsOutput as the first plug-in's go to output and spellsOutput, so that one batch
  // holds what two runs over the same input write. REQUIRES: twin outlives the batch.
  void alsoGroupWith(const PluginLibrary& twin) { twin_ = &twin; }
  std::string twinOutput;
  std::string twinSpellsOutput;

 private:
  void groupRecords();
  void groupLines();
  // Groups one NUL-terminated request, counting and writing its answer into the batch.
  void groupOne(std::uint64_t line, const std::string& mode, const char* request);
  void addProblem(std::uint64_t line, const std::string& what);

  const PluginLibrary& plugin_;
  const RecordGroupingSettings& settings_;
  // Kept from use to use, so that grouping allocates little.
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
  std::optional<RequestBuilder> builder_;  // CSV input
  std::vector<std::string_view> cells_;
  std::vector<std::string> quotedCells_;
  std::string mode_;
  std::string reportByValue_;  // the value of the spell being grouped, for the report
  // Of the spell being grouped, per row: its kept cells and the fields that got a default.
  std::vector<std::string> keptCells_;
  std::vector<std::string> defaulted_;
  // A buffer of its own keeps the parse of an ordinary response off the heap.
  std::vector<char> poolBuffer_ = std::vector<char>(256 * 1024);
  rapidjson::MemoryPoolAllocator<> pool_{poolBuffer_.data(), poolBuffer_.size()};
  ResponseSinks sinks_;
  // The requests of a batch are mostly of one mode: its counts are looked up once per change.
  std::string lastMode_;
  ModeCounts* modeCounts_ = nullptr;
  // The second plug-in, when there is one, with what its answers go to.
  const PluginLibrary* twin_ = nullptr;
  ResponseSinks twinSinks_;
  GroupSummary twinSummary_;
  std::vector<char> twinBuffer_;
};

}  // namespace marrowby::host
