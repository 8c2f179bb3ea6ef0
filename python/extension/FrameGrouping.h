#pragma once
// Groups the spells of a frame on several threads over the prepared plug-in: each thread takes the
// next run of spells, builds their requests from the text columns as "marrowby group" builds them
// from CSV rows, calls CS_Process and reads the answers into columns. The caller takes the runs
// back in spell order (and may turn each into Python objects while the threads go on). No Python
// object is touched here, so the threads run without the interpreter lock.

#include <map>
#include <memory>
#include <string>

#include "AnswerColumns.h"
#include "FrameSpells.h"
#include "TextTable.h"
#include "host/answers/GroupSummary.h"
#include "host/input/CsvRequests.h"
#include "host/plugin/PluginLibrary.h"

namespace marrowby::python {

// What the threads read. REQUIRES: everything outlives the FrameGrouping and stays unchanged.
struct GroupingInput {
  const TextTable* table = nullptr;
  const SpellPlan* plan = nullptr;
  const host::CsvLayout* layout = nullptr;
  const std::map<std::string, host::ModeInputRules>* rules = nullptr;
  bool applySchema = false;
  const host::PluginLibrary* plugin = nullptr;
  const AnswerShape* shape = nullptr;
};

// The answers to a run of consecutive spells.
struct AnswerChunk {
  explicit AnswerChunk(const AnswerShape& shape) : answers(shape) {}
  std::size_t firstSpell = 0;
  std::size_t spellCount = 0;
  AnswerColumns answers;
  host::GroupSummary summary;
};

class FrameGrouping {
 public:
  // Starts jobs threads (at least one).
  FrameGrouping(const GroupingInput& input, unsigned jobs);
  // Stops the threads after their current run and waits for them.
  ~FrameGrouping();
  FrameGrouping(const FrameGrouping&) = delete;
  FrameGrouping& operator=(const FrameGrouping&) = delete;

  // The next run in spell order, waiting for it; null when every run has been taken. Throws
  // std::runtime_error when a thread failed.
  std::unique_ptr<AnswerChunk> next();
  // Hands a run that has been read back to the threads, which free it: what a thread allocated
  // is freed on a grouping thread, not on the caller's.
  void recycle(std::unique_ptr<AnswerChunk> chunk);
  void stop();

 private:
  struct Shared;
  void work();
  void groupRun(AnswerChunk& chunk);

  GroupingInput input_;
  std::unique_ptr<Shared> shared_;
};

}  // namespace marrowby::python
