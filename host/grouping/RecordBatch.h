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

// The longest request sent by default: sixteen times the longest spell of any mode filled in every
// field (87 episodes of about 750 bytes), and short enough that one request of the emptiest
// episodes {} (a record of some 2.5 KB and an answer of some 930 bytes for each three bytes) stays
// near 1.2 GB.
inline constexpr std::size_t kDefaultMaxRequestBytes = 1u << 20;

// What a record whose request is length bytes, more than most, is named with.
std::string requestTooLong(std::size_t length, std::size_t most);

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
  // A request longer than this (bytes, its NUL not counted) is not sent: it is named as a
  // malformed record is, and costs no other record anything.
  std::size_t maxRequestBytes = kDefaultMaxRequestBytes;
  // The plug-in's modes, as a request's "Group" names them ("APC, NAC, EM"), for a record that
  // names another.
  std::string knownModes;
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
  // Empties the batch for reuse, keeping the storage of its texts and lists (of ordinary size:
  // what a long request made them grow to is given back).
  void clear();
  // Gives back the storage that a long request made the batch's input and outputs grow to, once
  // they are written: a batch may wait among the spare ones long before it is filled again.
  void releaseLong();
  // The bytes the batch is charged when it is submitted: its input, and what grouping it takes
  // besides its answers (which group() charges as they come).
  std::size_t inputCharge() const;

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
  void groupOne(std::uint64_t line, const std::string& mode, const char* request, std::size_t requestLength);
  // Charges the batch, before a long request is sent, for the record the plug-in will read it into.
  void chargeRecord(const char* request, std::size_t length);
  // Charges the batch for what its outputs grew to past what it was charged for them (at first,
  // the charge it was submitted with).
  void chargeOutputs();
  void addProblem(std::uint64_t line, const std::string& what);
  // True (and named) when a request of length bytes is longer than the settings allow; the
  // message of a CSV spell names its SpellId and lines.
  bool refused(std::uint64_t line, std::size_t length, const InputRecord* spell = nullptr);
  // The SpellId of a CSV spell: that of its first row.
  std::string spellIdOf(const InputRecord& spell);
  // "spell E1 (lines 3 to 102, 100 rows): ", of a CSV spell.
  std::string spellLines(const InputRecord& spell);
  // The plug-in's answer to request in buffer_, charging the batch for an answer longer than the
  // buffer before the buffer grows to it.
  std::size_t answer(const char* request);
  // The SpellId of the request being grouped: that of the CSV spell's first row, or the JSON
  // request's "Spell" "Id". Read again only for an answer that lacks it.
  std::string requestSpellId(const char* request, std::size_t length);

  const PluginLibrary& plugin_;
  const RecordGroupingSettings& settings_;
  // Kept from use to use, so that grouping allocates little.
  static constexpr std::size_t kAnswerBuffer = 64 * 1024;
  std::vector<char> buffer_ = std::vector<char>(kAnswerBuffer);
  std::optional<RequestBuilder> builder_;  // CSV input
  std::vector<std::string_view> cells_;
  std::vector<std::string> quotedCells_;
  std::string mode_;
  const InputRecord* csvRecord_ = nullptr;  // the CSV spell being grouped, or null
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
  std::size_t outputsCharged_ = 0;  // bytes of the outputs the batch was charged for
  // The second plug-in, when there is one, with what its answers go to.
  const PluginLibrary* twin_ = nullptr;
  ResponseSinks twinSinks_;
  GroupSummary twinSummary_;
  std::vector<char> twinBuffer_;
};

}  // namespace marrowby::host
