#include "tables/CodeTableLoader.h"

#include <string_view>

#include "tables/EncryptedTableReader.h"
#include "tables/TableRows.h"

namespace marrowby {

bool loadCodeTable(ReferenceData& data, const std::string& path, const std::string& key,
                   TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "exactly 4");
  data.codeTexts.clear();
  EncryptedTableReader reader;
  if (!openTable(reader, path, key, false)) return false;
  while (reader.readRecord() == 4) {
    recorder.row();
    const std::string_view code = reader.field(2);
    if (reader.field(0) != "HRG6" || code.compare(0, 2, "UZ") != 0) continue;
    data.codeTexts[std::string(code)] = reader.field(3);  // a later row replaces the text
  }
  recorder.end(reader);
  return true;
}

}  // namespace marrowby
