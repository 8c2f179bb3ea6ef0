#pragma once
// Loads "Code.csv.enc" (rows of exactly 4 fields): keeps the texts of the "HRG6" codes that begin
// with "UZ".

#include <cstddef>
#include <string>

#include "tables/ReferenceData.h"

namespace marrowby {

bool loadCodeTable(ReferenceData& data, const std::string& path, const std::string& key,
                   std::size_t* rows = nullptr);

}  // namespace marrowby
