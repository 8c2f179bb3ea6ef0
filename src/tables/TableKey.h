#pragma once
// The preparation setting tableKey: MARROWBY_TABLE_KEY when set and not empty, else the default.
// The key is never printed, logged or written anywhere, and every copy the plug-in makes of it is
// wiped once the tables are deciphered.

#include <string>
#include <string_view>

namespace marrowby {

// The key to decipher the reference tables with.
std::string tableKey();
// The built-in default key, whatever the setting says (the key of the demo tables).
std::string_view defaultTableKey();
// Blowfish accepts keys of 1 to 56 bytes.
bool isValidTableKeyLength(std::string_view key);

// Zeros every byte of key's storage (the block on the heap, or the buffer inside the string when
// the text is short) and empties it, in a way the compiler may not leave out.
void wipeTableKey(std::string& key);

// Wipes a key when the scope ends, however it ends. REQUIRES: key outlives the object.
class TableKeyWipe {
 public:
  explicit TableKeyWipe(std::string& key) : key_(key) {}
  TableKeyWipe(const TableKeyWipe&) = delete;
  TableKeyWipe& operator=(const TableKeyWipe&) = delete;
  ~TableKeyWipe() { wipeTableKey(key_); }

 private:
  std::string& key_;
};

}  // namespace marrowby
