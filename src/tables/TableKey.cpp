#include "tables/TableKey.h"

#include <cstdlib>
#include <cstring>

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

std::string_view defaultTableKey() { return kDefaultTableKey; }

bool isValidTableKeyLength(std::string_view key) { return !key.empty() && key.size() <= 56; }

void wipeTableKey(std::string& key) {
  // Growing the text to its capacity never moves it, and makes every byte of the storage part of
  // the text, so that all of it may be overwritten.
  key.resize(key.capacity());
  explicit_bzero(key.data(), key.size());
  key.clear();
}

}  // namespace marrowby
