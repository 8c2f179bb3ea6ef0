// marrowby-host [PLUGIN [DATA_FOLDER [REQUEST_FILE...]]]
//
// Loads the plug-in with dlopen (PLUGIN, else the one its build found: MARROWBY_DEFAULT_PLUGIN),
// prints its identity and refuses a plug-in of another major version than the header's, prepares
// it from DATA_FOLDER when given (a folder path; a trailing '/' is added), then sends each request
// (one JSON document per file, "-" for standard input; a few built-in requests when no file is
// named) and prints each response on its own line.

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "marrowby/plugin.h"

namespace {

const char* const kBuiltInRequests[] = {
    R"({"Group":"ACC","Spell":{"Id":"S1","Episodes":[{"Id":"E1","ACC_CCUF":"01","BCSD":"0","ACSD":"2","BRSD":"0","ARSD":"2","RSD":"0","NSD":"1","DSD":"0","LSD":"0","CCL2D":"0","CCL3D":"3","CC_Start_Date":"20200401","CC_Discharge_Date":"20200404"}]}})",
    R"({"Group":"EM","Spell":{"Id":"S2","Episodes":[{"Id":"E1","Age":"34","AEPatGroup":"10","Invest":["01","05"],"Treat":["02"]}]}})",
    R"({"Group":"NRD","Spell":{"Id":"S3","Episodes":[{"Id":"E1","RenalMod":"HD","RenalSite":"HOSP","RenalAccess":"AVF","HBV":"NEG","HCV":"NEG","HIV":"NEG","Age":"62"}]}})",
    R"({"Spell":{}})",
};

template <class F>
F symbol(void* module, const char* name) {
  void* p = dlsym(module, name);
  if (!p) throw std::runtime_error(std::string("missing export ") + name);
  return reinterpret_cast<F>(p);
}

std::string readAll(const std::string& path) {
  if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef MARROWBY_DEFAULT_PLUGIN
  const char* const plugin = argc >= 2 ? argv[1] : MARROWBY_DEFAULT_PLUGIN;
#else
  if (argc < 2) {
    std::cerr << "usage: marrowby-host PLUGIN [DATA_FOLDER [REQUEST_FILE...]]\n";
    return 2;
  }
  const char* const plugin = argv[1];
#endif
  void* module = dlopen(plugin, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::cerr << "marrowby-host: " << dlerror() << "\n";
    return 1;
  }
  try {
    auto pluginName = symbol<const char* (*)()>(module, "CS_PluginName");
    auto description = symbol<const char* (*)()>(module, "CS_Description");
    auto versionMajor = symbol<int (*)()>(module, "CS_VersionMjr");
    auto versionMinor = symbol<int (*)()>(module, "CS_VersionMnr");
    auto prepare = symbol<bool (*)(const char*)>(module, "CS_Prepare");
    auto process = symbol<size_t (*)(void*, const char*, char*, size_t)>(module, "CS_Process");
    std::cout << pluginName() << " " << versionMajor() << "." << versionMinor() << " ("
              << description() << ")\n";
    // The header describes the interface of its own major version; minor versions only add.
    if (versionMajor() != MARROWBY_VERSION_MAJOR) {
      throw std::runtime_error("the plug-in's major version is not the header's " +
                               std::to_string(MARROWBY_VERSION_MAJOR));
    }

    if (argc >= 3) {
      std::string folder = argv[2];
      if (!folder.empty() && folder.back() != '/') folder += '/';
      bool ready = prepare(folder.c_str());
      std::cout << "prepared: " << (ready ? "yes" : "no") << "\n";
    }
    std::vector<std::string> requests;
    for (int i = 3; i < argc; ++i) requests.push_back(readAll(argv[i]));
    if (requests.empty()) requests.assign(std::begin(kBuiltInRequests), std::end(kBuiltInRequests));

    std::vector<char> buffer(4096);
    for (const std::string& request : requests) {
      size_t n = process(nullptr, request.c_str(), buffer.data(), buffer.size());
      if (n >= buffer.size()) {  // cut: a buffer of n + 1 bytes holds it whole
        buffer.resize(n + 1);
        n = process(nullptr, request.c_str(), buffer.data(), buffer.size());
      }
      std::cout << std::string(buffer.data(), n ? n - 1 : 0) << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "marrowby-host: " << e.what() << "\n";
    dlclose(module);
    return 1;
  }
  dlclose(module);
  return 0;
}
