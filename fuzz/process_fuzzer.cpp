// Fuzzes request processing on a prepared processor: any bytes as a request must be answered with
// well-formed JSON, a cut response must report the same length as the whole one, and the explained
// answer must be the same response with the trace array as its last member.
//
// The tables come from MARROWBY_FUZZ_TABLES (a folder path ending in '/'), by default the demo tables
// that the normal build enciphers into build/data/demo/. Without them the processor stays unprepared
// and only request reading and response writing are fuzzed.

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/Processor.h"
#include "tables/TableLoadError.h"

namespace {

marrowby::Processor* processor = nullptr;

std::string tableFolder() {
  if (const char* folder = std::getenv("MARROWBY_FUZZ_TABLES")) return folder;
  return MARROWBY_SOURCE_DIR "/build/data/demo/";
}

[[noreturn]] void fail(const char* what, const std::string& response) {
  std::fprintf(stderr, "%s: %.2000s\n", what, response.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  processor = new marrowby::Processor();
  const std::string folder = tableFolder();
  bool prepared = false;
  try {
    prepared = processor->Prepare(folder.c_str());
  } catch (const marrowby::TableLoadError& error) {
    std::fprintf(stderr, "process fuzzer: table load error: %s\n", error.what());
  }
  std::fprintf(stderr, "process fuzzer: tables from %s %s\n", folder.c_str(),
               prepared ? "prepared" : "not fully prepared (modes may be unregistered)");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A host passes a NUL-terminated text: an embedded NUL ends the request there.
  const std::string request(reinterpret_cast<const char*>(data), size);
  static std::vector<char> whole(1 << 22);
  const size_t n = processor->Process(nullptr, request.c_str(), whole.data(), whole.size());
  if (n == 0 || n >= whole.size()) return 0;  // larger than any fuzz input makes
  const std::string response(whole.data(), n - 1);
  if (whole[n - 1] != '\0') fail("response not NUL-terminated", response);

  rapidjson::Document document;
  document.Parse(response.c_str(), response.size());
  if (document.HasParseError() || !document.IsObject()) fail("response is not a JSON object", response);
  if (response != "{}" && (!document.HasMember("Success") || !document.HasMember("Episodes"))) {
    fail("response lacks Success or Episodes", response);
  }

  char small[256];
  const size_t cut = processor->Process(nullptr, request.c_str(), small, sizeof small);
  if (n <= sizeof small) {
    if (cut != n || std::memcmp(small, whole.data(), n) != 0) fail("short response differs when it fits", response);
  } else if (cut != n - 1 || small[255] != '\0' || std::memcmp(small, whole.data(), 255) != 0) {
    fail("cut response differs from the whole one", response);
  }

  static std::vector<char> explainedSpace(1 << 24);
  const size_t e = processor->Explain(request.c_str(), explainedSpace.data(), explainedSpace.size());
  if (e == 0 || e >= explainedSpace.size()) return 0;
  const std::string explained(explainedSpace.data(), e - 1);
  const std::string open = response.substr(0, response.size() - 1) + (response == "{}" ? "" : ",") +
                           "\"Trace\":[";
  if (explained.compare(0, open.size(), open) != 0) fail("explained answer differs", explained);
  rapidjson::Document traced;
  traced.Parse(explained.c_str(), explained.size());
  if (traced.HasParseError() || !traced.IsObject() || !traced.HasMember("Trace") ||
      !traced["Trace"].IsArray()) {
    fail("explained answer is not the response with a trace array", explained);
  }
  return 0;
}
