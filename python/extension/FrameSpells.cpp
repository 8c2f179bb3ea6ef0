#include "FrameSpells.h"

#include "host/input/SpellReader.h"

#include <map>
#include <set>
#include <string_view>

namespace marrowby::python {

namespace {

// Problems are named row by row up to this many; the rest are counted.
constexpr std::size_t kNamedRows = 5;
constexpr std::size_t kListedWarnings = 20;
// Spells whose SpellIds are looked up together.
constexpr std::size_t kResolvedAtOnce = 4096;

// Collects the rows of one problem for a single message.
class RowList {
 public:
  void add(std::size_t row) {
    if (rows_.size() < kNamedRows) rows_.push_back(row);
    ++count_;
  }
  bool empty() const { return count_ == 0; }
  std::string text(const std::function<std::string(std::size_t)>& rowName) const {
    std::string names;
    for (std::size_t row : rows_) names += (names.empty() ? "" : ", ") + rowName(row);
    if (count_ > rows_.size()) names += " and " + std::to_string(count_ - rows_.size()) + " more";
    return (count_ == 1 ? "row " : "rows ") + names;
  }

 private:
  std::vector<std::size_t> rows_;
  std::size_t count_ = 0;
};

}  // namespace

std::string_view rowMode(const TextColumn* groups, std::size_t row, std::string_view defaultMode) {
  const std::string_view mode = groups != nullptr ? groups->cell(row) : std::string_view();
  return mode.empty() ? defaultMode : mode;
}

SpellPlan planSpells(const TextTable& table, const std::string& defaultMode,
                     const host::PluginSchema& schema,
                     const std::function<std::string(std::size_t)>& rowName) {
  const TextColumn* spellIds = table.find("SpellId");
  if (spellIds == nullptr) throw FrameError("the frame has no SpellId column");
  const TextColumn* groups = table.find("Group");

  RowList missingId, missingMode;
  std::map<std::string, RowList> unknownModes;
  std::set<std::string> modesMet;
  SpellPlan plan;
  // Rows are numbered from 1 for the reader: row + 1.
  host::SpellReader reader;
  std::size_t repeated = 0;
  // Room for a spell per row: only the pages that the spells fill are ever touched, and the list
  // is never copied as it grows.
  plan.spells.reserve(table.rows);
  // Whether a SpellId came back is asked for many spells at once, so that the index's reads
  // (far larger than the caches) overlap.
  std::vector<host::SpellIdIndex::Lookup> starts;
  starts.reserve(kResolvedAtOnce);
  auto resolveStarts = [&] {
    reader.resolve(starts.data(), starts.size());
    for (const host::SpellIdIndex::Lookup& start : starts) {
      const std::size_t row = start.line - 1;
      const std::string_view id = spellIds->cell(row);
      if (start.firstLine == 0 || id.empty()) continue;
      if (repeated++ < kListedWarnings) {
        plan.warnings.push_back("SpellId " + std::string(id) + " comes back on row " + rowName(row) +
                                " after other spells (first seen on row " +
                                rowName(start.firstLine - 1) +
                                "); its rows are grouped as a spell of their own. Sort the frame "
                                "so that the rows of a spell are consecutive.");
      }
    }
    starts.clear();
  };

  // The mode is looked up once per run of rows with the same mode text.
  std::string_view runMode;
  RowList* runUnknown = nullptr;
  bool runStarted = false;
  for (std::size_t row = 0; row < table.rows; ++row) {
    const std::string_view id = spellIds->cell(row);
    const std::string_view mode = rowMode(groups, row, defaultMode);
    if (id.empty()) missingId.add(row);
    if (!runStarted || mode != runMode) {
      runStarted = true;
      runMode = mode;
      runUnknown = nullptr;
      const std::string code(mode);
      if (!code.empty() && schema.findMode(code) != nullptr) {
        modesMet.insert(code);
      } else if (!code.empty()) {
        runUnknown = &unknownModes[code];
      }
    }
    if (mode.empty()) missingMode.add(row);
    if (runUnknown != nullptr) runUnknown->add(row);
    if (!reader.startsSpell(id, mode)) {
      ++plan.spells.back().rows;
      continue;
    }
    plan.spells.push_back(FrameSpell{row, 1, std::string(mode)});
    starts.push_back(host::SpellIdIndex::Lookup{host::SpellIdIndex::hashOf(id), row + 1, 0});
    if (starts.size() == kResolvedAtOnce) resolveStarts();
  }
  resolveStarts();
  plan.repeatedSpells = repeated;
  if (repeated > kListedWarnings) {
    plan.warnings.push_back("... and " + std::to_string(repeated - kListedWarnings) +
                            " more spells whose rows are not consecutive");
  }

  std::string problems;
  auto problem = [&problems](const std::string& text) {
    problems += (problems.empty() ? "" : "; ") + text;
  };
  if (!missingId.empty()) problem("SpellId is missing on " + missingId.text(rowName));
  if (!missingMode.empty()) {
    problem("no mode for " + missingMode.text(rowName) +
            ": give a Group value or name the mode (mode=\"APC\", ...)");
  }
  for (const auto& [mode, rows] : unknownModes) {
    problem("unknown mode '" + mode + "' in the Group column on " + rows.text(rowName) +
            ": the plug-in knows " + schema.modeList());
  }
  if (!problems.empty()) throw FrameError(problems);

  for (const host::SchemaMode& mode : schema.modes) {
    if (modesMet.count(mode.name)) plan.modes.push_back(mode.name);
  }
  return plan;
}

SpellEdges spellEdges(const TextTable& table, const std::string& defaultMode) {
  const TextColumn& spellIds = *table.find("SpellId");
  const TextColumn* groups = table.find("Group");
  SpellEdges edges;
  host::SpellReader reader;
  reader.add(spellIds.cell(0), rowMode(groups, 0, defaultMode), 1);
  edges.lead = 1;
  while (edges.lead < table.rows &&
         reader.continues(spellIds.cell(edges.lead), rowMode(groups, edges.lead, defaultMode))) {
    ++edges.lead;
  }
  edges.firstId = spellIds.cell(0);
  edges.firstMode = rowMode(groups, 0, defaultMode);
  edges.lastId = spellIds.cell(table.rows - 1);
  edges.lastMode = rowMode(groups, table.rows - 1, defaultMode);
  // The default mode counts even when every row names its own: the answer has its columns.
  std::set<std::string_view> modes{defaultMode};
  if (groups != nullptr) {
    for (std::size_t row = 0; row < table.rows; ++row) modes.insert(groups->cell(row));
  }
  for (std::string_view mode : modes) {
    if (!mode.empty()) edges.modes.emplace_back(mode);
  }
  return edges;
}

bool continuesSpell(std::string_view lastId, std::string_view lastMode, std::string_view id,
                    std::string_view mode) {
  host::SpellReader reader;
  reader.add(lastId, lastMode, 1);
  return reader.continues(id, mode);
}

}  // namespace marrowby::python
