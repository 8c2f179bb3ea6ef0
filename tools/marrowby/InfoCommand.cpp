// "marrowby info": the identity of the plug-in, as its exports give it. Needs no tables.
#include <iostream>

#include "CommandLine.h"
#include "PreparedHost.h"
#include "host/plugin/PluginLibrary.h"

namespace marrowby::cli {

using namespace marrowby::host;

int runInfo(const Arguments& arguments) {
  const std::string command = "info";
  if (wantsHelp(arguments)) {
    std::cout << "Usage: marrowby info [--plugin PATH]\n"
                 "\n"
                 "Loads the plug-in (default: next to this program) and prints its name,\n"
                 "description, protocol format and versions.\n";
    return kExitOk;
  }
  const std::optional<std::string> given = onlyPluginOption(arguments, command);
  if (!given) return kExitUsage;
  std::optional<PluginLibrary> plugin = loadPlugin(*given);
  if (!plugin) return kExitFailed;
  const PluginInfo info = plugin->info();
  std::cout << "plug-in:         " << plugin->path() << "\n"
            << "name:            " << plugin->name() << "\n"
            << "description:     " << plugin->description() << "\n"
            << "protocol format: " << plugin->protocolFormat() << "\n"
            << "version:         " << plugin->versionMajor() << "." << plugin->versionMinor()
            << " (interface " << plugin->version() << ")\n"
            << "kind:            " << (info.kind != nullptr ? info.kind : "") << "\n";
  return kExitOk;
}

}  // namespace marrowby::cli
