#pragma once
// Loads "Combination.csv.enc" (header line skipped; rows of exactly 3 fields) into the
// combination index. REQUIRES: the rules are loaded. Raises TableLoadError for a missing rule.

#include <string>

#include "containers/Status.h"

#include "tables/ReferenceData.h"
#include "tables/TableLoadStats.h"

namespace marrowby {

Status loadCombinations(ReferenceData& data, const std::string& path, const std::string& key,
                      TableLoadStats* stats = nullptr);

}  // namespace marrowby
