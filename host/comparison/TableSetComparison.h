#pragma once
// One input grouped under two table sets in one pass, compared as "marrowby compare" compares the
// outputs of two runs. Each request of the input is built once and grouped on one worker by the old
// plug-in instance and by the new one; there the output each run would have written (its answers,
// or its spell rows) is read back into records, exactly as the reader of an output file reads
// them; and the records of both, in input order, go to a RecordMatcher, which counts them and
// writes the changed ones. The input is read once and no output of either run is written.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/base/Status.h"
#include "host/comparison/ChangeRows.h"
#include "host/comparison/RunComparison.h"
#include "host/grouping/GroupingRun.h"
#include "host/plugin/PluginLibrary.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::host {

struct TableSetComparisonOptions {
  // How the input is read; its answers are compared as the outputs group writes by default (CSV
  // for CSV input, JSON lines for JSON lines). The output options of grouping are ignored.
  GroupingOptions grouping;
  bool spells = false;  // compare the spells' rows (group's --spells files), not the answers
};

// How a comparison ended.
struct TableSetComparisonOutcome {
  enum class Ending { Compared, Stopped, GroupingFailed, ReadFailed };
  Ending ending = Ending::Compared;
  std::string problem;  // GroupingFailed: why
  int readError = 0;    // ReadFailed: the system's error number
  std::vector<std::string> encodingNotes;  // as GroupingOutcome's
  // The records of the two sides stopped coming in the same order (then matched in memory).
  bool orderBroke = false;
};

class TableSetComparison {
 public:
  // REQUIRES: the plug-ins (prepared instances, both with the schema given), schema and input
  // outlive the comparison; nothing else reads input.
  TableSetComparison(const PluginLibrary& oldPlugin, const PluginLibrary& newPlugin,
                     const PluginSchema& schema, std::FILE* input, TableSetComparisonOptions options);
  ~TableSetComparison();

  // As GroupingRun::prepare: the header and the first records.
  Status prepare();
  bool optionRefused() const;
  const std::vector<std::string>& headerWarnings() const;
  const std::vector<std::string>& headerNotes() const;

  // Groups the whole input under both and counts what changed into comparison, the changed
  // records also into changes (when not null), listing the input's problems on standard error.
  // Stops early on a stop signal. REQUIRES: prepare() succeeded; comparison and changes outlive
  // the call.
  TableSetComparisonOutcome run(RunComparison& comparison, ChangeRows* changes);

 private:
  const PluginLibrary& oldPlugin_;
  const PluginLibrary& newPlugin_;
  TableSetComparisonOptions options_;
  GroupingRun run_;
};

}  // namespace marrowby::host
