#pragma once
// One private instance of the plug-in per table set. The plug-in holds one prepared state per
// loaded module, so a host that groups with several table sets at once loads the plug-in once for
// each: every PluginInstance loads a copy of the plug-in file of its own (written into a private
// temporary folder and removed again as soon as it is loaded), prepares it once with its tables,
// and unloads it when destroyed. Instances share nothing but the C and C++ runtimes, so threads
// may group with several at once.
//
// A copy rather than a link namespace of its own (dlmopen): a namespace loads the C and C++
// runtimes again (3.5 MB more per instance, against 0.9 MB for a copy with the demo tables), the
// C library allows only about ten of them before its static TLS runs out, and the sanitizers do
// not follow code into them.
//
// Limit: each loaded copy takes 16 bytes of the static TLS space that the C library sets aside for
// modules loaded later; a process holds about a hundred instances at once (the next load fails
// with "cannot allocate memory in static TLS block"; GLIBC_TUNABLES=glibc.rtld.optional_static_tls=N
// sets more aside). An unloaded copy gives its space back: loading and unloading again and again
// costs nothing lasting.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/base/Status.h"
#include "host/plugin/PluginLibrary.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::host {

// What an instance is loaded from and prepared with.
struct InstanceSettings {
  std::string plugin;                  // the plug-in file
  std::string folder;                  // the data folder (a trailing '/' is added when missing)
  std::optional<std::string> keyFile;  // the key file; else the MARROWBY_TABLE_KEY setting
  bool demoTables = false;             // the demo tables, enciphered with the default key
};

class PluginInstance {
 public:
  // Loads a private copy of settings.plugin and prepares it with prepareTables. A Status when the
  // plug-in could not be loaded (no such file, not the plug-in, no temporary folder to copy it
  // to). A preparation that fails still gives an instance, not ready(), whose preparation() says
  // why; it is of no further use (the plug-in prepares once): open a new instance to try again.
  static Result<std::unique_ptr<PluginInstance>> open(const InstanceSettings& settings);
  // Unloads the copy. REQUIRES: no thread is inside the plug-in, and nothing that library()
  // returned (texts of the identity exports) is used afterwards.
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  const InstanceSettings& settings() const { return settings_; }
  // The plug-in loaded; valid while the instance lives.
  const PluginLibrary& library() const { return *library_; }
  const TablePreparation& preparation() const { return preparation_; }
  // The plug-in prepared (Ready, or SomeModesUnprepared) and its schema read.
  bool ready() const { return ready_; }
  // REQUIRES: ready().
  const PluginSchema& schema() const { return schema_; }

 private:
  PluginInstance() = default;
  InstanceSettings settings_;
  std::optional<PluginLibrary> library_;
  TablePreparation preparation_;
  bool ready_ = false;
  PluginSchema schema_;
};

// The instances of a process, shared: a host asks for the tables it needs and gets the instance
// that a holder keeps already when the plug-in file and the folder (both after realpath) and the
// key file are the same, and the table files, the SHA256SUMS, the key file and the key setting
// are as they were when it was prepared; else a new one. An instance is unloaded when its last
// holder lets go.
// Safe to use from several threads.
class PluginInstances {
 public:
  // The ready instance for settings, or the Status that says why there is none (the plug-in
  // could not be loaded, or its preparation failed: the message is the preparation's, and
  // preparation, when given, receives it whole). Only ready instances are shared: after a failed
  // preparation, the next call tries again with a fresh instance. A preparation that leaves some
  // modes unprepared is ready; preparation then names the modes.
  Result<std::shared_ptr<PluginInstance>> acquire(const InstanceSettings& settings,
                                                  TablePreparation* preparation = nullptr);
  // How many instances some holder keeps.
  std::size_t held() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::weak_ptr<PluginInstance>> instances_;
};

}  // namespace marrowby::host
