#pragma once
// Loads "Code.csv.enc" (rows of exactly 4 fields): keeps the texts of the "HRG6" codes that begin
// with "UZ".

#include <string>

#include "containers/Status.h"

#include "tables/ReferenceData.h"
#include "tables/TableLoadStats.h"

namespace marrowby {

Status loadCodeTable(ReferenceData& data, const std::string& path, const std::string& key,
                   TableLoadStats* stats = nullptr);

}  // namespace marrowby
