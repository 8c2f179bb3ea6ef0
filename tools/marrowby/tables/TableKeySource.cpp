#include "TableKeySource.h"

#include "CommandLine.h"
#include "host/plugin/TableKeyFile.h"
#include "tables/TableKey.h"

namespace marrowby::cli {

using namespace marrowby::host;

std::optional<std::string> resolveTableKey(const std::optional<std::string>& keyFile) {
  if (keyFile) {
    host::Result<std::string> key = host::readKeyFile(*keyFile);
    if (!key.ok()) {
      printError(key.status().message());
      return std::nullopt;
    }
    return std::move(*key);
  }
  std::string key = tableKey();
  if (host::Status checked = host::checkTableKey(key, "the key of the MARROWBY_TABLE_KEY setting");
      !checked.ok()) {
    printError(checked.message());
    return std::nullopt;
  }
  return key;
}

}  // namespace marrowby::cli
