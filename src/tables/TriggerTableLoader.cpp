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
std::string_view triggerTypeOf(std::string_view section, std::string_view type) {
  if (type == "Combination" && (startsWith(section, "Core") || startsWith(section, "URad"))) {
    return "OPCS";
  }
  return type;
}

}  // namespace

bool loadTriggerTable(ReferenceData& data, const std::string& path, const std::string& key,
                      TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "8 or more");
  data.triggerTable.clear();
  EncryptedTableReader reader;
  std::string lookup;  // reused for the index keys
  if (!openTable(reader, path, key, true)) return false;
  while (reader.readRecord() >= 8) {
    recorder.row();
    const std::string_view hrg = reader.field(4);
    if (hrg.empty()) continue;
    const RuleDefinition* entryRule = data.findRule(lookup.assign(reader.field(3)));
    if (entryRule == nullptr) throw TableLoadError("ImportTriggers  - Rule missing from table");
    const RuleDefinition* gateRule = data.findRule(lookup.assign(reader.field(6)));
    if (gateRule == nullptr) {
      throw TableLoadError("ImportTriggers  - Gate rule missing from table: " + lookup);
    }

    const std::string_view section = reader.field(0);
    TriggerSection& sectionTypes = data.triggerTable.sectionFor(lookup.assign(section));
    TriggerCodeMap& codes = sectionTypes.typeFor(lookup.assign(triggerTypeOf(section, reader.field(1))));
    TriggerList& list = codes.listFor(lookup.assign(reader.field(2)));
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
