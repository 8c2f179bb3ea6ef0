#include "host/input/CsvBlockReader.h"

#include <cstring>
#include <utility>

#include "host/input/CsvReader.h"
#include "host/input/SpanLines.h"

namespace marrowby::host {

namespace {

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

Status CsvBlockReader::readHeader(const PluginSchema& schema, DelimiterChoice choice) {
  CsvReader csv(lines_, delimiter_);
  std::vector<std::string> header;
  if (!csv.next(header) || csv.malformed()) {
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
  if (!layout_.read(header, schema, error)) return Status::Error(error);
  headerSize_ = header.size();
  if (!layout_.hasGroup() && defaultMode_.empty()) {
    return Status::Error("has no \"Group\" column: name the mode with --mode MODE");
  }
  return Status::Ok();
}

bool CsvBlockReader::next(RecordBlock& block) {
  block.clear();
  for (;;) {
    scan(block);
    if (ended_) endSpell(block);
    if (!block.records.empty() || ended_) break;
    if (!lines_.nextLines(read_, blockBytes_)) {
      ended_ = true;
      continue;
    }
    work_.insert(work_.end(), read_.data(), read_.data() + read_.size());
    tooLongLine_ = lines_.tooLong() ? lines_.lineNumber() : 0;
  }
  handOver(block);
  block.bytesRead = lines_.bytesRead();
  return !block.records.empty();
}

void CsvBlockReader::handOver(RecordBlock& block) {
  const std::size_t cut = inSpell_ ? spellRows_.front().offset : scan_;
  block.bytes.swap(work_);
  work_.assign(block.bytes.begin() + static_cast<std::ptrdiff_t>(cut), block.bytes.end());
  block.bytes.resize(cut);
  for (RowSpan& row : spellRows_) row.offset -= cut;
  scan_ -= cut;
}

bool CsvBlockReader::scanPlainRow(const char* text, std::size_t available, RowKey& key,
                                  std::size_t& length, std::size_t& next) const {
  const int spellIdColumn = layout_.spellIdColumn();
  const int groupColumn = layout_.groupColumn();
  const char delimiter = delimiter_;
  int field = 0;
  std::size_t cellStart = 0;
  std::size_t at = 0;
  // One pass over the row: its delimiters and its line end, and a quote sends it to the reader
  // of quoted fields.
  for (; at < available; ++at) {
    const char c = text[at];
    if (c == delimiter) {
      if (field == spellIdColumn) key.spellId = std::string_view(text + cellStart, at - cellStart);
      if (field == groupColumn) key.group = std::string_view(text + cellStart, at - cellStart);
      ++field;
      cellStart = at + 1;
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
  const SpellReader::Step step = spells_.add(key.spellId, mode, row.line);
  if (step.startsSpell) {
    endSpell(block);
    spell_ = InputRecord();
    spell_.line = row.line;
    spell_.mode.assign(mode);
    inSpell_ = true;
    if (step.firstSeen != 0) {
      // Rows of one spell are consecutive: a SpellId met before is not merged into that spell.
      const std::string what = "SpellId " + std::string(key.spellId) +
                               " comes back after another spell had started (first seen on line " +
                               std::to_string(step.firstSeen) + ")";
      if (strict_) {
        spell_.problem = what + "; its rows are not sent (--strict)";
      } else {
        spell_.warning = "warning: " + what + "; its rows from here are grouped as a spell of their own";
        spell_.splitSpell = true;
      }
    }
  }
  spellRows_.push_back(row);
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
  spell_.firstRow = block.rows.size();
  spell_.rowCount = spellRows_.size();
  block.rows.insert(block.rows.end(), spellRows_.begin(), spellRows_.end());
  block.records.push_back(std::move(spell_));
  spell_ = InputRecord();
  spellRows_.clear();
  inSpell_ = false;
}

}  // namespace marrowby::host
