#include "tables/CodeTableLoader.h"

#include <string_view>

#include "tables/EncryptedTableReader.h"
#include "tables/TableRows.h"

namespace marrowby {

Status loadCodeTable(ReferenceData& data, const std::string& path, const std::string& key,
                   TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "exactly 4");
  data.codeTexts.clear();
  EncryptedTableReader reader;
  if (Status opened = openTable(reader, path, key, false); !opened.ok()) return opened;
  while (reader.readRecord() == 4) {
    recorder.row();
    const std::string_view code = reader.field(2);
    if (reader.field(0) != "HRG6" || code.compare(0, 2, "UZ") != 0) continue;
    data.codeTexts[std::string(code)] = reader.field(3);  // a later row replaces the text
  }
  return recorder.end(reader);
}

}  // namespace marrowby
