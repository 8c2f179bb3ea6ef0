#include "tables/TriggerTableLoader.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tables/EncryptedTableReader.h"
#include "tables/TableLoadError.h"
#include "tables/TableRows.h"

namespace marrowby {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// "Combination" rows of the "Core" and "URad" sections are filed under "OPCS".
std::string_view triggerTypeOf(std::string_view section, std::string_view type) {
  if (type == "Combination" && (startsWith(section, "Core") || startsWith(section, "URad"))) {
    return "OPCS";
  }
  return type;
}

// The rules by name, in one compact table for the many lookups of a trigger load.
class RuleIndex {
 public:
  explicit RuleIndex(const ReferenceData& data) {
    rules_.reserve(data.rules.size());
    names_.reserve(data.rules.size());
    for (const auto& [name, rule] : data.rules) {
      names_.set(name, static_cast<int32_t>(rules_.size()));
      rules_.push_back(&rule);
    }
  }
  const RuleDefinition* find(std::string_view name) const {
    const int32_t* index = names_.find(name);
    return index == nullptr ? nullptr : rules_[static_cast<std::size_t>(*index)];
  }

 private:
  CodeIndex names_;
  std::vector<const RuleDefinition*> rules_;
};

// The code maps met so far, numbered from 0, found by section and type as the rows give them. Rows
// of one section need not be adjacent, and one lookup in this small index costs less than two in
// the table's own maps. Two (section, type) pairs may name one map ("Combination" under "OPCS").
class CodeMapCache {
 public:
  explicit CodeMapCache(TriggerTable& table) : table_(table) {}
  // The number of the code map of (section, type), adding the map when new.
  uint32_t numberFor(std::string_view section, std::string_view type) {
    // The section's length leads the key, so that no two (section, type) pairs share one.
    const auto sectionSize = static_cast<uint32_t>(section.size());
    key_.assign(reinterpret_cast<const char*>(&sectionSize), sizeof sectionSize);
    key_.append(section);
    key_.append(type);
    if (const int32_t* number = index_.find(key_)) return static_cast<uint32_t>(*number);
    TriggerCodeMap* map =
        &table_.sectionFor(std::string(section)).typeFor(std::string(triggerTypeOf(section, type)));
    const auto known = std::find(maps_.begin(), maps_.end(), map);
    const auto number = static_cast<uint32_t>(known - maps_.begin());
    if (known == maps_.end()) maps_.push_back(map);
    index_.set(key_, static_cast<int32_t>(number));
    return number;
  }
  // The maps by number.
  const std::vector<TriggerCodeMap*>& maps() const { return maps_; }

 private:
  TriggerTable& table_;
  CodeIndex index_;  // key -> number
  std::vector<TriggerCodeMap*> maps_;
  std::string key_;  // reused from row to row
};

// One trigger row, read and resolved, waiting to be filed under its code.
struct PendingRow {
  uint32_t map;   // number in the CodeMapCache
  uint32_t code;  // position in the code map
  const RuleDefinition* gateRule;
  TriggerEntry entry;
};

// Files the rows under their codes. Rows of one code form one trigger per run of equal gate rules,
// in file order. The rows are first ordered by code (a counting sort, which keeps the file order
// within a code), so that each list is built at once with its final size rather than grown row by
// row in scattered places.
void fileRows(const std::vector<PendingRow>& rows, const std::vector<TriggerCodeMap*>& maps) {
  // Codes numbered across all maps: the codes of map m start at firstCode[m].
  std::vector<std::size_t> firstCode(maps.size() + 1, 0);
  for (std::size_t m = 0; m < maps.size(); ++m) firstCode[m + 1] = firstCode[m] + maps[m]->size();
  const std::size_t codes = firstCode.back();
  // The rows of code c are order[rowStart[c]] .. order[rowStart[c + 1] - 1].
  std::vector<uint32_t> rowStart(codes + 1, 0);
  for (const PendingRow& row : rows) ++rowStart[firstCode[row.map] + row.code + 1];
  for (std::size_t c = 0; c < codes; ++c) rowStart[c + 1] += rowStart[c];
  std::vector<uint32_t> order(rows.size());
  {
    std::vector<uint32_t> next(rowStart.begin(), rowStart.end() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      order[next[firstCode[rows[i].map] + rows[i].code]++] = static_cast<uint32_t>(i);
    }
  }
  for (std::size_t m = 0; m < maps.size(); ++m) {
    for (std::size_t code = 0; code < maps[m]->size(); ++code) {
      const std::size_t c = firstCode[m] + code;
      const uint32_t* const first = order.data() + rowStart[c];
      const uint32_t* const last = order.data() + rowStart[c + 1];
      std::size_t runs = 0;
      for (const uint32_t* at = first; at != last; ++at) {
        if (at == first || rows[*at].gateRule != rows[at[-1]].gateRule) ++runs;
      }
      TriggerList& list = maps[m]->listAt(code);
      list.reserve(runs);
      for (const uint32_t* run = first; run != last;) {
        const RuleDefinition* gateRule = rows[*run].gateRule;
        const uint32_t* end = run;
        while (end != last && rows[*end].gateRule == gateRule) ++end;
        Trigger& trigger = list.emplace_back(Trigger{gateRule, {}});
        trigger.entries.reserve(static_cast<std::size_t>(end - run));
        for (; run != end; ++run) trigger.entries.push_back(rows[*run].entry);
      }
    }
  }
}

}  // namespace

bool loadTriggerTable(ReferenceData& data, const std::string& path, const std::string& key,
                      TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "8 or more");
  data.triggerTable.clear();
  EncryptedTableReader reader;
  if (!openTable(reader, path, key, true)) return false;
  const RuleIndex rules(data);
  CodeMapCache codeMaps(data.triggerTable);
  std::vector<PendingRow> rows;
  InternedTextCache texts;
  // Runs of rows share a gate rule: the last one is remembered rather than looked up again.
  std::string lastGateName;
  const RuleDefinition* lastGate = nullptr;
  // Rows read before an error are filed all the same, as they would be row by row.
  try {
    while (reader.readRecord() >= 8) {
      recorder.row();
      const std::string_view hrg = reader.field(4);
      if (hrg.empty()) continue;
      const RuleDefinition* entryRule = rules.find(reader.field(3));
      if (entryRule == nullptr) throw TableLoadError("ImportTriggers  - Rule missing from table");
      const std::string_view gateName = reader.field(6);
      if (lastGate == nullptr || gateName != lastGateName) {
        lastGate = rules.find(gateName);
        if (lastGate == nullptr) {
          throw TableLoadError("ImportTriggers  - Gate rule missing from table: " + std::string(gateName));
        }
        lastGateName = gateName;
      }

      const uint32_t map = codeMaps.numberFor(reader.field(0), reader.field(1));
      TriggerCodeMap* const codeMap = codeMaps.maps()[map];
      if (rows.size() >= UINT32_MAX) throw std::length_error("too many trigger rows");
      rows.push_back(PendingRow{map, static_cast<uint32_t>(codeMap->positionFor(reader.field(2))),
                                lastGate,
                                TriggerEntry{texts.textFor(hrg), texts.textFor(reader.field(7)), entryRule}});
    }
  } catch (...) {
    fileRows(rows, codeMaps.maps());
    throw;
  }
  fileRows(rows, codeMaps.maps());
  recorder.end(reader);
  return true;
}

}  // namespace marrowby
