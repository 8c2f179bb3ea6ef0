#include "tables/CombinationLoader.h"

#include "tables/EncryptedTableReader.h"
#include "tables/TableLoadError.h"
#include "tables/TableRows.h"

namespace marrowby {

bool loadCombinations(ReferenceData& data, const std::string& path, const std::string& key,
                      TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "exactly 3");
  data.combinations.clear();
  EncryptedTableReader reader;
  if (!openTable(reader, path, key, true)) return false;
  while (reader.readRecord() == 3) {
    recorder.row();
    const std::string& code = reader.field(0);
    if (code.empty()) continue;
    const RuleDefinition* rule = data.findRule(reader.field(1));
    if (rule == nullptr) throw TableLoadError("ImportCombination - Rule missing from table");
    data.combinations[code].push_back(CombinationEntry{reader.field(2), rule});
  }
  recorder.end(reader);
  return true;
}

}  // namespace marrowby
