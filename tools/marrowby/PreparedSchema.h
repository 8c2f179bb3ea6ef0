#pragma once
// The schema of the prepared plug-in, as the subcommands that group read it.

#include <optional>
#include <string>

#include "PluginLibrary.h"
#include "PluginSchema.h"

namespace marrowby::cli {

// The schema of a prepared plug-in, with the mode named on the command line of command (when not
// empty) checked against it. Nothing when either fails, with the reason printed; exitCode is then
// the code to exit with (kExitFailed: no schema; kExitUsage: an unknown mode).
std::optional<PluginSchema> preparedSchema(const PluginLibrary& plugin, const std::string& command,
                                           const std::string& mode, int& exitCode);

}  // namespace marrowby::cli
