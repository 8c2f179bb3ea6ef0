#include "PreparedHost.h"

#include <iostream>

#include "CommandLine.h"
#include "NonDumpable.h"
#include "host/plugin/PluginFiles.h"

namespace marrowby::cli {

using namespace marrowby::host;

std::optional<PluginSchema> preparedSchema(const PluginLibrary& plugin, const std::string& command,
                                           const std::string& mode, int& exitCode) {
  PluginSchema schema;
  std::string error;
  if (!parseSchema(plugin.schema(), schema, error)) {
    printError(error);
    exitCode = kExitFailed;
    return std::nullopt;
  }
  if (!mode.empty() && schema.findMode(mode) == nullptr) {
    exitCode = usageError(command, "unknown mode '" + mode + "': the plug-in knows " +
                                       schema.modeList());
    return std::nullopt;
  }
  return schema;
}

std::optional<PluginLibrary> loadPlugin(const std::string& pluginPath) {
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
  if (!library) printError("cannot load the plug-in: " + error);
  return library;
}

std::optional<PreparedPlugin> loadPreparedPlugin(const std::string& pluginPath, std::string folder,
                                                 const std::optional<std::string>& keyFile,
                                                 int& exitCode) {
  exitCode = kExitFailed;
  std::optional<PluginLibrary> library = loadPlugin(pluginPath);
  if (!library) return std::nullopt;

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
  TablePreparation preparation = [&] {
    // The key of a file is held from its reading until the plug-in has deciphered the tables.
    std::optional<NonDumpable> holdingTheKey;
    if (keyFile) holdingTheKey.emplace();
    return prepareTables(*library, folder, keyFile, demoTables);
  }();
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
