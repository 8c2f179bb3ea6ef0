#pragma once
// Reads CSV activity for grouping: the header, then blocks of whole records. The reading thread
// only finds where records and spells begin and end (a quote-free row is scanned once, for its
// line end, its delimiters and its SpellId and Group cells); the rows go to the workers as the
// bytes the input holds, and the workers split the cells. A row with a quote in it is read whole
// by a CsvReader, across as many lines as its quoted fields take. Only the blocks in flight are
// held, never the whole input; line numbers are those of the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/Status.h"
#include "host/input/CsvRequests.h"
#include "host/input/CsvRowCells.h"
#include "host/input/LineReader.h"
#include "host/input/RecordBlock.h"
#include "host/input/SpellReader.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::host {

class CsvBlockReader {
 public:
  // defaultMode is the mode of rows without a Group cell (may be empty); strict refuses a spell
  // whose SpellId comes back rather than grouping it on its own.
  // REQUIRES: file stays open while the reader is used, and nothing else reads it.
  CsvBlockReader(std::FILE* file, std::size_t blockBytes, std::string defaultMode, char delimiter,
                 bool strict);

  // Whether the front lets its user name another delimiter (--delimiter): the advice for a header
  // that looks separated by another one.
  enum class DelimiterChoice { Offered, Fixed };
  // Reads the header line. An error says what is wrong with it, to follow the input's name
  // ("has no CSV header line"). map renames the header's columns (see CsvLayout::read).
  Status readHeader(const PluginSchema& schema, DelimiterChoice choice, const ColumnMap& map = ColumnMap());
  const CsvLayout& layout() const { return layout_; }

  // Fills the emptied block with the next records: whole spells, and rows that cannot be sent
  // (each a record with its problem), in input order, from about blockBytes of input. False at
  // the end of the input (or on a read error: see failed()).
  bool next(RecordBlock& block);

  // The encoding of an input without a UTF-16 byte order mark. REQUIRES: nothing read yet.
  void setEncoding(InputEncoding encoding) { lines_.setEncoding(encoding); }
  // The lines read, for what they tell of the input's encoding.
  const LineReader& lines() const { return lines_; }
  // The input held no byte at all (not even a header): readHeader() took it as having no records.
  bool empty() const { return empty_; }
  std::uint64_t bytesRead() const { return lines_.bytesRead(); }
  bool failed() const { return lines_.failed(); }
  int error() const { return lines_.error(); }

 private:
  // The cells of a row that decide where spells begin, and its width.
  struct RowKey {
    bool blank = false;  // one empty cell: the row is skipped
    std::size_t fields = 0;
    std::string_view spellId;
    std::string_view group;
  };
  // Scans the quote-free row at the start of text; false when it holds a quote (and is then to
  // be read by a CsvReader). length is set to the row's bytes without its line end, next to
  // those with it.
  bool scanPlainRow(const char* text, std::size_t available, RowKey& key, std::size_t& length,
                    std::size_t& next) const;
  // Files one row under the records of block (a spell row, a row that cannot be sent, or a blank
  // row, skipped).
  void addRow(RecordBlock& block, const RowKey& key, const RowSpan& row);
  void addProblem(RecordBlock& block, std::uint64_t line, std::string problem);
  void endSpell(RecordBlock& block);
  // Says, for the spells started since the last call, whether their SpellId came back.
  void resolveStarts(RecordBlock& block);
  // Files the records of work_ from scan_ under block, up to one that needs more input than
  // work_ holds.
  void scan(RecordBlock& block);
  // Hands the bytes of the records filed to block, keeping those of the spell in progress and
  // of the record not yet read.
  void handOver(RecordBlock& block);

  LineReader lines_;
  std::size_t blockBytes_;
  std::string defaultMode_;
  char delimiter_;
  bool strict_;
  CsvLayout layout_;
  std::size_t headerSize_ = 0;
  SpellReader spells_;

  LineBlock read_;                // the lines last read
  std::vector<char> work_;        // the bytes not yet handed over: carried, then read_
  std::size_t scan_ = 0;          // where the next record starts in work_
  std::uint64_t scanLine_ = 0;    // and its line
  bool ended_ = false;            // the input has been read to its end
  bool empty_ = false;
  std::uint64_t tooLongLine_ = 0; // a line skipped for its length after work_'s lines (0: none)

  // The spell in progress is the last record of the block being filled; between blocks it is
  // kept in carried_.
  bool inSpell_ = false;
  InputRecord carried_;
  // Its rows lie at the end of the block being filled from its firstRow on; between blocks
  // they are kept here, at offsets of work_.
  std::vector<RowSpan> spellRows_;
  std::vector<std::string> fields_;  // the cells of a quoted row
  // The spells started and not yet resolved: their lookups and the index of their record in the
  // block.
  std::vector<SpellIdIndex::Lookup> starts_;
  std::vector<std::size_t> startRecords_;
  std::vector<std::string_view> idCells_;
};

}  // namespace marrowby::host
