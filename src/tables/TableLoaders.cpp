#include "tables/TableLoaders.h"

namespace marrowby {

const TableFile kTableFiles[kTableFileCount] = {
    {"ValidationLists.csv.enc", &loadValidationLists},
    {"Lists.csv.enc", &loadCodeLists},
    {"RuleDefs.csv.enc", &loadRuleDefinitions},
    {"TriggerAndRulesToHrg.csv.enc", &loadTriggerTable},
    {"Combination.csv.enc", &loadCombinations},
    {"Code.csv.enc", &loadCodeTable},
};

}  // namespace marrowby
