#include "host/input/CsvBlockReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/input/CsvReader.h"
#include "host/input/SpanLines.h"

namespace marrowby::host {

namespace {

// The bits set in a 16-bit mask, without a library call on machines whose baseline lacks an
// instruction for it.
inline int bitsSet(unsigned bits) {
  bits = bits - ((bits >> 1) & 0x5555u);
  bits = (bits & 0x3333u) + ((bits >> 2) & 0x3333u);
  bits = (bits + (bits >> 4)) & 0x0F0Fu;
  return static_cast<int>((bits + (bits >> 8)) & 0x1Fu);
}

std::string delimiterName(char delimiter) {
  return delimiter == ',' ? "comma" : delimiter == ';' ? "semicolon" : "tab";
}

std::string delimiterOption(char delimiter) {
  return delimiter == ',' ? "','" : delimiter == ';' ? "';'" : "tab";
}

}  // namespace

CsvBlockReader::CsvBlockReader(std::FILE* file, std::size_t blockBytes, std::string defaultMode,
                               char delimiter, bool strict)
    : lines_(file, blockBytes),
      blockBytes_(blockBytes),
      defaultMode_(std::move(defaultMode)),
      delimiter_(delimiter),
      strict_(strict) {}

Status CsvBlockReader::readHeader(const PluginSchema& schema, DelimiterChoice choice, const ColumnMap& map) {
  CsvReader csv(lines_, delimiter_);
  std::vector<std::string> header;
  if (!csv.next(header) || csv.malformed()) {
    if (!csv.malformed() && !lines_.failed() && lines_.bytesRead() == 0) {
      // An empty file is an extract without activity: no records, whatever its columns would be.
      empty_ = true;
      std::string error;
      layout_.read({"SpellId"}, schema, error, ColumnMap());
      return Status::Ok();
    }
    return Status::Error(csv.malformed() ? "has no readable CSV header line: " + csv.problem()
                                         : "has no CSV header line");
  }
  scanLine_ = lines_.lineNumber() + 1;
  if (header.size() == 1) {
    // One column only: the file may use another delimiter than the one expected.
    for (const char other : {',', ';', '\t'}) {
      if (other != delimiter_ && header[0].find(other) != std::string::npos) {
        const std::string looks = "looks " + delimiterName(other) + "-separated (its header holds no " +
                                  delimiterName(delimiter_) + ")";
        return Status::Error(choice == DelimiterChoice::Offered
                                 ? looks + ": name the delimiter with --delimiter " + delimiterOption(other)
                                 : looks + "; save it " + delimiterName(delimiter_) + "-separated");
      }
    }
  }
  std::string error;
  if (!layout_.read(header, schema, error, map)) return Status::Error(error);
  headerSize_ = header.size();
  if (!layout_.hasGroup() && defaultMode_.empty()) {
    return Status::Error("has no \"Group\" column: name the mode with --mode MODE");
  }
  return Status::Ok();
}

bool CsvBlockReader::next(RecordBlock& block) {
  block.clear();
  // The rows of the spell in progress come first.
  block.rows.swap(spellRows_);
  spellRows_.clear();
  if (inSpell_) {
    block.records.push_back(std::move(carried_));
    block.records.back().firstRow = 0;
  }
  for (;;) {
    scan(block);
    if (ended_) endSpell(block);
    // Records that are whole, besides the spell in progress.
    if (block.records.size() > (inSpell_ ? 1u : 0u) || ended_) break;
    if (!lines_.nextLines(read_, blockBytes_)) {
      ended_ = true;
      continue;
    }
    work_.insert(work_.end(), read_.data(), read_.data() + read_.size());
    tooLongLine_ = lines_.tooLong() ? lines_.lineNumber() : 0;
  }
  resolveStarts(block);
  handOver(block);
  block.bytesRead = lines_.bytesRead();
  return !block.records.empty();
}

void CsvBlockReader::handOver(RecordBlock& block) {
  const std::size_t firstRow = inSpell_ ? block.records.back().firstRow : 0;
  const std::size_t cut = inSpell_ ? block.rows[firstRow].offset : scan_;
  block.bytes.swap(work_);
  work_.assign(block.bytes.begin() + static_cast<std::ptrdiff_t>(cut), block.bytes.end());
  block.bytes.resize(cut);
  if (inSpell_) {
    // The spell in progress goes on in the next block, with its rows.
    spellRows_.assign(block.rows.begin() + static_cast<std::ptrdiff_t>(firstRow), block.rows.end());
    block.rows.resize(firstRow);
    carried_ = std::move(block.records.back());
    block.records.pop_back();
    for (RowSpan& row : spellRows_) row.offset -= cut;
  }
  scan_ -= cut;
}

bool CsvBlockReader::scanPlainRow(const char* text, std::size_t available, RowKey& key,
                                  std::size_t& length, std::size_t& next) const {
  const int spellIdColumn = layout_.spellIdColumn();
  const int groupColumn = layout_.groupColumn();
  // Only the cells up to the last of the two are looked at; the others are only counted.
  const int keyCells = std::max(spellIdColumn, groupColumn) + 1;
  const char delimiter = delimiter_;
  int field = 0;
  std::size_t cellStart = 0;
  auto endCell = [&](std::size_t at) {
    if (field == spellIdColumn) key.spellId = std::string_view(text + cellStart, at - cellStart);
    if (field == groupColumn) key.group = std::string_view(text + cellStart, at - cellStart);
    ++field;
    cellStart = at + 1;
  };
  std::size_t at = 0;
  bool ended = false;
#if defined(__SSE2__)
  // Sixteen bytes a step: the masks of the delimiters, line feeds and quotes among them.
  const __m128i delimiters = _mm_set1_epi8(delimiter);
  const __m128i feeds = _mm_set1_epi8('\n');
  const __m128i quotes = _mm_set1_epi8('"');
  while (!ended && at + 16 <= available) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    unsigned delimiterBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, delimiters)));
    const unsigned feedBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds)));
    unsigned quoteBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quotes)));
    std::size_t step = 16;
    if (feedBits != 0) {
      const unsigned before = (feedBits & (0u - feedBits)) - 1;  // the bytes before the line feed
      delimiterBits &= before;
      quoteBits &= before;
      step = static_cast<std::size_t>(__builtin_ctz(feedBits));
      ended = true;
    }
    if (quoteBits != 0) return false;
    while (delimiterBits != 0 && field < keyCells) {
      endCell(at + static_cast<std::size_t>(__builtin_ctz(delimiterBits)));
      delimiterBits &= delimiterBits - 1;
    }
    if (delimiterBits != 0) {
      field += bitsSet(delimiterBits);
      // Past the key cells only the start of the last cell matters, for its line end.
      cellStart = at + static_cast<std::size_t>(31 - __builtin_clz(delimiterBits)) + 1;
    }
    at += step;
  }
