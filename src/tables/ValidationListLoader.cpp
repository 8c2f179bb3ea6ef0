#include "tables/ValidationListLoader.h"

#include <string>
#include <string_view>

#include "tables/EncryptedTableReader.h"
#include "tables/TableRows.h"

namespace marrowby {

bool loadValidationLists(ReferenceData& data, const std::string& path, const std::string& key,
                         TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "exactly 2");
  data.validationLists.clear();
  EncryptedTableReader reader;
  if (!openTable(reader, path, key, false)) return false;
  // A list's rows are usually adjacent: the previous row's list is reused without a lookup. Its
  // node in the index never moves.
  ValidationList* list = nullptr;
  std::string listName;
  while (reader.readRecord() == 2) {
    recorder.row();
    const std::string_view name = reader.field(0);
    if (list == nullptr || name != listName) {
      listName.assign(name);
      list = &data.validationLists[listName];
    }
    list->add(reader.field(1));
  }
  recorder.end(reader);
  return true;
}

}  // namespace marrowby
