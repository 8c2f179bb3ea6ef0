#pragma once
// Deciphering whole files for the tool, and telling table text from what a wrong key or damage
// gives.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "tables/Blowfish.h"
#include "tables/TableTextCheck.h"

namespace marrowby::cli {

// Deciphers the file piece by piece, handing each deciphered piece to sink. False on a read
// error. REQUIRES: the file is a whole number of blocks.
bool decipherFile(const std::string& path, const Blowfish& cipher,
                  const std::function<void(const unsigned char*, std::size_t)>& sink);

// What the file deciphers to, by the plug-in's rule of table text (TableTextCheck): whether it
// could be read, and its first problem, if any. A wrong key breaks the rule in the first row.
struct DecipheredText {
  bool read = false;
  std::optional<TextProblem> problem;
};
DecipheredText checkDecipheredText(const std::string& path, const Blowfish& cipher);

}  // namespace marrowby::cli
