#include "host/plugin/PluginInstance.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host/base/Sha256.h"
#include "host/base/SystemError.h"
#include "host/plugin/PluginFiles.h"

namespace marrowby::host {

namespace {

std::string realPathOr(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string text(resolved);
  std::free(resolved);
  return text;
}

// The plug-in file copied into a new private folder (mode 0700) under $TMPDIR, else /tmp.
Result<std::string> privateCopy(const std::string& plugin) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  pattern += "/marrowby-plugin-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    return Status::Error("cannot make a temporary folder for a copy of the plug-in (" + pattern +
                         "): " + reasonOf(errno));
  }
  const std::string copy = pattern + "/" + std::filesystem::path(plugin).filename().string();
  std::error_code error;
  std::filesystem::copy_file(plugin, copy, error);
  if (error) {
    std::filesystem::remove_all(pattern, error);
    return Status::Error("cannot copy the plug-in " + plugin + " into " + pattern + ": " +
                         error.message());
  }
  return copy;
}

}  // namespace

Result<std::unique_ptr<PluginInstance>> PluginInstance::open(const InstanceSettings& settings) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(settings.plugin, error)) {
    return Status::Error("the plug-in " + settings.plugin + " does not exist");
  }
  Result<std::string> copy = privateCopy(settings.plugin);
  if (!copy.ok()) return copy.status();
  std::string why;
  std::optional<PluginLibrary> library = PluginLibrary::open(*copy, why);
  // The loaded module keeps its file open as long as it needs it; nothing is left behind,
  // however the process ends.
  std::filesystem::remove_all(std::filesystem::path(*copy).parent_path(), error);
  if (!library) {
    // The loader names the copy; the user knows the file they named, and where it was copied to
    // (a temporary folder that forbids running code, say).
    for (std::size_t at = why.find(*copy); at != std::string::npos; at = why.find(*copy)) {
      why.replace(at, copy->size(), settings.plugin);
    }
    return Status::Error("cannot load the plug-in: " + why + " (loaded from a copy in " +
                         std::filesystem::path(*copy).parent_path().parent_path().string() + ")");
  }
  std::unique_ptr<PluginInstance> instance(new PluginInstance());
  instance->settings_ = settings;
  instance->library_ = std::move(library);
  // The copies share nothing the preparation writes, so instances prepare at the same time.
  instance->preparation_ =
      prepareTables(*instance->library_, settings.folder, settings.keyFile, settings.demoTables);
  const TablePreparation::Outcome outcome = instance->preparation_.outcome;
  if (outcome == TablePreparation::Outcome::Ready ||
      outcome == TablePreparation::Outcome::SomeModesUnprepared) {
    std::string problem;
    if (parseSchema(instance->library_->schema(), instance->schema_, problem)) {
      instance->ready_ = true;
    } else {
      instance->preparation_.outcome = TablePreparation::Outcome::Failed;
      instance->preparation_.message = problem;
    }
  }
  return instance;
}

PluginInstance::~PluginInstance() {
  if (library_ && library_->handle() != nullptr) dlclose(library_->handle());
}

namespace {

// What a file is now: another file under its name, or the same one written again, reads
// otherwise; "absent" when there is none.
std::string fileState(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "absent";
  return std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino) + ':' +
         std::to_string(status.st_size) + ':' + std::to_string(status.st_mtim.tv_sec) + '.' +
         std::to_string(status.st_mtim.tv_nsec);
}

}  // namespace

Result<std::shared_ptr<PluginInstance>> PluginInstances::acquire(const InstanceSettings& settings,
                                                                 TablePreparation* preparation) {
  std::string folder = realPathOr(settings.folder);
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::string key = realPathOr(settings.plugin) + '\n' + folder + '\n' +
                    (settings.keyFile ? "file " + realPathOr(*settings.keyFile) : "setting") +
                    (settings.demoTables ? "\ndemo" : "");
  // An instance serves the tables it was prepared with: tables written again since, another key
  // file's contents or another key setting need an instance of their own. The setting's key is
  // told apart by its digest, never kept as it is.
  for (const char* table : kTableFiles) key += '\n' + fileState(folder + table);
  key += '\n' + fileState(folder + "SHA256SUMS");
  if (settings.keyFile) {
    key += '\n' + fileState(*settings.keyFile);
  } else if (!settings.demoTables) {
    const char* setting = std::getenv("MARROWBY_TABLE_KEY");
    key += setting == nullptr ? std::string("\nno key setting") : '\n' + sha256Hex(setting);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto entry = instances_.begin(); entry != instances_.end();) {
    entry = entry->second.expired() ? instances_.erase(entry) : std::next(entry);
  }
  if (auto found = instances_.find(key); found != instances_.end()) {
    // Its last holder may have let go since the sweep above.
    if (std::shared_ptr<PluginInstance> shared = found->second.lock()) {
      if (preparation != nullptr) *preparation = shared->preparation();
      return shared;
    }
  }
  Result<std::unique_ptr<PluginInstance>> opened = PluginInstance::open(settings);
  if (!opened.ok()) {
    if (preparation != nullptr) *preparation = TablePreparation{};
    if (preparation != nullptr) preparation->message = opened.status().message();
    return opened.status();
  }
  std::shared_ptr<PluginInstance> instance(std::move(*opened));
  if (preparation != nullptr) *preparation = instance->preparation();
  if (!instance->ready()) return Status::Error(instance->preparation().message);
  instances_[key] = instance;
  return instance;
}

std::size_t PluginInstances::held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t count = 0;
  for (const auto& entry : instances_) count += entry.second.expired() ? 0 : 1;
  return count;
}

}  // namespace marrowby::host
