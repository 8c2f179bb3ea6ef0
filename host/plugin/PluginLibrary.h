#pragma once
// The plug-in as a host sees it: loaded with dlopen from its file, driven only through its exported
// functions. Used by "marrowby group", "schema" and "info".

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/base/SecretText.h"
#include "marrowby/plugin.h"

namespace marrowby::host {

class PluginLibrary {
 public:
  // Loads the module at path and resolves the exports; nothing on failure, with the reason in error.
  static std::optional<PluginLibrary> open(const std::string& path, std::string& error);

  const std::string& path() const { return path_; }
  // The dlopen handle; PluginInstance closes the private copies it loads.
  void* handle() const { return handle_; }

  // Identity exports: constant texts and numbers, valid while the library is loaded.
  const char* name() const { return name_(); }
  const char* protocolFormat() const { return protocolFormat_(); }
  const char* description() const { return description_(); }
  int versionMajor() const { return versionMajor_(); }
  int versionMinor() const { return versionMinor_(); }
  int version() const { return version_(); }
  PluginInfo info() const;
  // The identity as one line: "Marrowby 1.0 (Tallivant 2020-21), version 11" (name,
  // major.minor, description, GetVersion).
  std::string identity() const;

  // CS_PrepareChecked: 1 ready, 0 not ready, -1 a table load error; message says why.
  int prepare(const std::string& folder, std::string& message) const;
  // CS_PrepareWithKey, with the same answers: the key handed over as it is (the plug-in's default
  // key when null), never through the environment.
  int prepareWithKey(const std::string& folder, const SecretText* key, std::string& message) const;

  // Groups one NUL-terminated request into buffer, growing it when the response was cut (a result
  // not smaller than the capacity), and returns the response length without its NUL; 0 when the
  // plug-in wrote nothing. buffer keeps its size between calls, so a worker reuses it.
  std::size_t process(const char* request, std::vector<char>& buffer) const;
  // CS_Process itself: the response cut to capacity; the result as the plug-in gives it.
  std::size_t process(const char* request, char* buffer, std::size_t capacity) const {
    return process_(nullptr, request, buffer, capacity);
  }
  // CS_Explain, with the same buffer handling: the answer with its "Trace" member.
  std::size_t explain(const char* request, std::vector<char>& buffer) const;

  // The schema document (empty when the plug-in wrote none).
  std::string schema() const;

 private:
  PluginLibrary() = default;
  std::string path_;
  void* handle_ = nullptr;
  const char* (*name_)() = nullptr;
  const char* (*protocolFormat_)() = nullptr;
  const char* (*description_)() = nullptr;
  int (*versionMajor_)() = nullptr;
  int (*versionMinor_)() = nullptr;
  int (*version_)() = nullptr;
  PluginInfo* (*info_)(PluginInfo*) = nullptr;
  int (*prepareChecked_)(const char*, char*, std::size_t) = nullptr;
  int (*prepareWithKey_)(const char*, const char*, std::size_t, char*, std::size_t) = nullptr;
  std::size_t (*process_)(void*, const char*, char*, std::size_t) = nullptr;
  std::size_t (*explain_)(const char*, char*, std::size_t) = nullptr;
  std::size_t (*schema_)(char*, std::size_t) = nullptr;
};

// What preparing the plug-in with a folder of tables came to.
struct TablePreparation {
  enum class Outcome {
    Ready,
    SomeModesUnprepared,  // the others group; message names the modes
    Failed,               // not prepared: the folder, a file or the key; message says which
    TableLoadError,       // a table is damaged (its checksum or its text), deciphers to nothing
                          // (the key may be wrong) or names a rule or list that does not exist
  };
  Outcome outcome = Outcome::Failed;
  std::string folder;         // as handed to the plug-in, ending with '/'
  std::string message;        // a sentence for the user; empty when Ready
  std::string pluginMessage;  // the plug-in's own text, when it was called
  bool pluginCalled = false;  // the plug-in's preparation ran (it runs once per process)
  std::vector<std::string> unpreparedModes;
};

// Prepares library with the six tables of folder (a trailing '/' is added when missing), after
// checking that the folder and its files exist and match its SHA256SUMS, when it has one. keyFile, when given, holds the table key;
// demoTables says that the folder holds the demo tables, enciphered with the default key, so that a
// MARROWBY_TABLE_KEY meant for other tables is ignored. A key of a file reaches the plug-in through
// CS_PrepareWithKey, never through the environment, and is wiped once the plug-in has deciphered
// the tables; without one, the plug-in reads its MARROWBY_TABLE_KEY setting itself. The key is
// never printed.
// Prints nothing. REQUIRES: the plug-in was not prepared before in this process.
TablePreparation prepareTables(const PluginLibrary& library, std::string folder,
                               const std::optional<std::string>& keyFile, bool demoTables);

}  // namespace marrowby::host
