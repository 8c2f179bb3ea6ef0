#pragma once
// The plug-in loaded and prepared, and its schema, as the subcommands that group or describe
// need them: what goes wrong is printed, with the exit code to end with.

#include <optional>
#include <string>

#include <vector>

#include "host/plugin/PluginLibrary.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::cli {

using namespace marrowby::host;

// The plug-in at pluginPath (when empty: next to this program, or in the build or install tree
// around it), loaded but not prepared. Prints what went wrong and returns nothing on failure.
std::optional<PluginLibrary> loadPlugin(const std::string& pluginPath);

// The plug-in loaded and prepared with the tables of folder (the demo data when empty), for the
// subcommands that group or describe. Prints what went wrong and returns nothing on failure;
// exitCode is then the code to exit with. Says once on stderr when it falls back to the demo data.
// keyFile, when given, names the key file: its key goes to the plug-in by CS_PrepareWithKey,
// never printed, while the process is not dumpable, and is wiped once the tables are deciphered.
struct PreparedPlugin {
  std::optional<PluginLibrary> library;
  std::string folder;
  std::vector<std::string> unpreparedModes;  // modes that said they lack something
};
std::optional<PreparedPlugin> loadPreparedPlugin(const std::string& pluginPath, std::string folder,
                                                 const std::optional<std::string>& keyFile,
                                                 int& exitCode);


// The schema of a prepared plug-in, with the mode named on the command line of command (when not
// empty) checked against it. Nothing when either fails, with the reason printed; exitCode is then
// the code to exit with (kExitFailed: no schema; kExitUsage: an unknown mode).
std::optional<PluginSchema> preparedSchema(const PluginLibrary& plugin, const std::string& command,
                                           const std::string& mode, int& exitCode);

}  // namespace marrowby::cli
