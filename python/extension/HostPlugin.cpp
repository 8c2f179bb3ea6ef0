#include "HostPlugin.h"

#include <stdexcept>

namespace marrowby::python {

namespace {

host::PluginInstances& registry() {
  // Never destroyed: an instance that a Python object still holds at exit unloads on its own.
  static host::PluginInstances* instances = new host::PluginInstances();
  return *instances;
}

}  // namespace

std::shared_ptr<HostTables> HostTables::open(const host::InstanceSettings& settings,
                                             host::TablePreparation& preparation) {
  host::Result<std::shared_ptr<host::PluginInstance>> instance = registry().acquire(settings, &preparation);
  if (!instance.ok()) {
    if (preparation.message.empty()) preparation.message = instance.status().message();
    return nullptr;
  }
  std::shared_ptr<HostTables> tables(new HostTables());
  tables->rules_ = host::inputRulesOf((*instance)->schema());
  tables->tables_ = host::identifyTableSet("", preparation.folder.empty() ? settings.folder : preparation.folder);
  tables->plugin_ = settings.plugin;
  tables->instance_ = std::move(*instance);
  return tables;
}

std::shared_ptr<const host::PluginInstance> HostTables::instance() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!instance_) throw std::runtime_error("the Grouper is closed");
  return instance_;
}

void HostTables::close() {
  std::shared_ptr<const host::PluginInstance> released;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released = std::move(instance_);
  }
  // Unloaded here, outside the lock, when this was the last holder.
}

bool HostTables::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !instance_;
}

}  // namespace marrowby::python