#endif
  for (; !ended && at < available; ++at) {
    const char c = text[at];
    if (c == delimiter) {
      endCell(at);
    } else if (c == '\n') {
      break;
    } else if (c == '"') {
      return false;
    }
  }
  std::size_t end = at;
  if (end > cellStart && text[end - 1] == '\r') --end;
  if (field == spellIdColumn) key.spellId = std::string_view(text + cellStart, end - cellStart);
  if (field == groupColumn) key.group = std::string_view(text + cellStart, end - cellStart);
  key.fields = static_cast<std::size_t>(field) + 1;
  key.blank = end == 0;
  length = end;
  next = at < available ? at + 1 : available;
  return true;
}

void CsvBlockReader::scan(RecordBlock& block) {
  for (;;) {
    const std::size_t end = work_.size();
    if (scan_ == end && tooLongLine_ == 0) return;
    const char* text = work_.data() + scan_;
    RowKey key;
    std::size_t length = 0;
    std::size_t next = 0;
    if (scan_ < end && scanPlainRow(text, end - scan_, key, length, next)) {
      addRow(block, key, RowSpan{scan_, length, scanLine_, false});
      scan_ += next;
      ++scanLine_;
      continue;
    }
    // A record with a quote, or the line skipped for its length after the lines held.
    const SpanLines::After after = tooLongLine_ != 0 ? SpanLines::After::TooLongLine
                                   : ended_          ? SpanLines::After::End
                                                     : SpanLines::After::MoreInput;
    SpanLines span(text, end - scan_, scanLine_, after, tooLongLine_);
    CsvReader csv(span, delimiter_);
    if (!csv.next(fields_)) return;
    // Read again from its first line once more input is held.
    if (span.starved()) return;
    if (span.tookTooLongLine()) tooLongLine_ = 0;
    const std::uint64_t line = csv.lineNumber();
    if (csv.malformed()) {
      addProblem(block, line, csv.problem());
    } else {
      key = RowKey();
      key.fields = fields_.size();
      key.blank = fields_.size() == 1 && fields_[0].empty();
      const int spellIdColumn = layout_.spellIdColumn();
      const int groupColumn = layout_.groupColumn();
      if (spellIdColumn >= 0 && static_cast<std::size_t>(spellIdColumn) < fields_.size()) {
        key.spellId = fields_[static_cast<std::size_t>(spellIdColumn)];
      }
      if (groupColumn >= 0 && static_cast<std::size_t>(groupColumn) < fields_.size()) {
        key.group = fields_[static_cast<std::size_t>(groupColumn)];
      }
      addRow(block, key, RowSpan{scan_, span.consumed(), line, true});
    }
    scan_ += span.consumed();
    scanLine_ = span.lineNumber() + 1;
  }
}

