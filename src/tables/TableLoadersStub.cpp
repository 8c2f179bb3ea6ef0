// Placeholder until the table loaders land: every load fails.
#include "tables/TableLoaders.h"

namespace marrowby {
bool loadValidationLists(ReferenceData&, const std::string&, const std::string&) { return false; }
bool loadCodeLists(ReferenceData&, const std::string&, const std::string&) { return false; }
bool loadRuleDefinitions(ReferenceData&, const std::string&, const std::string&) { return false; }
bool loadTriggerTable(ReferenceData&, const std::string&, const std::string&) { return false; }
bool loadCombinations(ReferenceData&, const std::string&, const std::string&) { return false; }
bool loadCodeTable(ReferenceData&, const std::string&, const std::string&) { return false; }
}  // namespace marrowby
