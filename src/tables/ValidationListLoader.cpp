#include "tables/ValidationListLoader.h"

#include "tables/EncryptedTableReader.h"
#include "tables/TableRows.h"

namespace marrowby {

bool loadValidationLists(ReferenceData& data, const std::string& path, const std::string& key,
                         std::size_t* rows) {
  RowCounter counter(rows);
  data.validationLists.clear();
  EncryptedTableReader reader;
  if (!openTable(reader, path, key, false)) return false;
  while (reader.readRecord() == 2) {
    counter.count();
    data.validationLists[reader.field(0)].add(reader.field(1));
  }
  return true;
}

}  // namespace marrowby
