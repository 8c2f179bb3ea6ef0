#include "tables/TableKey.h"

#include <cstdlib>

namespace marrowby {

namespace {
// The default key of the reference files, used when no setting overrides it.
constexpr const char* kDefaultTableKey = "K_7394lantmore";
}  // namespace

std::string tableKey() {
  const char* setting = std::getenv("MARROWBY_TABLE_KEY");
  if (setting != nullptr && *setting != '\0') return setting;
  return kDefaultTableKey;
}

bool isValidTableKeyLength(const std::string& key) { return !key.empty() && key.size() <= 56; }

}  // namespace marrowby
