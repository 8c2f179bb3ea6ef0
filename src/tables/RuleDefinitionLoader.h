#pragma once
// Loads "RuleDefs.csv.enc": one condition per row of exactly 7 fields, grouped into rules by name.
// REQUIRES: the code lists are loaded (conditions keep references into the list index).
// Raises TableLoadError when a row names a list that does not exist.

#include <string>

#include "containers/Status.h"

#include "tables/ReferenceData.h"
#include "tables/TableLoadStats.h"

namespace marrowby {

Status loadRuleDefinitions(ReferenceData& data, const std::string& path, const std::string& key,
                         TableLoadStats* stats = nullptr);

}  // namespace marrowby
