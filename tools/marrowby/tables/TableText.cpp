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

DecipheredText checkDecipheredText(const std::string& path, const Blowfish& cipher) {
  TableTextCheck check;
  DecipheredText result;
  result.read = decipherFile(path, cipher, [&](const unsigned char* data, std::size_t n) { check.feed(data, n); });
  if (result.read) result.problem = check.finish();
  return result;
}

}  // namespace marrowby::cli
