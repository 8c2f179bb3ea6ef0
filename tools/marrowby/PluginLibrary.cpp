#include "PluginLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "CommandLine.h"

namespace marrowby::cli {

namespace {

constexpr const char* kPluginFile = "ProcessorMarrowby.so";
constexpr const char* kTableFiles[] = {"ValidationLists.csv.enc", "Lists.csv.enc",
                                        "RuleDefs.csv.enc",        "TriggerAndRulesToHrg.csv.enc",
                                        "Combination.csv.enc",     "Code.csv.enc"};
constexpr const char* kModeCodes[] = {"ACC", "APC", "EM", "NAC", "NCC", "NRD", "PCC"};

template <typename Function>
bool resolve(void* handle, const char* symbol, Function& into, std::string& error) {
  void* address = dlsym(handle, symbol);
  if (address == nullptr) {
    if (error.empty()) error = std::string("it does not export ") + symbol;
    return false;
  }
  into = reinterpret_cast<Function>(address);
  return true;
}

bool isFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::optional<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
  // The module stays loaded for the life of the process: worker threads may still be inside it
  // while the program winds down.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "dlopen failed";
    return std::nullopt;
  }
  PluginLibrary library;
  library.path_ = path;
  bool ok = resolve(handle, "CS_PluginName", library.name_, error);
  ok = resolve(handle, "CS_ProtocolFormat", library.protocolFormat_, error) && ok;
  ok = resolve(handle, "CS_Description", library.description_, error) && ok;
  ok = resolve(handle, "CS_VersionMjr", library.versionMajor_, error) && ok;
  ok = resolve(handle, "CS_VersionMnr", library.versionMinor_, error) && ok;
  ok = resolve(handle, "GetVersion", library.version_, error) && ok;
  ok = resolve(handle, "Info", library.info_, error) && ok;
  ok = resolve(handle, "CS_PrepareChecked", library.prepareChecked_, error) && ok;
  ok = resolve(handle, "CS_Process", library.process_, error) && ok;
  ok = resolve(handle, "CS_Explain", library.explain_, error) && ok;
  ok = resolve(handle, "CS_GetSchema", library.schema_, error) && ok;
  if (!ok) {
    error = path + " is not the Marrowby plug-in: " + error;
    return std::nullopt;
  }
  return library;
}

PluginInfo PluginLibrary::info() const {
  PluginInfo info{};
  info_(&info);
  return info;
}

int PluginLibrary::prepare(const std::string& folder, std::string& message) const {
  std::vector<char> text(4096, '\0');
  const int result = prepareChecked_(folder.c_str(), text.data(), text.size());
  message = text.data();
  return result;
}

namespace {

// Calls serve(buffer, capacity) until the response fits, growing buffer: a result not smaller than
// the capacity means the response was cut, and it is then its full length.
template <typename Serve>
std::size_t serveWhole(Serve serve, std::vector<char>& buffer) {
  if (buffer.size() < 4096) buffer.resize(4096);
  for (;;) {
    const std::size_t result = serve(buffer.data(), buffer.size());
    if (result == 0) return 0;
    if (result < buffer.size()) return result - 1;
    buffer.resize(result + 1);
  }
}

}  // namespace

std::size_t PluginLibrary::process(const char* request, std::vector<char>& buffer) const {
  return serveWhole([&](char* out, std::size_t n) { return process_(nullptr, request, out, n); },
                    buffer);
}

std::size_t PluginLibrary::explain(const char* request, std::vector<char>& buffer) const {
  return serveWhole([&](char* out, std::size_t n) { return explain_(request, out, n); }, buffer);
}

std::string PluginLibrary::schema() const {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const std::size_t result = schema_(buffer.data(), buffer.size());
    if (result == 0) return std::string();
    if (result < buffer.size()) return std::string(buffer.data(), result - 1);
    buffer.resize(result + 1);
  }
}

std::string executableFolder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "./";
  std::string folder = self.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::optional<std::string> findPlugin(const std::string& given, std::string& tried) {
  if (!given.empty()) {
    tried = given;
    if (isFile(given)) return given;
    return std::nullopt;
  }
  const std::string self = executableFolder();
  // Next to the program (an installed bin folder or a copy), then the build tree (the module sits
  // at the top of the build folder, the program in tools/marrowby/), then an install tree.
  const std::string candidates[] = {self + kPluginFile, self + "../" + kPluginFile,
                                    self + "../../" + kPluginFile,
                                    self + "../lib/marrowby/" + kPluginFile,
                                    self + "../lib/" + kPluginFile};
  tried.clear();
  for (const std::string& candidate : candidates) {
    if (!tried.empty()) tried += ", ";
    tried += candidate;
    if (isFile(candidate)) {
      std::error_code error;
      std::filesystem::path normal = std::filesystem::weakly_canonical(candidate, error);
      return error ? candidate : normal.string();
    }
  }
  return std::nullopt;
}

std::optional<std::string> demoDataFolder() {
  // Only places relative to the program: a copied or installed program never reaches back into
  // the build tree it was built in.
  const std::string self = executableFolder();
  const std::string candidates[] = {self + "../../data/demo/", self + "../share/marrowby/demo/"};
  for (const std::string& candidate : candidates) {
    if (isFile(candidate + kTableFiles[0])) {
      std::error_code error;
      std::filesystem::path normal = std::filesystem::weakly_canonical(candidate, error);
      std::string folder = error ? candidate : normal.string();
      if (folder.back() != '/') folder += '/';
      return folder;
    }
  }
  return std::nullopt;
}

