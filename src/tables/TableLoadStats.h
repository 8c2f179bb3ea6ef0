#pragma once
// What a table load saw, for tools that check reference files: how many rows belonged to the
// table and whether it ended at the end of the text or at a record of another field count.

#include <cstddef>
#include <string>

namespace marrowby {

struct TableLoadStats {
  std::size_t rows = 0;               // records that belonged to the table, ignored rows included
  const char* expectedFields = "";    // the field count of the table's rows, in words ("exactly 3")
  // The field count of the record that ended the table, or 0 when the table ran to the end of the
  // text (the filler that completes the last block counts as the end).
  std::size_t endingFields = 0;
};

}  // namespace marrowby
