#pragma once
// Shared by the six loaders: opening a reference file with the options of its table, and recording
// what the load saw.

#include <cstddef>
#include <string>
#include <string_view>

#include "containers/Status.h"
#include "tables/EncryptedTableReader.h"
#include "tables/TableLoadStats.h"

namespace marrowby {

// Opens path with the delimiter ',' and the double quote, skipping the header when asked.
inline Status openTable(EncryptedTableReader& reader, const std::string& path, const std::string& key,
                      bool skipHeaderLine) {
  TableReaderOptions options;
  options.skipHeaderLine = skipHeaderLine;
  options.delimiter = ',';
  options.quote = '"';
  return reader.open(path, key, options);
}

// The entry of map under the name of the current row, created when absent. The rows of one name
// usually come together, so the previous row's entry is reused without a lookup; the map is
// node-based, so an entry never moves.
template <class Map>
class RunEntry {
 public:
  explicit RunEntry(Map& map) : map_(map) {}
  typename Map::mapped_type& operator()(std::string_view name) {
    if (entry_ == nullptr || name != name_) {
      name_.assign(name);
      entry_ = &map_[name_];
    }
    return *entry_;
  }

 private:
  Map& map_;
  std::string name_;
  typename Map::mapped_type* entry_ = nullptr;
};

// Records the rows of one load into the caller's stats, when there are any; the row count stays
// right also when a loader leaves by an exception.
class TableStatsRecorder {
 public:
  TableStatsRecorder(TableLoadStats* stats, const char* expectedFields) : stats_(stats) {
    if (stats_ != nullptr) {
      *stats_ = TableLoadStats();
      stats_->expectedFields = expectedFields;
    }
  }
  void row() {
    if (stats_ != nullptr) ++stats_->rows;
  }
  // Reads the rest of the text and returns what the reader found of it (ok when it is intact).
  // REQUIRES: reader holds the record that ended the table.
  Status end(EncryptedTableReader& reader) {
    if (stats_ != nullptr) {
      const std::size_t n = reader.fieldCount();
      const bool filler = n == 1 && reader.field(0).find_first_not_of('\0') == std::string::npos;
      stats_->endingFields = filler ? 0 : n;
    }
    Status text = reader.readToEnd();
    if (stats_ != nullptr) {
      stats_->damaged = reader.damaged();
      stats_->damagedRow = reader.damagedRow();
      stats_->damagedFromStart = reader.damagedFromStart();
      stats_->empty = text.ok() && reader.emptyText();
    }
    return text;
  }

 private:
  TableLoadStats* stats_;
};

}  // namespace marrowby
