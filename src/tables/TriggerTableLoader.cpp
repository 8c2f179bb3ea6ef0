#include "tables/TriggerTableLoader.h"

#include <string_view>

#include "tables/EncryptedTableReader.h"
#include "tables/TableLoadError.h"
#include "tables/TableRows.h"

namespace marrowby {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// "Combination" rows of the "Core" and "URad" sections are filed under "OPCS".
const std::string& triggerTypeOf(const std::string& section, const std::string& type) {
  static const std::string kOpcs = "OPCS";
  if (type == "Combination" && (startsWith(section, "Core") || startsWith(section, "URad"))) {
    return kOpcs;
  }
  return type;
}

}  // namespace

bool loadTriggerTable(ReferenceData& data, const std::string& path, const std::string& key,
                      TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "8 or more");
  data.triggerTable.clear();
  EncryptedTableReader reader;
  if (!openTable(reader, path, key, true)) return false;
  while (reader.readRecord() >= 8) {
    recorder.row();
    const std::string& hrg = reader.field(4);
    if (hrg.empty()) continue;
    const RuleDefinition* entryRule = data.findRule(reader.field(3));
    if (entryRule == nullptr) throw TableLoadError("ImportTriggers  - Rule missing from table");
    const RuleDefinition* gateRule = data.findRule(reader.field(6));
    if (gateRule == nullptr) {
      throw TableLoadError("ImportTriggers  - Gate rule missing from table: " + reader.field(6));
    }

    const std::string& section = reader.field(0);
    TriggerList& list = data.triggerTable.sectionFor(section)
                            .typeFor(triggerTypeOf(section, reader.field(1)))
                            .listFor(reader.field(2));
    // Rows of one code form one trigger per run of equal gate rules.
    if (list.empty() || list.back().gateRule != gateRule) {
      list.push_back(Trigger{gateRule, {}});
    }
    list.back().entries.push_back(TriggerEntry{hrg, reader.field(7), entryRule});
  }
  recorder.end(reader);
  return true;
}

}  // namespace marrowby
