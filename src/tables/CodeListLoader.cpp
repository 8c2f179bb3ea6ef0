#include "tables/CodeListLoader.h"

#include <string>
#include <string_view>

#include "model/Numbers.h"
#include "tables/EncryptedTableReader.h"
#include "tables/TableRows.h"

namespace marrowby {

bool loadCodeLists(ReferenceData& data, const std::string& path, const std::string& key,
                   TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "exactly 3");
  data.lists.clear();
  EncryptedTableReader reader;
  if (!openTable(reader, path, key, false)) return false;
  // A list's rows are usually adjacent: the previous row's list is reused without a lookup. Its
  // node in the index never moves.
  CodeList* list = nullptr;
  std::string listName;
  while (reader.readRecord() == 3) {
    recorder.row();
    const std::string_view name = reader.field(0);
    if (list == nullptr || name != listName) {
      listName.assign(name);
      list = &data.lists[listName];
    }
    // A later row for the same code replaces the value.
    list->set(reader.field(1), parseTableInteger(reader.field(2)).value_or(-1));
  }
  recorder.end(reader);
  return true;
}

}  // namespace marrowby
