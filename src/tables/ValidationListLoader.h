#pragma once
// Loads "ValidationLists.csv.enc": rows of (list name, permitted code), exactly 2 fields.

#include <string>

#include "tables/ReferenceData.h"
#include "tables/TableLoadStats.h"

namespace marrowby {

bool loadValidationLists(ReferenceData& data, const std::string& path, const std::string& key,
                         TableLoadStats* stats = nullptr);

}  // namespace marrowby
