#pragma once
// Loads "Lists.csv.enc": rows of (list name, code, value), exactly 3 fields; a value that is not
// an integer of the table rule is stored as -1.

#include <string>

#include "containers/Status.h"

#include "tables/ReferenceData.h"
#include "tables/TableLoadStats.h"

namespace marrowby {

Status loadCodeLists(ReferenceData& data, const std::string& path, const std::string& key,
                   TableLoadStats* stats = nullptr);

}  // namespace marrowby
