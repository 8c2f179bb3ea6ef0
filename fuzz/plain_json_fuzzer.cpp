// Any bytes as an answer for the counts of "marrowby group": whenever the short reader of plain
// answers reads the text whole, rapidjson's reader must read it too and make the very same calls.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "JsonCallLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string plain;
  if (!marrowby::testing::plainCalls(text, plain)) return 0;
  std::string full;
  if (!marrowby::testing::rapidjsonCalls(text, full) || plain != full) {
    std::fprintf(stderr, "plain reader and rapidjson differ:\n%s\n%s\n", plain.c_str(), full.c_str());
    std::abort();
  }
  return 0;
}
