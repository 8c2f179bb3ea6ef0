#include "tables/CodeListLoader.h"

#include "model/Numbers.h"
#include "tables/EncryptedTableReader.h"
#include "tables/TableRows.h"

namespace marrowby {

Status loadCodeLists(ReferenceData& data, const std::string& path, const std::string& key,
                   TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "exactly 3");
  data.lists.clear();
  EncryptedTableReader reader;
  if (Status opened = openTable(reader, path, key, false); !opened.ok()) return opened;
  RunEntry listOf(data.lists);
  while (reader.readRecord() == 3) {
    recorder.row();
    // A later row for the same code replaces the value.
    listOf(reader.field(0)).set(reader.field(1), parseTableInteger(reader.field(2)).value_or(-1));
  }
  return recorder.end(reader);
}

}  // namespace marrowby
