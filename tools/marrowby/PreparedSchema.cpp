#include "PreparedSchema.h"

#include "CommandLine.h"

namespace marrowby::cli {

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

}  // namespace marrowby::cli
