#pragma once
// "marrowby tables": encipher, decipher and check reference tables. The key comes from
// --key-file or the tableKey setting, never from the command line.

#include <optional>
#include <string>

#include "CommandLine.h"

namespace marrowby::cli {

// Each returns an exit code and prints its own errors, naming the file and what is wrong.
int encryptTable(const std::string& input, const std::string& output, const std::string& key);
int decryptTable(const std::string& input, const std::optional<std::string>& output,
                 const std::string& key, bool raw);
int checkTables(const std::string& folder, const std::string& key);

}  // namespace marrowby::cli
