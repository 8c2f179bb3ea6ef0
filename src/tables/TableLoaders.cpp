#include "tables/TableLoaders.h"

#include "tables/EncryptedTableReader.h"

namespace marrowby {

Status checkTableText(const std::string& path, const std::string& key, TableLoadStats* stats) {
  EncryptedTableReader reader;
  if (Status opened = reader.open(path, key, TableReaderOptions{}); !opened.ok()) return opened;
  Status text = reader.readToEnd();
  if (stats != nullptr) {
    stats->damaged = reader.damaged();
    stats->damagedRow = reader.damagedRow();
    stats->damagedFromStart = reader.damagedFromStart();
  }
  return text;
}

const TableFile kTableFiles[kTableFileCount] = {
    {"ValidationLists.csv.enc", &loadValidationLists},
    {"Lists.csv.enc", &loadCodeLists},
    {"RuleDefs.csv.enc", &loadRuleDefinitions},
    {"TriggerAndRulesToHrg.csv.enc", &loadTriggerTable},
    {"Combination.csv.enc", &loadCombinations},
    {"Code.csv.enc", &loadCodeTable},
};

}  // namespace marrowby
