#pragma once
// The spells of a frame grouped on the host's grouping engine: each batch is a run of consecutive
// spells, grouped whole on one worker, which builds their requests from the text columns as
// "marrowby group" builds them from CSV rows (one host::RequestBuilder fed views of the cells),
// calls CS_Process and reads the answers into columns. The caller takes the runs back in spell
// order from the engine and turns each into Python objects while the workers go on. No Python
// object is touched here, so the workers run without the interpreter lock.

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "AnswerColumns.h"
#include "FrameSpells.h"
#include "TextTable.h"
#include "host/answers/GroupSummary.h"
#include "host/grouping/GroupingEngine.h"
#include "host/input/CsvRequests.h"
#include "host/input/RequestBuilder.h"
#include "host/plugin/PluginLibrary.h"

namespace marrowby::python {

// The counts of all the runs together: each worker adds those of a run as it ends, so that the
// thread that takes the runs back has no counting to do. The counts add up alike in any order.
class SummaryTotal {
 public:
  void add(const host::GroupSummary& run) {
    std::lock_guard<std::mutex> lock(mutex_);
    total_.merge(run);
  }
  // REQUIRES: every run has ended.
  host::GroupSummary take() { return std::move(total_); }

 private:
  std::mutex mutex_;
  host::GroupSummary total_;
};

// The frame's texts, freed by the worker that ends the last run of the plan: by then the
// interpreter's thread still has runs to turn into objects. A run that fails never ends here, and
// the texts are then freed with this.
class TableRelease {
 public:
  // REQUIRES: runs is runCount() of the plan's spells.
  TableRelease(TextTable table, std::size_t runs)
      : table_(std::make_unique<TextTable>(std::move(table))), runsLeft_(runs) {}
  // REQUIRES: no run has ended yet, or the reader is a run that has not.
  const TextTable& table() const { return *table_; }
  void runEnded() {
    if (runsLeft_.fetch_sub(1, std::memory_order_acq_rel) == 1) table_.reset();
  }

 private:
  std::unique_ptr<TextTable> table_;
  std::atomic<std::size_t> runsLeft_;
};

// The runs that a plan of spells spells is grouped in.
std::size_t runCount(std::size_t spells);

// What the workers read. REQUIRES: everything outlives the runs and, but for total, stays
// unchanged.
struct GroupingInput {
  const TextTable* table = nullptr;
  const SpellPlan* plan = nullptr;
  const host::CsvLayout* layout = nullptr;
  const std::map<std::string, host::ModeInputRules>* rules = nullptr;
  bool applySchema = false;
  const host::PluginLibrary* plugin = nullptr;
  const AnswerShape* shape = nullptr;
  SummaryTotal* total = nullptr;
  TableRelease* release = nullptr;  // null: the table outlives the runs
};

// The answers to a run of consecutive spells of the plan, made by group() on a worker. A run
// handed back by the engine is filled again, its storage kept.
class AnswerChunk final : public host::GroupingBatch {
 public:
  // REQUIRES: input outlives the run.
  explicit AnswerChunk(const GroupingInput& input);

  // Set before the run is submitted.
  std::size_t firstSpell = 0;
  std::size_t spellCount = 0;
  // Made by group(), which also adds summary to the input's total.
  AnswerColumns answers;
  host::GroupSummary summary;

  // Throws std::runtime_error ("grouping failed: ...") when a spell cannot be grouped at all.
  void group() override;

 private:
  void groupRun();

  const GroupingInput& input_;
  const TextColumn* spellIds_;
  const TextColumn* episodeIds_;  // null: the frame has no "Id"
  host::RequestBuilder builder_;
  std::vector<std::string_view> cells_;
  std::vector<std::string_view> unansweredIds_;
  std::vector<std::string> rowDefaulted_;  // of the spell's rows, with the schema applied
  // Made by the first group(), on a worker rather than on the thread that submits.
  std::vector<char> buffer_;
  // A buffer of its own keeps the parse of an ordinary response off the heap.
  std::vector<char> poolBuffer_;
  std::optional<rapidjson::MemoryPoolAllocator<>> pool_;
};

// Hands the runs of a plan to an engine, no more than inFlight at once, so that the thread that
// takes the runs back (engine.next()) also submits them without ever waiting for room: it calls
// start() once, and hands each run it has read back through recycle(), which submits the next.
// Closes the engine once the last run is submitted.
// REQUIRES: engine and input outlive the feeder; inFlight is at most the engine's limit; one
// thread calls it.
class ChunkFeeder {
 public:
  ChunkFeeder(host::GroupingEngine& engine, const GroupingInput& input, std::size_t inFlight);
  void start() { submit(); }
  void recycle(std::unique_ptr<host::GroupingBatch> chunk);

 private:
  // Submits runs until inFlight are out or none is left.
  void submit();

  host::GroupingEngine& engine_;
  const GroupingInput& input_;
  std::size_t inFlight_;
  std::size_t out_ = 0;
  std::size_t nextSpell_ = 0;
  bool closed_ = false;
};

}  // namespace marrowby::python
