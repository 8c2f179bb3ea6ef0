#include "TableKeySource.h"

#include "CommandLine.h"
#include "host/plugin/TableKeyFile.h"
#include "tables/TableKey.h"

namespace marrowby::cli {

using namespace marrowby::host;

std::optional<host::SecretText> resolveTableKey(const std::optional<std::string>& keyFile) {
  if (keyFile) {
    host::Result<host::SecretText> key = host::readKeyFile(*keyFile);
    if (!key.ok()) {
      printError(key.status().message());
      return std::nullopt;
    }
    return std::move(*key);
  }
  std::string setting = tableKey();
  std::optional<host::SecretText> key(std::in_place, setting.data(), setting.size());
  host::wipeText(setting);
  if (host::Status checked = host::checkTableKey(key->text(), "the key of the MARROWBY_TABLE_KEY setting");
      !checked.ok()) {
    printError(checked.message());
    return std::nullopt;
  }
  return key;
}

}  // namespace marrowby::cli
