#pragma once
// The changes file of a comparison: a CSV header, then one row per record that changed or is
// found on one side only: SpellId, Id, Mode, Change, OldHRG, NewHRG, OldSuccess, NewSuccess,
// OldErrors, NewErrors (the cells of the missing side empty).

#include <string>

#include "host/comparison/GroupedRecords.h"
#include "host/input/CsvReader.h"
#include "host/output/OutputFile.h"

namespace marrowby::host {

class ChangeRows {
 public:
  // Writes the header. REQUIRES: file is open, and stays so while rows are added.
  explicit ChangeRows(OutputFile& file, CsvCells cells = CsvCells::Guarded);
  // One row; old or now is null for a record found on one side only. REQUIRES: not both null.
  void add(const GroupedRecord* old, const GroupedRecord* now);

 private:
  OutputFile& file_;
  CsvCells cells_;
  std::string row_;  // kept from row to row
};

}  // namespace marrowby::host
