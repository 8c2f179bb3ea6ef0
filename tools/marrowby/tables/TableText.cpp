#include "TableText.h"

#include <fstream>
#include <vector>

namespace marrowby::cli {


bool decipherFile(const std::string& path, const Blowfish& cipher,
                  const std::function<void(const unsigned char*, std::size_t)>& sink) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> buffer(64 * 1024);  // a multiple of the block size
  for (;;) {
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    const std::size_t n = static_cast<std::size_t>(in.gcount());
    if (n == 0) break;
    cipher.decipherBlocks(buffer.data(), n / Blowfish::kBlockSize);
    sink(buffer.data(), n);
  }
  return !in.bad();
}

std::optional<bool> decipheresToTableText(const std::string& path, const Blowfish& cipher) {
  bool zerosSeen = false;
  bool good = true;
  const bool read = decipherFile(path, cipher, [&](const unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n && good; ++i) {
      const unsigned char c = data[i];
      if (c == 0) {
        zerosSeen = true;
      } else if (zerosSeen || (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) {
        good = false;
      }
    }
  });
  if (!read) return std::nullopt;
  return good;
}

}  // namespace marrowby::cli
