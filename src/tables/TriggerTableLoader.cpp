#include "tables/TriggerTableLoader.h"

#include <cstdint>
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

}  // namespace

bool loadTriggerTable(ReferenceData& data, const std::string& path, const std::string& key,
                      TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "8 or more");
  data.triggerTable.clear();
  EncryptedTableReader reader;
  std::string lookup;  // reused for the index keys
  if (!openTable(reader, path, key, true)) return false;
  const RuleIndex rules(data);
  // Rows come grouped by section and type, and runs of rows share a gate rule: the last of each
  // is remembered rather than looked up again.
  std::string lastSection;
  std::string lastType;
  TriggerCodeMap* codeMap = nullptr;
  std::string lastGateName;
  const RuleDefinition* lastGate = nullptr;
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
    const RuleDefinition* gateRule = lastGate;

    const std::string_view section = reader.field(0);
    const std::string_view type = reader.field(1);
    if (codeMap == nullptr || section != lastSection || type != lastType) {
      codeMap = &data.triggerTable.sectionFor(lookup.assign(section))
                    .typeFor(lookup.assign(triggerTypeOf(section, type)));
      lastSection = section;
      lastType = type;
    }
    TriggerList& list = codeMap->listFor(reader.field(2));
    // Rows of one code form one trigger per run of equal gate rules.
    if (list.empty() || list.back().gateRule != gateRule) {
      list.push_back(Trigger{gateRule, {}});
    }
    list.back().entries.push_back(TriggerEntry{std::string(hrg), std::string(reader.field(7)), entryRule});
  }
  recorder.end(reader);
  return true;
}

}  // namespace marrowby
