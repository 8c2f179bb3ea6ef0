#include "host/input/GatheredSpells.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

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
    return Status::Error("is not UTF-8, and --gather-spells reads UTF-8 files only: save it as UTF-8 first");
  }
  return Status::Ok();
}

void GatheredSpells::collect() {
  RecordBlock block;
  std::vector<std::string_view> cells;
  std::vector<std::string> quoted;
  std::string key;
  std::uint64_t base = headerEnd_;  // the offset of the block's first byte
  while (reader_.next(block)) {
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
}

bool GatheredSpells::readRow(const RowPlace& place, RecordBlock& block) {
  const std::size_t at = block.bytes.size();
  block.bytes.resize(at + place.length);
  std::size_t got = 0;
  while (got < place.length) {
    const ssize_t n = pread(descriptor_, block.bytes.data() + at + got, place.length - got,
                            static_cast<off_t>(place.offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A file that shrank between the passes reads short: an input/output error.
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  block.rows.push_back(RowSpan{at, place.length, place.line, place.quoted});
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
    for (const RowPlace& place : entry.rows) {
      if (!readRow(place, block)) return false;
    }
    record.rowCount = entry.rows.size();
    entry.rows = {};  // what was handed over is no longer held
  }
  bytesHanded_ += block.bytes.size();
  block.bytesRead = headerEnd_ + bytesHanded_;
  return !block.records.empty();
}

}  // namespace marrowby::host
