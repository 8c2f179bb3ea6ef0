#pragma once
// Loads "TriggerAndRulesToHrg.csv.enc" (header line skipped; rows of 8 or more fields) into the
// trigger table. REQUIRES: the rules are loaded. Raises TableLoadError when a row names a missing rule.

#include <string>

#include "containers/Status.h"

#include "tables/ReferenceData.h"
#include "tables/TableLoadStats.h"

namespace marrowby {

Status loadTriggerTable(ReferenceData& data, const std::string& path, const std::string& key,
                      TableLoadStats* stats = nullptr);

}  // namespace marrowby