void CsvBlockReader::addRow(RecordBlock& block, const RowKey& key, const RowSpan& row) {
  if (key.blank) return;
  if (key.fields != headerSize_) {
    addProblem(block, row.line,
               "the row has " + std::to_string(key.fields) + " fields, the header " +
                   std::to_string(headerSize_));
    return;
  }
  if (key.spellId.empty()) {
    addProblem(block, row.line, "the row has an empty SpellId");
    return;
  }
  const std::string_view mode = key.group.empty() ? std::string_view(defaultMode_) : key.group;
  if (mode.empty()) {
    addProblem(block, row.line, "the row has an empty Group and no --mode was given");
    return;
  }
  if (spells_.startsSpell(key.spellId, mode)) {
    endSpell(block);
    InputRecord& spell = block.records.emplace_back();
    spell.line = row.line;
    spell.mode.assign(mode);
    spell.firstRow = block.rows.size();
    inSpell_ = true;
    // Whether its SpellId came back is asked for all the spells of the block at once.
    starts_.push_back(SpellIdIndex::Lookup{SpellIdIndex::hashOf(key.spellId), row.line, 0});
    startRecords_.push_back(block.records.size() - 1);
  }
  block.rows.push_back(row);
}

void CsvBlockReader::resolveStarts(RecordBlock& block) {
  spells_.resolve(starts_.data(), starts_.size());
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    if (starts_[i].firstLine == 0) continue;
    InputRecord& spell = block.records[startRecords_[i]];
    // The SpellId of the spell's first row, read again for the message.
    const std::vector<std::string_view>& cells = rowCells(work_.data(), block.rows[spell.firstRow], delimiter_, idCells_, fields_);
    const std::string spellId(cells[static_cast<std::size_t>(layout_.spellIdColumn())]);
    // Rows of one spell are consecutive: a SpellId met before is not merged into that spell.
    const std::string what = "SpellId " + spellId +
                             " comes back after another spell had started (first seen on line " +
                             std::to_string(starts_[i].firstLine) + ")";
    if (strict_) {
      spell.problem = what + "; its rows are not sent (--strict)";
    } else {
      spell.warning = "warning: " + what + "; its rows from here are grouped as a spell of their own";
      spell.splitSpell = true;
    }
  }
  starts_.clear();
  startRecords_.clear();
}

void CsvBlockReader::addProblem(RecordBlock& block, std::uint64_t line, std::string problem) {
  // A spell in progress goes out first, so that output keeps the input order.
  endSpell(block);
  spells_.interrupt();
  InputRecord record;
  record.line = line;
  record.problem = std::move(problem);
  block.records.push_back(std::move(record));
}

void CsvBlockReader::endSpell(RecordBlock& block) {
  if (!inSpell_) return;
  InputRecord& spell = block.records.back();
  spell.rowCount = block.rows.size() - spell.firstRow;
  inSpell_ = false;
}

}  // namespace marrowby::host
