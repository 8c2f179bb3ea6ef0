#include "tables/ValidationListLoader.h"

#include "tables/EncryptedTableReader.h"
#include "tables/TableRows.h"

namespace marrowby {

Status loadValidationLists(ReferenceData& data, const std::string& path, const std::string& key,
                         TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "exactly 2");
  data.validationLists.clear();
  EncryptedTableReader reader;
  if (Status opened = openTable(reader, path, key, false); !opened.ok()) return opened;
  RunEntry listOf(data.validationLists);
  while (reader.readRecord() == 2) {
    recorder.row();
    listOf(reader.field(0)).add(reader.field(1));
  }
  return recorder.end(reader);
}

}  // namespace marrowby
