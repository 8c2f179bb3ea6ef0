#pragma once
// The key the tables subcommands encipher and decipher with: a key file, else the plug-in's own
// tableKey setting (MARROWBY_TABLE_KEY or the default). Never printed.

#include <optional>
#include <string>

namespace marrowby::cli {

// The contents of keyFile when given, else the tableKey setting. Prints an error naming the file
// or the setting, never the key, and returns nothing when it cannot be read or has a wrong length.
std::optional<std::string> resolveTableKey(const std::optional<std::string>& keyFile);

}  // namespace marrowby::cli
