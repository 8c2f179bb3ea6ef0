#include "host/plugin/PluginLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "host/base/SystemError.h"
#include "host/plugin/PluginFiles.h"
#include "host/plugin/TableSums.h"
#include "host/plugin/TableKeyFile.h"
#include "marrowby/protocol.h"

namespace marrowby::host {

namespace {

constexpr const char* kModeCodes[] = {MARROWBY_MODE_ACC, MARROWBY_MODE_APC, MARROWBY_MODE_EM, MARROWBY_MODE_NAC,
                                        MARROWBY_MODE_NCC, MARROWBY_MODE_NRD, MARROWBY_MODE_PCC};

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
  // The module stays loaded for the life of the process (worker threads may still be inside it
  // while the program winds down), unless a PluginInstance, which knows when no thread is,
  // closes it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "dlopen failed";
    return std::nullopt;
  }
  PluginLibrary library;
  library.path_ = path;
  library.handle_ = handle;
  bool ok = resolve(handle, "CS_PluginName", library.name_, error);
  ok = resolve(handle, "CS_ProtocolFormat", library.protocolFormat_, error) && ok;
  ok = resolve(handle, "CS_Description", library.description_, error) && ok;
  ok = resolve(handle, "CS_VersionMjr", library.versionMajor_, error) && ok;
  ok = resolve(handle, "CS_VersionMnr", library.versionMinor_, error) && ok;
  ok = resolve(handle, "GetVersion", library.version_, error) && ok;
  ok = resolve(handle, "Info", library.info_, error) && ok;
  ok = resolve(handle, "CS_PrepareChecked", library.prepareChecked_, error) && ok;
  ok = resolve(handle, "CS_PrepareWithKey", library.prepareWithKey_, error) && ok;
  ok = resolve(handle, "CS_Process", library.process_, error) && ok;
  ok = resolve(handle, "CS_Explain", library.explain_, error) && ok;
  ok = resolve(handle, "CS_GetSchema", library.schema_, error) && ok;
  if (!ok) {
    error = path + " is not the Marrowby plug-in: " + error;
    dlclose(handle);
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

int PluginLibrary::prepareWithKey(const std::string& folder, const SecretText* key,
                                  std::string& message) const {
  std::vector<char> text(4096, '\0');
  const int result = key != nullptr
                         ? prepareWithKey_(folder.c_str(), key->data(), key->size(), text.data(), text.size())
                         : prepareWithKey_(folder.c_str(), nullptr, 0, text.data(), text.size());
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
    // Two bytes more than the response: a result equal to the capacity would not tell a fit from
    // a cut, and the request would be served a third time.
    buffer.resize(result + 2);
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

std::string PluginLibrary::identity() const {
  return std::string(name()) + " " + std::to_string(versionMajor()) + "." + std::to_string(versionMinor()) +
         " (" + description() + "), version " + std::to_string(version());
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
  // Tables that do not match their checksums are damaged, whatever they decipher to.
  if (Status verified = verifyTableSums(folder); !verified.ok()) {
    result.outcome = TablePreparation::Outcome::TableLoadError;
    result.message = verified.message();
    return result;
  }
  std::optional<SecretText> key;
  if (keyFile) {
    Result<SecretText> read = readKeyFile(*keyFile);
    if (!read.ok()) {
      result.message = read.status().message();
      return result;
    }
    key = std::move(*read);
  }

  // The key is handed over as it is, so that no other thread's child inherits it with this
  // process's environment; the demo tables are enciphered with the plug-in's default key, whatever
  // key the user's own tables use.
  std::string message;
  const int prepared = key         ? library.prepareWithKey(folder, &*key, message)
                       : demoTables ? library.prepareWithKey(folder, nullptr, message)
                                    : library.prepare(folder, message);
  key.reset();
  result.pluginCalled = true;
  result.pluginMessage = message;

  // A refused table is named by the plug-in itself: damaged, inconsistent, or all of them
  // deciphering to nothing (the key may be wrong).
  if (prepared < 0) {
    result.outcome = TablePreparation::Outcome::TableLoadError;
    result.message = message;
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
    // The first reason leads (an empty table comes before the modes); the bindings every mode
    // lacks run to many lines, which "marrowby tables check" lists.
    const std::size_t lineEnd = message.find('\n');
    result.message = "no mode could prepare with the tables in " + folder + ": " + message.substr(0, lineEnd) +
                     (lineEnd == std::string::npos ? "" : " (and more: 'marrowby tables check " + folder +
                                                              "' lists every reason)");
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

}  // namespace marrowby::host
