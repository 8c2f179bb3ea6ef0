#include "tables/ValidationListLoader.h"

#include "tables/EncryptedTableReader.h"
#include "tables/TableRows.h"

namespace marrowby {

bool loadValidationLists(ReferenceData& data, const std::string& path, const std::string& key,
                         TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "exactly 2");
  data.validationLists.clear();
  EncryptedTableReader reader;
  if (!openTable(reader, path, key, false)) return false;
  RunEntry listOf(data.validationLists);
  while (reader.readRecord() == 2) {
    recorder.row();
    listOf(reader.field(0)).add(reader.field(1));
  }
  recorder.end(reader);
  return true;
}

}  // namespace marrowby
