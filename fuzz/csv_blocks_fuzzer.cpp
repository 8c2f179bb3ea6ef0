// The block reader of CSV activity against a reference that reads the same bytes row by row: the
// records, their lines, problems and cells must agree, at a block size and strictness chosen by
// the first byte of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CsvSpellsReference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::size_t kBlockSizes[] = {1, 3, 16, 64, 256, 4096, 65536, 1u << 20};
  const std::size_t blockBytes = kBlockSizes[data[0] % 8];
  const bool strict = (data[0] & 8) != 0;
  const std::string mode = (data[0] & 16) != 0 ? "" : "APC";
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string referenceHeader;
  std::string header;
  const auto expected = marrowby::testing::referenceRecords(text, mode, strict, referenceHeader);
  const auto found = marrowby::testing::blockRecords(text, mode, strict, blockBytes, header);
  if (expected.empty() != found.empty() && referenceHeader.empty() == header.empty()) std::abort();
  if (referenceHeader.empty() != header.empty()) std::abort();
  if (!(expected == found)) std::abort();
  return 0;
}
