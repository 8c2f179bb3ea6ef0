#include "FrameSpells.h"

#include "host/input/SpellReader.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <thread>

namespace marrowby::python {

namespace {

// Problems are named row by row up to this many; the rest are counted.
constexpr std::size_t kNamedRows = 5;
constexpr std::size_t kListedWarnings = 20;
// Spells whose SpellIds are looked up together.
constexpr std::size_t kResolvedAtOnce = 4096;
// Fewer rows than this are not worth a thread of their own.
constexpr std::size_t kRowsPerPart = 1 << 15;

// Collects the rows of one problem for a single message.
class RowList {
 public:
  void add(std::size_t row) {
    if (rows_.size() < kNamedRows) rows_.push_back(row);
    ++count_;
  }
  bool empty() const { return count_ == 0; }
  // Adds the rows of a later list.
  void merge(const RowList& later) {
    for (std::size_t row : later.rows_) {
      if (rows_.size() < kNamedRows) rows_.push_back(row);
    }
    count_ += later.count_;
  }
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

// The rows of one part of the frame read on their own: the spells that start in it, and its
// problems, rows in order.
struct PartPlan {
  std::size_t begin = 0, end = 0;  // rows
  std::size_t leadRows = 0;        // leading rows that continue the spell the part before ends in
  std::vector<FrameSpell> spells;
  std::vector<std::size_t> starts;       // each spell's first row, kept apart from the spells
  std::vector<std::uint64_t> hashes;     // SpellIdIndex::hashOf each spell's SpellId
  RowList missingId, missingMode;
  std::map<std::string, RowList> unknownModes;
  std::set<std::string> modesMet;
};

void scanPart(const TextColumn& spellIds, const TextColumn* groups, const std::string& defaultMode,
              const host::PluginSchema& schema, PartPlan& part) {
  host::SpellReader reader;
  // The row before the part is the spell in progress when the part begins.
  if (part.begin > 0) {
    reader.startsSpell(spellIds.cell(part.begin - 1), rowMode(groups, part.begin - 1, defaultMode));
  }
  // Room for a spell per row: only the pages that the spells fill are ever touched, and the
  // lists are never copied as they grow.
  part.spells.reserve(part.end - part.begin);
  part.starts.reserve(part.end - part.begin);
  part.hashes.reserve(part.end - part.begin);
  // The mode is looked up once per run of rows with the same mode text.
  std::string_view runMode;
  RowList* runUnknown = nullptr;
  bool runStarted = false;
  for (std::size_t row = part.begin; row < part.end; ++row) {
    const std::string_view id = spellIds.cell(row);
    const std::string_view mode = rowMode(groups, row, defaultMode);
    if (id.empty()) part.missingId.add(row);
    if (!runStarted || mode != runMode) {
      runStarted = true;
      runMode = mode;
      runUnknown = nullptr;
      const std::string code(mode);
      if (!code.empty() && schema.findMode(code) != nullptr) {
        part.modesMet.insert(code);
      } else if (!code.empty()) {
        runUnknown = &part.unknownModes[code];
      }
    }
    if (mode.empty()) part.missingMode.add(row);
    if (runUnknown != nullptr) runUnknown->add(row);
    if (!reader.startsSpell(id, mode)) {
      if (part.spells.empty()) {
        ++part.leadRows;
      } else {
        ++part.spells.back().rows;
      }
      continue;
    }
    part.spells.push_back(FrameSpell{row, 1, std::string(mode)});
    part.starts.push_back(row);
    part.hashes.push_back(host::SpellIdIndex::hashOf(id));
  }
}

// Runs work(0), ..., work(count - 1) at once, work(0) on the calling thread.
template <typename Work>
void onThreads(std::size_t count, const Work& work) {
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < count; ++i) others.emplace_back([&work, i] { work(i); });
  work(0);
  for (std::thread& thread : others) thread.join();
}

}  // namespace

std::string_view rowMode(const TextColumn* groups, std::size_t row, std::string_view defaultMode) {
  const std::string_view mode = groups != nullptr ? groups->cell(row) : std::string_view();
  return mode.empty() ? defaultMode : mode;
}

SpellPlan planSpells(const TextTable& table, const std::string& defaultMode,
                     const host::PluginSchema& schema,
                     const std::function<std::string(std::size_t)>& rowName, unsigned threads) {
  const TextColumn* spellIds = table.find("SpellId");
  if (spellIds == nullptr) throw FrameError("the frame has no SpellId column");
  const TextColumn* groups = table.find("Group");

  const std::size_t partCount = std::max<std::size_t>(
      1, std::min<std::size_t>(std::max(1u, threads), table.rows / kRowsPerPart));
  std::vector<PartPlan> parts(partCount);
  for (std::size_t p = 0; p < partCount; ++p) {
    parts[p].begin = table.rows * p / partCount;
    parts[p].end = table.rows * (p + 1) / partCount;
  }
  onThreads(partCount,
            [&](std::size_t p) { scanPart(*spellIds, groups, defaultMode, schema, parts[p]); });

  std::string problems;
  auto problem = [&problems](const std::string& text) {
    problems += (problems.empty() ? "" : "; ") + text;
  };
  RowList missingId, missingMode;
  std::map<std::string, RowList> unknownModes;
  std::set<std::string> modesMet;
  std::vector<std::size_t> firstSpell(partCount + 1, 0);
  for (std::size_t p = 0; p < partCount; ++p) {
    missingId.merge(parts[p].missingId);
    missingMode.merge(parts[p].missingMode);
    for (const auto& [mode, rows] : parts[p].unknownModes) unknownModes[mode].merge(rows);
    modesMet.insert(parts[p].modesMet.begin(), parts[p].modesMet.end());
    firstSpell[p + 1] = firstSpell[p] + parts[p].spells.size();
  }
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

  // Whether a SpellId came back is decided by the spells' starts in row order; the ids are split
  // among the threads by their hash, each thread with an index of its own share, so that every
  // id is still looked up in row order.
  const std::size_t spellCount = firstSpell[partCount];
  SpellPlan plan;
  plan.spells.resize(spellCount);
  std::vector<std::uint64_t> firstLines(spellCount, 0);
  onThreads(partCount, [&](std::size_t shard) {
    // Each thread moves the spells of one part; the others read only its starts and hashes.
    PartPlan& own = parts[shard];
    std::move(own.spells.begin(), own.spells.end(),
              plan.spells.begin() + static_cast<std::ptrdiff_t>(firstSpell[shard]));
    host::SpellIdIndex seen;
    std::vector<host::SpellIdIndex::Lookup> starts;
    std::vector<std::size_t> spells;
    starts.reserve(kResolvedAtOnce);
    spells.reserve(kResolvedAtOnce);
    auto resolveStarts = [&] {
      seen.firstLinesOrAdd(starts.data(), starts.size());
      for (std::size_t i = 0; i < starts.size(); ++i) firstLines[spells[i]] = starts[i].firstLine;
      starts.clear();
      spells.clear();
    };
    for (std::size_t p = 0; p < partCount; ++p) {
      const PartPlan& part = parts[p];
      for (std::size_t s = 0; s < part.hashes.size(); ++s) {
        const std::uint64_t hash = part.hashes[s];
        if ((hash >> 32) % partCount != shard) continue;
        const std::size_t spell = firstSpell[p] + s;
        starts.push_back(host::SpellIdIndex::Lookup{hash, part.starts[s] + 1, 0});
        spells.push_back(spell);
        if (starts.size() == kResolvedAtOnce) resolveStarts();
      }
    }
    resolveStarts();
  });
  for (std::size_t p = 1; p < partCount; ++p) {
    // The leading rows of a part that continue the spell in progress where the part before ended.
    if (parts[p].leadRows != 0) plan.spells[firstSpell[p] - 1].rows += parts[p].leadRows;
  }

  // A row by its position in the frame and its index label, which may be anything.
  const auto rowAt = [&rowName](std::size_t row) {
    return "position " + std::to_string(row) + " (index " + rowName(row) + ")";
  };
  std::size_t repeated = 0;
  for (std::size_t spell = 0; spell < spellCount; ++spell) {
    if (firstLines[spell] == 0) continue;
    const std::size_t row = plan.spells[spell].firstRow;
    const std::string_view id = spellIds->cell(row);
    if (id.empty()) continue;
    if (repeated++ < kListedWarnings) {
      plan.warnings.push_back("SpellId " + std::string(id) + " comes back at " + rowAt(row) +
                              " after other spells (first seen at " + rowAt(firstLines[spell] - 1) +
                              "); its rows are grouped as a spell of their own. Sort the frame "
                              "so that the rows of a spell are consecutive, or gather them "
                              "(gather_spells=True).");
    }
  }
  plan.repeatedSpells = repeated;
  if (repeated > kListedWarnings) {
    plan.warnings.push_back("... and " + std::to_string(repeated - kListedWarnings) +
                            " more spells whose rows are not consecutive");
  }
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
