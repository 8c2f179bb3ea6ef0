#pragma once
// Loads "ValidationLists.csv.enc": rows of (list name, permitted code), exactly 2 fields.

#include <cstddef>
#include <string>

#include "tables/ReferenceData.h"

namespace marrowby {

bool loadValidationLists(ReferenceData& data, const std::string& path, const std::string& key,
                         std::size_t* rows = nullptr);

}  // namespace marrowby
