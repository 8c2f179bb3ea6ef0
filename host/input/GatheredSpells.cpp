#include "host/input/GatheredSpells.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/base/StopSignals.h"
#include "host/input/CsvRowCells.h"

namespace marrowby::host {

GatheredSpells::GatheredSpells(CsvBlockReader& reader, int descriptor, char delimiter, std::size_t blockBytes)
    : reader_(reader),
      descriptor_(descriptor),
      delimiter_(delimiter),
      blockBytes_(blockBytes),
      // Of a UTF-8 input the reader has consumed exactly the header's bytes (with any byte order mark).
      headerEnd_(reader.bytesRead()) {}

Status GatheredSpells::readableTwice(int descriptor) {
  struct stat status {};
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    return Status::Error("is not a file that can be read twice, as --gather-spells needs: save it to a file first");
  }
  return Status::Ok();
}

Status GatheredSpells::readable() const {
  if (Status twice = readableTwice(descriptor_); !twice.ok()) return twice;
  if (reader_.lines().encoding() != InputEncoding::Utf8) {
    return Status::Error(std::string("is read as ") + encodingName(reader_.lines().encoding()) +
                         ", and --gather-spells reads UTF-8 files only: save it as UTF-8 first");
  }
  return Status::Ok();
}

Status GatheredSpells::collect() {
  RecordBlock block;
  std::vector<std::string_view> cells;
  std::vector<std::string> quoted;
  std::string key;
  std::uint64_t base = headerEnd_;  // the offset of the block's first byte
  while (stopSignal() == 0 && reader_.next(block)) {
    for (const InputRecord& record : block.records) {
      if (!record.problem.empty()) {
        entries_.push_back(Entry{record.line, std::string(), record.problem, {}});
        continue;
      }
      const RowSpan& first = block.rows[record.firstRow];
      const std::vector<std::string_view>& firstCells = rowCells(block.bytes.data(), first, delimiter_, cells, quoted);
      key.assign(record.mode);
      key.push_back('\0');
      key.append(firstCells[static_cast<std::size_t>(reader_.layout().spellIdColumn())]);
      const auto [found, added] = spellEntries_.try_emplace(key, entries_.size());
      if (added) entries_.push_back(Entry{record.line, record.mode, std::string(), {}});
      std::vector<RowPlace>& rows = entries_[found->second].rows;
      for (std::size_t i = record.firstRow; i < record.firstRow + record.rowCount; ++i) {
        const RowSpan& row = block.rows[i];
        rows.push_back(RowPlace{base + row.offset, row.line, static_cast<std::uint32_t>(row.length), row.quoted});
      }
    }
    // The blocks hand over the bytes of the input one after the other, none twice.
    base += block.bytes.size();
    block.clear();
  }
  spellEntries_ = {};
  // A line skipped for its length is in no block, and the rows after it would be placed wrong.
  struct stat status {};
  if (stopSignal() == 0 && !reader_.failed() && fstat(descriptor_, &status) == 0 &&
      base != static_cast<std::uint64_t>(status.st_size) && base != static_cast<std::uint64_t>(status.st_size) + 1) {
    return Status::Error("has a line too long to be read (over " + std::to_string(LineReader::kMaxLineLength >> 20) +
                         " MiB), and --gather-spells cannot place the rows after it");
  }
  return Status::Ok();
}

bool GatheredSpells::readRows(const RowPlace* first, std::size_t count, RecordBlock& block) {
  const std::size_t at = block.bytes.size();
  const RowPlace& last = first[count - 1];
  const std::size_t length = static_cast<std::size_t>(last.offset + last.length - first->offset);
  block.bytes.resize(at + length);
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(descriptor_, block.bytes.data() + at + got, length - got,
                            static_cast<off_t>(first->offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A file that shrank between the passes reads short: an input/output error.
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  for (const RowPlace* place = first; place != first + count; ++place) {
    block.rows.push_back(RowSpan{at + static_cast<std::size_t>(place->offset - first->offset), place->length,
                                 place->line, place->quoted});
  }
  return true;
}

bool GatheredSpells::next(RecordBlock& block) {
  block.clear();
  if (failed()) return false;
  while (nextEntry_ < entries_.size() && (block.records.empty() || block.bytes.size() < blockBytes_)) {
    Entry& entry = entries_[nextEntry_++];
    InputRecord& record = block.records.emplace_back();
    record.line = entry.line;
    record.mode = std::move(entry.mode);
    record.problem = std::move(entry.problem);
    record.firstRow = block.rows.size();
    // Rows that follow each other in the file (only a line end between them) are read at once.
    const std::vector<RowPlace>& rows = entry.rows;
    for (std::size_t run = 0, end = 1; run < rows.size(); run = end++) {
      while (end < rows.size() && rows[end].offset >= rows[end - 1].offset + rows[end - 1].length &&
             rows[end].offset <= rows[end - 1].offset + rows[end - 1].length + 2) {
        ++end;
      }
      if (!readRows(&rows[run], end - run, block)) return false;
    }
    record.rowCount = entry.rows.size();
    entry.rows = {};  // what was handed over is no longer held
  }
  bytesHanded_ += block.bytes.size();
  block.bytesRead = headerEnd_ + bytesHanded_;
  return !block.records.empty();
}

}  // namespace marrowby::host
