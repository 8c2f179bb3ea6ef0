#pragma once
// The spells of a CSV file whose rows of one SpellId (and mode) are scattered through it: each
// spell is formed of all of its rows, wherever they stand, and the spells come in the order of
// their first rows. The file is read twice. The first pass, through a CsvBlockReader, notes where
// each row lies (its byte offset, length and line) under its spell; the second reads the rows
// back by offset, spell by spell, into blocks of the same shape as the reader's, so that the
// workers split them as they do any other. What is held is those notes, not the rows: about 24
// bytes a row and 100 to 150 bytes a spell, besides the blocks in flight. Rows that cannot be
// sent keep their place among the spells, by their line. Line numbers are those of the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/base/Status.h"
#include "host/input/CsvBlockReader.h"
#include "host/input/RecordBlock.h"

namespace marrowby::host {

class GatheredSpells {
 public:
  // REQUIRES: reader has read the header of the file open as descriptor, and both outlive this.
  GatheredSpells(CsvBlockReader& reader, int descriptor, char delimiter, std::size_t blockBytes);

  // Whether the file open as descriptor can be read twice: a regular file.
  static Status readableTwice(int descriptor);
  // Whether the file is read as UTF-8: the offsets of a decoded input are not those of its bytes.
  // REQUIRES: the header has been read.
  Status readable() const;
  // The first pass: reads the file to its end, noting every row under its spell. A read error
  // ends it (see the reader's failed()), as does a stop signal (stopSignal()). An error says why the rows cannot be placed, to follow
  // the input's name.
  Status collect();
  // Fills the emptied block with the next whole spells (and rows that cannot be sent), in the
  // order of their first rows, from about blockBytes of rows. False at the end, or when a row
  // could not be read back (see failed()).
  bool next(RecordBlock& block);
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }  // the system's error number of the failed read back

 private:
  struct RowPlace {
    std::uint64_t offset = 0;  // in the file
    std::uint64_t line = 0;
    std::uint32_t length = 0;
    bool quoted = false;
  };
  // A spell, or a row that cannot be sent (problem not empty, no rows).
  struct Entry {
    std::uint64_t line = 0;
    std::string mode;
    std::string problem;
    std::vector<RowPlace> rows;
  };
  // Reads back count rows that follow each other in the file, with the bytes between them.
  bool readRows(const RowPlace* first, std::size_t count, RecordBlock& block);

  CsvBlockReader& reader_;
  int descriptor_;
  char delimiter_;
  std::size_t blockBytes_;
  std::uint64_t headerEnd_;  // the offset of the first row
  std::vector<Entry> entries_;
  // The entry of each spell by its mode and SpellId, kept whole so that no two spells merge.
  std::unordered_map<std::string, std::size_t> spellEntries_;
  std::size_t nextEntry_ = 0;
  std::uint64_t bytesHanded_ = 0;
  int error_ = 0;
};

}  // namespace marrowby::host
