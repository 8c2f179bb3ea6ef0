#pragma once
// Groups a stream of requests on several threads over one prepared plug-in. The reader hands out
// batches of requests; workers group them and write their output into the batch; one writer puts
// the batches out in input order. At most a fixed number of batches is in flight, so memory stays
// bounded however long the input is.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/answers/GroupSummary.h"
#include "host/answers/ReportTally.h"
#include "host/input/CsvRequests.h"
#include "host/input/LineBlock.h"
#include "host/output/OutputFile.h"
#include "host/output/ResponseOutput.h"
#include "host/plugin/PluginLibrary.h"

namespace marrowby::host {

// One request of the input: a JSON line as read, or the rows of one CSV spell.
struct GroupRequest {
  std::uint64_t line = 0;  // 1-based line on which it starts
  std::string json;        // the request of a JSON line
  CsvSpell spell;          // the rows of a CSV spell (when the input is CSV)
  std::string mode;        // its "Group"; found by the worker when empty
  std::string problem;     // when not empty, the record is malformed: reported, not sent
  std::string warning;     // when not empty, reported, and the record is still sent
  bool splitSpell = false; // a CSV spell whose SpellId came back after another spell
};

// The "Group" text of a JSON request, or "" when it has none (read only as far as needed).
// REQUIRES: json[length] is a NUL.
std::string requestGroup(const char* json, std::size_t length);
std::string requestGroup(const std::string& json);

struct GroupSettings {
  const PluginLibrary* plugin = nullptr;
  std::string inputName;  // the file, or "standard input", for the problems named by line
  unsigned jobs = 1;
  bool csvInput = false;
  bool applySchema = false;
  const CsvLayout* layout = nullptr;                          // CSV input only
  const std::map<std::string, ModeInputRules>* rules = nullptr;  // CSV input only
  bool csvOutput = false;
  const CsvOutputShape* shape = nullptr;  // for CSV output and the spells file
  // Per mode, the output fields that the CSV columns lack (see CsvOutputShape::missingFields);
  // a mode met here is named once. May be null.
  const std::map<std::string, std::string>* missingColumns = nullptr;
  OutputFile* output = nullptr;
  OutputFile* spellsOutput = nullptr;  // may be null
  OutputFile* unbundledOutput = nullptr;  // --unbundled, may be null
  OutputFile* errorsOutput = nullptr;     // --errors, may be null
  bool report = false;                    // tally the figures of the grouping report
  bool progress = false;              // a progress line on standard error
  std::uint64_t inputSize = 0;        // bytes, 0 when unknown
  // Receives the rows of the CSV spells written, on the thread that calls add(), so that the
  // reader reuses their memory rather than freeing it and allocating anew. May be null.
  std::vector<std::vector<std::string>>* spentRows = nullptr;
};

class GroupPipeline {
 public:
  explicit GroupPipeline(const GroupSettings& settings);
  ~GroupPipeline();
  GroupPipeline(const GroupPipeline&) = delete;
  GroupPipeline& operator=(const GroupPipeline&) = delete;

  // Queues one request; blocks while too many batches are in flight. bytesRead is the input
  // position after it, for the progress line.
  void add(GroupRequest&& request, std::uint64_t bytesRead);
  // Queues JSON lines as LineReader::nextLines gives them (each ending in a line feed, the first
  // numbered firstLine), after what add() queued: the workers split them, so the reading thread
  // spends nothing per line. lines is swapped with the emptied block of a written batch, whose
  // storage it keeps. Blocks as add() does.
  void addLines(LineBlock& lines, std::uint64_t firstLine, std::uint64_t bytesRead);
  // Groups what is queued, waits for every batch to be written and returns the totals.
  // False when writing an output failed (the output's problem() says why).
  bool finish(GroupSummary& summary);
  // True once writing an output has failed: nothing more is written, and the reader should stop.
  bool failed() const;
  // The figures of the grouping report (when settings.report). REQUIRES: finish() has returned.
  const ReportTally& tally() const;

 private:
  struct Batch;
  struct Shared;
  struct Worker;
  void submit();
  void work();
  void groupLines(Batch& batch, Worker& worker);
  void groupRequests(Batch& batch, Worker& worker);
  // Groups one request text (NUL-terminated), counting and writing its answer into the batch.
  void groupOne(Batch& batch, Worker& worker, std::uint64_t line, const std::string& mode,
                const char* request);
  void write();

  GroupSettings settings_;
  std::unique_ptr<Shared> shared_;
  std::unique_ptr<Batch> current_;
  std::size_t currentBytes_ = 0;
  std::uint64_t nextSequence_ = 0;
};

}  // namespace marrowby::host
