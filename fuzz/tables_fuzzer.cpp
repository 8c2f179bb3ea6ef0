// Fuzzes the enciphered table reader, the six loaders and the modes' preparation: the input is split
// at each byte 0x01 into up to six parts, the plaintexts of the six files in load order. A part that
// starts with 0x02 is written as it stands (raw enciphered bytes, any length); the others are
// enciphered with the table key. The folder is then prepared, and when the modes got registered a
// request of every mode is grouped and must be answered with well-formed JSON.

#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/Processor.h"
#include "tables/Blowfish.h"
#include "tables/TableKey.h"
#include "tables/TableLoadError.h"
#include "tables/TableLoaders.h"

namespace {

std::string folder;

const char* const kRequests[] = {
    R"({"Group":"APC","Spell":{"Id":"S","Episodes":[{"Id":"E1","Age":"54","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"3","MAINSPEF":"100","NEOCARE":"8","TRETSPEF":"100","Diagnosis":["K297","I10X"],"Procedure":["W371","Z942"]},{"Id":"E2","Age":"54","SEX":"1","EpiDur":"2","Diagnosis":["J181"]}]}})",
    R"({"Group":"ACC","Spell":{"Episodes":[{"Id":"E1","ACC_CCUF":"01","BCSD":"0","ACSD":"2","BRSD":"0","ARSD":"2","RSD":"0","NSD":"1","DSD":"0","LSD":"0","CCL2D":"0","CCL3D":"3","CC_Start_Date":"20200401","CC_Discharge_Date":"20200404"}]}})",
    R"({"Group":"NCC","Spell":{"Episodes":[{"Id":"E1","CCDate":"20200401","DISDATE":"20200403","NCC_CCUF":"13","Age_days":"0","DISMETH":"1","GestLen":"40","PerWt":"3.000","CCAC":["01"]}]}})",
    R"({"Group":"PCC","Spell":{"Episodes":[{"Id":"E1","CCDate":"20200401","DISDATE":"20200402","DISMETH":"1","PCC_CCUF":"04","CCAC":["52"],"Diagnosis":["J189"]}]}})",
    R"({"Group":"NAC","Spell":{"Episodes":[{"Id":"E1","Age":"40","SEX":"2","MAINSPEF":"300","TRETSPEF":"300","FIRSTATT":"1","Procedure":["X701"]}]}})",
    R"({"Group":"EM","Spell":{"Episodes":[{"Id":"E1","Age":"34","AEPatGroup":"10","Invest":["01","05"],"Treat":["02"]}]}})",
    R"({"Group":"NRD","Spell":{"Episodes":[{"Id":"E1","RenalMod":"HD","RenalSite":"1","RenalAccess":"AVF","HBV":"NEG","HCV":"NEG","HIV":"NEG","Age":"60"}]}})",
};

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string encipher(std::string text, const std::string& key) {
  text.resize((text.size() + 7) / 8 * 8, '\0');
  marrowby::Blowfish cipher(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  cipher.encipherBlocks(reinterpret_cast<unsigned char*>(text.data()), text.size() / 8);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/marrowby-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  folder = pattern + "/";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string key = marrowby::tableKey();
  size_t start = 0;
  for (size_t i = 0; i < marrowby::kTableFileCount; ++i) {
    size_t end = start <= input.size() ? input.find('\x01', start) : std::string::npos;
    std::string part = start <= input.size() ? input.substr(start, end == std::string::npos ? end : end - start) : "";
    start = end == std::string::npos ? input.size() + 1 : end + 1;
    const std::string path = folder + marrowby::kTableFiles[i].fileName;
    if (!part.empty() && part[0] == '\x02') {
      writeFile(path, part.substr(1));
    } else {
      writeFile(path, encipher(part, key));
    }
  }

  marrowby::Processor processor;
  try {
    processor.Prepare(folder.c_str());
  } catch (const marrowby::TableLoadError&) {
    return 0;
  }
  if (processor.modeTable().empty()) return 0;
  std::vector<char> buffer(1 << 16);
  for (const char* request : kRequests) {
    size_t n = processor.Process(nullptr, request, buffer.data(), buffer.size());
    if (n == 0 || n >= buffer.size()) continue;
    rapidjson::Document document;
    document.Parse(buffer.data(), n - 1);
    if (document.HasParseError() || !document.IsObject()) {
      std::fprintf(stderr, "response is not a JSON object: %.2000s\n", buffer.data());
      std::abort();
    }
  }
  return 0;
}
