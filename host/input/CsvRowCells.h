#pragma once
// The cells of one CSV row that the reading thread found, split on a worker thread: a plain row
// at its delimiters, a row with quotes by a CsvReader, exactly as a CsvReader reads the input.

#include <string>
#include <vector>

#include "host/input/RecordBlock.h"

namespace marrowby::host {

// Replaces cells with those of row, keeping the storage of the texts.
// REQUIRES: row is one of block.rows and was found with the same delimiter.
void rowCells(const RecordBlock& block, const RowSpan& row, char delimiter, std::vector<std::string>& cells);

}  // namespace marrowby::host
