#pragma once
// Deciphering whole files for the tool, and telling table text from what a wrong key gives.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "tables/Blowfish.h"

namespace marrowby::cli {

// Deciphers the file piece by piece, handing each deciphered piece to sink. False on a read
// error. REQUIRES: the file is a whole number of blocks.
bool decipherFile(const std::string& path, const Blowfish& cipher,
                  const std::function<void(const unsigned char*, std::size_t)>& sink);

// Whether the file deciphers to table text: printable single-byte text with tab, CR and LF,
// followed only by the zero filler of the last block. A wrong key gives control bytes and zeros
// all over. Nothing when the file cannot be read.
std::optional<bool> decipheresToTableText(const std::string& path, const Blowfish& cipher);

}  // namespace marrowby::cli
