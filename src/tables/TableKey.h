#pragma once
// The preparation setting tableKey: MARROWBY_TABLE_KEY when set and not empty, else the default.
// The key is never printed, logged or written anywhere.

#include <string>

namespace marrowby {

// The key to decipher the reference tables with.
std::string tableKey();
// Blowfish accepts keys of 1 to 56 bytes.
bool isValidTableKeyLength(const std::string& key);

}  // namespace marrowby
