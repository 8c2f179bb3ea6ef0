#pragma once
// The table sets of this process, as the Python module hosts them: each a private instance of the
// plug-in prepared with its tables (host::PluginInstance), shared by every Grouper of the same
// plug-in file, folder and key file, and unloaded once nothing holds it. Calls only the plug-in's
// exports.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/input/CsvRequests.h"
#include "host/plugin/PluginInstance.h"
#include "host/plugin/TableSetIdentity.h"

namespace marrowby::python {

class HostTables {
 public:
  // The tables of settings.folder prepared by a plug-in instance; preparation says how that went.
  // Null unless the instance is ready: a failed preparation leaves nothing behind, and the next
  // open() tries again on a fresh instance.
  static std::shared_ptr<HostTables> open(const host::InstanceSettings& settings,
                                          host::TablePreparation& preparation);

  // The instance, kept for as long as the caller holds the pointer (a grouping run holds it while
  // its threads are inside the plug-in). Throws std::runtime_error once closed.
  std::shared_ptr<const host::PluginInstance> instance() const;
  // The input rules of the modes; they point into the instance's schema, so use them only while
  // holding the instance.
  const std::map<std::string, host::ModeInputRules>& rules() const { return rules_; }
  const host::TableSetIdentity& tables() const { return tables_; }
  const std::string& plugin() const { return plugin_; }

  // Lets go of the instance (unloaded when no other holder keeps it); again does nothing.
  void close();
  bool closed() const;

 private:
  HostTables() = default;
  mutable std::mutex mutex_;
  std::shared_ptr<const host::PluginInstance> instance_;
  std::map<std::string, host::ModeInputRules> rules_;
  host::TableSetIdentity tables_;
  std::string plugin_;
};

}  // namespace marrowby::python
