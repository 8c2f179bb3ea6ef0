#include "HostPlugin.h"

#include <stdexcept>

namespace marrowby::python {

HostPlugin& HostPlugin::instance() {
  // Never destroyed: grouping threads of other modules may still be inside the plug-in while the
  // interpreter winds down.
  static HostPlugin* plugin = new HostPlugin();
  return *plugin;
}

void HostPlugin::load(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (library_) {
    if (path == path_) return;
    throw std::runtime_error("this process has already loaded the plug-in " + path_ +
                             "; it cannot load " + path + " beside it");
  }
  std::string error;
  std::optional<host::PluginLibrary> library = host::PluginLibrary::open(path, error);
  if (!library) throw std::runtime_error("cannot load the plug-in: " + error);
  library_ = std::move(library);
  path_ = path;
}

const host::PluginLibrary& HostPlugin::library() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!library_) throw std::logic_error("the plug-in is not loaded");
  return *library_;
}

host::TablePreparation HostPlugin::prepare(const std::string& folder,
                                          const std::optional<std::string>& keyFile,
                                          bool demoTables) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!library_) throw std::logic_error("the plug-in is not loaded");
  if (preparationRan_) throw std::logic_error("the plug-in has been prepared already");
  host::TablePreparation preparation = host::prepareTables(*library_, folder, keyFile, demoTables);
  // Only a preparation that reached the plug-in spends it; a missing folder or key file does not.
  preparationRan_ = preparation.pluginCalled;
  if (preparation.outcome == host::TablePreparation::Outcome::Ready ||
      preparation.outcome == host::TablePreparation::Outcome::SomeModesUnprepared) {
    std::string error;
    if (!host::parseSchema(library_->schema(), schema_, error)) {
      preparation.outcome = host::TablePreparation::Outcome::Failed;
      preparation.message = error;
      return preparation;
    }
    rules_ = host::inputRulesOf(schema_);
    prepared_ = true;
  }
  return preparation;
}

}  // namespace marrowby::python
