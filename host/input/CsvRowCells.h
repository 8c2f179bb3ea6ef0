#pragma once
// The cells of one CSV row that the reading thread found, split on a worker thread: a plain row
// at its delimiters, a row with quotes by a CsvReader, exactly as a CsvReader reads the input.

#include <string>
#include <string_view>
#include <vector>

#include "host/input/RecordBlock.h"

namespace marrowby::host {

// Replaces cells with those of row: views of the block's bytes for a plain row, or of the texts of
// quoted, which a row with quotes is read into (its cells then live there). The views stay valid
// while the block's bytes and quoted are unchanged.
// REQUIRES: row is one of block.rows and was found with the same delimiter.
void rowCells(const RecordBlock& block, const RowSpan& row, char delimiter,
              std::vector<std::string_view>& cells, std::vector<std::string>& quoted);
// The same for a row of the bytes at bytes, which are those of the block being read; returns cells.
const std::vector<std::string_view>& rowCells(const char* bytes, const RowSpan& row, char delimiter,
                                              std::vector<std::string_view>& cells,
                                              std::vector<std::string>& quoted);

}  // namespace marrowby::host
