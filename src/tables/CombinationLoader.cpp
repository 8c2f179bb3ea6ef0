#include "tables/CombinationLoader.h"

#include <string_view>

#include "tables/EncryptedTableReader.h"
#include "tables/TableLoadError.h"
#include "tables/TableRows.h"

namespace marrowby {

Status loadCombinations(ReferenceData& data, const std::string& path, const std::string& key,
                      TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "exactly 3");
  data.combinations.clear();
  EncryptedTableReader reader;
  std::string name;  // reused for the lookups
  if (Status opened = openTable(reader, path, key, true); !opened.ok()) return opened;
  while (reader.readRecord() == 3) {
    recorder.row();
    const std::string_view code = reader.field(0);
    if (code.empty()) continue;
    const RuleDefinition* rule = data.findRule(name.assign(reader.field(1)));
    if (rule == nullptr) throw TableLoadError("ImportCombination - Rule missing from table");
    data.combinations[std::string(code)].push_back(CombinationEntry{std::string(reader.field(2)), rule});
  }
  return recorder.end(reader);
}

}  // namespace marrowby
