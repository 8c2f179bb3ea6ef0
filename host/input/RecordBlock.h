#pragma once
// What the reading thread hands to a worker in one piece: the records of a stretch of the input,
// as found by the reader but not yet split into cells. JSON lines come as a block of whole lines
// (the worker splits them) or as requests read one by one; CSV comes as the bytes of whole spells
// with where each of their rows lies, so that the reading thread only finds record and spell
// boundaries and the workers split the cells.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/input/LineBlock.h"

namespace marrowby::host {

// One CSV row of a spell: length bytes at offset of the block's bytes. A plain row holds no
// quote and no line end (its cells are split at the delimiter); a quoted row is the whole lines
// of a record with a quote in it, line feeds included, read again by a CsvReader.
struct RowSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::uint64_t line = 0;  // on which the row starts
  bool quoted = false;
};

// One record of the input: a request to send, or one that cannot be sent.
struct InputRecord {
  std::uint64_t line = 0;  // 1-based line on which it starts
  std::string json;        // a JSON request read on its own
  std::string mode;        // its "Group" (CSV: the Group cell or the default mode)
  std::string problem;     // when not empty, the record is malformed: reported, not sent
  std::string warning;     // when not empty, reported, and the record is still sent
  bool splitSpell = false; // a CSV spell whose SpellId came back after another spell
  bool tooLong = false;    // its problem is a request longer than --max-request
  std::size_t firstRow = 0;  // CSV: its rows in RecordBlock::rows
  std::size_t rowCount = 0;
};

struct RecordBlock {
  std::vector<InputRecord> records;  // in input order, before the lines
  std::vector<RowSpan> rows;         // of the CSV records
  std::vector<char> bytes;           // that the CSV rows lie in
  LineBlock lines;                   // JSON lines after the records, the first numbered firstLine
  std::uint64_t firstLine = 0;
  std::uint64_t bytesRead = 0;       // the input position after the block, for progress

  bool empty() const { return records.empty() && lines.empty(); }
  // Empties the block, keeping the storage of its lists.
  void clear() {
    records.clear();
    rows.clear();
    bytes.clear();
    lines.clear();
    firstLine = 0;
  }
};

}  // namespace marrowby::host
