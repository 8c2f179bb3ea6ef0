#pragma once
// The key the tables subcommands encipher and decipher with: a key file, else the plug-in's own
// tableKey setting (MARROWBY_TABLE_KEY or the default). Never printed, and wiped with its holder.

#include <optional>
#include <string>

#include "host/base/SecretText.h"

namespace marrowby::cli {

// The contents of keyFile when given, else the tableKey setting. Prints an error naming the file
// or the setting, never the key, and returns nothing when it cannot be read or has a wrong length.
// REQUIRES: the process is not dumpable (a NonDumpable lives) while the key is held.
std::optional<host::SecretText> resolveTableKey(const std::optional<std::string>& keyFile);

}  // namespace marrowby::cli
