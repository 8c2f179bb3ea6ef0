#pragma once
// Shared by the six loaders: opening a reference file with the options of its table, and counting
// the rows that belonged to it.

#include <cstddef>
#include <string>

#include "tables/EncryptedTableReader.h"

namespace marrowby {

// Opens path with the delimiter ',' and the double quote, skipping the header when asked.
inline bool openTable(EncryptedTableReader& reader, const std::string& path, const std::string& key,
                      bool skipHeaderLine) {
  TableReaderOptions options;
  options.skipHeaderLine = skipHeaderLine;
  options.delimiter = ',';
  options.quote = '"';
  return reader.open(path, key, options);
}

// Counts rows into the caller's counter, when there is one; the count stays right also when a
// loader leaves by an exception.
class RowCounter {
 public:
  explicit RowCounter(std::size_t* rows) : rows_(rows) {
    if (rows_ != nullptr) *rows_ = 0;
  }
  void count() {
    if (rows_ != nullptr) ++*rows_;
  }

 private:
  std::size_t* rows_;
};

}  // namespace marrowby
