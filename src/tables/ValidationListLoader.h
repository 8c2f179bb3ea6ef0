#pragma once
// Loads "ValidationLists.csv.enc": rows of (list name, permitted code), exactly 2 fields.

#include <string>

#include "containers/Status.h"

#include "tables/ReferenceData.h"
#include "tables/TableLoadStats.h"

namespace marrowby {

Status loadValidationLists(ReferenceData& data, const std::string& path, const std::string& key,
                         TableLoadStats* stats = nullptr);

}  // namespace marrowby
