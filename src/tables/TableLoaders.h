#pragma once
// The six table loaders. Each opens one enciphered file with the given key, reads records until the
// first one with an unexpected field count, and fills its index of ReferenceData (emptied first).
// Each returns an error naming the file when it cannot be read or its deciphered text is damaged
// (EncryptedTableReader::readToEnd), with what it loaded before left in the index; a table naming
// a missing rule or list raises TableLoadError. When stats is given, it receives what the load saw
// (rows, how the table ended, whether its text was intact).

#include <cstddef>
#include <string>

#include "containers/Status.h"

#include "tables/CodeListLoader.h"
#include "tables/CodeTableLoader.h"
#include "tables/CombinationLoader.h"
#include "tables/ReferenceData.h"
#include "tables/RuleDefinitionLoader.h"
#include "tables/TriggerTableLoader.h"
#include "tables/ValidationListLoader.h"

namespace marrowby {

using TableLoader = Status (*)(ReferenceData& data, const std::string& path, const std::string& key,
                             TableLoadStats* stats);

// One reference file: its name inside the data folder and its loader.
struct TableFile {
  const char* fileName;
  TableLoader load;
};

// The whole deciphered text of path against the rule of table text, for a table whose load ended
// early (by a TableLoadError): ok, or the reader's error. stats, when given, gets whether and where
// the text is damaged.
Status checkTableText(const std::string& path, const std::string& key, TableLoadStats* stats);

// The six files in load order: later tables refer to the rules and lists of earlier ones.
constexpr std::size_t kTableFileCount = 6;
extern const TableFile kTableFiles[kTableFileCount];

}  // namespace marrowby
