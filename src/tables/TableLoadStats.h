#pragma once
// What a table load saw, for preparation's messages and tools that check reference files: how
// many rows belonged to the table, whether it ended at the end of the text or at a record of
// another field count, and whether its text was intact.

#include <cstddef>
#include <string>

namespace marrowby {

struct TableLoadStats {
  std::size_t rows = 0;               // records that belonged to the table, ignored rows included
  const char* expectedFields = "";    // the field count of the table's rows, in words ("exactly 3")
  // The field count of the record that ended the table, or 0 when the table ran to the end of the
  // text (the filler that completes the last block counts as the end).
  std::size_t endingFields = 0;
  // How the text as a whole was found (see EncryptedTableReader::readToEnd).
  bool damaged = false;         // no whole number of blocks, or bytes no table text holds
  std::size_t damagedRow = 0;   // the row of the first such byte, 0 when none
  bool damagedFromStart = false;  // that byte stands at the very start of the text
  bool empty = false;           // the text holds nothing but filler
};

// Whether tables whose loads saw stats decipher to no table text from their very start, all of
// them: what a wrong key gives (a damaged file is damaged somewhere, not everywhere from the start).
inline bool decipherToNoTableText(const TableLoadStats* stats, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!stats[i].damagedFromStart) return false;
  }
  return count > 0;
}

}  // namespace marrowby
