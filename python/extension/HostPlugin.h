#pragma once
// The plug-in of this process, as the Python module hosts it: loaded once with dlopen, prepared
// once, then shared by every Grouper and every grouping thread. Calls only the plug-in's exports.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/input/CsvRequests.h"
#include "host/plugin/PluginLibrary.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::python {

class HostPlugin {
 public:
  static HostPlugin& instance();

  // Loads the plug-in at path; loading the same path again does nothing. Throws
  // std::runtime_error with the reason (also when another plug-in is already loaded).
  void load(const std::string& path);
  // REQUIRES: load succeeded.
  const host::PluginLibrary& library() const;
  const std::string& path() const { return path_; }

  // Prepares the plug-in (see host::prepareTables) and, when it is ready, reads its schema.
  // REQUIRES: load succeeded, and no earlier call reached the plug-in's preparation.
  host::TablePreparation prepare(const std::string& folder, const std::optional<std::string>& keyFile,
                                bool demoTables);
  bool prepared() const { return prepared_; }

  // REQUIRES: prepared().
  const host::PluginSchema& schema() const { return schema_; }
  const std::map<std::string, host::ModeInputRules>& rules() const { return rules_; }

 private:
  HostPlugin() = default;
  mutable std::mutex mutex_;
  std::optional<host::PluginLibrary> library_;
  std::string path_;
  bool preparationRan_ = false;
  bool prepared_ = false;
  host::PluginSchema schema_;
  std::map<std::string, host::ModeInputRules> rules_;
};

}  // namespace marrowby::python
