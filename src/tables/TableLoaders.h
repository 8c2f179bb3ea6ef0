#pragma once
// The six table loaders. Each opens one enciphered file with the given key, reads records until the
// first one with an unexpected field count, and fills its index of ReferenceData (emptied first).
// Each returns false when its file cannot be opened; a table naming a missing rule or list raises
// TableLoadError.

#include <string>

#include "tables/ReferenceData.h"

namespace marrowby {

bool loadValidationLists(ReferenceData& data, const std::string& path, const std::string& key);
bool loadCodeLists(ReferenceData& data, const std::string& path, const std::string& key);
bool loadRuleDefinitions(ReferenceData& data, const std::string& path, const std::string& key);
bool loadTriggerTable(ReferenceData& data, const std::string& path, const std::string& key);
bool loadCombinations(ReferenceData& data, const std::string& path, const std::string& key);
bool loadCodeTable(ReferenceData& data, const std::string& path, const std::string& key);

}  // namespace marrowby