TablePreparation prepareTables(const PluginLibrary& library, std::string folder,
                               const std::optional<std::string>& keyFile, bool demoTables) {
  TablePreparation result;
  {
    struct stat info {};
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    result.folder = bare + "/";
    if (stat(bare.c_str(), &info) != 0) {
      result.message = errno == ENOENT ? "the data folder " + bare + "/ does not exist"
                                       : "cannot read the data folder " + bare + ": " + reasonOf(errno);
      return result;
    }
    if (!S_ISDIR(info.st_mode)) {
      result.message = "the data folder " + bare +
                       " is a file, not a folder: name the folder that holds the six table files";
      return result;
    }
  }
  // The plug-in takes the folder as a plain prefix of the file names.
  if (folder.back() != '/') folder += '/';
  result.folder = folder;
  std::string missing;
  for (const char* file : kTableFiles) {
    const std::string path = folder + file;
    if (!isFile(path)) {
      missing += (missing.empty() ? "" : ", ") + std::string(file);
      continue;
    }
    std::FILE* table = std::fopen(path.c_str(), "rb");
    if (table == nullptr) {
      result.message = "cannot read " + path + ": " + reasonOf(errno);
      return result;
    }
    std::fclose(table);
  }
  if (!missing.empty()) {
    result.message = "the data folder " + folder + " lacks " + missing;
    return result;
  }
  std::optional<std::string> key;
  if (keyFile) {
    key = readTableKey(keyFile, result.message);
    if (!key) return result;
  }

  // The plug-in reads its key from this setting during preparation; the setting is put back
  // afterwards, so the key does not linger in this process's environment.
  const char* previous = std::getenv("MARROWBY_TABLE_KEY");
  const std::optional<std::string> saved =
      previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
  if (key) {
    setenv("MARROWBY_TABLE_KEY", key->c_str(), 1);
  } else if (demoTables) {
    // The demo tables are enciphered with the default key, whatever key the user's own tables use.
    unsetenv("MARROWBY_TABLE_KEY");
  }
  std::string message;
  const int prepared = library.prepare(folder, message);
  result.pluginCalled = true;
  if (saved) {
    setenv("MARROWBY_TABLE_KEY", saved->c_str(), 1);
  } else {
    unsetenv("MARROWBY_TABLE_KEY");
  }
  result.pluginMessage = message;

  if (prepared < 0) {
    result.outcome = TablePreparation::Outcome::TableLoadError;
    result.message = "the reference tables in " + folder + " are inconsistent: " + message;
    return result;
  }
  if (prepared > 0) {
    result.outcome = TablePreparation::Outcome::Ready;
    return result;
  }
  for (const char* code : kModeCodes) {
    if (message.find(std::string("mode ") + code + " could not prepare") != std::string::npos) {
      result.unpreparedModes.emplace_back(code);
    }
  }
  if (result.unpreparedModes.size() == std::size(kModeCodes)) {
    result.message = "the tables in " + folder +
                     " deciphered to nothing usable (no mode could prepare): the table key may be "
                     "wrong (MARROWBY_TABLE_KEY or --key-file)";
    result.unpreparedModes.clear();
    return result;
  }
  if (result.unpreparedModes.empty()) {
    result.message = "the plug-in could not prepare with the tables in " + folder +
                     (message.empty() ? std::string() : ": " + message);
    return result;
  }
  std::string modes;
  for (const std::string& code : result.unpreparedModes) modes += " " + code;
  result.outcome = TablePreparation::Outcome::SomeModesUnprepared;
  result.message = "the tables in " + folder + " lack what these modes need:" + modes +
                   "; their records will not group";
  return result;
}

std::optional<PreparedPlugin> loadPreparedPlugin(const std::string& pluginPath, std::string folder,
                                                 const std::optional<std::string>& keyFile,
                                                 int& exitCode) {
  exitCode = kExitFailed;
  std::string tried;
  std::optional<std::string> plugin = findPlugin(pluginPath, tried);
  if (!plugin) {
    printError(pluginPath.empty() ? "cannot find the plug-in " + std::string(kPluginFile) +
                                        " (looked at " + tried + "); name it with --plugin PATH"
                                  : "the plug-in " + pluginPath + " does not exist");
    return std::nullopt;
  }
  std::string error;
  std::optional<PluginLibrary> library = PluginLibrary::open(*plugin, error);
  if (!library) {
    printError("cannot load the plug-in: " + error);
    return std::nullopt;
  }

  const bool demoTables = folder.empty();
  if (demoTables) {
    std::optional<std::string> demo = demoDataFolder();
    if (!demo) {
      printError("no --data FOLDER given and the demo data is not built (build the 'demo-data' "
                 "target, or name a data folder)");
      return std::nullopt;
    }
    folder = *demo;
    std::cerr << "marrowby: using the demo reference data in " << folder
              << " (synthetic; name your own tables with --data FOLDER)\n";
  }
  TablePreparation preparation = prepareTables(*library, folder, keyFile, demoTables);
  switch (preparation.outcome) {
    case TablePreparation::Outcome::Failed:
    case TablePreparation::Outcome::TableLoadError:
      printError(preparation.message);
      return std::nullopt;
    case TablePreparation::Outcome::SomeModesUnprepared:
      std::cerr << "marrowby: warning: " << preparation.message << "\n";
      break;
    case TablePreparation::Outcome::Ready:
      break;
  }
  PreparedPlugin result;
  result.library = std::move(library);
  result.folder = preparation.folder;
  result.unpreparedModes = std::move(preparation.unpreparedModes);
  exitCode = kExitOk;
  return result;
}

}  // namespace marrowby::cli
